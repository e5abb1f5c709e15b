#include "check/SubRipDiagnostics.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>

#include "subtitles/FileText.h"

#include "subtitles/SubtitleItem.h"
#include "subtitles/SubtitleParser.h"

namespace subrip {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }
inline bool isBlank(char c) { return c == ' ' || c == '\t'; }
inline unsigned char byteAt(std::string_view s, std::size_t i) { return static_cast<unsigned char>(s[i]); }

bool allDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// No byte but spaces, tabs, CR, vertical tab and form feed.
bool isBlankText(std::string_view s) {
    for (char c : s) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlankText(s.substr(b, 1))) ++b;
    while (e > b && isBlankText(s.substr(e - 1, 1))) --e;
    return s.substr(b, e - b);
}

// The decimal value of a run of digits, saturated at UINT64_MAX.
uint64_t decimalValue(std::string_view digits) {
    uint64_t value = 0;
    for (char c : digits) {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - d) / 10) return UINT64_MAX;
        value = value * 10 + d;
    }
    return value;
}

// --- Timing lines read leniently -------------------------------------------

// h...h:m...m:s...s[,ddd] with any number of digits per field, or m:s[,ddd];
// the byte before the fraction may be ',', '.', ';' or ':'.
struct LooseStamp {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool hasHours = false;
    std::string_view hours, minutes, seconds, fraction;
    char separator = 0;  // 0 when there is no fraction
    bool negative = false;
};

std::size_t digitRun(std::string_view s, std::size_t pos) {
    std::size_t end = pos;
    while (end < s.size() && isDigit(s[end])) ++end;
    return end - pos;
}

bool parseLooseStamp(std::string_view s, std::size_t pos, LooseStamp& stamp) {
    std::string_view groups[3];
    std::size_t count = 0;
    std::size_t p = pos;
    // A minus sign, as tools that shift times write before zero.
    const bool negative = p + 1 < s.size() && s[p] == '-' && isDigit(s[p + 1]);
    if (negative) ++p;
    for (;;) {
        const std::size_t n = digitRun(s, p);
        if (n == 0) break;
        groups[count++] = s.substr(p, n);
        p += n;
        if (count == 3) break;
        if (p + 1 < s.size() && s[p] == ':' && isDigit(s[p + 1])) {
            ++p;
        } else {
            break;
        }
    }
    if (count < 2) return false;
    stamp = LooseStamp{};
    stamp.begin = pos;
    stamp.negative = negative;
    stamp.hasHours = count == 3;
    stamp.hours = count == 3 ? groups[0] : std::string_view();
    stamp.minutes = groups[count - 2];
    stamp.seconds = groups[count - 1];
    if (p + 1 < s.size() && (s[p] == ',' || s[p] == '.' || s[p] == ';' || s[p] == ':') && isDigit(s[p + 1])) {
        stamp.separator = s[p];
        const std::size_t n = digitRun(s, p + 1);
        stamp.fraction = s.substr(p + 1, n);
        p += 1 + n;
    }
    stamp.end = p;
    return true;
}

struct LooseTiming {
    std::string_view indent;
    bool hasStart = true;  // false: the line begins with the arrow
    LooseStamp start;
    std::string_view between;  // from the end of the start stamp to the end stamp (or the line's end)
    std::string_view arrow;    // empty when there is none
    bool hasEnd = false;
    LooseStamp end;
    std::string_view rest;     // after the end stamp
};

// Length of an arrow at `pos`: a run of '-', '=', en or em dashes, with an
// optional '>' after it (or a lone '>'); 0 when there is none.
std::size_t arrowLength(std::string_view s, std::size_t pos) {
    std::size_t p = pos;
    for (;;) {
        if (p < s.size() && (s[p] == '-' || s[p] == '=')) {
            ++p;
        } else if (s.substr(p, 3) == "\xE2\x80\x93" || s.substr(p, 3) == "\xE2\x80\x94") {
            p += 3;
        } else {
            break;
        }
    }
    if (p < s.size() && s[p] == '>') ++p;
    return p - pos;
}

