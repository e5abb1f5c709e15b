// Benchmarks of the cue actor following its file (scripts/bench.sh runs it
// after the main benchmark):
//
//  - a message with the file watched and nothing changed, against the same
//    message of a CuewrightCue module built before the actor watched its
//    file (--baseline-module PATH; see bench/README.md) and against
//    Cuewright's message with an unchanged time, which runs the same
//    receiver; the target is at most 1.1 times the baseline's;
//  - a reload of a 1 MB file: from the save (a new file renamed over the
//    old one) to the new text on a message, with the host sending a message
//    every millisecond; the target is under 50 ms beyond the 250 ms that a
//    change has to hold still. The save lands just before one of the
//    actor's looks at the file; one that lands just after waits up to
//    another 250 ms for the next look, which is printed too.
//
//   cuewright_cue_watch_bench [--baseline-module PATH]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "actor/cue/CueProperties.h"
#include "bench/SubRipGenerator.h"
#include "simhost/SimHost.h"
#include "testing/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace cue = cuewright::cue;

double MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// The actor's least time between two looks at its file, and so the time a
// change has to hold before it is read.
constexpr double kStabilityWaitMs = 250.0;

// One instance whose receiver is called directly, as the host calls it.
struct Rig {
    std::string name;
    std::unique_ptr<simhost::Instance> actor;
    MessageReceiverProc receiver = nullptr;
    void* refCon = nullptr;
    TolvaneParameters* parameters = nullptr;

    int32_t message() const { return receiver(parameters, simhost::kDefaultMessage, 0, nullptr, 0, refCon); }
};

Rig MakeRig(simhost::Host& host, const simhost::Module& module, const std::string& name) {
    Rig rig;
    rig.name = name;
    rig.actor = std::make_unique<simhost::Instance>(host, module);
    rig.actor->activate();
    for (const simhost::ReceiverRecord& receiver : host.receivers()) {
        if (!receiver.disposed && receiver.actorInfo == &rig.actor->info()) {
            rig.receiver = receiver.function;
            rig.refCon = receiver.refCon;
        }
    }
    if (rig.receiver == nullptr) throw std::runtime_error(name + ": the module registered no receiver");
    rig.parameters = host.parameters();
    return rig;
}

// Nanoseconds a message, the fastest of several rounds; the rigs take turns
// so that a busy moment of the machine falls on all of them alike.
std::vector<double> MessageCosts(const std::vector<const Rig*>& rigs) {
    constexpr int kRounds = 9;
    constexpr int64_t kMessages = 20'000'000;
    std::vector<double> best(rigs.size(), 1e30);
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < rigs.size(); ++i) {
            const Rig& rig = *rigs[i];
            int32_t sink = 0;
            const Clock::time_point start = Clock::now();
            for (int64_t n = 0; n < kMessages; ++n) sink += rig.message();
            const double ns = std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kMessages;
            if (sink != 0) throw std::runtime_error(rig.name + ": the message reported an error");
            best[i] = std::min(best[i], ns);
        }
    }
    return best;
}

struct ReloadFigures {
    double saveToText;      // ms, from the rename to the message that published the new text
    double beyondWait;      // ms, from when the second look was due to the new text
    double longestMessage;  // ms, the slowest message on the way: the one that reloaded
};

