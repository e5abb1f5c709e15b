#include "check/LineMap.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/Platform.h"
#include "subtitles/SubtitleFile.h"

namespace check {
namespace {

// A parser that only reads: the text comes from the base's own reader.
class TextReader final : public SubtitleParser {
public:
    explicit TextReader(std::string name) { fileName = std::move(name); }
    void parse(std::string) override {}
};

}  // namespace

ReadingRules ReadingRules::native() {
#if defined(_WIN32)
    return ReadingRules{true, true};
#else
    return ReadingRules{false, false};
#endif
}

LineMap LineMap::ofText(std::string_view text) {
    LineMap map;
    map.mData = text;
    // Counted first, so that the starts take no more room than they need.
    // One search for each LF gives the starts; each line ends where the next
    // begins, but for its LF (lineEnd), so no ends are kept.
    const std::size_t lineFeeds = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    map.mStarts.reserve(lineFeeds + (text.empty() || text.back() == '\n' ? 0 : 1));
    for (std::size_t start = 0; start < text.size();) {
        map.mStarts.push_back(start);
        const std::size_t lf = text.find('\n', start);
        start = lf == std::string_view::npos ? text.size() : lf + 1;
    }
    return map;
}

namespace {

// The line of the bytes that starts at `start`, as the file reader ends it
// under `rules`: where its line end is and where the next line starts.
void LineOfBytes(std::string_view bytes, std::size_t start, ReadingRules rules, std::size_t& end, std::size_t& next) {
    next = bytes.size();
    end = bytes.size();
    for (std::size_t i = start; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\n') {
            end = i, next = i + 1;
            return;
        }
        if (c == '\r') {
            end = i;
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
                next = i + 2;
            } else if (rules.joinsCrLf && i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
                // Text mode hands CR (CR LF) to the reader as CR LF: one line end.
                next = i + 3;
            } else {
                next = i + 1;
            }
            return;
        }
    }
}

}  // namespace

LineMap LineMap::ofBytes(std::string_view bytes, ReadingRules rules) {
    LineMap map;
    map.mData = bytes;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = 0, next = 0;
        LineOfBytes(bytes, start, rules, end, next);
        map.mStarts.push_back(start);
        map.mEnds.push_back(end);
        start = next;
    }
    return map;
}

std::size_t ByteLineWalk::startOf(std::size_t line) {
    while (mLine < line && mStart < mBytes.size()) {
        std::size_t end = 0;
        LineOfBytes(mBytes, mStart, mRules, end, mStart);
        ++mLine;
    }
    return mLine < line ? mBytes.size() : mStart;
}

std::size_t LineMap::line(std::size_t offset) const {
    const auto it = std::upper_bound(mStarts.begin(), mStarts.end(), offset);
    const std::size_t n = static_cast<std::size_t>(it - mStarts.begin());
    return n == 0 ? 1 : n;
}

std::size_t LineMap::lineOnward(std::size_t offset, std::size_t from) const {
    // The line is the number of lines that start at or before the offset.
    std::size_t n = from;
    while (n < mStarts.size() && mStarts[n] <= offset) ++n;
    return n == 0 ? 1 : n;
}

std::string LoaderTextOf(const std::string& path) { return TextReader(path).getFileData(); }

namespace {

// The size of an open file in 64 bits, -1 when it has none (a pipe, a
// device); the position is back at the start.
std::int64_t FileSize(std::FILE* file) {
#if defined(_WIN32)
    if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
    const std::int64_t size = _ftelli64(file);
    _fseeki64(file, 0, SEEK_SET);
#else
    if (fseeko(file, 0, SEEK_END) != 0) return -1;
    const std::int64_t size = static_cast<std::int64_t>(ftello(file));
    fseeko(file, 0, SEEK_SET);
#endif
    std::clearerr(file);
    return size;
}

}  // namespace

ReadOutcome ReadFileBytes(const std::string& path, std::string& bytes, int* error) {
    bytes.clear();
    if (error != nullptr) *error = 0;
    // Opened as the module opens it: never waiting, its kind told from the
    // descriptor.
    errno = 0;
    const platform::OpenedFile opened = platform::OpenForReading(path.c_str(), platform::OpenMode::Binary);
    const int openError = errno;
    switch (opened.kind) {
        case platform::FileKind::Regular: break;
        case platform::FileKind::Folder: std::fclose(opened.file); return ReadOutcome::Folder;
        case platform::FileKind::StreamOrDevice: return ReadOutcome::StreamOrDevice;
        case platform::FileKind::Unopenable: {
            std::error_code ignored;
            const std::filesystem::file_status status = std::filesystem::status(path, ignored);
            if (std::filesystem::is_directory(status)) return ReadOutcome::Folder;
            if (!std::filesystem::exists(status)) return ReadOutcome::Missing;
            if (error != nullptr) *error = openError;
            return ReadOutcome::Unreadable;
        }
    }
    std::FILE* file = opened.file;
    const std::int64_t size = FileSize(file);
    if (size > static_cast<std::int64_t>(kMaxFileBytes)) {
        std::fclose(file);
        return ReadOutcome::TooLarge;
    }
    // One read of the size the file claims, then on in pieces for a file
    // whose size is unknown or wrong, counting up to the limit.
    constexpr std::size_t kPiece = std::size_t(1) << 16;
    std::size_t want = size > 0 ? static_cast<std::size_t>(size) + 1 : kPiece;
    // Room for the line ends the loader's text may add (ShareLoaderText), so
    // that adding them moves nothing.
    bytes.reserve(want + 1);
    ReadOutcome outcome = ReadOutcome::Read;
    for (;;) {
        const std::size_t have = bytes.size();
        bytes.resize(have + want);
        const std::size_t got = std::fread(&bytes[have], 1, want, file);
        bytes.resize(have + got);
        if (bytes.size() > kMaxFileBytes) {
            outcome = ReadOutcome::TooLarge;
            break;
        }
        if (got < want) {
            if (std::ferror(file) != 0) {
                outcome = ReadOutcome::Unreadable;
                if (error != nullptr) *error = errno;
            }
            break;
        }
        want = kPiece;
    }
    std::fclose(file);
    if (outcome != ReadOutcome::Read) std::string().swap(bytes);
    return outcome;
}

std::string LoaderText(std::string_view bytes, ReadingRules rules) {
    if (rules.endsAtCtrlZ) bytes = bytes.substr(0, bytes.find('\x1A'));
    if (!rules.joinsCrLf) return subtitles::UniformText(bytes);
    // Text mode hands each CR LF pair to the reader as one LF.
    std::string joined;
    joined.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        joined += bytes[i];
    }
    return subtitles::UniformText(joined);
}

FileTexts ShareLoaderText(std::string& bytes, std::string& text, ReadingRules rules) {
    const std::size_t size = bytes.size();
    const bool allRead = !rules.endsAtCtrlZ || bytes.find('\x1A') == std::string::npos;
    if (allRead && bytes.find('\r') == std::string::npos) {
        subtitles::MakeUniformText(bytes);
        return FileTexts{std::string_view(bytes).substr(0, size), bytes};
    }
    text = LoaderText(bytes, rules);
    return FileTexts{bytes, text};
}

}  // namespace check