// A line that looks like a timing line: a stamp at its start (after white
// space), then an arrow with a '>' in it, or a second full stamp.
bool parseLooseTiming(std::string_view line, LooseTiming& timing) {
    std::size_t p = 0;
    while (p < line.size() && isBlank(line[p])) ++p;
    timing = LooseTiming{};
    timing.indent = line.substr(0, p);
    if (!parseLooseStamp(line, p, timing.start)) {
        // No start stamp: only an arrow with a '>' and an end stamp count,
        // and the white space before stands where the start belongs.
        const std::size_t arrow = arrowLength(line, p);
        std::size_t r = p + arrow;
        while (r < line.size() && isBlank(line[r])) ++r;
        if (line.substr(p, arrow).find('>') == std::string_view::npos || !parseLooseStamp(line, r, timing.end)) {
            return false;
        }
        timing.indent = std::string_view();
        timing.hasStart = false;
        timing.start = LooseStamp{};
        timing.arrow = line.substr(p, arrow);
        timing.hasEnd = true;
        timing.between = line.substr(0, timing.end.begin);
        timing.rest = line.substr(timing.end.end);
        return true;
    }
    p = timing.start.end;
    std::size_t q = p;
    while (q < line.size() && isBlank(line[q])) ++q;
    const std::size_t arrow = arrowLength(line, q);
    timing.arrow = line.substr(q, arrow);
    std::size_t r = q + arrow;
    if (arrow > 0) {
        while (r < line.size() && isBlank(line[r])) ++r;
    }
    timing.hasEnd = (arrow > 0 || q > p) && parseLooseStamp(line, r, timing.end);
    const bool pointed = timing.arrow.find('>') != std::string_view::npos;
    if (!pointed) {
        // Without a pointed arrow only two full stamps count.
        if (!timing.hasEnd || !timing.start.hasHours || !timing.end.hasHours) return false;
        if (timing.start.separator == 0 || timing.end.separator == 0) return false;
    }
    const std::size_t betweenEnd = timing.hasEnd ? timing.end.begin : line.size();
    timing.between = line.substr(p, betweenEnd - p);
    timing.rest = timing.hasEnd ? line.substr(timing.end.end) : std::string_view();
    return true;
}

// Where a stamp differs from "dd:dd:dd,ddd". The end stamp may carry more
// millisecond digits: the block rule reads three and leaves the rest to the
// caption text.
void stampDeviations(const LooseStamp& stamp, int which, std::vector<DeviationFound>& out) {
    if (stamp.negative) out.push_back({Deviation::Negative, which, ""});
    if (!stamp.hasHours) {
        out.push_back({Deviation::HoursMissing, which, ""});
    } else if (stamp.hours.size() != 2) {
        out.push_back({Deviation::HoursDigits, which, std::string(stamp.hours)});
    }
    if (stamp.minutes.size() != 2) out.push_back({Deviation::MinutesDigits, which, std::string(stamp.minutes)});
    if (stamp.seconds.size() != 2) out.push_back({Deviation::SecondsDigits, which, std::string(stamp.seconds)});
    if (stamp.separator == 0) {
        out.push_back({Deviation::MillisDigits, which, ""});
        return;
    }
    if (stamp.separator != ',') out.push_back({Deviation::MillisSeparator, which, std::string(1, stamp.separator)});
    const bool digitsOk = stamp.fraction.size() == 3 || (which == 2 && stamp.fraction.size() > 3);
    if (!digitsOk) out.push_back({Deviation::MillisDigits, which, std::string(stamp.fraction)});
}

// Two digits for a field of at most 99; false for a larger value.
bool twoDigits(std::string_view digits, std::string& out) {
    const uint64_t value = decimalValue(digits);
    if (value > 99) return false;
    out += static_cast<char>('0' + value / 10);
    out += static_cast<char>('0' + value % 10);
    return true;
}

// The fraction as milliseconds: its first three digits, padded with zeros.
std::string millisDigits(std::string_view fraction) {
    std::string ms(fraction.substr(0, 3));
    while (ms.size() < 3) ms += '0';
    return ms;
}

bool exactStamp(const LooseStamp& stamp, std::string& out) {
    if (stamp.negative) {
        // Before zero: the earliest time there is.
        out = "00:00:00,000";
        return true;
    }
    std::string s;
    if (stamp.hasHours) {
        if (!twoDigits(stamp.hours, s)) return false;
    } else {
        s += "00";
    }
    s += ':';
    if (!twoDigits(stamp.minutes, s)) return false;
    s += ':';
    if (!twoDigits(stamp.seconds, s)) return false;
    s += ',';
    s += millisDigits(stamp.fraction);
    out = s;
    return true;
}

long looseMSec(const LooseStamp& stamp) {
    if (stamp.negative) return 0;
    const uint64_t hours = stamp.hasHours ? decimalValue(stamp.hours) : 0;
    const uint64_t minutes = decimalValue(stamp.minutes);
    const uint64_t seconds = decimalValue(stamp.seconds);
    if (hours > 99999 || minutes > 99999 || seconds > 99999) return -1;
    const uint64_t ms = decimalValue(millisDigits(stamp.fraction));
    const uint64_t total = hours * 3600000u + minutes * 60000u + seconds * 1000u + ms;
    if (total > 0x7FFFFFFFu) return -1;
    return static_cast<long>(total);
}

// --- Captions -----------------------------------------------------------------

struct OwnedItems {
    std::vector<SubtitleItem*> items;
    ~OwnedItems() {
        for (SubtitleItem* item : items) delete item;
    }
};

