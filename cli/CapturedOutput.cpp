/*
 * Points the descriptor under stdout at a temporary file while the call runs, points it back, then
 * reads the file from its start.
 */
#include "cli/CapturedOutput.h"

#include <cstdio>
#include <memory>

#if defined(_WIN32)
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace cli {

std::string CaptureStandardOutput(const std::function<void()>& call) {
    // Text already buffered must reach the old target first, or it would end up in the captured
    // text.
    std::fflush(stdout);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> sinkFile(std::tmpfile(), std::fclose);
    std::FILE* sink = sinkFile.get();
    int saved = sink != nullptr ? dup(fileno(stdout)) : -1;
    if (saved < 0 || dup2(fileno(sink), fileno(stdout)) < 0) {
        if (saved >= 0) close(saved);
        call();
        return std::string();
    }
    struct Restore {
        int saved;
        ~Restore() {
            std::fflush(stdout);
            dup2(saved, fileno(stdout));
            close(saved);
        }
    };
    {
        // This scope ends before the reading starts, so the destructor has flushed the last output
        // into the file; it also runs if the call throws.
        Restore restore{saved};
        call();
    }
    std::string captured;
    std::rewind(sink);
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, sink)) > 0) captured.append(buffer, got);
    return captured;
}

}  // namespace cli
