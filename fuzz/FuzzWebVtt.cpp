// File bytes to WebVTT cues, through a file opened as the actors open it,
// compared with the plain model of the format's rules (testing/WebVttModel):
// whether the file is WebVTT, every cue's identifier, times and raw text,
// and the display text of each. The model reads decoded characters one at a
// time and looks names up one by one, so the target takes inputs under
// 4 KB and turns larger ones away.
#include <limits>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/Platform.h"
#include "subtitles/SubtitleItem.h"
#include "subtitles/WebVttParser.h"
#include "subtitles/WebVttText.h"
#include "testing/WebVttModel.h"

namespace {

constexpr size_t kModelMaxSize = 4096;

std::string Shown(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return "\"" + out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= kModelMaxSize) return -1;  // not kept in the corpus
    fuzzsupport::SilenceStandardOutput();
    static const std::string path = (fuzzsupport::ScratchFolder() / "input.vtt").string();
    testsupport::WriteFile(path, data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    platform::OpenedFile opened = platform::OpenForReading(path.c_str(), platform::OpenMode::Text);
    WebVttParser parser(path, opened);
    const std::vector<SubtitleItem*> items = parser.getSubtitles();
    const testsupport::webvttmodel::File model =
        testsupport::webvttmodel::Parse(bytes, std::numeric_limits<platform::MSec>::max());

    FUZZ_CHECK(parser.hasSignature() == model.webVtt,
               model.webVtt ? "the model finds a signature" : "the model finds none");
    FUZZ_CHECK(items.size() == model.cues.size(),
               std::to_string(items.size()) + " cues, the model finds " + std::to_string(model.cues.size()));
    for (size_t k = 0; k < items.size(); ++k) {
        const testsupport::webvttmodel::Cue& want = model.cues[k];
        // The loader keeps the bytes; the rules' cue text is them decoded.
        const std::string raw = items[k]->getText();
        std::string text;
        subtitles::webvtt::AppendRepairedUtf8(raw, text);
        std::string identifier;
        subtitles::webvtt::AppendRepairedUtf8(parser.getIdentifier(k), identifier);
        const std::string cue = "cue " + std::to_string(k) + ": ";
        FUZZ_CHECK(items[k]->getStartTime() == want.start && items[k]->getEndTime() == want.end,
                   cue + std::to_string(items[k]->getStartTime()) + " --> " + std::to_string(items[k]->getEndTime()) +
                       ", the model has " + std::to_string(want.start) + " --> " + std::to_string(want.end));
        FUZZ_CHECK(identifier == want.identifier,
                   cue + "identifier " + Shown(identifier) + ", the model has " + Shown(want.identifier));
        FUZZ_CHECK(text == want.text, cue + "text " + Shown(text) + ", the model has " + Shown(want.text));
        const std::string display = subtitles::webvtt::DisplayText(raw);
        const std::string wantDisplay = testsupport::webvttmodel::DisplayText(want.text);
        FUZZ_CHECK(display == wantDisplay,
                   cue + "display text " + Shown(display) + ", the model has " + Shown(wantDisplay));
    }
    return 0;
}
