#include "subtitles/SubtitleParser.h"

#include <cstdint>
#include <cstdio>

#include "platform/Platform.h"
#include "subtitles/FileText.h"

SubtitleParser::SubtitleParser() = default;

std::vector<SubtitleItem*> SubtitleParser::getSubtitles() { return subtitles; }

SubtitleParser::~SubtitleParser() = default;

// Text mode as the platform has it: on Windows the C runtime has already
// joined each CR LF pair and stops at a byte 0x1A; elsewhere it changes
// nothing. What the path names is told from the descriptor that is read.
std::string SubtitleParser::getFileData() {
    return getFileData(platform::OpenForReading(fileName.c_str(), platform::OpenMode::Text));
}

std::string SubtitleParser::getFileData(platform::OpenedFile opened) {
    if (opened.kind == platform::FileKind::Unopenable) return std::string();
    if (opened.kind == platform::FileKind::StreamOrDevice) throw subtitles::FileRefused("not a file");
    std::FILE* file = opened.file;
    if (opened.size > subtitles::kMaxFileBytes) {
        std::fclose(file);
        throw subtitles::FileRefused("larger than the most a subtitle file may hold");
    }
    // With the size known, the whole file comes in one read into a buffer
    // that also has room for the final LFs; the size is only a hint for
    // that, and the reading counts what it gets.
    constexpr std::size_t kDefaultChunk = std::size_t(1) << 16;
    const std::size_t chunk = opened.size > 0 ? static_cast<std::size_t>(opened.size) + 2 : kDefaultChunk;
    std::string text;
    try {
        text = subtitles::ReadUniformText(file, chunk, subtitles::kMaxFileBytes);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    return text;
}
