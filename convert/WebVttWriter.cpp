#include "convert/WebVttWriter.h"

#include "convert/SubRipWriter.h"

namespace convert {

std::string WebVttStamp(std::int64_t ms) { return ClockStamp(ms, '.'); }

std::string CueTextLine(std::string_view line) {
    static constexpr std::string_view kKept[] = {"<i>", "</i>", "<b>", "</b>", "<u>", "</u>"};
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '<') {
            bool kept = false;
            for (std::string_view tag : kKept) {
                if (line.compare(i, tag.size(), tag) == 0) {
                    out += tag;
                    i += tag.size() - 1;
                    kept = true;
                    break;
                }
            }
            if (!kept) out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            out += "&amp;";
        } else {
            out += c;
        }
    }
    return out;
}

std::string WriteWebVtt(const std::vector<Caption>& captions) {
    std::string out = "WEBVTT\n";
    for (const Caption& c : captions) {
        CheckWritableTimes(c);
        out += '\n';
        if (!c.number.empty()) out += c.number + '\n';
        out += WebVttStamp(c.start) + " --> " + WebVttStamp(c.end) + '\n';
        for (const std::string& line : c.lines) {
            if (line.empty() || line.find_first_of("\r\n") != std::string::npos) {
                throw ReadError(c.line, "a line of its text is empty or holds a line break, which ends a WebVTT cue");
            }
            out += (c.cueText ? line : CueTextLine(line)) + '\n';
        }
    }
    return out;
}

}  // namespace convert
