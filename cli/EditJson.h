// One edit of the diagnosis as members of a JSON object, as `check --json`
// lists a finding's edits and `fix --json` the edits it applied.
#pragma once

#include <string>

#include "check/SubRipDiagnostics.h"
#include "cli/JsonWriter.h"

namespace cli {

inline void EditMembersJson(JsonWriter& json, const subrip::Edit& edit) {
    json.key("firstLine");
    json.value(edit.firstLine);
    json.key("lastLine");
    json.value(edit.lastLine);
    json.key("lines");
    json.beginArray();
    for (const std::string& line : edit.lines) json.value(line);
    json.endArray();
}

}  // namespace cli
