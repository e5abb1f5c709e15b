// Benchmarks of Cuewright: loading SubRip files, the floor set by reading a
// file at all, the reference (regular-expression) loader, the caption
// clean-up, and messages through the real module in the stand-in host. The
// files are generated into a temporary folder at start-up and removed at the
// end. After the Google Benchmark table, a summary prints the figures side by
// side and whether each target was met.
//
//   cuewright_bench [--oracle-max-seconds=N] [--skip-100mb] [benchmark flags]
//
// --oracle-max-seconds: the reference loader is run on the 10 MB file only
//   when its measured rate on 1 MB predicts at most N seconds (default 60);
//   otherwise its 10 MB figure is extrapolated from the 1 MB run.
// --skip-100mb: leave out the 100 MB file (and the peak-memory figure).
//
// Internal: cuewright_bench --peak-child <file> loads one file and prints its
// memory figures; the main run starts itself that way to measure peak memory
// in a fresh process.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/SubRipGenerator.h"
#include "simhost/SimHost.h"
#include "subtitles/CaptionTimeline.h"
#include "subtitles/SubtitleFile.h"
#include "subtitles/TextCleanup.h"
#include "testing/AllocationCounter.h"
#include "testing/RegexOracle.h"
#include "testing/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Reads the steady clock, so a change of the system's time of day during a run cannot shorten or
// stretch a figure.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// --- The files ---------------------------------------------------------------

struct BenchFile {
    // AddFile also names the file on disk after it, and BenchFileFor returns the first match, so
    // two files with one key would overwrite each other on disk and the second could not be looked
    // up.
    std::string key;    // short name used in benchmark names
    std::string label;  // what it is, for the summary
    std::string path;
    std::size_t bytes = 0;
    // What the load checks compare with: ModuleRig and TimeModuleLoad throw when the count a
    // module publishes differs from this number. It stays 0 for hostile files, which are not
    // loaded through those two.
    std::size_t blocks = 0;  // blocks written (ordinary files)
    // The random seeks, the jumps and the playback take their range of times from it, plus one
    // second.
    long lastEndMs = 0;      // end of the last caption (ordinary files)
    // A hostile file gets the load benchmark alone, without floor or oracle, and is judged against
    // its peer rather than against a rate.
    bool hostile = false;
    std::string peer;  // hostile: the ordinary file of the same size
};

// Filled once by GenerateFiles, before any benchmark is registered. BenchFileFor hands out
// references into this vector and main holds on to one, so adding a file later could leave them
// dangling. Its order is also the order of the rows in the tables.
std::vector<BenchFile> gFiles;

// Throws for an unknown key instead of returning something empty. The 100 MB file exists only
// without --skip-100mb, so code that may meet its key asks HaveFile first.
const BenchFile& BenchFileFor(const std::string& key) {
    for (const BenchFile& f : gFiles) {
        if (f.key == key) return f;
    }
    throw std::invalid_argument("no bench file " + key);
}
bool HaveFile(const std::string& key) {
    for (const BenchFile& f : gFiles) {
        if (f.key == key) return true;
    }
    return false;
}

// Takes the entry by value and completes it: the size recorded is that of the bytes really
// written, not the size asked of the generator, and every rate and ratio per byte is worked out
// from it.
void AddFile(const testsupport::TempDir& dir, BenchFile f, const std::string& bytes) {
    f.path = dir.write(f.key + ".srt", bytes);
    f.bytes = bytes.size();
    gFiles.push_back(std::move(f));
}

// Writes the ordinary files first and the hostile ones after them. Each hostile file names as its
// peer an ordinary one from the first group; the peers in use, 1MB and 10MB, are generated on
// every run, so leaving out 100 MB breaks no comparison.
void GenerateFiles(const testsupport::TempDir& dir, bool with100MB) {
    using bench::LineEnd;
    struct Ordinary {
        const char* key;
        std::size_t bytes;
        LineEnd lineEnd;
        uint64_t seed;  // each file its own, with or without the others
    };
    std::vector<Ordinary> ordinary = {
        {"100KB", 100'000, LineEnd::LF, 1},
        {"1MB", 1'000'000, LineEnd::CRLF, 2},
        {"10MB", 10'000'000, LineEnd::LF, 3},
    };
    if (with100MB) ordinary.push_back({"100MB", 100'000'000, LineEnd::CRLF, 4});
    ordinary.push_back({"20MB", 20'000'000, LineEnd::LF, 5});
    for (const Ordinary& o : ordinary) {
        BenchFile f;
        f.key = o.key;
        f.label = std::string("ordinary, ") + (o.lineEnd == LineEnd::LF ? "LF" : "CR LF");
        // The generator also fills in the block count and the end of the last caption through the
        // two pointers. It has to run before AddFile, which stores a copy of the entry as it then
        // stands.
        const std::string bytes = bench::OrdinaryFile(o.bytes, o.lineEnd, o.seed, &f.blocks, &f.lastEndMs);
        AddFile(dir, f, bytes);
    }

    constexpr std::size_t k10MB = 10'000'000;
    constexpr std::size_t k1MB = 1'000'000;
    // Leaves the block count and the last end at 0, so these entries cannot serve where a known
    // number of captions or a range of times is needed.
    auto hostile = [&](const char* key, const char* label, const char* peer, const std::string& bytes) {
        BenchFile f;
        f.key = key;
        f.label = label;
        f.hostile = true;
        f.peer = peer;
        AddFile(dir, f, bytes);
    };
    hostile("digits10MB", "one line of 10 MB of digits", "10MB", bench::DigitLine(k10MB - 1));
    hostile("digits10MB+timing", "10 MB of digits, then a timing line", "10MB", bench::DigitLineThenTiming(k10MB - 1));
    hostile("lt10MB", "a caption of 10 MB of '<'", "10MB", bench::SingleBlock(std::string(k10MB, '<')));
    hostile("opentag1MB", "a caption with a 1 MB tag without closer", "1MB",
            bench::SingleBlock("<font color=" + std::string(k1MB, 'x')));
    hostile("random10MB", "10 MB of random bytes", "10MB", bench::RandomBytes(k10MB, 99));
}

// --- Loading -----------------------------------------------------------------

// As the actor loads: factory, getParser (reads and parses), getSubtitles.
// The parser is destroyed outside the timed part.
std::size_t LoadAsActor(const std::string& path, double* seconds) {
    const Clock::time_point start = Clock::now();
    // The braces matter: with parentheses in their place this line would declare a function named
    // factory that takes a string called path, and no factory would be made.
    SubtitleParserFactory factory{std::string(path)};
    std::unique_ptr<SubtitleParser> parser(factory.getParser());
    const std::vector<SubtitleItem*> items = parser->getSubtitles();
    *seconds = SecondsSince(start);
    return items.size();
}

// Both the reading and the parsing fall inside the timed part, as they do in LoadAsActor, so that
// the two rates can be compared. The items are freed after the time has been taken.
std::size_t LoadWithOracle(const std::string& path, double* seconds) {
    const Clock::time_point start = Clock::now();
    const std::vector<testsupport::oracle::Item> items = testsupport::oracle::Load(testsupport::oracle::FileData(path));
    *seconds = SecondsSince(start);
    return items.size();
}

// What no loader can beat: the file's bytes into fresh memory and one pass
// of memchr over them.
std::size_t ReadFloor(const std::string& path, std::size_t bytes, double* seconds) {
    const Clock::time_point start = Clock::now();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) throw std::runtime_error("cannot open " + path);
    // A plain new leaves the characters uninitialised; std::make_unique would zero them first and
    // add a pass over the whole buffer to the floor. The extra byte makes fread ask for more than
    // the file holds, so it runs into the end of the file.
    std::unique_ptr<char[]> buffer(new char[bytes + 1]);
    const std::size_t got = std::fread(buffer.get(), 1, bytes + 1, in);
    std::fclose(in);
    std::size_t zeros = 0;
    // Counts the zero bytes, restarting one past each hit with what is left. With 5 bytes read and
    // a zero at index 2, the first search covers 5 bytes and finds it, the second covers the
    // remaining 2 and finds nothing, so the loop ends with a count of 1. A zero in the last place
    // leaves a length of 0, which also ends it.
    for (const char* p = buffer.get(); const void* hit = std::memchr(p, 0, got - (p - buffer.get()));) {
        ++zeros;
        p = static_cast<const char*>(hit) + 1;
    }
    // Without a use of the count the compiler could drop the whole scan, and the floor would be
    // the read alone.
    benchmark::DoNotOptimize(zeros);
    *seconds = SecondsSince(start);
    return got;
}

