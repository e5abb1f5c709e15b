/*
 * Writes files byte for byte and gives each TempDir object a newly created folder, which its
 * destructor deletes again.
 */
#include "testing/TempDir.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace testsupport {

void WriteFile(const std::string& path, const void* bytes, size_t size) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) throw std::runtime_error("cannot write " + path);
    // A size of zero skips fwrite, so an empty file needs no valid pointer.
    const bool written = size == 0 || std::fwrite(bytes, 1, size, out) == size;
    // fclose comes first so that the file is closed even after a short write; its result also
    // reports data that failed to flush.
    if (std::fclose(out) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

TempDir::TempDir() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        const std::filesystem::path candidate =
            base / ("cuewright-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        // False means the name is already taken, so the next attempt uses a new counter value.
        if (std::filesystem::create_directory(candidate)) {
            mPath = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::string TempDir::write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file = mPath / relative;
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file.string(), bytes);
    return file.string();
}

}  // namespace testsupport
