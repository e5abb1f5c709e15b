#include "check/SubRipDiagnostics.h"

// Diagnose(): the loader's captions, then the passes of check/*Pass.cpp,
// one for each family of findings, in file order of their findings.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "check/DiagnosisPass.h"

namespace check {
namespace {

// --- Captions -----------------------------------------------------------------

std::vector<Caption> CollectCaptions(std::string_view text, const LineMap& lines) {
    // The loader's captions, with their times and texts exactly as its
    // items hold them; counted first, so that the captions are made in place.
    std::vector<CaptionSpan> spans;
    subtitles::ForEachCaption(text, [&spans](const CaptionSpan& span) { spans.push_back(span); });
    std::vector<Caption> captions(spans.size());
    // The blocks come in file order, and so do the lines asked for.
    std::size_t lineSoFar = 0;
    const auto lineOf = [&](std::size_t offset) { return lineSoFar = lines.lineOnward(offset, lineSoFar); };
    for (std::size_t k = 0; k < spans.size(); ++k) {
        const Block& b = spans[k].block;
        Caption& c = captions[k];
        c.position = k + 1;
        c.block = b;
        c.textEnd = spans[k].textEnd;
        c.index = text.substr(b.begin, b.lineFeed - b.begin);
        c.startStamp = text.substr(b.startStamp, kStampLength);
        c.endStamp = text.substr(b.endStamp, kStampLength);
        c.start = spans[k].start;
        c.end = spans[k].end;
        c.text = text.substr(b.end, c.textEnd - b.end);
        c.indexLine = lineOf(b.begin);
        c.timingLine = lineOf(b.startStamp);
        c.lastLine = c.timingLine;
        for (std::size_t i = c.textEnd; i > b.end; --i) {
            const char ch = text[i - 1];
            if (ch != '\n' && !IsBlankText(std::string_view(&ch, 1))) {
                c.lastLine = lineOf(i - 1);
                break;
            }
        }
    }
    return captions;
}

// The payload each kind carries: one table, which Finding's constructor and
// its accessors both read.
Finding::Payload PayloadOf(Kind kind) {
    switch (kind) {
        case Kind::Utf16:
        case Kind::Utf32: return WideText{};
        case Kind::NulBytes: return ByteCount{};
        case Kind::InvalidUtf8:
        case Kind::StatefulEncoding: return Undecoded{};
        case Kind::CtrlZ: return CtrlZStop{};
        case Kind::NearMissTiming: return NearMiss{};
        case Kind::DigitsTakenAsIndex:
        case Kind::MissingBlankLine: return IndexDigits{};
        case Kind::EndNotAfterStart: return CaptionTimes{};
        case Kind::StartBeforePrevious: return OutOfOrder{};
        case Kind::Overlap: return OverlapRun{};
        case Kind::TextOnTimingLine:
        case Kind::TextAfterBlankLine:
        case Kind::NulInCaption:
        case Kind::BraceCode:
        case Kind::CharacterReference:
        case Kind::TagShown:
        case Kind::LineBreakCode:
        case Kind::WhitespaceLine: return ShownText{};
        case Kind::Utf8ByteOrderMark:
        case Kind::NoCaptions:
        case Kind::TextBeforeFirstCaption:
        case Kind::EmptyCaption: return std::monostate{};
    }
    return std::monostate{};
}

}  // namespace

Finding::Finding(Kind k, Severity s) : kind(k), severity(s), mPayload(PayloadOf(k)) {}

std::size_t Finding::PayloadIndex(Kind kind) {
    static const std::array<std::size_t, kKindCount> kIndex = [] {
        std::array<std::size_t, kKindCount> index{};
        for (std::size_t k = 0; k < kKindCount; ++k) index[k] = PayloadOf(static_cast<Kind>(k)).index();
        return index;
    }();
    return kIndex.at(static_cast<std::size_t>(kind));
}

void Finding::WrongPayload() const {
    throw std::logic_error("a finding of kind " + std::to_string(static_cast<int>(kind)) +
                           " read with the payload of another kind");
}

std::size_t CaptionHolding(const std::vector<Caption>& captions, std::size_t offset) {
    // The last caption that ends its timing line at or before the offset.
    auto it = std::upper_bound(captions.begin(), captions.end(), offset,
                               [](std::size_t o, const Caption& c) { return o < c.block.end; });
    if (it == captions.begin()) return 0;
    const Caption& c = *(it - 1);
    return offset < c.textEnd ? c.position : 0;
}

bool SameText(const Caption& a, const Caption& b) {
    // The lines that are not blank, in order.
    auto nextLine = [](std::string_view text, std::size_t& at) {
        for (;;) {
            if (at >= text.size()) return std::string_view();
            std::size_t end = text.find('\n', at);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(at, end - at);
            at = end + 1;
            if (!IsBlankText(line)) return line;
        }
    };
    std::size_t i = 0, j = 0;
    for (;;) {
        const std::string_view x = nextLine(a.text, i), y = nextLine(b.text, j);
        if (x != y) return false;
        if (x.empty()) return true;
    }
}

Diagnosis Diagnose(const DiagnosisInput& input) {
    Diagnosis diagnosis;
    diagnosis.fileBytes = input.bytes.size();
    pass::Shared shared(input, diagnosis);
    diagnosis.captions = CollectCaptions(shared.text, shared.lines);
    if (input.published) {
        for (Caption& c : diagnosis.captions) c.shown = input.published(std::string(c.text));
    }
    diagnosis.accountedFor.assign(diagnosis.captions.size(), false);
    pass::RunEncodingPass(shared);
    pass::RunBlocksPass(shared);
    pass::RunTimesPass(shared);
    pass::RunStagePass(shared);
    if (diagnosis.captions.empty()) diagnosis.findings.push_back(pass::MakeFinding(Kind::NoCaptions, Severity::Error));
    std::stable_sort(diagnosis.findings.begin(), diagnosis.findings.end(),
                     [](const Finding& a, const Finding& b) { return a.line < b.line; });
    return diagnosis;
}

}  // namespace check