// Drives a run that times itself: `run` writes its own seconds, which are handed on as the time of
// the iteration, so set-up and destruction inside it do not count. The benchmark has to be
// registered with UseManualTime for that time to be the one reported.
void TimedRuns(benchmark::State& state, std::size_t bytes, const std::function<std::size_t(double*)>& run) {
    std::size_t result = 0;
    for (auto _ : state) {
        double seconds = 0;
        result = run(&seconds);
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    // The summary reads this counter back from gResults for its captions column; it holds the
    // count of the last iteration.
    state.counters["items"] = static_cast<double>(result);
}

// --- Clean-up ------------------------------------------------------------------

struct CleanupInput {
    std::string key;
    std::string label;
    // Empty when the input is compared with nothing and only serves as the peer of others.
    std::string peer;  // compared with, per byte
    bool hostile;      // peer: ordinary text of the same size; else the same text, another size
    std::string text;
};
// The registered clean-up benchmarks keep pointers to the texts in here, so it has to be complete
// before the first of them is registered; growing it afterwards could move the texts.
std::vector<CleanupInput> gCleanup;

// --- The timeline on its own --------------------------------------------------

// One loaded parser at a time, for the seek and the index build.
std::unique_ptr<SubtitleParser> gParser;
// Says which file gParser holds; it means nothing while gParser is null, which is why ParserFor
// tests the pointer first.
std::string gParserKey;

// Keeps the last parser, so consecutive benchmarks on one file share a single load, and so do the
// repeated calls by which the benchmark library finds its iteration count. The reference, and a
// timeline taken from it, is good only until a call with another key.
SubtitleParser& ParserFor(const std::string& key) {
    if (gParser == nullptr || gParserKey != key) {
        // The old parser goes before the new file is read, so that two loaded files, up to 100 MB
        // each, are not held in memory together.
        gParser.reset();
        SubtitleParserFactory factory{BenchFileFor(key).path};
        gParser.reset(factory.getParser());
        gParserKey = key;
    }
    return *gParser;
}

// The seek alone, for random times from the last position: what a jump costs
// the module before it publishes.
void TimelineSeek(benchmark::State& state, const std::string& key) {
    // Fetched before the loop, so the load that ParserFor may have to do is not part of the
    // measured time.
    const CaptionTimeline& timeline = ParserFor(key).getTimeline();
    testsupport::Random rng(7);
    // The range reaches one second past the last caption, so some of the times drawn lie after
    // every caption.
    const uint32_t endMs = static_cast<uint32_t>(BenchFileFor(key).lastEndMs + 1000);
    std::size_t position = 0;
    for (auto _ : state) {
        // The position found is the starting point of the next seek, as it would be for a module
        // that remembers where it was. Starting each time from a fixed position would measure a
        // different path.
        position = timeline.seek(position, static_cast<long>(rng.below(endMs)));
        benchmark::DoNotOptimize(position);
    }
}

// Building the timeline from the loaded items, the part of the load that
// the index adds.
void TimelineBuild(benchmark::State& state, const std::string& key) {
    const std::vector<SubtitleItem*> items = ParserFor(key).getSubtitles();
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        // Built from the same items in each iteration. The time is taken before the closing brace
        // destroys the timeline, so freeing the index is not counted as part of building it.
        CaptionTimeline timeline(items);
        state.SetIterationTime(SecondsSince(start));
        benchmark::DoNotOptimize(timeline.size());
    }
}

// --- The module in the stand-in host -----------------------------------------

struct ModuleRig {
    // The declaration order of these three members is the order of construction: the instance
    // needs the host and the module, so it comes last and is destroyed first.
    simhost::Host host;
    simhost::Module module;
    simhost::Instance actor;
    MessageReceiverProc receiver = nullptr;
    void* refCon = nullptr;
    TolvaneParameters* parameters = nullptr;
    long lastEndMs = 0;

    explicit ModuleRig(const BenchFile& f) : module(CUEWRIGHT_MODULE_PATH), actor(host, module) {
        actor.activate();
        actor.setFile(f.path);
        if (actor.info().mActorDataPtr == nullptr || host.receivers().empty()) {
            throw std::runtime_error("the module did not register its receiver");
        }
        // The host is new and belongs to this rig alone, so the last receiver registered is the
        // one of this instance. The function and its refCon are kept so that a message costs one
        // direct call, without a search through the records.
        receiver = host.receivers().back().function;
        refCon = host.receivers().back().refCon;
        parameters = host.parameters();
        lastEndMs = f.lastEndMs;
        // The load is checked by what the module publishes, and that takes a message. A count
        // other than the generator's, or an error output that is nonzero or was not written, stops
        // the rig here, before a benchmark can time a module that holds the wrong captions.
        message();
        if (actor.count().value_or(0) != static_cast<int64_t>(f.blocks) || actor.error().value_or(-1) != 0) {
            throw std::runtime_error("the module did not load " + f.path);
        }
    }
    // What the host does for each message: call the registered receiver.
    int32_t message() { return receiver(parameters, simhost::kDefaultMessage, 0, nullptr, 0, refCon); }
};

// The stand-in host allows one host at a time: one rig, loaded with the file
// the running benchmark needs.
std::unique_ptr<ModuleRig> gRig;
std::string gRigKey;

// Like ParserFor, it keeps the last rig and reloads only when the key changes. A reference to a
// rig ends with the next call for another file.
ModuleRig& RigFor(const std::string& key) {
    if (gRig == nullptr || gRigKey != key) {
        // Needed before the next line: an assignment alone would construct the new rig, with its
        // host, while the old one was still alive.
        gRig.reset();
        gRig = std::make_unique<ModuleRig>(BenchFileFor(key));
        gRigKey = key;
    }
    return *gRig;
}

// The stand-in host records every call; forgetting the records every few
// thousand messages keeps its memory flat (the vectors keep their capacity).
constexpr int64_t kClearEvery = 4096;

void MessageUnchanged(benchmark::State& state, ModuleRig& rig) {
    rig.actor.setTime(12.0);
    // This message, outside the timed loop, takes the module to the new time and publishes
    // whatever changes. The messages in the loop then find the same time again and measure the
    // case in which nothing is left to do.
    rig.message();
    for (auto _ : state) benchmark::DoNotOptimize(rig.message());
    rig.host.clearLog();
}

void MessagePlayback(benchmark::State& state, ModuleRig& rig) {
    // Playback runs to one second past the last caption and then starts again at 0, so a long run
    // stays among the captions instead of spending its messages on the empty time after them.
    const double end = rig.lastEndMs / 1000.0 + 1.0;
    double t = 0;
    int64_t n = 0;
    for (auto _ : state) {
        t += 1.0 / 30.0;
        if (t > end) t = 0;
        // Setting the input is inside the timed loop, and the summary says so beside the figure.
        // Clearing the log is timed too, but its cost is spread over 4096 messages.
        rig.actor.setTime(t);
        benchmark::DoNotOptimize(rig.message());
        if (++n % kClearEvery == 0) rig.host.clearLog();
    }
    rig.host.clearLog();
}

