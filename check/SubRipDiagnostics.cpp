#include "check/SubRipDiagnostics.h"

// Diagnose(): the loader's captions, then the passes of check/*Pass.cpp,
// one for each family of findings, in file order of their findings.
#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "check/DiagnosisPass.h"
#include "subtitles/SubtitleFile.h"

namespace check {
namespace {

// --- Captions -----------------------------------------------------------------

[[noreturn]] void NotTheTextLoaded() {
    throw std::logic_error("the captions loaded are not those of the text diagnosed");
}

// Line numbers (from 1, each LF ending one) of offsets of a text asked in
// rising order: the line feeds passed are counted once.
class LineCounter {
public:
    explicit LineCounter(std::string_view text) : mText(text) {}
    // Goes on from `offset`, known to lie in line `line`, at or after the
    // last offset asked for.
    void resume(std::size_t offset, std::size_t line) {
        mAt = offset;
        mLine = line;
    }
    std::size_t lineOf(std::size_t offset) {
        mLine += static_cast<std::size_t>(std::count(mText.begin() + static_cast<std::ptrdiff_t>(mAt),
                                                     mText.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        mAt = offset;
        return mLine;
    }
    // The offset where line `line` starts, for a line at or after the one
    // last asked for.
    std::size_t startOf(std::size_t line) {
        while (mLine < line) {
            const std::size_t lf = mText.find('\n', mAt);
            if (lf == std::string_view::npos) NotTheTextLoaded();
            mAt = lf + 1;
            ++mLine;
        }
        return mAt;
    }

private:
    std::string_view mText;
    std::size_t mAt = 0;
    std::size_t mLine = 1;
};

// Places the captions of the loader's value made of `text` in it, in load
// order: `visit(k, block, textEnd)` for the k-th (from 0), its text being
// [block.end, textEnd). A caption's text runs from the end of its timing
// line to the next block's first index digit (the last one's to the end of
// the text), so the texts' lengths place every block after the first; the
// first block's index is the run of digits that ends the first caption's
// first line, the first line of its range. `lines` has been asked for no
// line yet.
template <class Visit>
void PlaceCaptions(std::string_view text, const subtitles::LoadedSubtitles& loaded, LineCounter& lines, Visit&& visit) {
    if (loaded.size() == 0) return;
    // The blocks come in file order, and so do the lines asked for.
    const std::size_t firstLineStart = lines.startOf(loaded.lineRange(0).first);
    std::size_t begin = text.find('\n', firstLineStart);
    if (begin == std::string_view::npos) NotTheTextLoaded();
    while (begin > firstLineStart && IsDigit(text[begin - 1])) --begin;
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        Block b{};
        b.begin = begin;
        b.lineFeed = text.find('\n', begin);
        if (b.lineFeed == std::string_view::npos || b.lineFeed == begin) NotTheTextLoaded();
        b.startStamp = b.lineFeed + 1;
        b.endStamp = b.startStamp + subtitles::kEndStampOffset;
        b.end = b.startStamp + subtitles::kTimingLength;
        const std::string_view raw = loaded.rawText(k);
        if (b.end > text.size() || text.size() - b.end < raw.size() || text.substr(b.end, raw.size()) != raw) {
            NotTheTextLoaded();
        }
        begin = b.end + raw.size();
        visit(k, static_cast<const Block&>(b), begin);
    }
    if (begin != text.size()) NotTheTextLoaded();
}

// The captions of the loader's value made of `text` (with their line
// ranges), each placed in it. Its index line and timing line are the first
// two lines of its range.
std::vector<Caption> CollectCaptions(std::string_view text, const subtitles::LoadedSubtitles& loaded) {
    std::vector<Caption> captions(loaded.size());
    LineCounter lines(text);
    PlaceCaptions(text, loaded, lines, [&](std::size_t k, const Block& b, std::size_t textEnd) {
        Caption& c = captions[k];
        c.position = k + 1;
        c.begin = b.begin;
        c.index = text.substr(b.begin, b.lineFeed - b.begin);
        c.startStamp = text.substr(b.startStamp, kStampLength);
        c.endStamp = text.substr(b.endStamp, kStampLength);
        c.start = loaded.startTime(k);
        c.end = loaded.endTime(k);
        c.text = text.substr(b.end, textEnd - b.end);
        c.indexLine = loaded.lineRange(k).first;
        c.timingLine = c.indexLine + 1;
        c.lastLine = c.timingLine;
        for (std::size_t i = textEnd; i > b.end; --i) {
            const char ch = text[i - 1];
            if (ch != '\n' && !IsBlankText(std::string_view(&ch, 1))) {
                lines.resume(b.startStamp, c.timingLine);
                c.lastLine = lines.lineOf(i - 1);
                break;
            }
        }
    });
    return captions;
}

// The module's load of the text diagnosed, through the SubRip row; null when
// nothing loads.
std::optional<subtitles::LoadedSubtitles> LoadOf(std::string_view text) {
    subtitles::LoadOutcome loaded =
        subtitles::LoadedSubtitles::fromText(*subtitles::FormatWithCode(FormatSrt), text, subtitles::IndexLines::Skip,
                                             subtitles::Timeline::WhenAsked, subtitles::LineRanges::Keep);
    if (auto* captions = std::get_if<subtitles::LoadedSubtitles>(&loaded)) return std::move(*captions);
    if (std::get<subtitles::LoadFailure>(loaded) == subtitles::LoadFailure::OutOfMemory) throw std::bad_alloc();
    return std::nullopt;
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
    return pass::CaptionPlaces(captions).holding(offset);
}

std::string Caption::shown() const { return subtitles::FormatWithCode(FormatSrt)->shownText(std::string(text)); }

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
    {
        // The captions as the module's load makes them of this text, through
        // the SubRip row: held only until the diagnosis has taken them, and
        // gone before the passes' line map is made.
        const std::optional<subtitles::LoadedSubtitles> loaded = LoadOf(input.text);
        if (loaded) diagnosis.captions = CollectCaptions(input.text, *loaded);
    }
    pass::Shared shared(input, diagnosis);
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

std::vector<MissedTimingLine> MissedTimingLines(const DiagnosisInput& input) {
    if (input.text.size() > UINT32_MAX) throw std::length_error("a text above the module's limit on a file's size");
    // Where the module's load places the captions, held without the rest of
    // each caption, and without the items once placed.
    std::vector<pass::CaptionPlace> places;
    if (const std::optional<subtitles::LoadedSubtitles> loaded = LoadOf(input.text)) {
        places.reserve(loaded->size());
        LineCounter lines(input.text);
        PlaceCaptions(input.text, *loaded, lines, [&](std::size_t, const Block& b, std::size_t textEnd) {
            places.push_back({static_cast<std::uint32_t>(b.begin), static_cast<std::uint32_t>(b.startStamp),
                              static_cast<std::uint32_t>(textEnd)});
        });
    }
    // Every line found is worked out, none only counted.
    DiagnosisInput all = input;
    all.keepPerKind = 0;
    Diagnosis diagnosis;
    diagnosis.fileBytes = input.bytes.size();
    {
        pass::Shared shared(all, diagnosis, pass::CaptionPlaces(places));
        pass::RunTimingLineScan(shared);
    }
    std::vector<MissedTimingLine> missed;
    missed.reserve(diagnosis.findings.size());
    for (const Finding& f : diagnosis.findings) missed.push_back({f.line, f.as<NearMiss>().fate, !f.edits.empty()});
    return missed;
}

}  // namespace check
