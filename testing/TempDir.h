// A private folder under the system's temporary folder, removed with all it
// holds when the object goes away, and the one way the tests, benchmarks and
// fuzz targets write a file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace testsupport {

// Writes the bytes as they are (binary); throws std::runtime_error when the
// file cannot be written completely.
void WriteFile(const std::string& path, const void* bytes, size_t size);
inline void WriteFile(const std::string& path, const std::string& bytes) {
    WriteFile(path, bytes.data(), bytes.size());
}

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return mPath; }
    // The folder as text, without a separator at the end.
    std::string text() const { return mPath.string(); }

    // Path of a file in the folder that does not exist.
    std::string missing(const std::string& name) const { return (mPath / name).string(); }

    // Writes the bytes at `relative` inside the folder, creating the folders
    // on the way, and returns the file's full path.
    std::string write(const std::string& relative, const std::string& bytes) const;

private:
    std::filesystem::path mPath;
};

}  // namespace testsupport
