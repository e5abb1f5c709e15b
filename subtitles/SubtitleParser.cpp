#include "subtitles/SubtitleParser.h"

#include <cstdint>
#include <cstdio>

#include "subtitles/FileText.h"

namespace {

// The size of the open file, or 0 when it cannot be told (a pipe, say). Only
// a hint for the size of the read: the text is whatever the reads deliver.
// Asked of the open file rather than of the file system, which the oldest
// systems the bundle runs on offer no standard interface for.
std::size_t fileSizeHint(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_END) != 0) return 0;
    const long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0) return 0;
    if (size <= 0 || static_cast<unsigned long>(size) >= SIZE_MAX / 2) return 0;
    return static_cast<std::size_t>(size);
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
    std::FILE* file = std::fopen(fileName.c_str(), "r");
    if (file == nullptr) return std::string();
    const std::size_t size = fileSizeHint(file);
    const std::size_t chunk = size > 0 ? size + 2 : kDefaultChunk;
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
