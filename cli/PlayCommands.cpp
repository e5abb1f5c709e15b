// `cuewright play`, `cuewright at` and `cuewright describe`.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>
#include <variant>

#include "actor/Properties.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Session.h"
#include "cli/TimeText.h"
#include "simhost/Declaration.h"
#include "subtitles/SubtitleFile.h"

namespace cli {

namespace {

const char* OutputName(uint32_t output) {
    switch (output) {
        case cuewright::kOutputText: return "text";
        case cuewright::kOutputCount: return "count";
        case cuewright::kOutputError: return "error";
        default: return "?";
    }
}

// Prints a caption with its lines under each other, after `indent` columns.
void PrintCaption(const std::string& text, size_t indent) {
    if (text.empty()) {
        std::cout << "(empty)\n";
        return;
    }
    bool first = true;
    for (const std::string& line : CaptionLines(text)) {
        // The first line continues the row the caller has begun; only the later ones need the
        // indent to line up under it.
        if (!first) std::cout << std::string(indent, ' ');
        std::cout << line << '\n';
        first = false;
    }
}

// The end of the last caption of the file, as the module's loader reads it;
// nullopt when the file gives no captions. A name of no format is not read:
// the module has said so already.
std::optional<double> LastCaptionEnd(const std::string& resolvedPath) {
    if (subtitles::FindFormat(resolvedPath) == nullptr) return std::nullopt;
    const subtitles::LoadOutcome outcome =
        subtitles::LoadedSubtitles::load(resolvedPath, subtitles::IndexLines::Skip, subtitles::Timeline::WhenAsked);
    const auto* captions = std::get_if<subtitles::LoadedSubtitles>(&outcome);
    if (captions == nullptr) return std::nullopt;
    platform::MSec last = captions->endTime(0);
    // The latest end need not belong to the last caption: with captions of 1000 to 9000 ms and
    // 2000 to 3000 ms the result is 9.0 seconds.
    for (std::size_t i = 1; i < captions->size(); ++i) last = std::max(last, captions->endTime(i));
    return static_cast<double>(last) / 1000.0;
}

}  // namespace

int PrintDeclaration(const CommonOptions& common) {
    try {
        // Declared before the module, so it is destroyed after it.
        simhost::Host host;
        simhost::Module module(common.modulePath);
        std::cout << simhost::DeclarationText(module);
        return kExitOk;
    } catch (const simhost::ModuleError& error) {
        std::cerr << "cuewright: cannot load the module " << common.modulePath << ": " << error.what() << '\n';
        return kExitModuleMissing;
    }
}

int Play(const CommonOptions& common, const PlayOptions& options) {
    std::unique_ptr<Session> session = OpenSession(common.modulePath, common.folder);
    if (!session) return kExitModuleMissing;
    std::string printed = session->setFile(options.file);
    PrintLoad(*session, options.file, printed);

    const double frame = 1.0 / options.fps;
    const double from = options.from.value_or(0.0);
    // Stays so when there is neither --to nor a caption to take an end from: then the one frame at
    // `from` is played.
    double to = from;
    if (options.to) {
        to = *options.to;
    } else if (std::optional<double> end = LastCaptionEnd(session->resolve(options.file))) {
        // The extra frame makes sure a frame falls at or after the end, even off the frame grid:
        // at 25 frames per second an end of 2.01 s gives 2.05 s, and the last frame, number 51,
        // falls at 2.04 s. A `from` beyond the captions wins, which keeps the span from going
        // negative.
        to = std::max(from, *end + frame);  // just past the last caption
    }

    const auto started = std::chrono::steady_clock::now();
    // Not negative, as `to` is not before `from`. A count beyond 2^63 frames
    // (times near the ends of the range at a high rate) would outlast any
    // run: it stops there.
    const double span = std::floor((to - from) * options.fps + 1e-9);
    // The 1e-9 in the span makes up for rounding: from 0.1 to 0.3 at 10 frames per second the
    // product comes out just below 2, and floor alone would lose the last frame. The bound is
    // tested before the cast, as converting a double too large for the integer type is undefined.
    const uint64_t frames = span < 0x1p63 ? static_cast<uint64_t>(span) : uint64_t(1) << 63;
    // Both ends are played, so a span of n frames sends n + 1 times.
    for (uint64_t i = 0; i <= frames; ++i) {
        // Worked out from the frame number instead of adding up steps, so rounding errors do not
        // pile up over a long play.
        const double t = from + static_cast<double>(i) / options.fps;
        if (options.realtime) {
            // Waits for a moment counted from the common start, so a slow frame does not delay
            // those after it: once a moment has passed, the call returns at once and play catches
            // up.
            std::this_thread::sleep_until(started + std::chrono::duration<double>(t - from));
        }
        session->setTime(t);
        // Only changed outputs come back, so a frame that changes nothing prints nothing.
        for (const OutputChange& change : session->message()) {
            std::string stamp = FormatTime(t);
            std::cout << stamp << "  " << OutputName(change.output);
            // Pads the name to a column of 7: "text" gets 3 spaces. The subtraction is unsigned,
            // so a name longer than 7 letters would wrap to a huge count.
            std::cout << std::string(7 - std::string(OutputName(change.output)).size(), ' ');
            if (change.output == cuewright::kOutputText) {
                PrintCaption(change.text, stamp.size() + 2 + 7);
            } else if (change.output == cuewright::kOutputError) {
                std::cout << change.number << " (" << session->errorName(change.number) << ")\n";
            } else {
                std::cout << change.number << '\n';
            }
        }
        // Flushed on each frame, so that with --realtime the lines appear as they are played, even
        // into a pipe.
        std::cout.flush();
    }
    LeaveForExit(std::move(session));
    return kExitOk;
}

int At(const CommonOptions& common, const std::string& file, const std::vector<double>& times) {
    std::unique_ptr<Session> session = OpenSession(common.modulePath, common.folder);
    if (!session) return kExitModuleMissing;
    std::string printed = session->setFile(file);
    PrintLoad(*session, file, printed);
    // The changes are dropped here, as the count and error are read from the session right after.
    session->message();
    std::cout << "count " << session->count() << ", error " << session->error() << " ("
              << session->errorName(session->error()) << ")\n";
    // The times go to one session in the order given, unsorted. Where captions overlap, what shows
    // can therefore depend on the time asked before.
    for (double t : times) {
        session->setTime(t);
        session->message();
        std::string stamp = FormatTime(t);
        std::cout << stamp << "  ";
        PrintCaption(session->text(), stamp.size() + 2);
    }
    LeaveForExit(std::move(session));
    return kExitOk;
}

int DescribeCommand(const Invocation& invocation) {
    if (!invocation.positional.empty()) return UsageError("describe takes no file");
    return PrintDeclaration(invocation.common);
}

int PlayCommand(const Invocation& invocation) {
    if (invocation.positional.size() != 1) return UsageError("play needs exactly one FILE");
    PlayOptions play;
    play.file = invocation.positional[0];
    play.realtime = invocation.has("--realtime");
    for (const auto& [name, value] : invocation.valued) {
        if (name == "--fps") {
            char* end = nullptr;
            play.fps = std::strtod(value.c_str(), &end);
            // Refuses text without a number, trailing characters ("25fps") and values out of
            // range. The range test is negated so that NaN, which fails every comparison, is
            // refused as well.
            if (end == value.c_str() || *end != '\0' || !(play.fps > 0 && play.fps <= kMaxFps)) {
                return UsageError("--fps needs a positive number of frames per second, at most 1000");
            }
        } else {
            // Each valued option other than --fps is read as a time, and below each one other than
            // --from sets `to`; a new option needs a branch of its own.
            double seconds = 0;
            std::string problem;
            if (!ReadTime(value, seconds, problem)) return UsageError(problem);
            if (!IsRepresentableTime(seconds)) {
                return UsageError(name + " needs a time the module can represent (about " +
                                  FormatTime(LargestRepresentableTime()) + " at most, either way)");
            }
            (name == "--from" ? play.from : play.to) = seconds;
        }
    }
    // Checked after the loop, since the options may come in either order. Play relies on it for a
    // span that is not negative; equal times pass and play one frame.
    if (play.to && *play.to < play.from.value_or(0.0)) {
        return UsageError(play.from ? "--to lies before --from" : "--to lies before 0, where play starts");
    }
    return Play(invocation.common, play);
}

int AtCommand(const Invocation& invocation) {
    if (invocation.positional.size() < 2) return UsageError("at needs a FILE and at least one TIME");
    std::vector<double> times;
    for (size_t i = 1; i < invocation.positional.size(); ++i) {
        double seconds = 0;
        std::string problem;
        // The times are all read before the module is opened, so a bad one ends the command before
        // any output.
        if (!ReadTime(invocation.positional[i], seconds, problem)) return UsageError(problem);
        times.push_back(seconds);
    }
    return At(invocation.common, invocation.positional[0], times);
}

}  // namespace cli
