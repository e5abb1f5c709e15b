#include "subtitles/SubtitleParser.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "subtitles/FileText.h"

namespace {

// The size of the named file when it is a regular file, else 0. Only a hint
// for the size of the read: the text is whatever the reads deliver.
std::size_t fileSizeHint(const std::string& name) {
    try {
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(name, error);
        if (!error && size < static_cast<std::uintmax_t>(SIZE_MAX / 2)) return static_cast<std::size_t>(size);
    } catch (...) {
        // A name the path type cannot take gives no hint; the open decides.
    }
    return 0;
}

}  // namespace

SubtitleParser::SubtitleParser() = default;

std::vector<SubtitleItem*> SubtitleParser::getSubtitles() { return subtitles; }

SubtitleParser::~SubtitleParser() = default;

// Text mode as the platform has it: on Windows the C runtime has already
// joined each CR LF pair and stops at a byte 0x1A; elsewhere it changes
// nothing.
std::string SubtitleParser::getFileData() {
    // With the size known, the whole file comes in one read into a buffer
    // that also has room for the final LFs.
    constexpr std::size_t kDefaultChunk = std::size_t(1) << 16;
    const std::size_t size = fileSizeHint(fileName);
    const std::size_t chunk = size > 0 ? size + 2 : kDefaultChunk;

    std::FILE* file = std::fopen(fileName.c_str(), "r");
    if (file == nullptr) return std::string();
    std::string text;
    try {
        text = filetext::readUniformText(file, chunk);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    return text;
}
