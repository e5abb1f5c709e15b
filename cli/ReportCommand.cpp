// `cuewright report`: a file, or a folder of them, as pages to look at in a
// browser: the timeline of the captions the module loaded, the findings of
// `check` and the cue sheet, and an index of many files.
//
// Each file is checked by the tool itself, `cuewright check --json` in a
// process of its own, so the page shows exactly what check says, one file's
// trouble stays its own, and at most --jobs files are in memory at a time.
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/PathText.h"

#if CUEWRIGHT_HAVE_REPORT
#if defined(_WIN32)
#include <io.h>

#include "cli/WindowsProcess.h"
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

extern char** environ;
#endif

#include "report/ReportPage.h"
#include "subtitles/SubtitleFile.h"
#endif

namespace cli {

#if CUEWRIGHT_HAVE_REPORT
namespace {

namespace fs = std::filesystem;

struct ReportOptions {
    std::vector<fs::path> files;     // as given, or found in the folder
    std::vector<std::string> names;  // how the pages name them, in UTF-8
    fs::path output;                 // -o: the one file's page
    fs::path outDir;                 // --dir: pages and index.html
    unsigned jobs = 1;
};

struct Checked {
    int status = 0;        // check's exit status
    std::string document;  // what it printed
};

// The words of `cuewright check --json FILE`, after the tool's own path and
// before the file's.
std::vector<std::string> CheckWords(const CommonOptions& common) {
    std::vector<std::string> words = {"check", "--json", "--module", common.modulePath};
    if (common.folder) {
        words.push_back("--folder");
        words.push_back(*common.folder);
    }
    return words;
}

#if defined(_WIN32)

using SelfPathText = std::wstring;

// The tool's own executable, to run `check` with.
std::wstring SelfPath() { return windows::ExecutablePath(); }

bool StandardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

// Runs `cuewright check --json FILE` and takes what it prints. Its standard
// error stays the user's.
Checked RunCheck(const std::wstring& self, const CommonOptions& common, const fs::path& file) {
    std::vector<std::wstring> words = {self};
    for (const std::string& word : CheckWords(common)) words.push_back(windows::Widened(word));
    words.push_back(file.native());
    windows::Finished finished = windows::RunReadingOutput(self, words);
    Checked result;
    if (!finished.started) {
        std::cerr << "cuewright: cannot run the tool's own executable for " << Utf8Of(file) << '\n';
        result.status = kExitModuleMissing;
        return result;
    }
    // An exit code beyond a byte's is the system's (the program crashed),
    // not check's.
    result.status = finished.status <= 255 ? static_cast<int>(finished.status) : kExitNoMemory;
    result.document = std::move(finished.output);
    return result;
}

#else

using SelfPathText = std::string;

// The tool's own executable, to run `check` with.
std::string SelfPath() {
#if defined(__APPLE__)
    char buffer[4096];
    uint32_t size = sizeof buffer;
    if (_NSGetExecutablePath(buffer, &size) == 0) return buffer;
    return "";
#else
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? "" : self.string();
#endif
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) != 0; }

// Runs `cuewright check --json FILE` and takes what it prints. Its standard
// error stays the user's.
Checked RunCheck(const std::string& self, const CommonOptions& common, const fs::path& file) {
    std::vector<std::string> words = {self};
    for (std::string& word : CheckWords(common)) words.push_back(std::move(word));
    words.push_back(file.string());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    Checked result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        result.status = kExitNoMemory;
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        std::cerr << "cuewright: cannot run " << self << " for " << file.string() << '\n';
        result.status = kExitModuleMissing;
        return result;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) {
            result.document.append(buffer, static_cast<size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeEnds[0]);
    int wstatus = 0;
    while (waitpid(child, &wstatus, 0) < 0 && errno == EINTR) {
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : kExitNoMemory;
    return result;
}

#endif

bool WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::cerr << "cuewright: cannot write " << Utf8Of(path) << '\n';
        return false;
    }
    return true;
}

// Page names beside the index: the file's name with ".html" for its
// extension, made unique.
std::vector<fs::path> PageNames(const std::vector<fs::path>& files) {
    std::vector<fs::path> pages;
    std::set<fs::path> taken = {"index.html"};
    for (const fs::path& file : files) {
        const fs::path stem = file.stem();
        fs::path name = stem.empty() ? fs::path("file.html") : fs::path(stem) += ".html";
        for (int n = 2; !taken.insert(name).second; ++n) name = fs::path(stem) += "-" + std::to_string(n) + ".html";
        pages.push_back(name);
    }
    return pages;
}

// A page name (UTF-8) as a relative link.
std::string LinkTo(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : name) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The files of a folder that the actor takes for SubRip or WebVTT files, by
// name.
std::vector<fs::path> FolderFiles(const fs::path& folder, std::vector<std::string>& names) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = Utf8Of(entry.path().filename());
        // A name of a format row: SubRip and WebVTT.
        if (subtitles::FindFormat(name) != nullptr) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    for (const fs::path& p : found) names.push_back(Utf8Of(p.filename()));
    return found;
}

class Progress {
public:
    explicit Progress(size_t total) : mTotal(total), mShown(StandardErrorIsTerminal() && total > 1) {}
    void done() {
        const size_t now = ++mDone;
        if (!mShown) return;
        std::lock_guard<std::mutex> lock(mMutex);
        const auto t = std::chrono::steady_clock::now();
        if (now != mTotal && t - mLast < std::chrono::milliseconds(100)) return;
        mLast = t;
        std::cerr << "\rreport: " << now << " of " << mTotal << " files checked" << (now == mTotal ? "\n" : "")
                  << std::flush;
    }

private:
    size_t mTotal;
    bool mShown;
    std::atomic<size_t> mDone{0};
    std::mutex mMutex;
    std::chrono::steady_clock::time_point mLast{};
};

