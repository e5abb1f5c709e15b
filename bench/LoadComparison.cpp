// Load time of an ordinary SubRip file: the loader against the reference
// loader (line-by-line reading, the block pattern compiled once, the stamp
// pattern compiled for every stamp). Prints figures only.
//
//   subtitles_load_comparison [megabytes]   (default 10)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "subtitles/SubtitleParserFactory.h"
#include "tests/subtitles/RegexOracle.h"
#include "tests/subtitles/TempDir.h"

namespace {

// Hours are the only part not reduced by a remainder, so 3723004 gives "01:02:03,004", and a time
// of 100 hours or more takes a third hour digit.
std::string stampText(long ms) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02ld:%02ld:%02ld,%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                  ms % 1000);
    return buffer;
}

// Ordinary captions: CR LF line ends, one or two lines, some tags.
std::string ordinaryFile(std::size_t bytes) {
    // index % 6 picks from these, so the divisor must follow the number of entries.
    static const char* const kLines[] = {
        "I told you we should have left before the storm.",
        "<i>Where are you going?</i>",
        "- Nowhere. - Then stay a while.",
        "The train leaves at nine, and we are not on it.",
        "<b>Listen.</b> Do you hear that?",
        "It's only the wind.",
    };
    std::string text;
    text.reserve(bytes + 200);
    long start = 1000;
    // The size is tested before a block is added, so the text ends with a whole block and runs
    // past bytes by less than one block; the extra 200 reserved above leaves room for that.
    for (long index = 1; text.size() < bytes; ++index) {
        text += std::to_string(index) + "\r\n" + stampText(start) + " --> " + stampText(start + 2500) + "\r\n";
        text += kLines[index % 6];
        text += "\r\n";
        // Captions 3, 6, 9 and so on keep a single line.
        if (index % 3 != 0) {
            text += kLines[(index * 7) % 6];
            text += "\r\n";
        }
        text += "\r\n";
        // Slots are 3000 ms and captions last 2500 ms, so the first runs from 1000 to 3500, the
        // next starts at 4000, and none overlap.
        start += 3000;
    }
    return text;
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The caption count travels with the time so that main can check that both loaders found the same
// number.
struct Run {
    double seconds;
    std::size_t items;
};

// Both building the factory and getParser() are timed; getSubtitles() is called after t1 and is
// not. The parser from getParser() is owned here and is destroyed before the factory.
Run loadReal(const std::string& name) {
    const auto t0 = std::chrono::steady_clock::now();
    SubtitleParserFactory factory(name);
    std::unique_ptr<SubtitleParser> parser(factory.getParser());
    const auto t1 = std::chrono::steady_clock::now();
    return {seconds(t1 - t0), parser->getSubtitles().size()};
}

// fileData() is called between the two clock readings, so reading the file counts towards the time
// here too.
Run loadOracle(const std::string& name) {
    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<oracle::Item> items = oracle::load(oracle::fileData(name));
    const auto t1 = std::chrono::steady_clock::now();
    return {seconds(t1 - t0), items.size()};
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const std::size_t size = static_cast<std::size_t>(megabytes * 1e6);
    // The reference loader is measured on the full file only when that is
    // expected to take less than this; otherwise on a 1 MB file, and its
    // rate is extrapolated.
    constexpr double kOracleBudgetSeconds = 60.0;

    TempDir dir;
    const std::string bytes = ordinaryFile(size);
    const std::string name = dir.write("ordinary.srt", bytes);
    const double fileMB = bytes.size() / 1e6;

    // The huge starting time makes the first run replace it. The fastest run is kept because other
    // load on the machine can only add time.
    Run real{1e30, 0};
    for (int i = 0; i < 5; ++i) {
        const Run r = loadReal(name);
        if (r.seconds < real.seconds) real = r;
    }
    std::printf("file: %.2f MB, %zu captions\n", fileMB, real.items);
    std::printf("loader:           %9.4f s  %8.1f MB/s  (best of 5)\n", real.seconds, fileMB / real.seconds);

    const std::string smallBytes = ordinaryFile(1000000);
    const std::string smallName = dir.write("small.srt", smallBytes);
    const Run probe = loadOracle(smallName);
    const double probeMB = smallBytes.size() / 1e6;
    const double oracleRate = probeMB / probe.seconds;
    double oracleSeconds;
    // The 1 MB probe gives a rate that predicts the full run, taking time to grow in line with
    // size. At 0.5 MB/s a 10 MB file needs 20 s and is measured; at 0.1 MB/s it needs 100 s and is
    // extrapolated.
    if (fileMB / oracleRate <= kOracleBudgetSeconds) {
        const Run oracleRun = loadOracle(name);
        // A ratio means little if the loaders disagree, so differing counts end the program before
        // one is printed. The extrapolated branch has no full run to compare.
        if (oracleRun.items != real.items) {
            std::printf("MISMATCH: reference loader gave %zu captions\n", oracleRun.items);
            return 1;
        }
        oracleSeconds = oracleRun.seconds;
        std::printf("reference loader: %9.4f s  %8.1f MB/s  (measured on the same file)\n", oracleSeconds,
                    fileMB / oracleSeconds);
    } else {
        oracleSeconds = fileMB / oracleRate;
        std::printf("reference loader: %9.4f s  %8.1f MB/s  (extrapolated from %.2f MB in %.4f s)\n", oracleSeconds,
                    oracleRate, probeMB, probe.seconds);
    }
    std::printf("ratio: %.1f times faster\n", oracleSeconds / real.seconds);
    return 0;
}