void MessageJumps(benchmark::State& state, ModuleRig& rig) {
    // The seed and the range are those of TimelineSeek, so for one file both draw the same
    // sequence of times. The difference between the two figures is then what the module and the
    // host add to the seek.
    testsupport::Random rng(7);
    const uint32_t endMs = static_cast<uint32_t>(rig.lastEndMs + 1000);
    int64_t n = 0;
    for (auto _ : state) {
        rig.actor.setTime(rng.below(endMs) / 1000.0);
        benchmark::DoNotOptimize(rig.message());
        if (++n % kClearEvery == 0) rig.host.clearLog();
    }
    rig.host.clearLog();
}

// --- Collecting the results ----------------------------------------------------

struct Result {
    double secondsPerIteration;
    int64_t iterations;
    std::map<std::string, double> counters;
};
// Filled by CollectingReporter while the benchmarks run, and read through Seconds afterwards. The
// keys are the names given at registration, such as "load/10MB".
std::map<std::string, Result> gResults;

// Keeps the figures for the summary and passes the runs on to the console reporter, so the usual
// table still appears.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates such as a mean or a median, which appear when repetitions are asked for,
            // are left out, and so are runs that failed. With repetitions each run replaces the
            // one before, and the summary shows the last.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            Result r;
            r.iterations = run.iterations;
            // The accumulated time covers all iterations of the run. For benchmarks registered
            // with UseManualTime it is the sum of the times they reported themselves.
            r.secondsPerIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
            for (const auto& c : run.counters) r.counters[c.first] = c.second.value;
            // The function name leaves out the suffixes that the full run name carries, such as
            // the ones for manual time or a fixed iteration count. With the full name, the lookups
            // by "load/" plus the key would find nothing.
            gResults[run.run_name.function_name] = r;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Gives nothing for a benchmark that did not run, for example because a filter flag left it out.
// The tables and targets below test for this and skip the row or the verdict.
std::optional<double> Seconds(const std::string& name) {
    auto found = gResults.find(name);
    if (found == gResults.end()) return std::nullopt;
    return found->second.secondsPerIteration;
}

// --- Peak memory, in a fresh process -----------------------------------------

long MaxRssKB() {
    // The system reports a high-water mark, in kilobytes on Linux, and it does not go down when
    // memory is freed. After the larger loads of the main run a further load might not raise it at
    // all, hence the fresh process.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int PeakChild(const std::string& path) {
    testsupport::alloccount::TrackBytes(true);
    const long before = MaxRssKB();
    // The peak starts again from what is live now, and that amount is subtracted below, so the
    // figures cover the load alone and not what the process held before it.
    testsupport::alloccount::ResetPeak();
    const int64_t liveBefore = testsupport::alloccount::LiveBytes();
    const Clock::time_point start = Clock::now();
    SubtitleParserFactory factory{std::string(path)};
    std::unique_ptr<SubtitleParser> parser(factory.getParser());
    const std::size_t items = parser->getSubtitles().size();
    const double seconds = SecondsSince(start);
    // Taken while the parser is still alive, so it counts what a loaded parser keeps. Reading it
    // after the function's objects are destroyed would give next to nothing.
    const int64_t liveLoaded = testsupport::alloccount::LiveBytes() - liveBefore;
    const int64_t peak = testsupport::alloccount::PeakBytes() - liveBefore;
    const long after = MaxRssKB();
    // MeasurePeak reads this line back with fscanf: the six values, their order and their types
    // have to match there. Anything else printed earlier to the standard output would break the
    // reading.
    std::printf("%ld %ld %lld %lld %zu %.9f\n", before, after, static_cast<long long>(peak),
                static_cast<long long>(liveLoaded), items, seconds);
    return 0;
}

struct PeakFigures {
    double rssDeltaBytes;
    double heapPeakBytes;
    double heapKeptBytes;
    std::size_t items;
    double loadSeconds;  // the first load of a fresh process
};

// Runs this same program again with --peak-child and reads the one line it prints. Gives nothing
// when the program cannot find its own path, the process fails or the line does not hold all six
// values; the summary then leaves the peak figures out.
std::optional<PeakFigures> MeasurePeak(const std::string& path) {
    char self[4096];
    // readlink does not terminate what it writes, so one byte is held back here for the zero that
    // is added below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return std::nullopt;
    self[length] = '\0';
    const std::string command = std::string("'") + self + "' --peak-child '" + path + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    long before = 0, after = 0;
    long long peak = 0, kept = 0;
    std::size_t items = 0;
    double loadSeconds = 0;
    const int fields =
        std::fscanf(pipe, "%ld %ld %lld %lld %zu %lf", &before, &after, &peak, &kept, &items, &loadSeconds);
    // pclose stands first in the condition so that it runs even when the reading failed: it closes
    // the pipe and waits for the child, whose exit status counts as well.
    if (pclose(pipe) != 0 || fields != 6) return std::nullopt;
    // The two resident figures are in kilobytes and are turned into bytes here; the heap figures
    // are bytes already.
    return PeakFigures{(after - before) * 1024.0, static_cast<double>(peak), static_cast<double>(kept), items,
                       loadSeconds};
}

// --- Allocations per message ---------------------------------------------------

struct AllocationFigures {
    double unchanged;      // per message, time unchanged
    double changedInside;  // per message, new time inside the same caption (no host call)
    double playback;       // per message (receiver only), playback at 30 messages per second
};

// `f` has to be the file the rig has loaded, because the times inside a caption are taken from a
// second load of it. The rig is left at a later time than it had, with an empty log.
AllocationFigures CountAllocations(ModuleRig& rig, const BenchFile& f) {
    AllocationFigures figures{};
    constexpr int kMessages = 100000;

    rig.actor.setTime(12.0);
    // Publishes what the new time changes before the count starts, so that the loop sees only
    // messages with nothing to do.
    rig.message();
    uint64_t before = testsupport::alloccount::Allocations();
    for (int i = 0; i < kMessages; ++i) rig.message();
    figures.unchanged = double(testsupport::alloccount::Allocations() - before) / kMessages;

    // Two times inside one caption: the text stays the same, so the module
    // calls no host service; what is counted is the module's own work.
    SubtitleParserFactory factory{std::string(f.path)};
    std::unique_ptr<SubtitleParser> parser(factory.getParser());
    const std::vector<SubtitleItem*> items = parser->getSubtitles();
    const SubtitleItem* item = items[items.size() / 2];
    // The two times lie one third and two thirds of the way through a caption from the middle of
    // the file. For a caption from 1000 to 4000 ms they are 2.0 s and 3.0 s. The caption has to
    // last a few milliseconds at least for them to differ.
    const double a = (item->getStartTime() + (item->getEndTime() - item->getStartTime()) / 3) / 1000.0;
    const double b = (item->getStartTime() + 2 * (item->getEndTime() - item->getStartTime()) / 3) / 1000.0;
    rig.actor.setTime(a);
    rig.message();
    constexpr int kChanged = 10000;
    uint64_t counted = 0;
    for (int i = 0; i < kChanged; ++i) {
        // The rig stands at `a` when the loop begins, so the first turn goes to `b` and each
        // message after it finds a time different from the last one.
        rig.actor.setTime(i % 2 == 0 ? b : a);
        // Read after the input is set, so allocations the host makes in setTime are not counted as
        // part of the message.
        before = testsupport::alloccount::Allocations();
        rig.message();
        counted += testsupport::alloccount::Allocations() - before;
    }
    figures.changedInside = double(counted) / kChanged;
    rig.host.clearLog();

    counted = 0;
    double t = 0;
    for (int i = 0; i < kMessages; ++i) {
        // Steps through 100000 / 30, or about 3333 seconds, of playback, without starting again at
        // 0 as MessagePlayback does.
        t += 1.0 / 30.0;
        rig.actor.setTime(t);
        before = testsupport::alloccount::Allocations();
        rig.message();
        counted += testsupport::alloccount::Allocations() - before;
        if (i % kClearEvery == 0) rig.host.clearLog();
    }
    figures.playback = double(counted) / kMessages;
    rig.host.clearLog();
    return figures;
}

