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
#include <functional>
#include <string>
#include <vector>

#include "actor/common/Loading.h"
#include "check/SubRipDiagnostics.h"
#include "cli/PlayThrough.h"
#include "cli/SubRipRepair.h"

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
    std::vector<check::Edit> edits;  // what `cuewright fix` does for it, in the input's lines; empty: nothing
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

// What `cuewright fix`, with no options, does with the file: the repairs
// its repair step applies, pass after pass, or why it writes nothing. A
// finding of check says "(cuewright fix does this" exactly when repairs of
// this list are its own; a repair that a later pass makes (a block made
// whole shows what else it needs) is the fix of the finding whose lines it
// changes.
struct FixFacts {
    std::string refusal;           // why fix writes nothing; "" when it writes
    std::vector<Applied> applied;  // in fix's order, each pass from the bottom up
    size_t inputLines = 0;         // at least the lines of the text fix repairs
};

// A repair fix applies, in the input's line numbers: `place` is the input
// line where the lines of its finding stand (a line an edit wrote stands
// where the lines it replaced stood, an inserted one before the line after
// it); `exact` when `edit`'s numbers name the input lines it changes, not
// lines an earlier repair wrote. Encoding conversions (pass 0) are left out.
struct PlacedRepair {
    const Applied* applied;
    size_t place;
    check::Edit edit;
    bool exact;
};
// `inputLines`: at least the input's line count.
std::vector<PlacedRepair> PlaceRepairs(const std::vector<Applied>& applied, size_t inputLines);

// The fix of a finding as the repairs fix makes for it: its own edits, then
// those made once other repairs are, and the mark that fix makes them:
// 'insert a blank line before line 11 (cuewright fix does this, once the
// other repairs are made)'. `leaves` goes inside the mark.
std::string FixRepairsText(const std::vector<check::Edit>& own, const std::vector<check::Edit>& then, bool exact,
                           const std::string& leaves = "");

// The mark of a fix that fix would make but for its refusal of the file,
// made a statement of the refusal: "(cuewright fix would do this); but
// cuewright fix refuses the file: REASON". A fix without the mark stays.
void MarkRefused(std::string& fix, const std::string& refusal);

// What fix does with the UTF-8 text it repairs (its decode step made), or,
// when `decodeProblem` is not "", the refusal of its decode step. `verify`
// is fix's last step before the write, the load of the result through the
// module: "" when it passes, else fix's refusal.
FixFacts FixFactsOf(std::string utf8, const std::string& decodeProblem,
                    const std::function<std::string(const Repair&)>& verify);

// `diagnosis`, `playback` and `fix` may be null (file not read, nothing
// loaded, no repair in the diagnosis). At most `keepPerKind` items of one
// kind are worded (0: all), the others counted in `beyond`.
CheckReport BuildReport(const LoadFacts& load, const check::Diagnosis* diagnosis, const Playback* playback,
                        size_t keepPerKind, const FixFacts* fix = nullptr);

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
