// One edit of the diagnosis as members of a JSON object, as `check --json`
// lists a finding's edits and `fix --json` the edits it applied; and what
// the document of `check --json` writes alike for SubRip and WebVTT, in its
// order: each format's writer puts its own members between these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/SubRipDiagnostics.h"
#include "cli/JsonWriter.h"
#include "cli/PathText.h"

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

// The document's start: its object, the file as given and the path the
// actor opens, both in UTF-8.
inline void CheckDocumentStartJson(JsonWriter& json, const std::string& file, const std::string& resolved) {
    json.beginObject();
    json.key("file");
    json.value(Utf8OfArgument(file));
    json.key("path");
    json.value(Utf8OfArgument(resolved));
}

// The members of "actor" every format has: what the module published.
inline void ActorLoadJson(JsonWriter& json, std::int64_t count, std::int64_t error, const std::string& errorName) {
    json.key("count");
    json.value(count);
    json.key("error");
    json.value(error);
    json.key("errorName");
    json.value(errorName);
}

// A finding's start: its object, kind, severity, line and lastLine.
inline void FindingStartJson(JsonWriter& json, std::string_view kind, const char* severity, std::size_t line,
                             std::size_t lastLine) {
    json.beginObject();
    json.key("kind");
    json.value(kind);
    json.key("severity");
    json.value(severity);
    FindingLinesJson(json, line, lastLine);
}

// What a finding tells after what it found: its effect, fix, excerpt and
// edits. Its "captions" follow.
inline void FindingRepairJson(JsonWriter& json, const std::string& effect, const std::string& fix,
                              const std::string& excerpt, const std::vector<check::Edit>& edits) {
    json.key("effect");
    json.value(effect);
    json.key("fix");
    json.value(fix);
    json.key("excerpt");
    json.value(excerpt);
    FindingEditsJson(json, edits);
}

// A caption a finding names, in its "captions": who it is and its timing line.
inline void CaptionRefJson(JsonWriter& json, std::size_t position, std::string_view index, std::string_view start,
                           long startMs, std::string_view end, long endMs, std::size_t timingLine) {
    json.beginObject();
    CaptionIdentityJson(json, position, index, start, startMs, end, endMs);
    json.key("line");
    json.value(timingLine);
    json.endObject();
}

// The document's end: the tally, the exit status, and the object's close.
inline void CheckDocumentEndJson(JsonWriter& json, std::size_t errors, std::size_t warnings, std::size_t notes,
                                 int exitStatus) {
    json.key("summary");
    json.beginObject();
    json.key("errors");
    json.value(errors);
    json.key("warnings");
    json.value(warnings);
    json.key("notes");
    json.value(notes);
    json.endObject();
    json.key("exitStatus");
    json.value(exitStatus);
    json.endObject();
}

}  // namespace cli
