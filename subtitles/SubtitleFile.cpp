#include "subtitles/SubtitleFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <utility>

#include "platform/Platform.h"
#include "subtitles/SubRipParser.h"
#include "subtitles/TextCleanup.h"
#include "subtitles/WebVttParser.h"
#include "subtitles/WebVttText.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define CUEWRIGHT_TEXT_SSE2 1
#endif

// --- The file's text ---------------------------------------------------------

namespace subtitles {
namespace {

// Called with `read` just past a CR: writes the LF that stands for the line
// end and steps over an LF completing a CR LF pair, or, at the end of the
// piece, notes that the pair may complete in the next one.
inline void EndLineAfterCR(char* data, std::size_t& kept, std::size_t& read, std::size_t to, bool& afterCR) {
    data[kept++] = '\n';
    if (read == to) {
        afterCR = true;
    } else if (data[read] == '\n') {
        ++read;
    }
}

// Turns the line ends of data[from, to) into single LFs, moving the bytes
// down so that they follow data[0, kept); returns the new kept length.
// `afterCR` carries a CR that ended the previous piece, so that an LF
// starting this piece is taken as part of that line end.
std::size_t UniformLineEnds(char* data, std::size_t kept, std::size_t from, std::size_t to, bool& afterCR) {
    std::size_t read = from;
    if (afterCR && read < to) {
        if (data[read] == '\n') ++read;
        afterCR = false;
    }
#if defined(CUEWRIGHT_TEXT_SSE2)
    // Once bytes have been dropped, every byte moves down: sixteen at a time,
    // stored at `kept` whole. Up to the first CR they are the result; the
    // bytes after it are written over later. The store must not reach bytes
    // not yet read, so it waits until at least sixteen bytes have been
    // dropped; until then (the first lines of a CR LF file) memmove moves
    // them.
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    while (read + 16 <= to) {
        if (kept == read) {
            // Nothing dropped yet, so nothing to move: straight to the next
            // CR (a file with LF line ends needs no more than this).
            const void* hit = std::memchr(data + read, '\r', to - read);
            if (hit == nullptr) return to;
            kept = read = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
            ++read;
            EndLineAfterCR(data, kept, read, to, afterCR);
            continue;
        }
        const __m128i piece = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + read));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(piece, carriageReturn)));
        if (read - kept >= 16) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(data + kept), piece);
            if (mask == 0) {
                kept += 16;
                read += 16;
                continue;
            }
            const std::size_t before = static_cast<std::size_t>(__builtin_ctz(mask));
            kept += before;
            read += before + 1;
        } else {
            if (mask == 0) {
                std::memmove(data + kept, data + read, 16);
                kept += 16;
                read += 16;
                continue;
            }
            const std::size_t before = static_cast<std::size_t>(__builtin_ctz(mask));
            std::memmove(data + kept, data + read, before);
            kept += before;
            read += before + 1;
        }
        EndLineAfterCR(data, kept, read, to, afterCR);
    }
#endif
    while (read < to) {
        const void* hit = std::memchr(data + read, '\r', to - read);
        const std::size_t stop = hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : to;
        if (kept != read) std::memmove(data + kept, data + read, stop - read);
        kept += stop - read;
        read = stop;
        if (hit == nullptr) break;
        ++read;
        EndLineAfterCR(data, kept, read, to, afterCR);
    }
    return kept;
}

// Texts up to this size grow as strings do, by doubling.
constexpr std::size_t kSmallText = std::size_t(16) << 20;

// The reading itself, into any storage that offers size(), capacity(),
// resize(n) (the bytes up to n kept, the new ones left to be written over),
// reserve(n) and data(): a string, or a TextBuffer whose new room is not
// cleared first.
template <typename Storage>
void ReadInto(Storage& text, std::FILE* file, std::size_t chunkSize, std::uint64_t limit) {
    if (chunkSize == 0) chunkSize = 1;
    std::size_t kept = 0;
    std::uint64_t total = 0;
    bool afterCR = false;
    for (;;) {
        // Never more than one byte past the limit, so that a file that does
        // not end is noticed without holding more than the limit.
        const std::uint64_t room = limit - total;
        const std::size_t wanted = room < chunkSize ? static_cast<std::size_t>(room) + 1 : chunkSize;
        // The bytes are read straight into the result and compacted there:
        // the text never grows while its line ends are made uniform.
        if (text.size() < kept + wanted) {
            // Past a few megabytes, once the first read has filled its
            // piece (a file whose size was unknown or wrong), room up to
            // the limit is taken at once: address space only,
            // used as the text fills it, so that a long text is not copied
            // again and the load holds no more than the limit.
            if (total != 0 && kept + wanted > text.capacity() && kept + wanted > kSmallText) {
                text.reserve(static_cast<std::size_t>(limit) + 2);
            }
            text.resize(kept + wanted);
        }
        const std::size_t got = std::fread(text.data() + kept, 1, wanted, file);
        total += got;
        if (total > limit) throw FileRefused("more than " + std::to_string(limit) + " bytes");
        kept = UniformLineEnds(text.data(), kept, kept, kept + got, afterCR);
        if (got < wanted) break;  // end of file or read error
    }
    // Room for the line ends added after the last line.
    if (text.capacity() < kept + 2) text.reserve(kept + 2);
    text.resize(kept);
    if (kept != 0 && text.data()[kept - 1] != '\n') text.push_back('\n');
    text.push_back('\n');
}

}  // namespace

