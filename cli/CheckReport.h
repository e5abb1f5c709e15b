// The findings of `cuewright check`, worded for a show operator: what is
// wrong, what the actor will do with it, and how to fix the file.
//
// Each finding has a kind, a stable name for scripts:
//   the file:   path-cut, joined-path-cut, file-not-found, name-refused,
//               load-failed, file-too-large, unreadable, count-mismatch (the check and the
//               module disagree: never expected)
//   encoding:   utf-16, utf-32, nul-bytes, invalid-utf-8, utf-8-bom, ctrl-z
//   blocks:     no-captions, near-miss-timing, text-before-first-caption,
//               digits-taken-as-index, missing-blank-line,
//               text-on-timing-line, text-after-blank-line
//   times:      end-not-after-start, start-before-previous, overlap,
//               hidden-caption (never shown in some direction of play)
//   text:       empty-caption, nul-in-caption
//   on stage:   brace-code, character-reference, tag-shown, line-break-code,
//               whitespace-line
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "actor/common/Loading.h"
#include "check/SubRipDiagnostics.h"
#include "cli/PlayThrough.h"

namespace cli {

// The 'srt file' input keeps this many bytes of the path; the joined path
// may have this many (the actor's buffers, less their terminating NUL).
inline constexpr size_t kInputBytes = cuewright::kFilePathSize - 1;
inline constexpr size_t kJoinedBytes = cuewright::kResolvedPathSize - 1;

// In text, at most this many findings of one kind are worded; the rest are
// counted.
inline constexpr size_t kShownPerKind = 20;

// What the module did with the file, and how the path reached it.
struct LoadFacts {
    std::string file;       // as given at the command line
    std::string resolved;   // the path the actor opens (after its cuts)
    bool relative = false;  // resolved against a folder (or the working directory)
    bool folderGiven = false;
    size_t inputLength = 0;           // bytes of the path as given
    bool inputCut = false;            // longer than the 'srt file' input keeps
    size_t joinedLength = 0;          // bytes of folder and path joined
    bool joinedCut = false;           // longer than the joined path may be
    bool nameAccepted = true;         // the name selects the SubRip parser
    bool readable = false;            // the check could read the file
    bool tooLarge = false;            // above the size the actor loads
    std::string readProblem;          // why the check could not read it (ReadProblem), "" when it could
    bool missing = false;             // nothing by that name
    bool diagnosedConverted = false;  // the diagnosis is of a wide file's text converted to UTF-8
    std::string contentProblem;       // what the file holds when it holds no text (ContentProblem)
    int64_t count = 0;                // published by the module
    int64_t error = 0;
    std::string errorName;
    std::string printed;  // what the module wrote to standard output
};

struct CaptionRef {
    size_t position = 0;
    std::string index;
    std::string start, end;  // stamps as written
    long startMs = 0, endMs = 0;
    size_t line = 0;  // its timing line
};

struct ReportItem {
    std::string kind;  // e.g. "near-miss-timing"
    check::Severity severity = check::Severity::Note;
    size_t line = 0;  // 0: the file as a whole
    size_t lastLine = 0;
    std::string message;  // what was found
    std::vector<std::string> details;
    std::string effect;  // what the actor does with it
    std::string fix;
    std::string excerpt;  // the line as written
    std::vector<CaptionRef> captions;
    std::vector<check::Edit> edits;  // what `cuewright fix` does for it; empty: nothing
};

// Findings of one kind and severity that were counted, not worded.
struct BeyondCount {
    std::string kind;
    check::Severity severity;
    size_t count;
};

struct CheckReport {
    std::vector<ReportItem> items;  // file-level first, then by line
    std::vector<BeyondCount> beyond;
    size_t errors = 0, warnings = 0, notes = 0;
    int exitStatus = 0;
};

// `diagnosis` and `playback` may be null (file not read, nothing loaded).
// At most `keepPerKind` items of one kind are worded (0: all), the others
// counted in `beyond`.
CheckReport BuildReport(const LoadFacts& load, const check::Diagnosis* diagnosis, const Playback* playback,
                        size_t keepPerKind);

const char* SeverityName(check::Severity severity);

// A text of the file or about it, for the terminal, for SubRip and WebVTT
// alike: control bytes and bytes that are not UTF-8 as \xNN, so that a
// line of the file cannot disturb the terminal and an undecodable byte
// shows its value.
std::string ForTerminal(const std::string& text);

// The last line of check's text report, for SubRip and WebVTT alike:
// "2 errors, 1 warning, 0 notes; exit status 2".
std::string CheckTally(size_t errors, size_t warnings, size_t notes, int status);

// The stable name of a kind of finding, as listed above.
const char* KindName(check::Kind kind);

// hh:mm:ss,mmm for a time in milliseconds (hours may have more digits).
std::string Stamp(long ms);

}  // namespace cli
