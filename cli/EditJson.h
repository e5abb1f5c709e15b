// One edit of the diagnosis as members of a JSON object, as `check --json`
// lists a finding's edits and `fix --json` the edits it applied; and the
// members every finding of `check --json` has alike, SubRip or WebVTT.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/SubRipDiagnostics.h"
#include "cli/JsonWriter.h"

namespace cli {

inline void EditMembersJson(JsonWriter& json, const check::Edit& edit) {
    json.key("firstLine");
    json.value(edit.firstLine);
    json.key("lastLine");
    json.value(edit.lastLine);
    json.key("lines");
    json.beginArray();
    for (const std::string& line : edit.lines) json.value(line);
    json.endArray();
}

// A finding's "line" and "lastLine"; both null for a finding about the file
// as a whole (line 0).
inline void FindingLinesJson(JsonWriter& json, std::size_t line, std::size_t lastLine) {
    json.key("line");
    if (line != 0)
        json.value(line);
    else
        json.null();
    json.key("lastLine");
    if (line != 0)
        json.value(lastLine);
    else
        json.null();
}

// The members every caption object of `check --json` starts with, SubRip
// or WebVTT, in the captions list and in the findings alike.
inline void CaptionIdentityJson(JsonWriter& json, std::size_t position, std::string_view index, std::string_view start,
                                long startMs, std::string_view end, long endMs) {
    json.key("position");
    json.value(position);
    json.key("index");
    json.value(index);
    json.key("start");
    json.value(start);
    json.key("startMs");
    json.value(startMs);
    json.key("end");
    json.value(end);
    json.key("endMs");
    json.value(endMs);
}

// A finding's "edits": the repair, one object per edit.
inline void FindingEditsJson(JsonWriter& json, const std::vector<check::Edit>& edits) {
    json.key("edits");
    json.beginArray();
    for (const check::Edit& e : edits) {
        json.beginObject();
        EditMembersJson(json, e);
        json.endObject();
    }
    json.endArray();
}

}  // namespace cli
