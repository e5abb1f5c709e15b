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

namespace {

// Reads an opened file with `read(file, chunk)`, closing it whatever
// happens: `Text` (empty) for a file that did not open; FileRefused for a
// pipe or a device, and for a file larger than the most a subtitle file may
// hold.
template <typename Text, typename Read>
Text ReadOpened(platform::OpenedFile opened, Read&& read) {
    if (opened.kind == platform::FileKind::Unopenable) return Text();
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
    Text text;
    try {
        text = read(file, chunk);
    } catch (...) {
        std::fclose(file);
        throw;
    }
    std::fclose(file);
    return text;
}

}  // namespace

std::string SubtitleParser::getFileData(platform::OpenedFile opened) {
    return ReadOpened<std::string>(opened, [](std::FILE* file, std::size_t chunk) {
        return subtitles::ReadUniformText(file, chunk, subtitles::kMaxFileBytes);
    });
}

subtitles::TextBuffer SubtitleParser::getFileBuffer() {
    return getFileBuffer(platform::OpenForReading(fileName.c_str(), platform::OpenMode::Text));
}

subtitles::TextBuffer SubtitleParser::getFileBuffer(platform::OpenedFile opened) {
    return ReadOpened<subtitles::TextBuffer>(opened, [](std::FILE* file, std::size_t chunk) {
        return subtitles::ReadUniformBuffer(file, chunk, subtitles::kMaxFileBytes);
    });
}
