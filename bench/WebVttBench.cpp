// Benchmarks of the WebVTT loader against the SubRip loader on the same
// captions: the ordinary SubRip files of the main benchmark (10 MB and
// 100 MB), and the same captions written as WebVTT (signature, identifier
// lines, timing lines with '.'), each loaded as the actors load it (factory,
// getParser, getSubtitles). Then random jumps through the module in the
// stand-in host on each. Ends with the figures against their targets.
//
//   cuewright_webvtt_bench [--skip-100mb] [--runs=N]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/SubRipGenerator.h"
#include "simhost/SimHost.h"
#include "subtitles/SubtitleFile.h"
#include "testing/Random.h"
#include "testing/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The SubRip file's captions as WebVTT: each index line stays as the cue's
// identifier, and the ',' before the milliseconds of each timing line
// becomes '.'.
std::string AsWebVtt(const std::string& subRip) {
    std::string out = "WEBVTT\n\n";
    out.reserve(subRip.size() + 16);
    std::size_t from = 0;
    while (from < subRip.size()) {
        std::size_t end = subRip.find('\n', from);
        if (end == std::string::npos) end = subRip.size();
        std::string line = subRip.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() == 29 && line.compare(12, 5, " --> ") == 0) {
            line[8] = '.';
            line[25] = '.';
        }
        out += line;
        out += '\n';
        from = end + 1;
    }
    return out;
}

// The fastest of `runs` loads, in seconds; `items` gets the count.
double FastestLoad(const std::string& path, int runs, std::size_t& items) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const Clock::time_point start = Clock::now();
        SubtitleParserFactory factory{std::string(path)};
        std::unique_ptr<SubtitleParser> parser(factory.getParser());
        const std::vector<SubtitleItem*> list = parser->getSubtitles();
        best = std::min(best, SecondsSince(start));
        items = list.size();
    }
    return best;
}

// Nanoseconds per message after a new random time at 'time', through the
// module: what a jump costs, with its publish.
double JumpNanoseconds(const std::string& path, long lastEndMs, std::size_t expected) {
    simhost::Host host;
    simhost::Module module(CUEWRIGHT_MODULE_PATH);
    simhost::Instance actor(host, module);
    actor.activate();
    actor.setFile(path);
    const auto receiver = host.receivers().back();
    TolvaneParameters* parameters = host.parameters();
    receiver.function(parameters, simhost::kDefaultMessage, 0, nullptr, 0, receiver.refCon);
    if (actor.count().value_or(0) != static_cast<int64_t>(expected) || actor.error().value_or(-1) != 0) {
        throw std::runtime_error("the module did not load " + path);
    }
    testsupport::Random rng(7);
    const uint32_t endMs = static_cast<uint32_t>(lastEndMs + 1000);
    constexpr int kJumps = 200000;
    const Clock::time_point start = Clock::now();
    for (int n = 1; n <= kJumps; ++n) {
        actor.setTime(rng.below(endMs) / 1000.0);
        receiver.function(parameters, simhost::kDefaultMessage, 0, nullptr, 0, receiver.refCon);
        if (n % 4096 == 0) host.clearLog();
    }
    return SecondsSince(start) * 1e9 / kJumps;
}

struct Row {
    std::string key;
    std::size_t bytes;
    double srt, vtt;          // load seconds
    double srtJump, vttJump;  // ns per jump
    std::size_t srtItems, vttItems;
};

}  // namespace

int main(int argc, char** argv) {
    bool skip100 = false;
    int runs = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--skip-100mb") == 0) {
            skip100 = true;
        } else if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::max(1, std::atoi(argv[i] + 7));
        } else {
            std::fprintf(stderr, "usage: cuewright_webvtt_bench [--skip-100mb] [--runs=N]\n");
            return 64;
        }
    }
    // The module prints a debug line on every publish of the error output.
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    std::FILE* out = stderr;

    testsupport::TempDir dir;
    std::vector<Row> rows;
    std::vector<std::pair<std::string, std::size_t>> sizes = {{"10MB", std::size_t(10) << 20}};
    if (!skip100) sizes.push_back({"100MB", std::size_t(100) << 20});
    for (const auto& [key, bytes] : sizes) {
        std::size_t captions = 0;
        long lastEndMs = 0;
        const std::string subRip = bench::OrdinaryFile(bytes, bench::LineEnd::LF, 1, &captions, &lastEndMs);
        const std::string srtPath = dir.write(key + ".srt", subRip);
        const std::string vttPath = dir.write(key + ".vtt", AsWebVtt(subRip));
        Row row{key, subRip.size(), 0, 0, 0, 0, 0, 0};
        // Alternating, so that neither gets a warmer machine.
        double srt = 1e30, vtt = 1e30;
        for (int r = 0; r < runs; ++r) {
            srt = std::min(srt, FastestLoad(srtPath, 1, row.srtItems));
            vtt = std::min(vtt, FastestLoad(vttPath, 1, row.vttItems));
        }
        row.srt = srt;
        row.vtt = vtt;
        if (row.srtItems != captions || row.vttItems != captions) {
            std::fprintf(out, "%s: %zu SubRip and %zu WebVTT captions, %zu written\n", key.c_str(), row.srtItems,
                         row.vttItems, captions);
            return 1;
        }
        row.srtJump = JumpNanoseconds(srtPath, lastEndMs, captions);
        row.vttJump = JumpNanoseconds(vttPath, lastEndMs, captions);
        rows.push_back(row);
    }

    std::fprintf(out, "WebVTT against SubRip, the same captions (fastest of %d loads each, from the page cache):\n",
                 runs);
    std::fprintf(out, "  %-6s %10s %10s %10s %8s %12s %12s %8s\n", "file", "captions", "srt ms", "vtt ms", "x srt",
                 "srt jump ns", "vtt jump ns", "x srt");
    double worstLoad = 0, worstJump = 0;
    for (const Row& row : rows) {
        std::fprintf(out, "  %-6s %10zu %10.1f %10.1f %7.2fx %12.0f %12.0f %7.2fx\n", row.key.c_str(), row.srtItems,
                     row.srt * 1e3, row.vtt * 1e3, row.vtt / row.srt, row.srtJump, row.vttJump,
                     row.vttJump / row.srtJump);
        worstLoad = std::max(worstLoad, row.vtt / row.srt);
        worstJump = std::max(worstJump, row.vttJump / row.srtJump);
    }
    const bool loadMet = worstLoad <= 1.2;
    // Jumps are the same search on the same times; what differs is the text
    // each jump publishes. Within a quarter is the same, given the noise of
    // 200,000 jumps.
    const bool jumpMet = worstJump <= 1.25;
    std::fprintf(out, "\nTargets:\n");
    std::fprintf(out, "  [%s] WebVTT load <= 1.2x the SubRip load of the same captions: worst %.2fx\n",
                 loadMet ? "met" : "MISSED", worstLoad);
    std::fprintf(out, "  [%s] a random jump in a WebVTT file costs what it costs in SubRip (<= 1.25x): worst %.2fx\n",
                 jumpMet ? "met" : "MISSED", worstJump);
    return 0;
}