void TextBuffer::reserve(std::size_t n) {
    if (n <= room) return;
    std::unique_ptr<char[]> bigger(new char[n]);
    if (length != 0) std::memcpy(bigger.get(), bytes.get(), length);
    bytes = std::move(bigger);
    room = n;
}

void TextBuffer::resize(std::size_t n) {
    // Grows as strings do, by doubling.
    if (n > room) reserve(std::max(n, 2 * room));
    length = n;
}

void TextBuffer::push_back(char c) {
    if (length == room) reserve(std::max<std::size_t>(16, 2 * room));
    bytes[length++] = c;
}

std::string ReadUniformText(std::FILE* file, std::size_t chunkSize, std::uint64_t limit) {
    std::string text;
    ReadInto(text, file, chunkSize, limit);
    return text;
}

TextBuffer ReadUniformBuffer(std::FILE* file, std::size_t chunkSize, std::uint64_t limit) {
    TextBuffer text;
    ReadInto(text, file, chunkSize, limit);
    return text;
}

void MakeUniformText(std::string& text) {
    bool afterCR = false;
    const std::size_t kept = text.empty() ? 0 : UniformLineEnds(&text[0], 0, 0, text.size(), afterCR);
    text.resize(kept);
    if (kept != 0 && text[kept - 1] != '\n') text += '\n';
    text += '\n';
}

std::string UniformText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() + 2);
    text.assign(bytes.data(), bytes.size());
    MakeUniformText(text);
    return text;
}

}  // namespace subtitles

// --- The format rows ---------------------------------------------------------

