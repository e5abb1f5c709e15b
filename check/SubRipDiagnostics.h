// Diagnosis of a SubRip file: what the loader makes of it and the problems
// that silently change what a show displays.
//
// It works on the two views of one file:
//
//   - the loader's text (LoaderText): the file read exactly as the parser
//     reads it, every line end made one LF. Its captions are the module's
//     load of that text (subtitles::LoadedSubtitles::fromText, through the
//     SubRip row), placed in it, so the diagnosis never disagrees with the
//     loader about where a block is, what a caption holds or what it shows.
//     What the loader skips (timing lines that just miss, text outside a
//     caption) the passes look for over the lines themselves;
//   - the file's bytes (ReadFileBytes), for the encoding: byte-order marks,
//     NUL bytes, invalid UTF-8 and the byte 0x1A.
//
// Findings are facts with positions (lines, captions, times); wording them
// for a reader is left to the caller. Lines are numbered from 1 the way the
// file reader ends them: LF, CR LF and a lone CR each end one line (on
// Windows the C runtime's text mode first joins CR LF pairs and stops at a
// byte 0x1A, see ReadingRules). The bytes of a UTF-8 byte-order mark belong
// to line 1.
//
// No host type is used here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "check/Encoding.h"
#include "check/LineMap.h"
#include "subtitles/SubRipParser.h"

namespace check {

// The block finder's records, which the diagnosis reads as the loader does.
using subtitles::Block;
using subtitles::kStampLength;

enum class Severity { Note, Warning, Error };

// A frame at 25 fps: captions that share less time than this never show
// together in a frame.
inline constexpr long kFrameMs = 40;

// One caption as the loader holds it, with its place in the file.
struct Caption {
    std::size_t position = 0;  // 1-based: the n-th caption loaded
    std::size_t begin = 0;     // the offset in the loader's text of its index's first digit
    // These views, like `text`, are of the loader's text.
    std::string_view index;       // the index digits as written
    std::string_view startStamp;  // the stamps as written
    std::string_view endStamp;
    long start = 0;  // milliseconds, as the loaded item holds them
    long end = 0;
    std::string_view text;      // the raw caption text, as the item holds it: [block().end, textEnd())
                                // of the loader's text, which the diagnosis views
    std::size_t indexLine = 0;  // 1-based lines
    std::size_t timingLine = 0;
    std::size_t lastLine = 0;  // last line of its text that is not blank