std::vector<Caption> collectCaptions(std::string_view text, const LineMap& lines) {
    std::vector<Block> blocks = findBlocks(text);
    // The loader's items, for their times and texts exactly as loaded.
    OwnedItems loaded;
    parseText(text, loaded.items);
    std::vector<Caption> captions;
    captions.reserve(loaded.items.size());
    for (std::size_t k = 0; k < loaded.items.size() && k < blocks.size(); ++k) {
        const Block& b = blocks[k];
        Caption c;
        c.position = k + 1;
        c.block = b;
        c.textEnd = k + 1 < blocks.size() ? blocks[k + 1].begin : text.size();
        c.index = std::string(text.substr(b.begin, b.lineFeed - b.begin));
        c.startStamp = std::string(text.substr(b.startStamp, kStampLength));
        c.endStamp = std::string(text.substr(b.endStamp, kStampLength));
        c.start = loaded.items[k]->getStartTime();
        c.end = loaded.items[k]->getEndTime();
        c.text = loaded.items[k]->getText();
        c.indexLine = lines.line(b.begin);
        c.timingLine = lines.line(b.startStamp);
        c.lastLine = c.timingLine;
        for (std::size_t i = c.textEnd; i > b.end; --i) {
            const char ch = text[i - 1];
            if (ch != '\n' && !isBlankText(std::string_view(&ch, 1))) {
                c.lastLine = lines.line(i - 1);
                break;
            }
        }
        captions.push_back(std::move(c));
    }
    return captions;
}

// --- Encoding -----------------------------------------------------------------

// Length of the valid UTF-8 sequence at `i`, or 0 when the bytes there are
// not one; `bad` is then how many bytes to step over (the lead byte and the
// continuation bytes that still fitted).
std::size_t utf8Sequence(std::string_view s, std::size_t i, std::size_t& bad) {
    const unsigned char c = byteAt(s, i);
    bad = 1;
    if (c < 0x80) return 1;
    std::size_t need;
    unsigned char low = 0x80, high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c == 0xE0) {
        need = 2, low = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        need = 2;
    } else if (c == 0xED) {
        need = 2, high = 0x9F;
    } else if (c == 0xF0) {
        need = 3, low = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        need = 3;
    } else if (c == 0xF4) {
        need = 3, high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        const unsigned char n = byteAt(s, i + k);
        const unsigned char lo = k == 1 ? low : 0x80;
        const unsigned char hi = k == 1 ? high : 0xBF;
        if (n < lo || n > hi) {
            bad = k;
            return 0;
        }
    }
    return need + 1;
}

// The share of NUL bytes at each position modulo 4 of a sample tells UTF-16
// and UTF-32 apart, and little from big endian, for text that is mostly
// ASCII.
Encoding nulPattern(std::string_view bytes) {
    const std::string_view sample = bytes.substr(0, 4096);
    if (sample.size() < 4) return Encoding::None;
    std::size_t zeros[4] = {}, totals[4] = {}, nuls = 0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        ++totals[i % 4];
        if (sample[i] == '\0') {
            ++zeros[i % 4];
            ++nuls;
        }
    }
    if (nuls * 4 < sample.size()) return Encoding::None;
    auto mostly = [&](int k) { return zeros[k] * 10 >= totals[k] * 9; };
    auto rarely = [&](int k) { return zeros[k] * 2 < totals[k]; };
    if (mostly(1) && mostly(2) && mostly(3) && rarely(0)) return Encoding::Utf32LE;
    if (mostly(0) && mostly(1) && mostly(2) && rarely(3)) return Encoding::Utf32BE;
    if (mostly(1) && mostly(3) && rarely(0) && rarely(2)) return Encoding::Utf16LE;
    if (mostly(0) && mostly(2) && rarely(1) && rarely(3)) return Encoding::Utf16BE;
    return Encoding::None;
}

Finding finding(Kind kind, Severity severity) {
    Finding f;
    f.kind = kind;
    f.severity = severity;
    return f;
}