namespace subtitles {

namespace {

SubtitleParser* MakeSubRipParser(std::string fileName, platform::OpenedFile& opened, CaptionNumbers* numbers) {
    return new SubRipParser(std::move(fileName), opened, numbers);
}

SubtitleParser* SubRipParserOfText(std::string_view text, CaptionNumbers* numbers) {
    auto parser = std::make_unique<SubRipParser>();
    parser->parseText(text, numbers);
    return parser.release();
}

SubtitleParser* WebVttParserOfText(std::string_view text, CaptionNumbers* numbers) {
    auto parser = std::make_unique<WebVttParser>();
    parser->parseText(text, numbers);
    return parser.release();
}

// Cuewright shows no identifier; the cue actor's 'number' takes them from
// `numbers`, as the SubRip row gives it the index lines.
SubtitleParser* MakeWebVttParser(std::string fileName, platform::OpenedFile& opened, CaptionNumbers* numbers) {
    return new WebVttParser(std::move(fileName), opened, false, numbers);
}

// The table of formats: one row a format that has a parser, with its name
// ending, its code, its parser and its presentation rule.
constexpr FormatRow kFormats[] = {
    {".srt", FormatSrt, MakeSubRipParser, SubRipParserOfText, SubRipShownText},
    {".vtt", FormatVtt, MakeWebVttParser, WebVttParserOfText, WebVttShownText},
};

// Names whose format has a code but no row yet; a row for one of them
// takes its place, since rows are looked up first.
struct KnownName {
    const char* nameEnding;
    SubtitleFormat code;
};
constexpr KnownName kNamesWithoutRow[] = {
    {".sub", FormatSub},
};

// Whether `name` is long enough to be a file of a format and ends with
// `ending`: a name that is the ending alone, or one character more, is none.
bool EndsWith(std::string_view name, const char* ending) {
    const std::size_t length = std::strlen(ending);
    return name.size() > length && name.size() >= 5 && name.compare(name.size() - length, length, ending) == 0;
}

}  // namespace

const FormatRow* FindFormat(std::string_view fileName) {
    for (const FormatRow& row : kFormats) {
        if (EndsWith(fileName, row.nameEnding)) return &row;
    }
    return nullptr;
}

const FormatRow* FormatWithCode(SubtitleFormat code) {
    for (const FormatRow& row : kFormats) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

SubtitleFormat FormatCodeOf(std::string_view fileName) {
    if (const FormatRow* row = FindFormat(fileName)) return row->code;
    for (const KnownName& known : kNamesWithoutRow) {
        if (EndsWith(fileName, known.nameEnding)) return known.code;
    }
    return FormatUndefined;
}

void ReportUndefinedFormat() {
    // Left in the stdout buffer: no line break, no flush.
    std::fputs("Error: Undefined subtitle format!", stdout);
}

}  // namespace subtitles

// --- The parsers' base -------------------------------------------------------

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

// --- The factory -------------------------------------------------------------

SubtitleParserFactory::SubtitleParserFactory(std::string name) : fileName(std::move(name)) {
    format = checkSubtitleFormat(fileName);
    row = subtitles::FindFormat(fileName);
}

SubtitleParserFactory::SubtitleParserFactory(std::string name, platform::OpenedFile file)
    : fileName(std::move(name)), opened(file) {
    format = checkSubtitleFormat(fileName);
    row = subtitles::FindFormat(fileName);
}

SubtitleParserFactory::~SubtitleParserFactory() {
    if (opened.file != nullptr) std::fclose(opened.file);
}

int32_t SubtitleParserFactory::checkSubtitleFormat(std::string name) { return subtitles::FormatCodeOf(name); }

SubtitleParser* SubtitleParserFactory::getParser() { return getParser(nullptr); }

SubtitleParser* SubtitleParserFactory::getParser(subtitles::CaptionNumbers* numbers) {
    if (row == nullptr) {
        subtitles::ReportUndefinedFormat();
        // The one failure the factory throws for; the caller catches it.
        throw std::exception();
    }
    SubtitleParser* parser = row->makeParser(fileName, opened, numbers);
    parser->format = row;
    return parser;
}

// --- The loaded value --------------------------------------------------------

namespace subtitles {

LoadedSubtitles::~LoadedSubtitles() = default;

LoadOutcome LoadedSubtitles::load(std::string path, IndexLines indexLines, Timeline timeline, LineRanges lineRanges) {
    // One open: the file found there is the file read, so a path that
    // changes during the load gives what one of its states gives.
    platform::OpenedFile opened = platform::OpenForReading(path.c_str(), platform::OpenMode::Text);
    if (opened.kind == platform::FileKind::Unopenable) return LoadFailure::Unopenable;
    if (opened.kind == platform::FileKind::StreamOrDevice) return LoadFailure::NotAFile;
    try {
        SubtitleParserFactory factory{std::move(path), std::exchange(opened, platform::OpenedFile{})};
        if (factory.formatRow() == nullptr) {
            ReportUndefinedFormat();
            return LoadFailure::NoFormat;
        }
        LoadedSubtitles loaded;
        loaded.numbers.keepIndexLines = indexLines == IndexLines::Keep;
        loaded.numbers.keepLineRanges = lineRanges == LineRanges::Keep;
        loaded.numbers.buildTimeline = timeline == Timeline::Build;
        loaded.parser.reset(factory.getParser(&loaded.numbers));
        if (loaded.size() == 0) return LoadFailure::NoCaptions;
        return LoadOutcome(std::move(loaded));
    } catch (const subtitles::FileRefused&) {
        return LoadFailure::Refused;
    } catch (const std::bad_alloc&) {
        if (opened.file != nullptr) std::fclose(opened.file);  // memory ran out before the factory took it
        return LoadFailure::OutOfMemory;
    }
}

LoadOutcome LoadedSubtitles::fromText(const FormatRow& format, std::string_view text, IndexLines indexLines,
                                      Timeline timeline, LineRanges lineRanges) {
    try {
        LoadedSubtitles loaded;
        loaded.numbers.keepIndexLines = indexLines == IndexLines::Keep;
        loaded.numbers.keepLineRanges = lineRanges == LineRanges::Keep;
        loaded.numbers.buildTimeline = timeline == Timeline::Build;
        loaded.parser.reset(format.parseText(text, &loaded.numbers));
        loaded.parser->format = &format;
        if (loaded.size() == 0) return LoadFailure::NoCaptions;
        return LoadOutcome(std::move(loaded));
    } catch (const std::bad_alloc&) {
        return LoadFailure::OutOfMemory;
    }
}

const CaptionTimeline& LoadedSubtitles::timeline() const {
    if (numbers.buildTimeline) return parser->getTimeline();
    if (!askedTimeline) askedTimeline = std::make_unique<CaptionTimeline>(items());
    return *askedTimeline;
}

}  // namespace subtitles