    // Its block, offsets in the loader's text: the block rule's shape from
    // `begin` and its index, so that no caption keeps them.
    Block block() const {
        Block b{};
        b.begin = begin;
        b.lineFeed = begin + index.size();
        b.startStamp = b.lineFeed + 1;
        b.endStamp = b.startStamp + subtitles::kEndStampOffset;
        b.end = b.startStamp + subtitles::kTimingLength;
        return b;
    }
    // The end of its text in the loader's text.
    std::size_t textEnd() const { return block().end + text.size(); }
    // That text as the actor publishes it, by the row's presentation rule
    // (LoadedSubtitles::shownText on the raw text its item held): made when
    // asked, so that no caption keeps a second copy of its text.
    std::string shown() const;
};

enum class Kind {
    // Encoding of the bytes.
    Utf16,              // byte-order mark or NUL pattern of UTF-16
    Utf32,              // byte-order mark or NUL pattern of UTF-32
    NulBytes,           // NUL bytes elsewhere
    InvalidUtf8,        // byte sequences that are not UTF-8
    StatefulEncoding,   // the escape sequences of ISO-2022-JP, which pass for UTF-8
    Utf8ByteOrderMark,  // harmless
    CtrlZ,              // a byte 0x1A, where Windows text mode stops reading
    // Blocks.
    NoCaptions,      // no block at all
    NearMissTiming,  // a timing line the block rule rejects
    TextBeforeFirstCaption,
    DigitsTakenAsIndex,  // caption digits read as the index of the next block
    MissingBlankLine,    // an index line right after caption text (harmless)
    TextOnTimingLine,    // text after the end stamp, never shown
    TextAfterBlankLine,  // caption lines after a blank line: still the same caption
    // Times.
    EndNotAfterStart,
    StartBeforePrevious,
    Overlap,
    // Text as published.
    EmptyCaption,
    NulInCaption,
    // Shown literally on stage, though its author meant otherwise.
    BraceCode,           // {\an8} and the like
    CharacterReference,  // &amp; and the like
    TagShown,            // a tag the actor does not remove
    LineBreakCode,       // <br>, \N, \h: no line break made
    WhitespaceLine,      // a line of only spaces or tabs
};
constexpr std::size_t kKindCount = static_cast<std::size_t>(Kind::WhitespaceLine) + 1;

// Why a line that looks like a timing line fails the block rule.
enum class Deviation {
    Indented,           // white space before the start stamp; found: it
    Negative,           // a minus sign before the stamp (a time before zero)
    StartStampMissing,  // the line begins with the arrow
    HoursDigits,        // found: the hours as written
    HoursMissing,       // only minutes and seconds
    MinutesDigits,      // found: the minutes
    SecondsDigits,      // found: the seconds
    MillisSeparator,    // found: the byte before the milliseconds
    MillisDigits,       // found: the milliseconds ("" when there are none)
    ArrowSpacing,       // found: the text between the two stamps
    ArrowShape,         // found: the arrow
    ArrowMissing,       // two stamps with only white space between them
    EndStampMissing,
    ExtraMillisDigits,   // the end stamp has more than three millisecond digits; found: them all
    ColonSpacing,        // spaces after a colon of the stamp ("00: 00: 01,000")
    FieldAbove59,        // minutes or seconds of 60 or more, which the actor adds up; found: the field
    TwoTimingLines,      // a caption's timing line right before (stamp 1) or after (stamp 2) it
    IndexMissing,        // the line before does not end in digits
    IndexNotDigitsOnly,  // found: the line before, digits followed by more
    Unrecognised,        // none of the above; found: the line
};

struct DeviationFound {
    DeviationFound(Deviation w, int s, std::string f, std::string r = {})
        : what(w), stamp(s), found(std::move(f)), reads(std::move(r)) {}
    Deviation what;
    int stamp = 0;  // 1 start stamp, 2 end stamp, 0 the line
    std::string found;
    std::string reads;  // FieldAbove59: the stamp as the actor reads it; Negative: the stamp without its sign
};

// Where the lines of a block that was not recognised end up.
enum class Fate {
    ShownInCaption,  // inside the text of `caption`, after its own lines
    DroppedBeforeFirst,
    NothingLoads,  // the file has no caption at all
    LoadsAsRead,   // the caption of the line loads, with the times the block rule reads
};

// A repair as data. Lines [firstLine, lastLine] of the file, numbered as
// the file reader ends them (LineMap), are replaced by `lines` (each
// without its line end); with lastLine = firstLine - 1 the lines are
// inserted before firstLine. `cuewright check` words these edits as its
// fixes and `cuewright fix` applies them: a repair is written once, here.
struct Edit {
    std::size_t firstLine = 0;
    std::size_t lastLine = 0;
    std::vector<std::string> lines;
};

// What a finding holds beyond its common part depends on its kind: each
// family's facts are a payload of their own, and the kind decides which one
// a finding carries (PayloadIndex). Reading another payload than the kind's
// throws std::logic_error, so no reader can take a field of another kind
// for a fact.

// NearMissTiming: the block that was not recognised runs from blockLine
// (its index line, when it has one) to the finding's lastLine.
// Why a block without an index line gets no number from the repair: the
// numbering around it does not say which (each 0 when there is none).
struct NumberingUnknown {
    std::string previous;       // the number of the numbered block before it ("" when none)
    std::string next;           // that of the numbered block after it
    std::size_t takenLine = 0;  // an index line that writes a number the blocks without one would take
};

struct NearMiss {
    std::size_t blockLine = 0;
    std::optional<NumberingUnknown> numbering;  // set when the index line missing cannot be numbered
    std::vector<DeviationFound> deviations;
    std::string suggestion;  // the timing line as the block rule wants it, if known
    long meantStart = -1;    // milliseconds the line was meant to start at; -1 unknown
    Fate fate = Fate::NothingLoads;
};

// Utf16, Utf32
struct WideText {
    Encoding encoding = Encoding::None;
    bool byteOrderMark = false;
};

// NulBytes: how many there are.
struct ByteCount {
    std::size_t occurrences = 0;
};

// InvalidUtf8, StatefulEncoding: the sequences that are no UTF-8 text
// (counted for InvalidUtf8) and the encodings the file may be in.
struct Undecoded {
    std::size_t occurrences = 0;
    EncodingGuess guess;
};

// CtrlZ
struct CtrlZStop {
    bool textFollows = false;  // text follows the byte
};

// DigitsTakenAsIndex, MissingBlankLine: the digits taken as the index.
struct IndexDigits {
    std::string digits;
};

// EndNotAfterStart: the caption's start and end.
struct CaptionTimes {
    long start = 0;
    long end = 0;
};

// StartBeforePrevious: how many captions right after it start earlier (0:
// it is the one out of place, starting before the caption above it).
struct OutOfOrder {
    std::size_t earlierAfter = 0;
};

// Overlap: a run of captions that overlap one another (the finding's
// captions, by position); [from, to) is where two or more of them share
// time and [spanFrom, spanTo) the time the run covers.
struct OverlapRun {
    long from = 0;
    long to = 0;
    long spanFrom = 0;
    long spanTo = 0;
    bool sameTimes = false;  // every caption of the run has the same start and end
    bool sameText = false;   // and the same text (SameText): one caption written again
};

// NulInCaption, BraceCode, CharacterReference, TagShown, LineBreakCode,
// WhitespaceLine, TextAfterBlankLine: the text the caption shows.
// TextOnTimingLine: the text after the end stamp.
struct ShownText {
    std::string shown;
};

struct Finding {
    using Payload = std::variant<std::monostate, NearMiss, WideText, ByteCount, Undecoded, CtrlZStop, IndexDigits,
                                 CaptionTimes, OutOfOrder, OverlapRun, ShownText>;