void sortUnique(std::vector<std::size_t>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

class Diagnoser {
public:
    Diagnoser(const DiagnosisInput& input, Diagnosis& out)
        : mIn(input), mText(input.text), mOut(out), mLines(LineMap::ofText(input.text)) {}

    void run() {
        mOut.captions = collectCaptions(mText, mLines);
        mOut.accountedFor.assign(mOut.captions.size(), false);
        encoding();
        nearMisses();
        textBeforeFirst();
        textAfterBlankLine();
        indexProblems();
        timingLineText();
        times();
        publishedTexts();
        if (mOut.captions.empty()) {
            Finding f = finding(Kind::NoCaptions, Severity::Error);
            mOut.findings.push_back(std::move(f));
        }
        std::stable_sort(mOut.findings.begin(), mOut.findings.end(),
                         [](const Finding& a, const Finding& b) { return a.line < b.line; });
    }

private:
    const std::vector<Caption>& captions() const { return mOut.captions; }

    void add(Finding f) {
        if (f.lastLine < f.line) f.lastLine = f.line;
        if (f.caption != 0 && namesTimesOrText(f.kind)) {
            mOut.accountedFor[f.caption - 1] = true;
            if (f.other != 0) mOut.accountedFor[f.other - 1] = true;
            for (std::size_t position : f.captions) mOut.accountedFor[position - 1] = true;
        }
        std::size_t& kept = mKept[static_cast<std::size_t>(f.kind)];
        if (mIn.keepPerKind != 0 && kept >= mIn.keepPerKind) {
            countBeyond(f.kind, f.severity);
            return;
        }
        ++kept;
        mOut.findings.push_back(std::move(f));
    }

    static bool namesTimesOrText(Kind kind) {
        return kind == Kind::EndNotAfterStart || kind == Kind::StartBeforePrevious || kind == Kind::Overlap ||
               kind == Kind::EmptyCaption || kind == Kind::NulInCaption;
    }

    void countBeyond(Kind kind, Severity severity) {
        for (Beyond& b : mOut.beyond) {
            if (b.kind == kind && b.severity == severity) {
                ++b.count;
                return;
            }
        }
        mOut.beyond.push_back(Beyond{kind, severity, 1});
    }

    // The captions that the given file lines fall in.
    std::vector<std::size_t> captionsOfLines(const std::vector<std::size_t>& lines) const {
        std::vector<std::size_t> found;
        for (std::size_t line : lines) {
            if (line > mLines.lineCount()) continue;
            const std::size_t holder = captionHolding(captions(), mLines.lineStart(line));
            if (holder != 0) found.push_back(holder);
        }
        sortUnique(found);
        return found;
    }

    void encoding() {
        const std::string_view all = mIn.bytes;
        const LineMap byteLines = LineMap::ofBytes(all, mIn.rules);
        const std::size_t ctrlZ = all.find('\x1A');
        const std::string_view bytes = mIn.rules.endsAtCtrlZ && ctrlZ != std::string_view::npos ? all.substr(0, ctrlZ) : all;

        Encoding wide = Encoding::None;
        bool mark = false;
        if (bytes.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) {
            wide = Encoding::Utf32LE, mark = true;
        } else if (bytes.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)) {
            wide = Encoding::Utf32BE, mark = true;
        } else if (bytes.substr(0, 2) == "\xFF\xFE") {
            wide = Encoding::Utf16LE, mark = true;
        } else if (bytes.substr(0, 2) == "\xFE\xFF") {
            wide = Encoding::Utf16BE, mark = true;
        } else {
            wide = nulPattern(bytes);
        }
        if (wide != Encoding::None) {
            const bool utf32 = wide == Encoding::Utf32LE || wide == Encoding::Utf32BE;
            Finding f = finding(utf32 ? Kind::Utf32 : Kind::Utf16, captions().empty() ? Severity::Error : Severity::Warning);
            f.line = 1;
            f.encoding = wide;
            f.byteOrderMark = mark;
            add(std::move(f));
        } else {
            std::size_t from = 0;
            if (bytes.substr(0, 3) == kUtf8Bom) {
                Finding f = finding(Kind::Utf8ByteOrderMark, Severity::Note);
                f.line = 1;
                add(std::move(f));
                from = 3;
            }
            Finding nul = finding(Kind::NulBytes, Severity::Warning);
            Finding bad = finding(Kind::InvalidUtf8, Severity::Warning);
            for (std::size_t i = from; i < bytes.size();) {
                if (bytes[i] == '\0') {
                    ++nul.occurrences;
                    nul.lines.push_back(byteLines.line(i));
                    ++i;
                    continue;
                }
                std::size_t skip = 1;
                const std::size_t n = utf8Sequence(bytes, i, skip);
                if (n != 0) {
                    i += n;
                    continue;
                }
                ++bad.occurrences;
                bad.lines.push_back(byteLines.line(i));
                i += skip;
            }
            for (Finding* f : {&nul, &bad}) {
                if (f->occurrences == 0) continue;
                sortUnique(f->lines);
                f->line = f->lines.front();
                f->lastLine = f->lines.back();
                f->excerpt = std::string(byteLines.lineText(f->line));
                f->captions = captionsOfLines(f->lines);
                add(std::move(*f));
            }
        }

        if (ctrlZ != std::string_view::npos) {
            const bool stops = mIn.rules.endsAtCtrlZ;
            const bool more = all.find_first_not_of(" \t\r\n\v\f\x1A", ctrlZ + 1) != std::string_view::npos;
            Finding f = finding(Kind::CtrlZ, stops && more ? Severity::Warning : Severity::Note);
            f.line = byteLines.line(ctrlZ);
            f.lastLine = byteLines.line(all.size() > 0 ? all.size() - 1 : 0);
            f.excerpt = std::string(byteLines.lineText(f.line));
            f.occurrences = more ? 1 : 0;  // 1: text follows the byte
            if (!stops) {
                // What a reader that stops there would lose.
                for (const Caption& c : captions()) {
                    if (c.indexLine >= f.line) f.captions.push_back(c.position);
                }
            }
            add(std::move(f));
        }
    }

    bool isTimingLineOfCaption(std::size_t offset) const {
        auto it = std::lower_bound(captions().begin(), captions().end(), offset,
                                   [](const Caption& c, std::size_t o) { return c.block.startStamp < o; });
        return it != captions().end() && it->block.startStamp == offset;
    }

    // True when a caption's index begins within the line.
    bool holdsIndex(std::size_t line) const {
        const std::size_t begin = mLines.lineStart(line);
        const std::size_t end = begin + mLines.lineText(line).size();
        auto it = std::lower_bound(captions().begin(), captions().end(), begin,
                                   [](const Caption& c, std::size_t o) { return c.block.begin < o; });
        return it != captions().end() && it->block.begin <= end;
    }

    // Digits with white space around them, or with one mark after them
    // ("12.", "12:", "12)"): an index line that is not quite one.
    static bool indexLike(std::string_view line) {
        std::string_view t = trimmed(line);
        if (!t.empty() && (t.back() == '.' || t.back() == ':' || t.back() == ')')) t.remove_suffix(1);
        return allDigits(t);
    }

    void nearMisses() {
        for (std::size_t line = 1; line <= mLines.lineCount(); ++line) {
            const std::size_t begin = mLines.lineStart(line);
            if (isTimingLineOfCaption(begin)) continue;
            std::string_view view = mLines.lineText(line);
            if (begin == 0 && view.substr(0, 3) == kUtf8Bom) view.remove_prefix(3);
            LooseTiming t;
            if (!parseLooseTiming(view, t)) continue;

            Finding f = finding(Kind::NearMissTiming, Severity::Error);
            f.line = line;
            f.excerpt = std::string(view);
            if (!t.indent.empty()) f.deviations.push_back({Deviation::Indented, 0, std::string(t.indent)});
            if (t.hasStart) {
                stampDeviations(t.start, 1, f.deviations);
            } else {
                f.deviations.push_back({Deviation::StartStampMissing, 1, ""});
            }
            if (!t.hasStart) {
                // The arrow's shape and spacing matter once there is a start.
            } else if (t.arrow.empty()) {
                f.deviations.push_back({Deviation::ArrowMissing, 0, std::string(t.between)});
            } else {
                if (t.arrow != "-->") f.deviations.push_back({Deviation::ArrowShape, 0, std::string(t.arrow)});
                // One space on each side of the arrow, whatever its shape.
                if (t.hasEnd && t.between != " " + std::string(t.arrow) + " ") {
                    f.deviations.push_back({Deviation::ArrowSpacing, 0, std::string(t.between)});
                }
            }
            if (t.hasEnd) {
                stampDeviations(t.end, 2, f.deviations);
            } else {
                f.deviations.push_back({Deviation::EndStampMissing, 2, ""});
            }
            const bool timingOk = f.deviations.empty();

            // The index line the block rule needs right before.
            const std::string_view before = line > 1 ? mLines.lineText(line - 1) : std::string_view();
            const bool afterTimingLine = line > 1 && isTimingLineOfCaption(mLines.lineStart(line - 1));
            const bool beforeEndsInDigit = !before.empty() && isDigit(before.back());
            bool hasIndexLine = false;
            if (line == 1) {
                // Nothing before it (a byte-order mark at most).
                f.deviations.push_back({Deviation::IndexMissing, 0, ""});
            } else if (beforeEndsInDigit && !afterTimingLine) {
                hasIndexLine = true;
            } else if (indexLike(before) && !afterTimingLine) {
                f.deviations.push_back({Deviation::IndexNotDigitsOnly, 0, std::string(before)});
                hasIndexLine = true;
            } else {
                f.deviations.push_back({Deviation::IndexMissing, 0, ""});
            }
            if (f.deviations.empty()) f.deviations.push_back({Deviation::Unrecognised, 0, std::string(view)});

            if (!timingOk && t.hasEnd && t.hasStart) {
                std::string a, b;
                if (exactStamp(t.start, a) && exactStamp(t.end, b)) {
                    // An end stamp with more digits keeps them after its
                    // three, as the block rule would.
                    std::string rest(t.rest);
                    if (t.end.fraction.size() > 3) rest = std::string(t.end.fraction.substr(3)) + rest;
                    f.suggestion = a + " --> " + b + rest;
                }
            }
            f.meantStart = t.hasStart ? looseMSec(t.start) : -1;

            // The block: from its index line to the last line before a blank
            // line or the next block.
            f.blockLine = hasIndexLine ? line - 1 : line;
            f.lastLine = blockStop(line) - 1;
            if (captions().empty()) {
                f.fate = Fate::NothingLoads;
            } else if (const std::size_t holder = captionHolding(captions(), begin)) {
                f.fate = Fate::ShownInCaption;
                f.caption = holder;
            } else {
                f.fate = Fate::DroppedBeforeFirst;
            }
            // Near misses come in line order, so the blocks' first lines
            // rise; each entry keeps the furthest last line so far.
            const std::size_t reach = mNearMissBlocks.empty() ? 0 : mNearMissBlocks.back().second;
            mNearMissBlocks.emplace_back(f.blockLine, std::max(reach, f.lastLine));
            add(std::move(f));
        }
    }

    // The first line after `line` that is blank or holds a caption's index
    // (past the last line when there is none). Asked with rising lines, the
    // scan only moves forward.
    std::size_t blockStop(std::size_t line) {
        if (mStopScan <= line) {
            mStopScan = line + 1;
            while (mStopScan <= mLines.lineCount() && !isBlankText(mLines.lineText(mStopScan)) && !holdsIndex(mStopScan)) {
                ++mStopScan;
            }
        }
        return mStopScan;
    }

    bool inNearMissBlock(std::size_t line) const {
        // The last block that starts at or before the line.
        auto it = std::upper_bound(mNearMissBlocks.begin(), mNearMissBlocks.end(), line,
                                   [](std::size_t l, const std::pair<std::size_t, std::size_t>& b) { return l < b.first; });
        return it != mNearMissBlocks.begin() && line <= (it - 1)->second;
    }

    void textBeforeFirst() {
        if (captions().empty()) return;
        const std::size_t stop = captions().front().block.begin;
        Finding f = finding(Kind::TextBeforeFirstCaption, Severity::Warning);
        for (std::size_t line = 1; line <= mLines.lineCount() && mLines.lineStart(line) < stop; ++line) {
            std::string_view view = mLines.lineText(line);
            const std::size_t begin = mLines.lineStart(line);
            if (begin + view.size() > stop) view = view.substr(0, stop - begin);
            if (begin == 0 && view.substr(0, 3) == kUtf8Bom) view.remove_prefix(3);
            if (isBlankText(view) || inNearMissBlock(line)) continue;
            if (f.lines.empty()) f.excerpt = std::string(view);
            f.lines.push_back(line);
        }
        if (f.lines.empty()) return;
        f.line = f.lines.front();
        f.lastLine = f.lines.back();
        f.caption = 1;
        add(std::move(f));
    }

    // Lines after a blank line within a caption's text that no near miss
    // explains: stray notes, or a block without its index and timing line.
    void textAfterBlankLine() {
        for (const Caption& c : captions()) {
            Finding f = finding(Kind::TextAfterBlankLine, Severity::Warning);
            bool blankSeen = false;
            for (std::size_t line = c.timingLine + 1; line <= c.lastLine; ++line) {
                const std::string_view view = mLines.lineText(line);
                if (isBlankText(view)) {
                    blankSeen = true;
                } else if (blankSeen && !inNearMissBlock(line)) {
                    if (f.lines.empty()) f.excerpt = std::string(view);
                    f.lines.push_back(line);
                }
            }
            if (f.lines.empty()) continue;
            f.line = f.lines.front();
            f.lastLine = f.lines.back();
            f.caption = c.position;
            add(std::move(f));
        }
    }

    void indexProblems() {
        for (std::size_t k = 1; k < captions().size(); ++k) {
            const Caption& c = captions()[k];
            const Caption& previous = captions()[k - 1];
            const std::size_t line = c.indexLine;
            // The index line of caption c, found in caption `previous`.
            auto report = [&](Kind kind, Severity severity) {
                Finding f = finding(kind, severity);
                f.line = line;
                f.caption = previous.position;
                f.other = c.position;
                f.excerpt = std::string(mLines.lineText(line));
                f.digits = c.index;
                add(std::move(f));
            };
            if (mText[c.block.begin - 1] != '\n') {
                // Digits at the end of a line: the line's other bytes stand
                // after the previous caption's last line end and are not
                // shown either.
                report(Kind::DigitsTakenAsIndex, Severity::Warning);
                continue;
            }
            if (line < 2 || mLines.lineText(line - 1).empty()) continue;
            // A whole line of digits right after a caption line (or the
            // previous timing line), with no blank line between.
            const uint64_t expected = decimalValue(previous.index) + 1;
            const bool sequential = expected != 0 && decimalValue(c.index) == expected;
            report(sequential ? Kind::MissingBlankLine : Kind::DigitsTakenAsIndex,
                   sequential ? Severity::Note : Severity::Warning);
        }
    }

    static bool isPositionData(std::string_view s) {
        std::size_t p = 0;
        bool any = false;
        while (p < s.size()) {
            while (p < s.size() && isBlank(s[p])) ++p;
            if (p == s.size()) break;
            // X1:640 Y2:-20 and the like.
            if (p + 3 > s.size()) return false;
            const char axis = s[p];
            if (!(axis == 'X' || axis == 'Y' || axis == 'x' || axis == 'y')) return false;
            if (!(s[p + 1] == '1' || s[p + 1] == '2') || s[p + 2] != ':') return false;
            p += 3;
            if (p < s.size() && s[p] == '-') ++p;
            const std::size_t n = digitRun(s, p);
            if (n == 0) return false;
            p += n;
            if (p < s.size() && !isBlank(s[p])) return false;
            any = true;
        }
        return any;
    }

    void timingLineText() {
        for (const Caption& c : captions()) {
            std::size_t lineEnd = mText.find('\n', c.block.end);
            if (lineEnd == std::string_view::npos) lineEnd = mText.size();
            const std::size_t stop = std::min(lineEnd, c.textEnd);
            const std::string_view trailing = mText.substr(c.block.end, stop - c.block.end);
            if (isBlankText(trailing) || isPositionData(trailing)) continue;
            if (isDigit(trailing.front())) {
                // More millisecond digits than three: the block rule reads
                // three and the rest stands after the stamp.
                const std::size_t extra = digitRun(trailing, 0);
                Finding f = finding(Kind::NearMissTiming, Severity::Warning);
                f.line = f.blockLine = c.timingLine;
                f.caption = c.position;
                f.excerpt = std::string(mLines.lineText(c.timingLine));
                f.deviations.push_back({Deviation::ExtraMillisDigits, 2, c.endStamp.substr(9) + std::string(trailing.substr(0, extra))});
                f.suggestion = c.startStamp + " --> " + c.endStamp + std::string(trimmed(trailing.substr(extra)));
                while (!f.suggestion.empty() && isBlank(f.suggestion.back())) f.suggestion.pop_back();
                f.meantStart = c.start;
                f.fate = Fate::LoadsAsRead;
                add(std::move(f));
                continue;
            }
            Finding f = finding(Kind::TextOnTimingLine, Severity::Warning);
            f.line = c.timingLine;
            f.caption = c.position;
            f.excerpt = std::string(mLines.lineText(c.timingLine));
            f.shown = std::string(trimmed(trailing));
            add(std::move(f));
        }
    }

    void times() {
        const std::vector<Caption>& cs = captions();
        for (const Caption& c : cs) {
            if (c.end > c.start) continue;
            Finding f = finding(Kind::EndNotAfterStart, Severity::Error);
            f.line = c.timingLine;
            f.caption = c.position;
            f.from = c.start;
            f.to = c.end;
            f.excerpt = std::string(mLines.lineText(c.timingLine));
            add(std::move(f));
        }
        for (std::size_t k = 1; k < cs.size(); ++k) {
            if (cs[k].start >= cs[k - 1].start) continue;
            Finding f = finding(Kind::StartBeforePrevious, Severity::Warning);
            f.line = cs[k].timingLine;
            f.caption = cs[k].position;
            f.other = cs[k - 1].position;
            f.excerpt = std::string(mLines.lineText(cs[k].timingLine));
            add(std::move(f));
        }
        overlapRuns();
    }

    // Runs of captions that overlap: in order of start, a caption that starts
    // before every caption so far has ended joins the run. A caption that
    // joins shares time with the one of the run that ends last, from its
    // start to the earlier of the two ends, so the run's shared time is
    // found without looking at pairs.
    void overlapRuns() {
        const std::vector<Caption>& cs = captions();
        std::vector<std::size_t> order;
        for (std::size_t k = 0; k < cs.size(); ++k) {
            if (cs[k].end > cs[k].start) order.push_back(k);
        }
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cs[a].start < cs[b].start; });
        std::size_t first = 0;
        while (first < order.size()) {
            const Caption& head = cs[order[first]];
            long runEnd = head.end;
            long sharedFrom = 0, sharedTo = 0;
            bool same = true;
            std::size_t next = first + 1;
            for (; next < order.size() && cs[order[next]].start < runEnd; ++next) {
                const Caption& c = cs[order[next]];
                if (next == first + 1) sharedFrom = c.start;
                sharedTo = std::max(sharedTo, std::min(c.end, runEnd));
                runEnd = std::max(runEnd, c.end);
                same = same && c.start == head.start && c.end == head.end;
            }
            if (next - first > 1) {
                Finding f = finding(Kind::Overlap, Severity::Warning);
                for (std::size_t i = first; i < next; ++i) f.captions.push_back(cs[order[i]].position);
                std::sort(f.captions.begin(), f.captions.end());
                f.caption = f.captions.front();
                f.other = f.captions.back();
                f.line = cs[f.caption - 1].timingLine;
                f.lastLine = cs[f.other - 1].timingLine;
                f.from = sharedFrom;
                f.to = sharedTo;
                f.spanFrom = head.start;
                f.spanTo = runEnd;
                f.sameTimes = same;
                f.excerpt = std::string(mLines.lineText(f.line));
                add(std::move(f));
            }
            first = next;
        }
    }

    void publishedTexts() {
        if (!mIn.published) return;
        for (const Caption& c : captions()) {
            const std::size_t nul = c.text.find('\0');
            const std::string shown = mIn.published(c.text);
            if (nul != std::string::npos) {
                Finding f = finding(Kind::NulInCaption, Severity::Warning);
                f.line = mLines.line(c.block.end + nul);
                f.caption = c.position;
                f.shown = shown;
                f.excerpt = std::string(mLines.lineText(f.line));
                add(std::move(f));
            } else if (shown.empty()) {
                Finding f = finding(Kind::EmptyCaption, Severity::Warning);
                f.line = c.timingLine;
                f.lastLine = c.lastLine;
                f.caption = c.position;
                f.excerpt = std::string(mLines.lineText(c.timingLine));
                add(std::move(f));
            }
        }
    }

    const DiagnosisInput& mIn;
    std::string_view mText;
    Diagnosis& mOut;
    LineMap mLines;
    std::vector<std::pair<std::size_t, std::size_t>> mNearMissBlocks;  // first line, furthest last line so far
    std::size_t mStopScan = 0;
    std::size_t mKept[static_cast<std::size_t>(Kind::NulInCaption) + 1] = {};
};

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
    std::size_t start = 0;
    while (start < text.size()) {
        map.mStarts.push_back(start);
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
        map.mEnds.push_back(end);
        start = end + 1;
    }
    return map;
}

