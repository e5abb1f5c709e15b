#include <memory>
#include <new>
#include <string>
#include <variant>

#include "convert/Readers.h"
#include "convert/TextLines.h"
#include "subtitles/SubtitleFile.h"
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
    // The module's load of the text, through the WebVTT row: its cues, the
    // raw text of each, and what the stage shows for it.
    const std::string uniform = subtitles::UniformText(text);
    const subtitles::LoadOutcome outcome = subtitles::LoadedSubtitles::fromText(
        *subtitles::FormatWithCode(FormatVtt), uniform, subtitles::IndexLines::Keep, subtitles::Timeline::WhenAsked);
    std::vector<Caption> captions;
    if (const auto* failure = std::get_if<subtitles::LoadFailure>(&outcome)) {
        if (*failure == subtitles::LoadFailure::OutOfMemory) throw std::bad_alloc();
        std::size_t bodyAt = 0;
        if (subtitles::webvtt::ReadSignature(uniform, bodyAt) != subtitles::webvtt::Signature::Valid) {
            throw ReadError(1, "the file does not begin with WEBVTT");
        }
        return captions;
    }
    const subtitles::LoadedSubtitles& loaded = std::get<subtitles::LoadedSubtitles>(outcome);
    captions.reserve(loaded.size());
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        Caption c{loaded.startTime(k), loaded.endTime(k), NonEmptyLines(WebVttCueText(loaded.rawText(k), escaped)),
                  k + 1};
        c.cueText = escaped;
        // An identifier of digits is the number the cue actor shows; any
        // other, the cue's place, which the writer gives where none is kept.
        std::string identifier = loaded.indexLine(k);
        if (!identifier.empty() && identifier.find_first_not_of("0123456789") == std::string::npos) {
            c.number = std::make_shared<const std::string>(std::move(identifier));
        }
        c.shown = std::make_shared<const std::string>(loaded.shownText(k));
        captions.push_back(std::move(c));
    }
    return captions;
}

}  // namespace convert