// --- The summary ---------------------------------------------------------------

double MbPerSecond(std::size_t bytes, double seconds) { return bytes / 1e6 / seconds; }

struct Verdict {
    std::string target;
    std::string figure;
    bool met;
};
// Collected by Judge from several functions and printed together at the end, in the order in which
// they were added.
std::vector<Verdict> gVerdicts;

void Judge(const std::string& target, const std::string& figure, bool met) {
    gVerdicts.push_back({target, figure, met});
}

// Unused arguments are ignored, so a format may take from none to three values. They are passed as
// doubles, so whole numbers too need a format such as %.0f; %d would be wrong here. Text beyond
// 255 characters is cut off.
std::string Format(const char* fmt, double a, double b = 0, double c = 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, a, b, c);
    return buffer;
}

// --- Each actor's load through its module -----------------------------------

// What the host waits for when 'srt file' changes: the whole load of a fresh
// instance of the module at `modulePath` (Cuewright.so or CuewrightCue.so,
// of this build or of the build a comparison is made with). The host, the
// module and the instance are set up outside the timed part; everything
// from the value at the input to the callback's return is timed.
double TimeModuleLoad(const std::string& modulePath, const std::string& file, int64_t expectedCount,
                      uint16_t countOutput) {
    simhost::Host host;
    simhost::Module module(modulePath);
    simhost::Instance actor(host, module);
    actor.activate();
    const Clock::time_point start = Clock::now();
    actor.setFile(file);
    const double seconds = SecondsSince(start);
    // The count is published by a message, which is sent only after the time has been taken. The
    // message is there for the check that the load really happened, and a missing output counts as
    // -1, which matches no file.
    actor.message();
    if (actor.outputInteger(countOutput).value_or(-1) != expectedCount) {
        throw std::runtime_error(modulePath + " did not load " + file);
    }
    actor.deactivate();
    return seconds;
}

// The modules whose loads are compared: this build's, and, when the
// benchmark is given --baseline-modules=DIR, those of another build (the
// build of an earlier commit, as scripts/bench.sh makes it).
struct ModuleUnderTest {
    std::string label;
    std::string path;
    // The index of the output that holds the number of captions. It differs between the two
    // actors, so the check after a load cannot use one index for both.
    uint16_t countOutput;
};

// Empty when there is no baseline to compare with; ModulesUnderTest then returns two modules
// instead of four.
std::string gBaselineModules;
// --loads-of=KEY: the loads of that file alone (1MB, 10MB or 100MB).
std::string gLoadsOf;

// The order is relied on: CompareModuleLoads takes entries 0 and 1 for this build and 2 and 3 for
// the baseline, with the same actor two places further on, and reads a size of 4 as "there is a
// baseline".
std::vector<ModuleUnderTest> ModulesUnderTest() {
    std::vector<ModuleUnderTest> modules = {{"Cuewright", CUEWRIGHT_MODULE_PATH, 2},
                                            {"Cue", CUEWRIGHT_CUE_MODULE_PATH, 4}};
    if (!gBaselineModules.empty()) {
        modules.push_back({"Cuewright (baseline)", gBaselineModules + "/Cuewright.so", 2});
        modules.push_back({"Cue (baseline)", gBaselineModules + "/CuewrightCue.so", 4});
    }
    return modules;
}

// Peak memory of one load through a module, in a fresh process: the
// module's heap (the benchmark's operator new counts the module's
// allocations too) and the growth of the resident set.
int PeakModuleChild(const std::string& modulePath, const std::string& file) {
    simhost::Host host;
    simhost::Module module(modulePath);
    simhost::Instance actor(host, module);
    actor.activate();
    // Counting starts once the host, the module and the active instance exist, so their own memory
    // stays out of the figures.
    testsupport::alloccount::TrackBytes(true);
    const long before = MaxRssKB();
    testsupport::alloccount::ResetPeak();
    const int64_t liveBefore = testsupport::alloccount::LiveBytes();
    actor.setFile(file);
    const int64_t peak = testsupport::alloccount::PeakBytes() - liveBefore;
    const int64_t kept = testsupport::alloccount::LiveBytes() - liveBefore;
    const long after = MaxRssKB();
    // MeasureModulePeak reads these four values back in this order. They are taken before the
    // instance is deactivated, so the kept bytes still include the loaded captions.
    std::printf("%ld %ld %lld %lld\n", before, after, static_cast<long long>(peak), static_cast<long long>(kept));
    actor.deactivate();
    return 0;
}

struct ModulePeak {
    double rssDeltaBytes;
    double heapPeakBytes;
    double heapKeptBytes;
};

// Works as MeasurePeak does, with a module path as a second argument and four values on the line.
// Gives nothing when the child fails, for instance because the module at that path does not load.
std::optional<ModulePeak> MeasureModulePeak(const std::string& modulePath, const std::string& file) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return std::nullopt;
    self[length] = '\0';
    const std::string command = std::string("'") + self + "' --peak-module-child '" + modulePath + "' '" + file + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    long before = 0, after = 0;
    long long peak = 0, kept = 0;
    const int fields = std::fscanf(pipe, "%ld %ld %lld %lld", &before, &after, &peak, &kept);
    if (pclose(pipe) != 0 || fields != 4) return std::nullopt;
    return ModulePeak{(after - before) * 1024.0, static_cast<double>(peak), static_cast<double>(kept)};
}