int Report(const CommonOptions& common, const ReportOptions& options) {
    const SelfPathText self = SelfPath();
    if (self.empty()) {
        std::cerr << "cuewright: cannot find the tool's own executable to run check with\n";
        return kExitModuleMissing;
    }
    const bool many = !options.outDir.empty();
    if (many) {
        std::error_code error;
        fs::create_directories(options.outDir, error);
        if (error) {
            std::cerr << "cuewright: cannot make the folder " << Utf8Of(options.outDir) << ": " << error.message()
                      << '\n';
            return kExitCannotWrite;
        }
    }
    const std::vector<fs::path> pages = many ? PageNames(options.files) : std::vector<fs::path>{options.output};
    std::vector<report::FileRow> rows(options.files.size());
    std::vector<int> statuses(options.files.size(), 0);
    std::atomic<size_t> next{0};
    Progress progress(options.files.size());

    auto work = [&] {
        for (size_t i = next++; i < options.files.size(); i = next++) {
            report::FileRow& row = rows[i];
            row.name = options.names[i];
            row.page = LinkTo(Utf8Of(pages[i]));
            Checked checked = RunCheck(self, common, options.files[i]);
            int status = checked.status;
            try {
                const std::string page = report::FilePage(checked.document, ShellWord(Utf8Of(options.files[i])), row);
                std::string().swap(checked.document);
                const fs::path target = many ? options.outDir / pages[i] : pages[i];
                if (!WriteFile(target, page)) {
                    status = std::max(status, static_cast<int>(kExitCannotWrite));
                    row.page.clear();
                }
            } catch (const report::BadDocument& bad) {
                // No page to link to: the index names the file without one.
                row.page.clear();
                // check said why on standard error (the module, memory).
                std::cerr << "cuewright: no page for " << row.name << ": check exited " << checked.status
                          << " without a report (" << bad.what << ")\n";
                row.errorName = "no report";
                row.exitStatus = status = std::max(status, static_cast<int>(kExitCheckActorError));
            }
            statuses[i] = status;
            progress.done();
        }
    };
    const unsigned workers =
        std::max(1u, std::min<unsigned>(options.jobs, static_cast<unsigned>(options.files.size())));
    std::vector<std::thread> threads;
    for (unsigned k = 1; k < workers; ++k) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();

    int worst = 0;
    for (int s : statuses) worst = std::max(worst, s);
    if (many && !WriteFile(options.outDir / "index.html", report::IndexPage(rows))) {
        worst = std::max(worst, static_cast<int>(kExitCannotWrite));
    }
    return worst;
}

}  // namespace

int ReportCommand(const Invocation& invocation) {
    ReportOptions options;
    std::vector<std::string> inputs;
    for (size_t i = 0; i < invocation.positional.size(); ++i) {
        if (invocation.positional[i] == "-o") {
            if (i + 1 >= invocation.positional.size()) return UsageError("-o needs a value");
            options.output = PathOfArgument(invocation.positional[++i]);
        } else {
            inputs.push_back(invocation.positional[i]);
        }
    }
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    for (const auto& [name, value] : invocation.valued) {
        if (name == "--dir") {
            options.outDir = PathOfArgument(value);
        } else if (name == "--jobs") {
            char* end = nullptr;
            const long jobs = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || jobs < 1 || jobs > 256) {
                return UsageError("--jobs needs a number of files to check at a time, 1 to 256");
            }
            options.jobs = static_cast<unsigned>(jobs);
        }
    }
    if (inputs.empty()) return UsageError("report needs a FILE, several, or a folder");
    if (!options.output.empty() && !options.outDir.empty()) return UsageError("report takes -o or --dir, not both");

    std::error_code error;
    const bool folder = inputs.size() == 1 && fs::is_directory(PathOfArgument(inputs[0]), error);
    if (folder) {
        try {
            options.files = FolderFiles(PathOfArgument(inputs[0]), options.names);
        } catch (const fs::filesystem_error& e) {
            std::cerr << "cuewright: cannot read the folder " << inputs[0] << ": " << e.code().message() << '\n';
            return kExitUsage;
        }
        if (options.files.empty()) {
            std::cerr << "cuewright: no .srt or .vtt file in " << inputs[0] << '\n';
            return kExitUsage;
        }
    } else {
        for (const std::string& input : inputs) {
            options.files.push_back(PathOfArgument(input));
            options.names.push_back(Utf8OfArgument(input));
        }
    }
    if (folder || options.files.size() > 1) {
        if (!options.output.empty()) return UsageError("-o names the page of one file; for many, use --dir OUTDIR");
        if (options.outDir.empty()) return UsageError("report of a folder or of several files needs --dir OUTDIR");
    } else if (options.outDir.empty() && options.output.empty()) {
        options.output = fs::path(options.files[0].stem()) += ".html";
    }
    // A page never takes the place of a subtitle file.
    for (size_t i = 0; i < options.files.size(); ++i) {
        if (!options.output.empty() && fs::equivalent(options.output, options.files[i], error)) {
            return UsageError("the page would overwrite " + options.names[i]);
        }
    }
    return Report(invocation.common, options);
}

#else

int ReportCommand(const Invocation&) {
    std::cerr << "cuewright: this build has no report command (it is made where the system's JSON library "
                 "is present)\n";
    return kExitUsage;
}

#endif

}  // namespace cli