// Loads `path` (holding `before`), lets the first look at it come due and
// saves `after` over it `leadMs` before that look; then delivers a message
// every millisecond until the new text of cue 2 is published.
ReloadFigures MeasureReload(simhost::Host& host, const simhost::Module& module, const testsupport::TempDir& folder,
                            const std::string& before, const std::string& after, double leadMs) {
    const std::string path = folder.write("show.srt", before);
    const std::string fresh = folder.write("show.srt.new", after);
    Rig rig = MakeRig(host, module, "reload");
    rig.actor->setInteger(cue::kInputCue, 2);
    const Clock::time_point loaded = Clock::now();
    rig.actor->setFile(path);
    // The actor's first look comes the check interval after the load.
    const Clock::time_point firstLook = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                                           std::chrono::duration<double, std::milli>(kStabilityWaitMs));
    rig.message();
    const std::string old = rig.actor->outputText(cue::kOutputText).value_or("");
    host.clearLog();
    // The host keeps sending messages while the save is prepared.
    const Clock::time_point saveAt = loaded + std::chrono::duration_cast<Clock::duration>(
                                                  std::chrono::duration<double, std::milli>(kStabilityWaitMs - leadMs));
    while (Clock::now() < saveAt) {
        rig.message();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::filesystem::rename(fresh, path);
    const Clock::time_point saved = Clock::now();
    ReloadFigures figures{0, 0, 0};
    for (;;) {
        const Clock::time_point start = Clock::now();
        rig.message();
        const Clock::time_point end = Clock::now();
        figures.longestMessage = std::max(figures.longestMessage, MillisecondsBetween(start, end));
        if (rig.actor->outputText(cue::kOutputText).value_or("") != old) {
            figures.saveToText = MillisecondsBetween(saved, end);
            // The look that saw the change, or the save itself when it
            // came after that look, and then the wait for the second look.
            figures.beyondWait = MillisecondsBetween(std::max(saved, firstLook), end) - kStabilityWaitMs;
            break;
        }
        if (MillisecondsBetween(saved, end) > 5000) throw std::runtime_error("no reload within 5 s");
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        host.clearLog();
    }
    rig.actor.reset();
    host.clearLog();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<std::string> baselinePath;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--baseline-module") == 0 && i + 1 < argc) {
            baselinePath = argv[++i];
        } else {
            std::fprintf(stderr, "usage: cuewright_cue_watch_bench [--baseline-module PATH]\n");
            return 64;
        }
    }
    try {
        testsupport::TempDir folder;
        std::size_t captions = 0;
        const std::string before = bench::OrdinaryFile(1'000'000, bench::LineEnd::LF, 6, &captions);
        const std::string after = bench::OrdinaryFile(1'000'000, bench::LineEnd::LF, 7);
        const std::string path = folder.write("watched.srt", before);

        simhost::Host host;
        const simhost::Module cueModule(CUEWRIGHT_CUE_MODULE_PATH);
        const simhost::Module timedModule(CUEWRIGHT_MODULE_PATH);
        std::optional<simhost::Module> baselineModule;
        if (baselinePath) baselineModule.emplace(*baselinePath);

        // --- Messages with nothing to do ---
        std::vector<Rig> rigs;
        rigs.push_back(MakeRig(host, cueModule, "cue, watching"));
        if (baselineModule) rigs.push_back(MakeRig(host, *baselineModule, "cue, baseline module"));
        for (Rig& rig : rigs) {
            rig.actor->setFile(path);
            rig.actor->setInteger(cue::kInputCue, 2);
            rig.message();
            if (rig.actor->outputInteger(cue::kOutputCount).value_or(0) != static_cast<int64_t>(captions)) {
                throw std::runtime_error(rig.name + ": the file did not load");
            }
        }
        rigs.push_back(MakeRig(host, timedModule, "Cuewright, time unchanged"));
        rigs.back().actor->setFile(path);
        rigs.back().actor->setTime(12.0);
        rigs.back().message();
        host.clearLog();
        std::vector<const Rig*> order;
        for (const Rig& rig : rigs) order.push_back(&rig);
        const std::vector<double> costs = MessageCosts(order);
        if (!host.outputWrites().empty()) throw std::runtime_error("a message with nothing to do wrote an output");
        rigs.clear();
        host.clearLog();

        // --- Reloads of 1 MB ---
        constexpr int kTrials = 5;
        double worstJustBefore = 0, worstBeyond = 0, worstMessage = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            const ReloadFigures figures =
                MeasureReload(host, cueModule, folder, trial % 2 ? after : before, trial % 2 ? before : after, 10.0);
            worstJustBefore = std::max(worstJustBefore, figures.saveToText);
            worstBeyond = std::max(worstBeyond, figures.beyondWait);
            worstMessage = std::max(worstMessage, figures.longestMessage);
        }
        const ReloadFigures justAfter = MeasureReload(host, cueModule, folder, before, after, -5.0);

        std::printf("==== The cue actor watching its file (1 MB, %zu captions) ====\n\n", captions);
        std::printf("Message with nothing to do (fastest of 9 rounds of 20 million):\n");
        std::printf("  cue, watching its file:           %6.2f ns\n", costs[0]);
        size_t next = 1;
        std::optional<double> baseline;
        if (baselineModule) {
            baseline = costs[next++];
            std::printf("  cue, module from before watching: %6.2f ns\n", *baseline);
        }
        const double timed = costs[next];
        std::printf("  Cuewright, time unchanged:        %6.2f ns\n", timed);
        std::printf("\nReload, from the save to the new text (a message every ms, %d trials):\n", kTrials);
        std::printf("  save just before a look:  %7.1f ms at worst\n", worstJustBefore);
        std::printf("  from the second look's due time to the new text: %.1f ms at worst\n", worstBeyond);
        std::printf("  save just after a look:   %7.1f ms (the next look is up to %.0f ms later)\n",
                    justAfter.saveToText, kStabilityWaitMs);
        std::printf("  the message that reloads: %7.2f ms at worst (read, parse, publish)\n", worstMessage);

        std::printf("\nTargets:\n");
        auto judge = [](const char* what, bool met, const std::string& result) {
            std::printf("  [%s] %s: %s\n", met ? "met" : "MISSED", what, result.c_str());
        };
        char result[128];
        if (baseline) {
            std::snprintf(result, sizeof(result), "%.2fx", costs[0] / *baseline);
            judge("message watching, nothing changed, at most 1.1x the module from before", costs[0] <= 1.1 * *baseline,
                  result);
        } else {
            std::snprintf(result, sizeof(result), "%.2fx Cuewright's (no --baseline-module given)", costs[0] / timed);
            judge("message watching, nothing changed, at most 1.1x the receiver without watching",
                  costs[0] <= 1.1 * timed, result);
        }
        std::snprintf(result, sizeof(result), "%.1f ms beyond the wait", worstBeyond);
        judge("reload of 1 MB under 50 ms plus the 250 ms wait", worstBeyond < 50.0, result);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cuewright_cue_watch_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