// The loads of 1, 10 and 100 MB through each module: the median of several
// rounds, the modules taking turns within a round so that a busy moment of
// the machine falls on all of them. Then the targets: the cue actor's load
// at most Cuewright's, and, against the baseline, Cuewright's load at most
// 1.05 times and neither actor's peak memory above the baseline's.
void CompareModuleLoads() {
    const std::vector<ModuleUnderTest> modules = ModulesUnderTest();
    std::printf("\nEach actor's load through its module in the stand-in host (median of the rounds, ms):\n");
    std::printf("  %-8s %7s", "file", "rounds");
    for (const ModuleUnderTest& m : modules) std::printf(" %22s", m.label.c_str());
    std::printf("\n");
    for (const char* key : {"1MB", "10MB", "100MB"}) {
        if (!HaveFile(key) || (!gLoadsOf.empty() && gLoadsOf != key)) continue;
        const BenchFile& f = BenchFileFor(key);
        // The counts are odd, so the sorted times have one middle value: with 9 rounds it is the
        // one at index 4. Larger files get fewer rounds to keep the whole comparison short.
        const int rounds = f.bytes >= 100'000'000 ? 9 : f.bytes >= 10'000'000 ? 15 : 41;
        std::vector<std::vector<double>> times(modules.size());
        for (int r = 0; r < rounds; ++r) {
            // Each round starts with the next module: none is always first
            // after the memory the last round freed.
            for (std::size_t k = 0; k < modules.size(); ++k) {
                // With four modules, round 0 runs 0, 1, 2, 3 and round 1 runs 1, 2, 3, 0. The time
                // is stored under the module's own index, so the changing order does not mix up
                // the results.
                const std::size_t m = (k + static_cast<std::size_t>(r)) % modules.size();
                times[m].push_back(
                    TimeModuleLoad(modules[m].path, f.path, static_cast<int64_t>(f.blocks), modules[m].countOutput));
            }
        }
        std::vector<double> medians;
        for (std::vector<double>& t : times) {
            std::sort(t.begin(), t.end());
            medians.push_back(t[t.size() / 2]);
        }
        std::printf("  %-8s %7d", key, rounds);
        for (double median : medians) std::printf(" %22.2f", median * 1e3);
        std::printf("\n");
        // The verdict allows 5% over the stated target for noise: a ratio of 1.04 is still met,
        // 1.06 is not.
        Judge(std::string("cue actor's load ") + key + " <= 1.0x Cuewright's (+5% noise)",
              Format("%.3fx", medians[1] / medians[0]), medians[1] <= medians[0] * 1.05);
        if (modules.size() == 4) {
            Judge(std::string("Cuewright's load ") + key + " <= 1.05x the baseline's",
                  Format("%.3fx", medians[0] / medians[2]), medians[0] <= medians[2] * 1.05);
            Judge(std::string("(extra) cue actor's load ") + key + " against the baseline's",
                  Format("%.3fx", medians[1] / medians[3]), medians[1] <= medians[3] * 1.05);
        }
    }
    // The memory comparison uses the largest of the compared files that was generated, whatever
    // --loads-of selects; that flag limits only the timed loads above.
    const char* peakKey = HaveFile("100MB") ? "100MB" : "10MB";
    const BenchFile& f = BenchFileFor(peakKey);
    std::printf("\nPeak memory of one load of the %s file through each module (fresh process; x the file):\n", peakKey);
    std::printf("  %-22s %14s %14s %14s\n", "module", "resident set", "heap peak", "heap kept");
    std::vector<std::optional<ModulePeak>> peaks;
    for (const ModuleUnderTest& m : modules) {
        // A failed measurement is kept as an empty entry, so that the indexes still agree with
        // those of the modules when the pairs are compared below.
        peaks.push_back(MeasureModulePeak(m.path, f.path));
        if (!peaks.back()) {
            std::printf("  %-22s %14s\n", m.label.c_str(), "failed");
            continue;
        }
        std::printf("  %-22s %13.3fx %13.3fx %13.3fx\n", m.label.c_str(), peaks.back()->rssDeltaBytes / f.bytes,
                    peaks.back()->heapPeakBytes / f.bytes, peaks.back()->heapKeptBytes / f.bytes);
    }
    if (modules.size() == 4) {
        // Compares each actor of this build with its baseline two places further on, and leaves
        // the pair out when either measurement failed.
        for (std::size_t m = 0; m < 2; ++m) {
            if (!peaks[m] || !peaks[m + 2]) continue;
            Judge(modules[m].label + "'s heap peak, " + peakKey + " <= the baseline's",
                  Format("%.3fx against %.3fx the file", peaks[m]->heapPeakBytes / f.bytes,
                         peaks[m + 2]->heapPeakBytes / f.bytes),
                  peaks[m]->heapPeakBytes <= peaks[m + 2]->heapPeakBytes);
        }
    } else {
        std::printf("  (no baseline: run with --baseline-modules=DIR, as scripts/bench.sh does, to compare)\n");
    }
}

}  // namespace

// --- `cuewright check` against the module's load ----------------------------

// Wall-clock time of one `cuewright COMMAND FILE AFTER` process, output
// discarded.
std::optional<double> TimeTool(const std::string& command, const std::string& path, const std::string& after = "") {
#if defined(_WIN32)
    const std::string line = "\"" CUEWRIGHT_TOOL_PATH "\" " + command + " \"" + path + "\" " + after + " > NUL";
#else
    const std::string line = "'" CUEWRIGHT_TOOL_PATH "' " + command + " '" + path + "' " + after + " > /dev/null";
#endif
    // The time includes the shell that std::system starts as well as the tool's own start, so it
    // is well above the bare load for a small file.
    const Clock::time_point start = Clock::now();
    const int status = std::system(line.c_str());
    const double s = SecondsSince(start);
    // check exits 0, 1 or 2 by its findings; anything else is a failure.
    if (status == -1) return std::nullopt;
#if !defined(_WIN32)
    // A process ended by a signal has no exit code, so WIFEXITED is asked first. The status is
    // tested in this way only outside Windows, where these macros exist.
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 2) return std::nullopt;
#endif
    return s;
}

// The check of each file against the module's load of the same file (the
// fastest of a few runs each); the target: at most 10 times the load.
void CheckAgainstLoad(const testsupport::TempDir& dir) {
    struct Row {
        std::string key;
        std::string path;
        std::size_t bytes;
    };
    std::vector<Row> rows;
    for (const char* key : {"1MB", "10MB", "100MB"}) {
        if (HaveFile(key)) rows.push_back({key, BenchFileFor(key).path, BenchFileFor(key).bytes});
    }
    // The kind and the size parameter of each generated case. The key joins the two, as in
    // "same2000", because one kind appears with two sizes and each needs its own file.
    const std::pair<const char*, std::size_t> generated[] = {
        {"same", 2000}, {"same", 100000}, {"nearmiss", 128000}, {"chain", 40000}};
    for (const auto& [kind, n] : generated) {
        const std::string key = std::string(kind) + std::to_string(n);
        const std::string bytes = bench::CheckBoundsFile(kind, n);
        const std::string path = dir.write("check-" + key + ".srt", bytes);
        rows.push_back({key, path, bytes.size()});
    }
    std::printf("\n`cuewright check` against the module's load of the same file (fastest of the runs):\n");
    std::printf("  %-16s %11s %10s %10s %10s %8s %8s\n", "file", "bytes", "load ms", "at ms", "check ms", "x load",
                "x at");
    double worst = 0, worstAt = 0;
    bool allRan = true;
    for (const Row& row : rows) {
        const int runs = row.bytes > 50'000'000 ? 1 : 3;
        // 1e30 stands for "no run yet": the minimum replaces it with the first real time, and a
        // row that still holds it after the loop is shown as failed.
        double load = 1e30, at = 1e30, check = 1e30;
        for (int i = 0; i < runs; ++i) {
            double s = 0;
            LoadAsActor(row.path, &s);
            load = std::min(load, s);
            const std::optional<double> a = TimeTool("at", row.path, "0");
            const std::optional<double> c = TimeTool("check", row.path);
            if (!a || !c) {
                // One failed run ends the tries for this file and marks both targets below as
                // missed, even if an earlier run of the same file gave times that are still
                // printed.
                allRan = false;
                break;
            }
            at = std::min(at, *a);
            check = std::min(check, *c);
        }
        if (check >= 1e30 || at >= 1e30) {
            std::printf("  %-16s %11zu %10.1f %10s\n", row.key.c_str(), row.bytes, load * 1e3, "failed");
            continue;
        }
        // The worst ratio over all files decides, not an average. For a load of 10 ms and a check
        // of 80 ms it is 8, within the target of 10.
        worst = std::max(worst, check / load);
        worstAt = std::max(worstAt, check / at);
        std::printf("  %-16s %11zu %10.1f %10.1f %10.1f %7.1fx %7.1fx\n", row.key.c_str(), row.bytes, load * 1e3,
                    at * 1e3, check * 1e3, check / load, check / at);
    }
    std::printf(
        "  (load: the module's load in this process, warm; at: a whole process of `cuewright at FILE 0`,\n"
        "   which starts, loads the file through the module, shows one time and ends; check: a whole\n"
        "   process: starting, the module's load, reading, the diagnosis and the playback through the\n"
        "   module. Starting a process and the module's first load in it take several times a warm\n"
        "   load, the most on small files; x at compares two whole processes)\n");
    Judge("check <= 10x the module's load of the file", Format("worst %.1fx", worst) + (allRan ? "" : ", a run failed"),
          allRan && worst <= 10.0);
    Judge("check <= 10x a whole process that loads the file (at)",
          Format("worst %.1fx", worstAt) + (allRan ? "" : ", a run failed"), allRan && worstAt <= 10.0);
}