    // The payload is the kind's, empty.
    explicit Finding(Kind k = Kind::NoCaptions, Severity s = Severity::Note);

    // Given to the constructor: a kind changed later to one of another
    // payload makes every read of the payload throw.
    Kind kind;
    Severity severity;
    std::size_t line = 0;      // 1-based; 0 for the file as a whole
    std::size_t lastLine = 0;  // the last line concerned (== line when one)
    std::size_t caption = 0;   // 1-based position of the caption concerned, 0 none
    std::size_t other = 0;     // a second caption (previous, overlapping, next)
    // Every line concerned, when they are not one range, and every caption
    // concerned beyond `caption` and `other` (an overlapping run, the
    // captions that bytes fall in).
    std::vector<std::size_t> lines;
    std::vector<std::size_t> captions;
    std::string excerpt;      // the line concerned, as written (no line end)
    std::vector<Edit> edits;  // the repair, when one is certain; empty otherwise

    // The kind's payload; std::logic_error when P is not the kind's.
    template <class P>
    P& as() {
        mustHold<P>();
        return *std::get_if<P>(&mPayload);
    }
    template <class P>
    const P& as() const {
        mustHold<P>();
        return *std::get_if<P>(&mPayload);
    }

    // The index in Payload of the kind's payload.
    static std::size_t PayloadIndex(Kind kind);

private:
    template <class P>
    void mustHold() const {
        if (!std::holds_alternative<P>(mPayload) || mPayload.index() != PayloadIndex(kind)) WrongPayload();
    }
    [[noreturn]] void WrongPayload() const;

    Payload mPayload;
};

struct DiagnosisInput {
    std::string_view text;   // the loader's text: the captions view it, so it outlives the diagnosis
    std::string_view bytes;  // the file's bytes
    ReadingRules rules = ReadingRules::native();
    // At most this many findings of one kind are kept (0: all); the others
    // are only counted, in Diagnosis::beyond.
    std::size_t keepPerKind = 0;
};

// Findings of one kind and severity that were counted but not kept.
struct Beyond {
    Kind kind;
    Severity severity;
    std::size_t count;
};

struct Diagnosis {
    std::size_t fileBytes = 0;      // the size of the file
    std::vector<Caption> captions;  // in load order
    std::vector<Finding> findings;  // ordered by line
    std::vector<Beyond> beyond;
    // By position - 1: a finding of the caption's times or text names it
    // (whether kept or only counted), which explains why it may not show.
    std::vector<bool> accountedFor;
    // Captions overlap or stand out of time order: what shows then depends
    // on the direction of play (and only then, the actor searching a list in
    // time order without overlaps in either direction alike).
    bool dependsOnDirection = false;
};

Diagnosis Diagnose(const DiagnosisInput& input);

// A line that looks like a timing line and fails the block rule, and where
// its block's lines end up: Diagnose's NearMissTiming finding of a line that
// is no caption's timing line.
struct MissedTimingLine {
    std::size_t line = 0;  // 1-based
    Fate fate = Fate::NothingLoads;
    bool repaired = false;  // Diagnose's finding carries the edit that repairs it
};

// The lines Diagnose names as such, in line order, found by the same scan
// of the lines over the same load of the text, without the rest of the
// diagnosis: what a change to the captions' times needs to know, since the
// times of such a line move with no caption. It keeps only where each
// caption lies, not the captions, so it takes a fraction of Diagnose's
// memory. Every line is named (keepPerKind is not read).
std::vector<MissedTimingLine> MissedTimingLines(const DiagnosisInput& input);

// The caption (1-based position) whose text holds the loader-text offset,
// 0 when the offset lies before the first caption or there is none.
std::size_t CaptionHolding(const std::vector<Caption>& captions, std::size_t offset);

// Whether two captions hold the same text, line for line as written (blank
// lines aside): one caption written twice.
bool SameText(const Caption& a, const Caption& b);

}  // namespace check