LineMap LineMap::ofBytes(std::string_view bytes, ReadingRules rules) {
    LineMap map;
    map.mData = bytes;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // Find the end of the line that starts at `start`.
        std::size_t next = bytes.size();
        std::size_t end = bytes.size();
        for (std::size_t i = start; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\n') {
                end = i, next = i + 1;
                break;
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
                break;
            }
        }
        map.mStarts.push_back(start);
        map.mEnds.push_back(end);
        start = next;
    }
    return map;
}

std::size_t LineMap::line(std::size_t offset) const {
    const auto it = std::upper_bound(mStarts.begin(), mStarts.end(), offset);
    const std::size_t n = static_cast<std::size_t>(it - mStarts.begin());
    return n == 0 ? 1 : n;
}

std::size_t LineMap::lineStart(std::size_t line) const {
    if (line == 0 || line > mStarts.size()) return mData.size();
    return mStarts[line - 1];
}

std::string_view LineMap::lineText(std::size_t line) const {
    if (line == 0 || line > mStarts.size()) return std::string_view();
    return mData.substr(mStarts[line - 1], mEnds[line - 1] - mStarts[line - 1]);
}

std::size_t captionHolding(const std::vector<Caption>& captions, std::size_t offset) {
    // The last caption that ends its timing line at or before the offset.
    auto it = std::upper_bound(captions.begin(), captions.end(), offset,
                               [](std::size_t o, const Caption& c) { return o < c.block.end; });
    if (it == captions.begin()) return 0;
    const Caption& c = *(it - 1);
    return offset < c.textEnd ? c.position : 0;
}

