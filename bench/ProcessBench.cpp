// Whole processes on generated files: `cuewright at FILE 0` beside the floor
// (a process that reads the file and counts its lines), the peak memory and
// time of `cuewright check` and `cuewright fix`, the tool's start-up, and the
// module's own load in the stand-in host against an earlier build's module.
// Ends with each target, its figure and its ratio.
//
//   cuewright_process_bench [--skip-100mb] [--base BUILD_DIR] [--runs N]
//   cuewright_process_bench --write-files DIR [--skip-100mb]
//
// --base: a build folder of an earlier version (its `cuewright` and its
//   Cuewright module); its figures are printed beside this build's, and the
//   module's load is judged against them.
// --runs: runs of each process on the 1 MB file (default 21; fewer on the
//   larger ones). Runs of the programs compared are interleaved, and the
//   medians are printed.
// --write-files: only write the benchmark files into DIR (for
//   bench/compare-outputs.sh) and end.
//
// Internal: --in-host-load MODULE FILE RUNS prints the median seconds of the
// module's load of FILE in the stand-in host, from a fresh process.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/SubRipGenerator.h"
#include "simhost/SimHost.h"
#include "testing/TempDir.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct File {
    std::string key;
    std::string path;
    std::size_t bytes = 0;
};

// The ordinary files have the seeds and line ends of the main benchmark's
// files of the same size, so they hold the same bytes.
std::vector<File> WriteFiles(const std::string& dir, bool with100MB, bool all) {
    using bench::LineEnd;
    std::vector<File> files;
    auto add = [&](const std::string& key, const std::string& bytes) {
        const std::string path = dir + "/" + key + ".srt";
        testsupport::WriteFile(path, bytes);
        files.push_back({key, path, bytes.size()});
    };
    if (all) add("100KB", bench::OrdinaryFile(100'000, LineEnd::LF, 1));
    add("1MB", bench::OrdinaryFile(1'000'000, LineEnd::CRLF, 2));
    add("10MB", bench::OrdinaryFile(10'000'000, LineEnd::LF, 3));
    if (with100MB) add("100MB", bench::OrdinaryFile(100'000'000, LineEnd::CRLF, 4));
    if (!all) return files;
    add("digits1MB", bench::DigitLine(999'999));
    add("digits1MB+timing", bench::DigitLineThenTiming(999'999));
    add("lt1MB", bench::SingleBlock(std::string(1'000'000, '<')));
    add("opentag1MB", bench::SingleBlock("<font color=" + std::string(1'000'000, 'x')));
    add("random1MB", bench::RandomBytes(1'000'000, 99));
    add("same2000", bench::CheckBoundsFile("same", 2000));
    add("nearmiss12800", bench::CheckBoundsFile("nearmiss", 12800));
    add("chain4000", bench::CheckBoundsFile("chain", 4000));
    return files;
}

// --- Running a process -----------------------------------------------------

struct Run {
    double seconds;
    double peakBytes;  // the child's resident set at its peak
    int status;
};

// Runs argv with its output sent to `out` (a path; /dev/null to discard).
Run RunProcess(const std::vector<std::string>& argv, const std::string& out = "/dev/null") {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("lost " + argv[0]);
    const double seconds = SecondsSince(start);
    return Run{seconds, usage.ru_maxrss * 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Figures of one program over the runs.
struct Figures {
    std::vector<double> seconds;
    std::vector<double> peaks;
    int status = 0;
    bool ran() const { return !seconds.empty(); }
    double time() const { return Median(seconds); }
    double peak() const { return *std::max_element(peaks.begin(), peaks.end()); }
};

// Interleaves the runs of the programs, so that a change of the machine's
// load falls on all of them.
std::map<std::string, Figures> Interleaved(const std::map<std::string, std::vector<std::string>>& programs, int runs) {
    std::map<std::string, Figures> figures;
    for (int i = 0; i < runs; ++i) {
        for (const auto& [name, argv] : programs) {
            const Run run = RunProcess(argv);
            Figures& f = figures[name];
            f.seconds.push_back(run.seconds);
            f.peaks.push_back(run.peakBytes);
            f.status = run.status;
        }
    }
    return figures;
}

// --- The module's own load in the stand-in host ------------------------------

int InHostLoad(const std::string& module, const std::string& path, int runs) {
    simhost::Host host;
    simhost::Module loaded(module);
    simhost::Instance actor(host, loaded);
    actor.activate();
    actor.setFile(path);  // the first load of the process is not counted
    std::vector<double> seconds;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        actor.setFile(path);
        seconds.push_back(SecondsSince(start));
        host.clearLog();
    }
    actor.message();
    if (actor.count().value_or(0) <= 0) return 1;
    std::printf("%.9f\n", Median(seconds));
    return 0;
}

std::string SelfPath() {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) throw std::runtime_error("cannot find this program");
    self[length] = '\0';
    return self;
}

std::optional<double> MeasureInHostLoad(const std::string& module, const std::string& path, int runs) {
    const testsupport::TempDir dir;
    const std::string out = dir.missing("load.txt");
    const Run run = RunProcess({SelfPath(), "--in-host-load", module, path, std::to_string(runs)}, out);
    if (run.status != 0) return std::nullopt;
    std::FILE* in = std::fopen(out.c_str(), "r");
    double seconds = 0;
    const bool read = in != nullptr && std::fscanf(in, "%lf", &seconds) == 1;
    if (in != nullptr) std::fclose(in);
    return read ? std::optional<double>(seconds) : std::nullopt;
}

// --- The summary ---------------------------------------------------------------

struct Verdict {
    std::string target;
    std::string figure;
    bool met;
};
std::vector<Verdict> gVerdicts;

std::string Format(const char* fmt, double a, double b = 0, double c = 0) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, fmt, a, b, c);
    return buffer;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--in-host-load") == 0)
        return InHostLoad(argv[2], argv[3], std::atoi(argv[4]));

    bool with100MB = true;
    std::string base;
    std::string writeTo;
    int runs = 21;
    bool allFiles = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--skip-100mb") {
            with100MB = false;
        } else if (arg == "--base" && i + 1 < argc) {
            base = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if ((arg == "--write-files" || arg == "--write-timed-files") && i + 1 < argc) {
            writeTo = argv[++i];
            allFiles = arg == "--write-files";
        } else {
            std::fprintf(stderr,
                         "usage: cuewright_process_bench [--skip-100mb] [--base BUILD_DIR] [--runs N]\n"
                         "       cuewright_process_bench --write-files DIR [--skip-100mb]\n");
            return 64;
        }
    }
    if (!writeTo.empty()) {
        WriteFiles(writeTo, with100MB, allFiles);
        return 0;
    }

    const std::string tool = CUEWRIGHT_TOOL_PATH;
    const std::string floorProgram = CUEWRIGHT_FLOOR_PATH;
    const std::string module = CUEWRIGHT_MODULE_PATH;
    const std::string baseTool = base.empty() ? "" : base + "/cuewright";
    const std::string baseModule = base.empty() ? "" : base + "/Cuewright.so";
    if (!base.empty() && (!Exists(baseTool) || !Exists(baseModule))) {
        std::fprintf(stderr, "cuewright_process_bench: no cuewright or Cuewright.so in %s\n", base.c_str());
        return 64;
    }

    const testsupport::TempDir dir;
    std::printf("Writing the files...\n");
    // In a process of its own: a child's peak resident set starts from the
    // high-water mark of the process that starts it, which stays low so.
    std::vector<std::string> writer = {SelfPath(), "--write-timed-files", dir.text()};
    if (!with100MB) writer.push_back("--skip-100mb");
    if (RunProcess(writer).status != 0) throw std::runtime_error("cannot write the files");
    std::vector<File> files;
    for (const char* key : {"1MB", "10MB", "100MB"}) {
        const std::string path = dir.text() + "/" + key + ".srt";
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) files.push_back({key, path, static_cast<std::size_t>(info.st_size)});
    }
    const std::string empty = dir.write("empty.srt", "");
    const std::string output = dir.missing("fixed.srt");

    // Start-up: a process that does next to nothing.
    {
        std::map<std::string, std::vector<std::string>> programs = {
            {"floor", {floorProgram, empty}},
            {"help", {tool, "--help"}},
            {"at", {tool, "at", empty, "0"}},
        };
        if (!base.empty()) {
            programs["base help"] = {baseTool, "--help"};
            programs["base at"] = {baseTool, "at", empty, "0"};
        }
        auto f = Interleaved(programs, runs * 2);
        std::printf("\nStart-up (whole processes on an empty file, medians of %d runs):\n", runs * 2);
        std::printf("  floor (read the file, count its lines): %7.2f ms\n", f["floor"].time() * 1e3);
        std::printf("  cuewright --help (no module):           %7.2f ms", f["help"].time() * 1e3);
        if (!base.empty()) std::printf("   base %7.2f ms", f["base help"].time() * 1e3);
        std::printf("\n  cuewright at EMPTY 0 (loads the module): %7.2f ms", f["at"].time() * 1e3);
        if (!base.empty()) std::printf("   base %7.2f ms", f["base at"].time() * 1e3);
        std::printf("\n");
    }

    std::printf("\nWhole processes (medians; peak: the largest resident set of the runs):\n");
    std::printf("  %-6s %-9s %10s %9s %10s %9s %10s %9s\n", "file", "program", "ms", "x floor", "peak MB", "x file",
                "base ms", "x base");
    for (const File& file : files) {
        const int n = file.bytes >= 50'000'000  ? std::max(1, runs / 4)
                      : file.bytes >= 5'000'000 ? std::max(1, runs / 2)
                                                : runs;
        std::map<std::string, std::vector<std::string>> programs = {
            {"1 floor", {floorProgram, file.path}},
            {"2 at", {tool, "at", file.path, "0"}},
            {"3 check", {tool, "check", file.path}},
            {"4 fix", {tool, "fix", file.path, "-o", output}},
        };
        if (!base.empty()) {
            programs["2 at base"] = {baseTool, "at", file.path, "0"};
            programs["3 check base"] = {baseTool, "check", file.path};
            programs["4 fix base"] = {baseTool, "fix", file.path, "-o", output};
        }
        auto f = Interleaved(programs, n);
        const double floor = f["1 floor"].time();
        for (const char* name : {"1 floor", "2 at", "3 check", "4 fix"}) {
            const Figures& mine = f[name];
            std::printf("  %-6s %-9s %10.2f %8.2fx %10.1f %8.2fx", file.key.c_str(), name + 2, mine.time() * 1e3,
                        mine.time() / floor, mine.peak() / 1e6, mine.peak() / file.bytes);
            const std::string baseName = std::string(name) + " base";
            if (f.count(baseName) != 0) {
                std::printf(" %10.2f %8.2fx", f[baseName].time() * 1e3, mine.time() / f[baseName].time());
            }
            std::printf("\n");
        }
        const double at = f["2 at"].time();
        gVerdicts.push_back({"`at FILE 0` " + file.key + ", as a multiple of the floor (no target)",
                             Format("%.2fx (%.1f ms against %.1f ms)", at / floor, at * 1e3, floor * 1e3), true});
        if (file.key != "1MB") {
            const double fixPeak = f["4 fix"].peak() / file.bytes;
            const double checkPeak = f["3 check"].peak() / file.bytes;
            gVerdicts.push_back({"fix peak memory " + file.key + " <= 4x the file",
                                 Format("%.2fx: %.2f of the target", fixPeak, fixPeak / 4.0), fixPeak <= 4.0});
            gVerdicts.push_back({"check peak memory " + file.key + " <= 3x the file",
                                 Format("%.2fx: %.2f of the target", checkPeak, checkPeak / 3.0), checkPeak <= 3.0});
        }
        const double fixTime = f["4 fix"].time() / f["3 check"].time();
        gVerdicts.push_back({"fix time " + file.key + " <= 1.5x check's",
                             Format("%.2fx: %.2f of the target", fixTime, fixTime / 1.5), fixTime <= 1.5});
        if (!base.empty()) {
            const double ratio = at / f["2 at base"].time();
            gVerdicts.push_back({"(extra) `at FILE 0` " + file.key + " against the base",
                                 Format("%.2fx the base's time", ratio), ratio <= 1.0});
        }
    }
    std::printf(
        "  (floor: a process that reads the file into memory and counts its lines; x file: peak ÷ the\n"
        "   file's size; fix writes its result to a file. Other programs that read SubRip are not\n"
        "   measured here, so the floor is the only comparison)\n");

    if (!base.empty()) {
        std::printf("\nThe module's own load in the stand-in host (warm, median of a fresh process's loads):\n");
        std::printf("  %-6s %10s %10s %9s\n", "file", "ms", "base ms", "x base");
        for (const File& file : files) {
            const int n = file.bytes >= 50'000'000 ? 5 : file.bytes >= 5'000'000 ? 11 : 31;
            // Each module twice, alternating, and the faster of the two medians.
            std::optional<double> mine, theirs;
            for (int round = 0; round < 2; ++round) {
                const auto a = MeasureInHostLoad(module, file.path, n);
                const auto b = MeasureInHostLoad(baseModule, file.path, n);
                if (a) mine = std::min(mine.value_or(1e30), *a);
                if (b) theirs = std::min(theirs.value_or(1e30), *b);
            }
            if (!mine || !theirs) {
                std::printf("  %-6s failed\n", file.key.c_str());
                gVerdicts.push_back({"module's load " + file.key + " no slower than the base", "a run failed", false});
                continue;
            }
            const double ratio = *mine / *theirs;
            std::printf("  %-6s %10.2f %10.2f %8.2fx\n", file.key.c_str(), *mine * 1e3, *theirs * 1e3, ratio);
            // Within the noise of a shared machine counts as no slower.
            gVerdicts.push_back({"module's load " + file.key + " no slower than the base (<= 1.05x)",
                                 Format("%.2fx the base's time", ratio), ratio <= 1.05});
        }
    }

    std::printf("\nTargets:\n");
    bool allMet = true;
    for (const Verdict& v : gVerdicts) {
        std::printf("  [%s] %-58s %s\n", v.met ? " met " : "MISSED", v.target.c_str(), v.figure.c_str());
        allMet = allMet && v.met;
    }
    std::printf("  [ n/a  ] `at FILE 0` >= 10x faster than other programs that read SubRip: not measured here\n");
    std::printf("\n%s; machine: %ld cores online\n", allMet ? "All targets met" : "Some targets missed",
                sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}
