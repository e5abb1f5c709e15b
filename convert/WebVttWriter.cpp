#include "convert/WebVttWriter.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "convert/SubRipWriter.h"
#include "subtitles/ClockStamp.h"

namespace convert {

namespace {

// A caption line as WebVTT cue text, piece by piece: `emit` is called with
// each piece in turn (a kept tag, a character reference, a character).
template <typename Emit>
void ForEachCueTextPiece(std::string_view line, Emit&& emit) {
    static constexpr std::string_view kKept[] = {"<i>", "</i>", "<b>", "</b>", "<u>", "</u>"};
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '<') {
            bool kept = false;
            for (std::string_view tag : kKept) {
                if (line.compare(i, tag.size(), tag) == 0) {
                    emit(tag);
                    i += tag.size() - 1;
                    kept = true;
                    break;
                }
            }
            if (!kept) emit(std::string_view("&lt;"));
        } else if (c == '>') {
            emit(std::string_view("&gt;"));
        } else if (c == '&') {
            emit(std::string_view("&amp;"));
        } else {
            // The characters up to the next that is written otherwise, at once.
            const std::size_t next = std::min(line.find_first_of("<>&", i), line.size());
            emit(line.substr(i, next - i));
            i = next - 1;
        }
    }
}

// A caption's line as the file holds it, onto `out` (or only its size
// counted, when `out` is null).
std::size_t AppendCueLine(const Caption& c, const std::string& line, std::string* out) {
    if (c.cueText) {
        if (out != nullptr) *out += line;
        return line.size();
    }
    std::size_t size = 0;
    ForEachCueTextPiece(line, [&](std::string_view piece) {
        if (out != nullptr) *out += piece;
        size += piece.size();
    });
    return size;
}

}  // namespace

std::string CueTextLine(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    ForEachCueTextPiece(line, [&](std::string_view piece) { out += piece; });
    return out;
}

std::string WriteWebVtt(const std::vector<Caption>& captions) {
    // The size first, so that the text is made in one piece of memory; what
    // cannot be written is refused on the way, caption by caption.
    constexpr std::string_view kSignature = "WEBVTT\n";
    std::size_t size = kSignature.size();
    for (const Caption& c : captions) {
        CheckWritableTimes(c);
        size += 1 + (c.number.empty() ? 0 : c.number.size() + 1) + subtitles::kClockStampBytes + 5 +
                subtitles::kClockStampBytes + 1;
        for (const std::string& line : c.lines) {
            if (line.empty() || line.find_first_of("\r\n") != std::string::npos) {
                throw ReadError(c.line, "a line of its text is empty or holds a line break, which ends a WebVTT cue");
            }
            size += AppendCueLine(c, line, nullptr) + 1;
        }
    }
    std::string out;
    out.reserve(size);
    out += kSignature;
    for (const Caption& c : captions) {
        out += '\n';
        if (!c.number.empty()) {
            out += c.number;
            out += '\n';
        }
        subtitles::AppendClockStamp(c.start, '.', out);
        out += " --> ";
        subtitles::AppendClockStamp(c.end, '.', out);
        out += '\n';
        for (const std::string& line : c.lines) {
            AppendCueLine(c, line, &out);
            out += '\n';
        }
    }
    return out;
}

}  // namespace convert
