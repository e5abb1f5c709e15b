// Shared by the fuzz targets: failing checks, a scratch folder, quiet
// standard output, and reading the input bytes.
//
// Every target defines LLVMFuzzerTestOneInput. Built with libFuzzer it is
// driven by the fuzzing engine; built with replay/ReplayMain.cpp it runs each
// file of a corpus once, without any engine, as a plain test program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/TempDir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzzsupport {

// A broken property: say which and stop, so that the engine saves the input
// and a replay fails.
[[noreturn]] inline void Fail(const char* file, int line, const std::string& what) {
    std::fprintf(stderr, "\n%s:%d: check failed: %s\n", file, line, what.c_str());
    std::fflush(stderr);
    std::abort();
}

#define FUZZ_CHECK(condition, what)                                                                         \
    do {                                                                                                    \
        if (!(condition)) ::fuzzsupport::Fail(__FILE__, __LINE__, std::string(#condition) + ": " + (what)); \
    } while (0)

// The module and the loader write a few messages to standard output (an
// unsupported file name, the display debug line). The engine would spend its
// time printing them, so they go nowhere.
inline void SilenceStandardOutput() {
    static const bool done = [] {
#if defined(_WIN32)
        return std::freopen("NUL", "w", stdout) != nullptr;
#else
        return std::freopen("/dev/null", "w", stdout) != nullptr;
#endif
    }();
    (void)done;
}

// A folder of its own under the system's temporary folder, removed when the
// program ends.
inline const std::filesystem::path& ScratchFolder() {
    static testsupport::TempDir folder;
    return folder.path();
}

// The input as a file the loader can open, in the scratch folder; the same
// path on every call. Standard output is silenced first.
inline const std::string& InputAsFile(const uint8_t* data, size_t size) {
    SilenceStandardOutput();
    static const std::string path = (ScratchFolder() / "input.srt").string();
    testsupport::WriteFile(path, data, size);
    return path;
}

// Consumes the input from the front; reads past the end give zeros.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool empty() const { return mPos >= mSize; }
    size_t left() const { return empty() ? 0 : mSize - mPos; }
    uint8_t byte() { return empty() ? 0 : mData[mPos++]; }
    // Low byte first. The two reads are separate statements: the operands of
    // one expression are read in an order the language leaves open.
    uint16_t u16() {
        const uint16_t low = byte();
        const uint16_t high = byte();
        return static_cast<uint16_t>(low | (high << 8));
    }
    uint32_t u32() {
        const uint32_t low = u16();
        const uint32_t high = u16();
        return low | (high << 16);
    }
    uint64_t u64() {
        const uint64_t low = u32();
        const uint64_t high = u32();
        return low | (high << 32);
    }
    // Up to `count` bytes, fewer at the end of the input.
    std::string bytes(size_t count) {
        const size_t n = count < left() ? count : left();
        std::string out(reinterpret_cast<const char*>(mData + mPos), n);
        mPos += n;
        return out;
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
};

}  // namespace fuzzsupport