Diagnosis diagnose(const DiagnosisInput& input) {
    Diagnosis diagnosis;
    diagnosis.fileBytes = input.bytes.size();
    Diagnoser(input, diagnosis).run();
    return diagnosis;
}

std::string loaderText(const std::string& path) { return TextReader(path).getFileData(); }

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

ReadOutcome ReadFileBytes(const std::string& path, std::string& bytes) {
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return ReadOutcome::Unreadable;
    const std::int64_t size = FileSize(file);
    if (size > static_cast<std::int64_t>(kMaxFileBytes)) {
        std::fclose(file);
        return ReadOutcome::TooLarge;
    }
    // One read of the size the file claims, then on in pieces for a file
    // whose size is unknown or wrong, counting up to the limit.
    constexpr std::size_t kPiece = std::size_t(1) << 16;
    std::size_t want = size > 0 ? static_cast<std::size_t>(size) + 1 : kPiece;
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
            if (std::ferror(file) != 0) outcome = ReadOutcome::Unreadable;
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
    if (!rules.joinsCrLf) return filetext::UniformText(bytes);
    // Text mode hands each CR LF pair to the reader as one LF.
    std::string joined;
    joined.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        joined += bytes[i];
    }
    return filetext::UniformText(joined);
}

}  // namespace subrip
