// `cuewright cue` and `cuewright cues`: the cue actor, through the
// CuewrightCue module in the stand-in host. `cue ... --watch SECONDS` keeps
// the session open and prints the outputs as the file is edited.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "actor/cue/CueProperties.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"
#include "cli/PathText.h"
#include "cli/Session.h"

namespace cli {

namespace cue = cuewright::cue;

namespace {

// A caption's lines joined by " / ", on one line of a cue sheet.
std::string OneLine(const std::string& text) {
    // A caption without text still gets a visible mark, so its place on the sheet or after "text"
    // is not left blank.
    if (text.empty()) return "(empty)";
    std::string joined;
    // The separator depends on what is already joined, not on the line's position: "Hello" and
    // "there" give "Hello / there", while an empty first line adds nothing and leaves no leading "
    // / ".
    for (const std::string& line : CaptionLines(text)) joined += (joined.empty() ? "" : " / ") + line;
    return joined;
}

// Loads the file, delivers the first message and prints the count and code.
std::unique_ptr<Session> LoadCues(const CommonOptions& common, const std::string& file, bool quiet) {
    // A null session is passed on as null; both callers turn it into kExitModuleMissing.
    std::unique_ptr<Session> session = OpenSession(common.modulePath, common.folder);
    if (!session) return nullptr;
    // The file is set before the message is delivered, and the outputs are read only after it: the
    // count and error code below are those published for this file.
    std::string printed = session->setFile(file);
    session->message();
    // Quiet serves `cues --json`, whose standard output must hold the JSON object and nothing
    // before it.
    if (!quiet) {
        PrintLoad(*session, file, printed);
        const int64_t code = session->outputNumber(cue::kOutputError);
        std::cout << "count " << session->outputNumber(cue::kOutputCount) << ", error " << code << " ("
                  << session->errorName(code, cue::kOutputError) << ")\n";
    }
    return session;
}

// The longest watch: a day.
constexpr double kLongestWatch = 24.0 * 3600.0;
// How often the watch delivers a message, as a host does many times a second.
constexpr auto kMessageSpacing = std::chrono::milliseconds(20);

// Keeps the session open for `seconds`, delivering messages, and prints each
// output that changes (the actor reloads the file when it is saved), with
// the seconds since the watch began.
void Watch(Session& session, double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    // The cast turns fractional seconds into the clock's own ticks. CueCommand's limit of a day
    // keeps the value well within their range.
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::cout << "watching for " << seconds << " s\n" << std::flush;
    while (Clock::now() < end) {
        // The last wait is cut off at the end time, so a watch of 0.05 s delivers its messages at
        // about 20, 40 and 50 ms instead of running on to 60.
        std::this_thread::sleep_until(std::min(end, Clock::now() + kMessageSpacing));
        const std::vector<OutputChange> changes = session.message();
        if (changes.empty()) continue;
        char at[32];
        // One stamp serves every change of the same message. The longest watch gives about
        // "86400.00 s", which fits the buffer easily.
        std::snprintf(at, sizeof(at), "%.2f s", std::chrono::duration<double>(Clock::now() - start).count());
        for (const OutputChange& change : changes) {
            std::cout << at << "  ";
            switch (change.output) {
                case cue::kOutputText: std::cout << "text     " << OneLine(change.text); break;
                case cue::kOutputNextText: std::cout << "next     " << OneLine(change.text); break;
                case cue::kOutputNumber: std::cout << "number   " << change.number; break;
                case cue::kOutputCount: std::cout << "count    " << change.number; break;
                case cue::kOutputError:
                    std::cout << "error    " << change.number << " ("
                              << session.errorName(change.number, cue::kOutputError) << ")";
                    break;
                case cue::kOutputReloads: std::cout << "reloads  " << change.number; break;
                default: std::cout << "output " << change.output; break;
            }
            std::cout << "\n";
        }
        // Output to a pipe or file may otherwise sit in the buffer; flushing after each batch lets
        // a reader follow the changes as they happen.
        std::cout << std::flush;
    }
}

int RunCues(const CommonOptions& common, const std::string& file, const std::vector<int64_t>& cues,
            std::optional<double> watchSeconds) {
    std::unique_ptr<Session> session = LoadCues(common, file, false);
    if (!session) return kExitModuleMissing;
    // Each number is set, then delivered by a message, and only then are the outputs read; without
    // the message they would still belong to the cue before. Numbers run in the order given,
    // repeats included, all in one session.
    for (int64_t n : cues) {
        session->setInteger(cue::kInputCue, n);
        session->message();
        std::cout << "cue " << n << "  number " << session->outputNumber(cue::kOutputNumber) << "\n"
                  << "  text  " << OneLine(session->outputText(cue::kOutputText)) << "\n"
                  << "  next  " << OneLine(session->outputText(cue::kOutputNextText)) << "\n";
    }
    // The watch goes on from the last cue set above, so the changes it prints are relative to that
    // cue's outputs.
    if (watchSeconds) Watch(*session, *watchSeconds);
    LeaveForExit(std::move(session));
    return kExitOk;
}

}  // namespace

int Cue(const CommonOptions& common, const std::string& file, const std::vector<int64_t>& cues) {
    return RunCues(common, file, cues, std::nullopt);
}

int Cues(const CommonOptions& common, const std::string& file, bool json) {
    std::unique_ptr<Session> session = LoadCues(common, file, json);
    if (!session) return kExitModuleMissing;
    // The count is read once, before the loop, and fixes how many cues are listed.
    const int64_t count = session->outputNumber(cue::kOutputCount);
    std::string out;
    JsonWriter writer(out);
    if (json) {
        writer.beginObject();
        writer.key("file");
        writer.value(Utf8OfArgument(file));
        writer.key("count");
        writer.value(count);
        writer.key("error");
        // A load error is reported here as a value only: the command still returns kExitOk.
        writer.value(session->outputNumber(cue::kOutputError));
        writer.key("cues");
        writer.beginArray();
    }
    // Cues are numbered from 1, as 0 shows nothing. With a count of 0 the loop is skipped and the
    // JSON holds an empty "cues" array.
    for (int64_t n = 1; n <= count; ++n) {
        session->setInteger(cue::kInputCue, n);
        session->message();
        const int64_t number = session->outputNumber(cue::kOutputNumber);
        const std::string text = OneLine(session->outputText(cue::kOutputText));
        if (json) {
            writer.beginObject();
            writer.key("cue");
            writer.value(n);
            writer.key("number");
            writer.value(number);
            writer.key("text");
            writer.value(text);
            writer.endObject();
        } else {
            std::cout << n << "\t" << number << "\t" << text << "\n";
        }
    }
    if (json) {
        writer.endArray();
        writer.endObject();
        std::cout << out;
    }
    LeaveForExit(std::move(session));
    return kExitOk;
}

int CueCommand(const Invocation& invocation) {
    if (invocation.positional.size() < 2) return UsageError("cue needs a FILE and at least one cue number N");
    std::vector<int64_t> cues;
    for (size_t i = 1; i < invocation.positional.size(); ++i) {
        const std::string& word = invocation.positional[i];
        char* end = nullptr;
        // strtoll sets errno on failure but does not clear it on success, so a leftover ERANGE
        // would make a good number look out of range.
        errno = 0;
        const long long n = std::strtoll(word.c_str(), &end, 10);
        // The three tests catch a word without digits, trailing characters as in "12x", and a
        // number too large for long long, which strtoll would otherwise clamp silently. A negative
        // number passes.
        if (end == word.c_str() || *end != '\0' || errno == ERANGE) {
            return UsageError("cannot read the cue number '" + word + "' (use a whole number, 0 shows nothing)");
        }
        cues.push_back(n);
    }
    std::optional<double> watchSeconds;
    for (const auto& [name, value] : invocation.valued) {
        if (name != "--watch") continue;
        char* end = nullptr;
        const double seconds = std::strtod(value.c_str(), &end);
        // Written as a negated range so that "nan" is refused too: its comparisons are both false.
        // "inf" fails the upper limit and 0 the lower, while "1.5" passes.
        if (end == value.c_str() || *end != '\0' || !(seconds > 0 && seconds <= kLongestWatch)) {
            return UsageError("--watch needs a positive number of seconds, at most 86400 (a day)");
        }
        watchSeconds = seconds;
    }
    // All arguments have been read by now, so a usage error is reported before the module is
    // loaded.
    return RunCues(invocation.common, invocation.positional[0], cues, watchSeconds);
}

int CuesCommand(const Invocation& invocation) {
    if (invocation.positional.size() != 1) return UsageError("cues needs exactly one FILE");
    return Cues(invocation.common, invocation.positional[0], invocation.has("--json"));
}

}  // namespace cli
