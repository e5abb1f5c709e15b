#include <memory>

#include "convert/Readers.h"
#include "convert/TextLines.h"
#include "subtitles/WebVttParser.h"
#include "subtitles/WebVttText.h"

namespace convert {
namespace {

// A character of the cue's text into `out`: as it stands, or as WebVTT
// writes it when `escaped`, so that it stays text and never becomes a tag.
void TextChar(char c, bool escaped, std::string& out) {
    if (escaped && c == '<') {
        out += "&lt;";
    } else if (escaped && c == '>') {
        out += "&gt;";
    } else if (escaped && c == '&') {
        out += "&amp;";
    } else {
        out += c;
    }
}

}  // namespace

std::string WebVttCueText(std::string_view cue, bool escaped) {
    std::string out;
    StyleTags tags;
    int annotation = 0;  // inside <rt>: left out, as the actor leaves it out
    for (std::size_t i = 0; i < cue.size();) {
        const char c = cue[i];
        if (c == '<') {
            const std::size_t close = cue.find('>', i);
            const std::string_view tag =
                cue.substr(i + 1, (close == std::string_view::npos ? cue.size() : close) - i - 1);
            i = close == std::string_view::npos ? cue.size() : close + 1;
            const bool end = !tag.empty() && tag[0] == '/';
            std::string_view name = tag.substr(end ? 1 : 0);
            name = name.substr(0, name.find_first_of(" \t\n."));
            if (name == "rt") {
                annotation += end ? (annotation > 0 ? -1 : 0) : 1;
            } else if (annotation == 0 && (name == "i" || name == "b" || name == "u")) {
                tags.set(name[0], !end, out);
            }
            continue;
        }
        if (annotation > 0) {
            ++i;
            continue;
        }
        if (c == '&') {
            std::string decoded;
            const std::size_t taken = subtitles::webvtt::DecodeReference(cue, i + 1, false, decoded);
            if (taken > 0) {
                for (char d : decoded) TextChar(d, escaped, out);
                i += 1 + taken;
                continue;
            }
        }
        TextChar(c, escaped, out);
        ++i;
    }
    tags.closeAll(out);
    return out;
}

std::vector<Caption> ReadWebVtt(std::string_view text, bool escaped) {
    // Every CR, LF and CR LF ends a line.
    std::string uniform;
    uniform.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            uniform += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            uniform += text[i];
        }
    }
    WebVttParser parser;
    parser.parseText(uniform);
    if (!parser.hasSignature()) throw ReadError(1, "the file does not begin with WEBVTT");
    std::vector<Caption> captions;
    const std::vector<SubtitleItem*> items = parser.getSubtitles();
    captions.reserve(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string cue = items[k]->getText();
        Caption c{items[k]->getStartTime(), items[k]->getEndTime(), NonEmptyLines(WebVttCueText(cue, escaped)), k + 1};
        c.cueText = escaped;
        c.shown = std::make_shared<const std::string>(subtitles::webvtt::ShownText(cue));
        captions.push_back(std::move(c));
    }
    return captions;
}

}  // namespace convert