int main(int argc, char** argv) {
    // The child modes come before everything else: no files are generated and the benchmark
    // library is not initialised, so little memory has been used when the measurement begins.
    if (argc == 3 && std::strcmp(argv[1], "--peak-child") == 0) return PeakChild(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--peak-module-child") == 0) return PeakModuleChild(argv[2], argv[3]);

    double oracleMaxSeconds = 60.0;
    bool with100MB = true;
    bool loadsOnly = false;
    // What is left after this program's own flags are taken out, starting with the program name.
    // The benchmark library gets this list, since it would report the flags handled here as
    // unrecognised.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--oracle-max-seconds=", 21) == 0) {
            // 21 is the length of the flag up to and including the equals sign; the 19 and 11
            // below are found the same way and have to follow any renaming. Text that is no number
            // reads as 0, which skips the probe.
            oracleMaxSeconds = std::atof(argv[i] + 21);
        } else if (std::strcmp(argv[i], "--skip-100mb") == 0) {
            with100MB = false;
        } else if (std::strncmp(argv[i], "--baseline-modules=", 19) == 0) {
            gBaselineModules = argv[i] + 19;
        } else if (std::strncmp(argv[i], "--loads-of=", 11) == 0) {
            gLoadsOf = argv[i] + 11;
            loadsOnly = true;
        } else if (std::strcmp(argv[i], "--loads-only") == 0) {
            loadsOnly = true;
        } else {
            args.push_back(argv[i]);
        }
    }
    int benchArgc = static_cast<int>(args.size());
    // Removes the flags it knows from the list and lowers the count, so that the next line finds
    // only those nobody has handled.
    benchmark::Initialize(&benchArgc, args.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, args.data())) return 1;

    // Holds every generated file, including the ones CheckAgainstLoad writes later, and so has to
    // live to the end of main.
    testsupport::TempDir dir;
    const Clock::time_point generationStart = Clock::now();
    GenerateFiles(dir, with100MB);
    std::printf("Generated %zu files in %.1f s:\n", gFiles.size(), SecondsSince(generationStart));
    for (const BenchFile& f : gFiles) {
        std::printf("  %-18s %11zu bytes  %s", f.key.c_str(), f.bytes, f.label.c_str());
        if (!f.hostile) std::printf(", %zu captions", f.blocks);
        std::printf("\n");
    }

    // Compares the modules' loads and ends, without the benchmarks, the oracle or the summary. The
    // verdicts are printed here because the list at the end of main is not reached.
    if (loadsOnly) {
        CompareModuleLoads();
        std::printf("\nTargets:\n");
        for (const Verdict& v : gVerdicts) {
            std::printf("  [%s] %-52s %s\n", v.met ? " met " : "MISSED", v.target.c_str(), v.figure.c_str());
        }
        benchmark::Shutdown();
        return 0;
    }

    // The oracle on 1 MB once, to decide whether 10 MB fits the budget.
    // (--oracle-max-seconds=0 skips this probe.)
    bool oracleOn10MB = false;
    if (oracleMaxSeconds > 0) {
        double oracle1MB = 0;
        LoadWithOracle(BenchFileFor("1MB").path, &oracle1MB);
        // Scales by size, taking the oracle's time as proportional to the bytes: 2 s on 1 MB
        // predicts about 20 s on 10 MB. With the default of 60 s the larger file is measured when
        // 1 MB takes up to about 6 s.
        const double oracle10MBPredicted = oracle1MB * BenchFileFor("10MB").bytes / BenchFileFor("1MB").bytes;
        oracleOn10MB = oracle10MBPredicted <= oracleMaxSeconds;
        std::printf("Reference loader on 1 MB: %.2f s; on 10 MB predicted %.1f s: %s\n\n", oracle1MB,
                    oracle10MBPredicted, oracleOn10MB ? "measured" : "extrapolated from 1 MB");
    }

    for (const BenchFile& f : gFiles) {
        const std::string path = f.path;
        const std::size_t bytes = f.bytes;
        // The path and size are captured by value, because the function runs long after this loop
        // and its local variables have ended.
        benchmark::RegisterBenchmark(("load/" + f.key).c_str(),
                                     [path, bytes](benchmark::State& state) {
                                         TimedRuns(state, bytes, [&path](double* s) { return LoadAsActor(path, s); });
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        if (f.hostile) continue;
        benchmark::RegisterBenchmark(("floor/" + f.key).c_str(),
                                     [path, bytes](benchmark::State& state) {
                                         TimedRuns(state, bytes,
                                                   [&path, bytes](double* s) { return ReadFloor(path, bytes, s); });
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
        const bool oracle = f.key == "100KB" || f.key == "1MB" || (f.key == "10MB" && oracleOn10MB);
        if (oracle) {
            auto* b = benchmark::RegisterBenchmark(("oracle/" + f.key).c_str(), [path, bytes](benchmark::State& state) {
                TimedRuns(state, bytes, [&path](double* s) { return LoadWithOracle(path, s); });
            });
            b->UseManualTime()->Unit(benchmark::kMillisecond);
            // One iteration only: a single run may take up to the whole budget, and the library
            // would otherwise choose the number of repeats itself.
            if (f.key == "10MB") b->Iterations(1);
        }
    }

    // Clean-up of one caption: ordinary text against hostile text of the
    // same size, as ReceiveMessage does it.
    gCleanup.push_back(
        {"text10MB", "10 MB of ordinary caption lines", "", false, bench::OrdinaryCaptionText(10'000'000, 5)});
    gCleanup.push_back({"lt10MB", "10 MB of '<'", "text10MB", true, "\n" + std::string(10'000'000, '<') + "\n"});
    // Not marked hostile, although its text is the same '<' as above: the mark selects the test.
    // This one is compared per byte with ten times as much of the same text, to show that the cost
    // grows in line with the size.
    gCleanup.push_back(
        {"lt1MB", "1 MB of '<' (per byte against 10 MB)", "lt10MB", false, "\n" + std::string(1'000'000, '<') + "\n"});
    gCleanup.push_back(
        {"text1MB", "1 MB of ordinary caption lines", "", false, bench::OrdinaryCaptionText(1'000'000, 6)});
    gCleanup.push_back({"opentag1MB", "a 1 MB tag without closer", "text1MB", true,
                        "\n<font color=" + std::string(1'000'000, 'x') + "\n"});
    for (const CleanupInput& c : gCleanup) {
        const std::string* text = &c.text;
        benchmark::RegisterBenchmark(("cleanup/" + c.key).c_str(), [text](benchmark::State& state) {
            for (auto _ : state) benchmark::DoNotOptimize(SubRipShownText(*text));
            state.SetBytesProcessed(static_cast<int64_t>(text->size()) * state.iterations());
        })->Unit(benchmark::kMillisecond);
    }

    const BenchFile& messageFile = BenchFileFor("1MB");
    const std::string messageKey = messageFile.key;
    for (const char* key : {"100KB", "1MB", "10MB", "20MB", "100MB"}) {
        if (!HaveFile(key)) continue;
        const std::string timelineKey = key;
        // Seek and build are registered next to each other for each file, so they share the parser
        // that ParserFor keeps and the file is loaded once for the two.
        benchmark::RegisterBenchmark(("timeline/seek/" + timelineKey).c_str(),
                                     [timelineKey](benchmark::State& state) { TimelineSeek(state, timelineKey); });
        benchmark::RegisterBenchmark(("timeline/build/" + timelineKey).c_str(),
                                     [timelineKey](benchmark::State& state) { TimelineBuild(state, timelineKey); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    // RigFor is called when the benchmark runs, not here, so the module is loaded only if a filter
    // lets the benchmark through. The load comes before the timed loop and does not count.
    benchmark::RegisterBenchmark(
        "message/unchanged", [messageKey](benchmark::State& state) { MessageUnchanged(state, RigFor(messageKey)); });
    benchmark::RegisterBenchmark("message/playback",
                                 [messageKey](benchmark::State& state) { MessagePlayback(state, RigFor(messageKey)); });
    // Jumps to random times, from a film (about 800 captions) to a file of
    // lighting cues (about 720,000 in the generated 100 MB file).
    std::vector<std::string> jumpKeys;
    // The order runs from the smallest file to the largest, and the summary relies on it: the
    // first key is the base of the ratios and the last one gives the growth that is judged.
    for (const char* key : {"100KB", "1MB", "20MB", "100MB"}) {
        if (!HaveFile(key)) continue;
        jumpKeys.push_back(key);
        const std::string jumpKey = key;
        benchmark::RegisterBenchmark(("message/jumps/" + jumpKey).c_str(),
                                     [jumpKey](benchmark::State& state) { MessageJumps(state, RigFor(jumpKey)); });
    }

    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    const AllocationFigures allocs = CountAllocations(RigFor(messageKey), messageFile);
    const std::size_t messageCaptions = messageFile.blocks;
    // Ends the rig's host, because the comparison of module loads further down creates hosts of
    // its own, and frees the parser, which may still hold the largest file.
    gRig.reset();
    gParser.reset();

    std::optional<PeakFigures> peak;
    std::size_t peakBytesOfFile = 0;
    if (HaveFile("100MB")) {
        peak = MeasurePeak(BenchFileFor("100MB").path);
        peakBytesOfFile = BenchFileFor("100MB").bytes;
    }

    // --- Summary ---
    std::printf("\n==== Summary (MB = 10^6 bytes; times per load from the page cache) ====\n\n");
    std::printf("Loading (factory, getParser, getSubtitles):\n");
    std::printf("  %-8s %12s %11s %11s %13s %10s %11s\n", "file", "loader MB/s", "floor MB/s", "of floor",
                "oracle MB/s", "ratio", "captions");
    for (const BenchFile& f : gFiles) {
        if (f.hostile) continue;
        const auto load = Seconds("load/" + f.key);
        const auto floor = Seconds("floor/" + f.key);
        auto oracle = Seconds("oracle/" + f.key);
        bool extrapolated = false;
        if (!oracle && f.key == "10MB" && Seconds("oracle/1MB")) {
            // Stands in for the 10 MB run when it was over the budget: the time on 1 MB multiplied
            // by the ratio of the two sizes, marked with an asterisk in the table.
            oracle = *Seconds("oracle/1MB") * f.bytes / BenchFileFor("1MB").bytes;
            extrapolated = true;
        }
        if (!load || !floor) continue;
        std::printf("  %-8s %12.0f %11.0f %10.0f%% ", f.key.c_str(), MbPerSecond(f.bytes, *load),
                    MbPerSecond(f.bytes, *floor), 100.0 * *floor / *load);
        if (oracle) {
            std::printf("%13.1f %9.0fx%s", MbPerSecond(f.bytes, *oracle), *oracle / *load, extrapolated ? "*" : " ");
        } else {
            std::printf("%13s %10s", "-", "-");
        }
        std::printf(" %10.0f\n", gResults["load/" + f.key].counters["items"]);
    }
    std::printf(
        "  (of floor: the floor's time as a share of the loader's time; ratio: oracle time / loader time;\n"
        "   * extrapolated linearly from the 1 MB run; oracle not run on larger or hostile files)\n\n");

    std::printf("Hostile files (load time against the ordinary file of the same size):\n");
    bool hostileAllLinear = true;
    // Tells "nothing was compared" from "all were within": the flag above starts as true, so
    // without this count a filtered run would report the target as met.
    int hostileCompared = 0;
    for (const BenchFile& f : gFiles) {
        if (!f.hostile) continue;
        const auto load = Seconds("load/" + f.key);
        const auto peer = Seconds("load/" + f.peer);
        if (!load || !peer) continue;
        const double ratio = *load / *peer;
        hostileAllLinear = hostileAllLinear && ratio <= 3.0;
        ++hostileCompared;
        std::printf("  %-18s %8.2f ms  %7.0f MB/s  %5.2fx %-5s  %s, %.0f captions\n", f.key.c_str(), *load * 1e3,
                    MbPerSecond(f.bytes, *load), ratio, f.peer.c_str(), f.label.c_str(),
                    gResults["load/" + f.key].counters["items"]);
    }
    std::printf("\nCaption clean-up (PrepareLineEndings + RemoveTags on one caption; ratios per byte):\n");
    bool cleanupHostileWithin = true;
    bool cleanupLinear = true;
    int cleanupCompared = 0;
    for (const CleanupInput& c : gCleanup) {
        const auto s = Seconds("cleanup/" + c.key);
        if (!s) continue;
        // The inputs differ in size by up to ten times, so they are compared by time per byte
        // rather than by time.
        const double perByte = *s / c.text.size();
        std::printf("  %-12s %8.2f ms  %7.0f MB/s %7.2f ns/byte", c.key.c_str(), *s * 1e3,
                    MbPerSecond(c.text.size(), *s), perByte * 1e9);
        const CleanupInput* peer = nullptr;
        for (const CleanupInput& p : gCleanup) {
            if (p.key == c.peer) peer = &p;
        }
        if (peer != nullptr && Seconds("cleanup/" + peer->key)) {
            const double ratio = perByte / (*Seconds("cleanup/" + peer->key) / peer->text.size());
            ++cleanupCompared;
            // Two different tests: a hostile text may cost up to 3 times as much per byte as
            // ordinary text, while the same text in another size has to stay between 1/1.5, about
            // 0.67, and 1.5 times, so a deviation either way is a miss.
            if (c.hostile) {
                cleanupHostileWithin = cleanupHostileWithin && ratio <= 3.0;
            } else {
                cleanupLinear = cleanupLinear && ratio <= 1.5 && ratio >= 1 / 1.5;
            }
            std::printf("  %6.2fx %-9s", ratio, peer->key.c_str());
        } else {
            std::printf("  %17s", "");
        }
        std::printf(" %s\n", c.label.c_str());
    }

    std::printf("\nMessages through the module in the stand-in host (%s file, %zu captions):\n",
                messageFile.key.c_str(), messageCaptions);
    const auto unchanged = Seconds("message/unchanged");
    const auto playback = Seconds("message/playback");
    if (unchanged) std::printf("  unchanged time:           %9.2f ns/message\n", *unchanged * 1e9);
    if (playback)
        std::printf("  playback, +1/30 s:        %9.2f ns/message (new time at the input + message)\n",
                    *playback * 1e9);
    std::printf("  heap allocations (operator new, module and host):\n");
    std::printf("    unchanged time:         %6.2f per message\n", allocs.unchanged);
    std::printf(
        "    new time, same caption: %6.2f per message (no host call: the module's own; shows they are "
        "counted)\n",
        allocs.changedInside);
    std::printf("    playback, +1/30 s:      %6.2f per message\n", allocs.playback);

    std::printf("  random jumps (new time at the input + message):\n");
    std::printf("    %-8s %10s %12s %12s %12s\n", "file", "captions", "ns/message", "x smallest", "log n ratio");
    std::optional<double> jumpWorst;
    double jumpGrowth = 0, jumpLogGrowth = 0;
    for (const std::string& key : jumpKeys) {
        const auto jump = Seconds("message/jumps/" + key);
        const auto smallest = Seconds("message/jumps/" + jumpKeys.front());
        if (!jump || !smallest) continue;
        const double captions = static_cast<double>(BenchFileFor(key).blocks);
        // How much an ideal logarithmic search would slow down between the two sizes. From 800 to
        // 720,000 captions the logarithms are about 9.6 and 19.5, so a jump may cost about twice
        // as much in the largest file.
        const double logRatio =
            std::log2(captions) / std::log2(static_cast<double>(BenchFileFor(jumpKeys.front()).blocks));
        std::printf("    %-8s %10.0f %12.2f %11.2fx %11.2fx\n", key.c_str(), captions, *jump * 1e9, *jump / *smallest,
                    logRatio);
        // The worst cost is kept over all files, while the two growth figures are overwritten by
        // each row and end up as those of the largest file measured.
        jumpWorst = std::max(jumpWorst.value_or(0.0), *jump);
        jumpGrowth = *jump / *smallest;
        jumpLogGrowth = logRatio;
    }

    std::printf("\nThe timeline on its own (the parser's, outside the module):\n");
    std::printf("  %-8s %10s %14s %12s %14s %12s\n", "file", "captions", "seek ns/jump", "x smallest", "build ms",
                "of the load");
    std::vector<std::pair<std::string, double>> buildShares;
    for (const BenchFile& f : gFiles) {
        const auto seek = Seconds("timeline/seek/" + f.key);
        const auto build = Seconds("timeline/build/" + f.key);
        const auto smallest = Seconds("timeline/seek/100KB");
        const auto load = Seconds("load/" + f.key);
        if (!seek || !build || !smallest || !load) continue;
        std::printf("  %-8s %10zu %14.2f %11.2fx %14.3f %11.1f%%\n", f.key.c_str(), f.blocks, *seek * 1e9,
                    *seek / *smallest, *build * 1e3, 100.0 * *build / *load);
        // The load's time divided by what it would be without the index. A load of 10 ms of which
        // the build takes 0.5 ms gives 10 / 9.5, about 1.05, against the target of 1.1.
        if (f.key == "10MB" || f.key == "100MB") buildShares.emplace_back(f.key, *load / (*load - *build));
    }
    std::printf(
        "  (seek: from the last position to a random time; build: from the loaded items, which the load\n"
        "   includes)\n");

    if (peak) {
        std::printf("\nPeak memory of loading the 100 MB file (fresh process, %zu captions):\n", peak->items);
        std::printf("  resident set growth (getrusage ru_maxrss): %7.1f MB = %.2fx the file\n",
                    peak->rssDeltaBytes / 1e6, peak->rssDeltaBytes / peakBytesOfFile);
        std::printf("  peak live heap (counting operator new):    %7.1f MB = %.2fx the file\n",
                    peak->heapPeakBytes / 1e6, peak->heapPeakBytes / peakBytesOfFile);
        std::printf("  heap kept by the loaded parser:            %7.1f MB = %.2fx the file\n",
                    peak->heapKeptBytes / 1e6, peak->heapKeptBytes / peakBytesOfFile);
        std::printf("  that first load of the process took %.0f ms: %.0f MB/s\n", peak->loadSeconds * 1e3,
                    MbPerSecond(peakBytesOfFile, peak->loadSeconds));
    }

    // Both of these add verdicts of their own, so they have to run before the list of targets is
    // printed.
    CheckAgainstLoad(dir);
    CompareModuleLoads();

    // --- Targets ---
    for (const char* key : {"10MB", "100MB"}) {
        if (!HaveFile(key) || !Seconds(std::string("load/") + key)) continue;
        const double load = *Seconds(std::string("load/") + key);
        const double rate = MbPerSecond(BenchFileFor(key).bytes, load);
        Judge(std::string("load ") + key + " >= 1000 MB/s", Format("%.0f MB/s", rate), rate >= 1000.0);
        if (Seconds(std::string("floor/") + key)) {
            // The inverse of the "of floor" column in the table: 4 times the floor here is 25%
            // there.
            const double times = load / *Seconds(std::string("floor/") + key);
            Judge(std::string("load ") + key + " within 4x the floor", Format("%.2fx", times), times <= 4.0);
        }
    }
    if (Seconds("load/10MB")) {
        std::optional<double> oracle = Seconds("oracle/10MB");
        bool extrapolated = false;
        if (!oracle && Seconds("oracle/1MB")) {
            oracle = *Seconds("oracle/1MB") * 10.0;
            extrapolated = true;
        }
        if (oracle) {
            const double ratio = *oracle / *Seconds("load/10MB");
            Judge("load 10MB >= 50x the oracle loader",
                  Format("%.0fx", ratio) + (extrapolated ? " (oracle extrapolated)" : ""), ratio >= 50.0);
        }
    }
    if (hostileCompared > 0) {
        Judge("hostile files load in linear time (<= 3x ordinary)",
              Format("%.0f files, ", hostileCompared) + (hostileAllLinear ? "all within" : "see above"),
              hostileAllLinear);
    }
    if (cleanupCompared > 0) {
        Judge("(extra) hostile caption clean-up <= 3x ordinary text", cleanupHostileWithin ? "all within" : "see above",
              cleanupHostileWithin);
        Judge("(extra) caption clean-up linear in the caption's size", cleanupLinear ? "yes" : "see above",
              cleanupLinear);
    }
    if (unchanged) {
        // An exact comparison with zero is right here: the figure is a whole count divided by the
        // number of messages, so it is 0.0 only if not one allocation was seen.
        Judge("unchanged-time message < 10 ns, no allocation",
              Format("%.2f ns, %.2f allocations", *unchanged * 1e9, allocs.unchanged),
              *unchanged < 10e-9 && allocs.unchanged == 0.0);
    }
    if (playback) {
        Judge("playback message <= 250 ns (before the seek: 214-281)", Format("%.0f ns", *playback * 1e9),
              *playback <= 250e-9);
    }
    for (const auto& share : buildShares) {
        Judge("load " + share.first + " with the index <= 1.1x without it", Format("%.3fx", share.second),
              share.second <= 1.1);
    }
    if (jumpWorst) {
        Judge("random jump <= 0.5 us at every size", Format("%.0f ns at worst", *jumpWorst * 1e9),
              *jumpWorst <= 0.5e-6);
        Judge("jump cost, smallest to largest, grows <= log n",
              Format("%.2fx against %.2fx", jumpGrowth, jumpLogGrowth), jumpGrowth <= jumpLogGrowth);
    }
    if (peak) {
        const double times = peak->rssDeltaBytes / peakBytesOfFile;
        Judge("peak memory of the 100 MB load < 2.5x the file", Format("%.2fx (resident set)", times), times < 2.5);
    }
    // Guards the verdict on allocations above. A changed time inside one caption is expected to
    // make the module allocate; if none is counted, the counter does not see the module, and a
    // zero for unchanged messages would prove nothing. Only the failure is recorded.
    if (allocs.changedInside <= 0.0) {
        Judge("allocation counter sees the module", "no allocation counted for a changed time", false);
    }

    std::printf("\nTargets:\n");
    bool allMet = true;
    for (const Verdict& v : gVerdicts) {
        std::printf("  [%s] %-52s %s\n", v.met ? " met " : "MISSED", v.target.c_str(), v.figure.c_str());
        // Decides the closing line alone. The program still returns 0 when targets are missed, so
        // a script has to read the printed text to find out.
        allMet = allMet && v.met;
    }
    std::printf("\n%s; machine: %ld cores online\n", allMet ? "All targets met" : "Some targets missed",
                sysconf(_SC_NPROCESSORS_ONLN));
    benchmark::Shutdown();
    return 0;
}
