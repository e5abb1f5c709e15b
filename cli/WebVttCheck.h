// `cuewright check FILE.vtt`: what the actor makes of a WebVTT file, and
// the findings of the WebVTT diagnosis (check/WebVttDiagnostics.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "check/WebVttDiagnostics.h"
#include "cli/SubRipRepair.h"

namespace cli {

class Session;

// What the module published for the file, as `check` found it.
struct WebVttLoad {
    std::string file;      // as given
    std::string resolved;  // the path the actor opens
    int64_t count = 0;
    int64_t error = 0;
    std::string errorName;
};

// Completes the diagnosis of a WebVTT file's UTF-8 bytes with what the tool
// adds to it: each certain repair worded as the edits `cuewright fix`
// applies, and the bytes that are not UTF-8 (invalid-utf-8, in line order),
// which the loader shows as U+FFFD, and the findings of the cues' times
// (check::webvtt::DiagnoseTimes) worded as SubRip's check words them; with
// a `session` that has loaded the file, these say what the actor shows in
// each direction of play where that depends on it. `path` is the path the
// actor opens, for the command a finding suggests. check reports these
// findings; fix lists those its repairs leave.
void CompleteWebVttFindings(const std::string& path, std::string_view bytes, check::webvtt::CheckResult& result,
                            Session* session = nullptr);

// The repair step of `fix FILE.vtt`, which `check` names as fix's: the
// edits of the WebVTT diagnosis applied pass after pass (a signature
// repaired shows the cues, whose own repairs the next pass makes); after
// each pass the file must show every cue it showed before and each cue the
// repairs promise, no other. `refusal` says why fix writes nothing ("" when
// it writes); the module's load of the result is fix's step after this.
struct WebVttRepair {
    Document doc;                        // the repaired text
    check::webvtt::CheckResult current;  // its diagnosis
    std::vector<Applied> applied;
    std::string refusal;
    std::size_t inputLines = 0;
};
WebVttRepair RepairWebVtt(const std::string& utf8);

// Whether `check` and `fix` take `resolved` for a WebVTT file: its name ends
// in ".vtt", as the loader chooses.
bool IsWebVttName(const std::string& resolved);

// Prints the report (text, or one JSON document) and returns the exit
// status: 2 when the actor publishes an error code, 1 with warnings or
// errors, 0 otherwise.
// `session`: the instance that loaded the file, played where the order
// of the cues makes what shows depend on the direction of play.
int CheckWebVtt(const WebVttLoad& load, bool json, Session* session = nullptr);

}  // namespace cli
