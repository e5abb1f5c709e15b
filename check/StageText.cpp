#include "check/StageText.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define CUEWRIGHT_STAGE_SSE2 1
#endif

#include "check/Encoding.h"

namespace check {
namespace {

// The character of a reference "&...;" at `at`, and its length; false when
// there is none there.
bool Reference(std::string_view s, std::size_t at, std::string& character, std::size_t& length) {
    static const struct {
        std::string_view name;
        uint32_t code;
    } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", 0xA0}};
    for (const auto& named : kNamed) {
        if (s.substr(at, named.name.size()) == named.name) {
            character.clear();
            AppendUtf8(named.code, character);
            length = named.name.size();
            return true;
        }
    }
    if (s.substr(at, 2) != "&#") return false;
    std::size_t p = at + 2;
    const bool hex = p < s.size() && (s[p] == 'x' || s[p] == 'X');
    if (hex) ++p;
    uint32_t code = 0;
    std::size_t digits = 0;
    for (; p < s.size() && digits < 7; ++p, ++digits) {
        const char c = s[p];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0) break;
        code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    }
    // A character that can stand in caption text: not NUL, no line end, no
    // surrogate, nothing above U+10FFFF.
    if (digits == 0 || p >= s.size() || s[p] != ';') return false;
    if (code == 0 || code == '\n' || code == '\r' || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return false;
    character.clear();
    AppendUtf8(code, character);
    length = p + 1 - at;
    return true;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// "<br>", "<br/>", "<BR />" and the like.
bool IsBreakTag(std::string_view tag) {
    // The tag's bytes but spaces and slashes, in lower case, spell the name.
    constexpr std::string_view kName = "br";
    std::size_t matched = 0;
    for (char c : tag.substr(1, tag.size() - 2)) {
        if (c == ' ' || c == '/') continue;
        const char lower = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (matched == kName.size() || lower != kName[matched]) return false;
        ++matched;
    }
    return matched == kName.size();
}

// The formatting tags players know: b, i, u, s and font, opening or
// closing, in any case (font with its attributes). Any other "<...>" may
// be text its author meant to show ("<Enter>", "<Speaker 1>").
bool IsKnownTag(std::string_view tag) {
    std::size_t p = 1;
    const bool closing = p < tag.size() && tag[p] == '/';
    if (closing) ++p;
    std::string name;
    while (p < tag.size() && IsLetter(tag[p])) {
        name += static_cast<char>(tag[p] >= 'A' && tag[p] <= 'Z' ? tag[p] - 'A' + 'a' : tag[p]);
        ++p;
    }
    if (name != "b" && name != "i" && name != "u" && name != "s" && name != "font") return false;
    const std::string_view rest = tag.substr(p, tag.size() - 1 - p);
    // Only font takes attributes; the others, at most spaces and a slash.
    if (name == "font" && !closing && !rest.empty() && rest[0] == ' ') return true;
    return rest.find_first_not_of(" /") == std::string_view::npos;
}

// Where the walk goes on after a code or a tag cut out of `line` just
// before `next`: one space stays where it stood between two words, none at
// either end of the line (`built` is the line so far).
std::size_t CutOut(std::string_view line, std::size_t next, std::string& built) {
    if (built.empty() || built.back() == ' ') {
        while (next < line.size() && line[next] == ' ') ++next;
    }
    if (next == line.size()) {
        while (!built.empty() && built.back() == ' ') built.pop_back();
    }
    return next;
}

// A caption text of the one line.
std::string AsCaption(std::string_view line) {
    std::string text;
    text.reserve(line.size() + 2);
    text += '\n';
    text += line;
    text += '\n';
    return text;
}

// The bytes a fault of the family begins with.
constexpr std::string_view kFaultStarts[] = {"{", "&", "<", "<\\"};
std::string_view FaultStarts(StageFault fault) { return kFaultStarts[static_cast<int>(fault)]; }

bool IsOneOf(char c, std::string_view bytes) {
    for (const char b : bytes) {
        if (c == b) return true;
    }
    return false;
}

// Each byte that begins a fault of some family, once.
struct StartBytes {
    char bytes[8] = {};
    std::size_t count = 0;
};
constexpr StartBytes DistinctStarts() {
    StartBytes distinct;
    for (const std::string_view starts : kFaultStarts) {
        for (const char c : starts) {
            bool seen = false;
            for (std::size_t k = 0; k < distinct.count; ++k) seen = seen || distinct.bytes[k] == c;
            if (!seen) distinct.bytes[distinct.count++] = c;
        }
    }
    return distinct;
}
constexpr StartBytes kStartBytes = DistinctStarts();

// Walks the line once: with `lines`, builds the repaired lines into it;
// without, only says whether the line holds the fault at all (and stops at
// the first one).
bool ScanLine(std::string_view line, StageFault fault, const std::function<std::string(const std::string&)>& published,
              std::vector<std::string>* lines) {
    // Looking for a fault, the walk goes from one byte that may start one to
    // the next.
    const std::string_view starts = FaultStarts(fault);
    bool found = false;
    for (std::size_t i = 0; i < line.size();) {
        if (lines == nullptr) {
            while (i < line.size() && !IsOneOf(line[i], starts)) ++i;
            if (i == line.size()) break;
        }
        const char c = line[i];
        if (fault == StageFault::BraceCode && c == '{' && i + 1 < line.size() && line[i + 1] == '\\') {
            const std::size_t close = line.find('}', i);
            if (close != std::string_view::npos) {
                found = true;
                if (lines == nullptr) return true;
                i = CutOut(line, close + 1, lines->back());
                continue;
            }
        }
        if (fault == StageFault::CharacterReference && c == '&') {
            std::string character;
            std::size_t length = 0;
            if (Reference(line, i, character, length)) {
                found = true;
                if (lines == nullptr) return true;
                lines->back() += character;
                i += length;
                continue;
            }
        }
        if ((fault == StageFault::TagShown || fault == StageFault::LineBreakCode) && c == '<' && i + 1 < line.size() &&
            (IsLetter(line[i + 1]) || line[i + 1] == '/')) {
            const std::size_t close = line.find('>', i);
            if (close != std::string_view::npos) {
                const std::string_view tag = line.substr(i, close + 1 - i);
                const bool lineBreak = IsBreakTag(tag);
                // A tag the actor keeps shows as it stands; only a tag
                // players know is removed.
                const bool kept =
                    fault == StageFault::TagShown && !lineBreak && published && !published(AsCaption(tag)).empty();
                if (kept && !IsKnownTag(tag)) {
                    found = true;
                    if (lines == nullptr) return true;
                    lines->back() += tag;
                    i = close + 1;
                    continue;
                }
                if (fault == StageFault::LineBreakCode && lineBreak) {
                    found = true;
                    if (lines == nullptr) return true;
                    lines->emplace_back();
                    i = close + 1;
                    continue;
                }
                if (fault == StageFault::TagShown && kept) {
                    found = true;
                    if (lines == nullptr) return true;
                    i = CutOut(line, close + 1, lines->back());
                    continue;
                }
                if (lines != nullptr) lines->back() += tag;
                i = close + 1;
                continue;
            }
        }
        if (fault == StageFault::LineBreakCode && c == '\\' && i + 1 < line.size()) {
            const char code = line[i + 1];
            // Only \N breaks a line: \n is text (C:\new\notes).
            if (code == 'N') {
                found = true;
                if (lines == nullptr) return true;
                lines->emplace_back();
                i += 2;
                continue;
            }
            if (code == 'h') {
                found = true;
                if (lines == nullptr) return true;
                lines->back() += ' ';
                i += 2;
                continue;
            }
        }
        if (lines != nullptr) lines->back() += c;
        ++i;
    }
    return found;
}

// Whether the references of `line`, decoded into `decoded`, make a line
// that shows what they mean: the actor shows the decoded line as it shows
// the line with each reference read as its character, and the decoded line
// holds no reference again. "&lt;i&gt;" decoded is a tag the actor
// removes, and "&amp;lt;" is "&lt;" or "<", which is not known.
bool ShowsAsMeant(std::string_view line, const std::vector<std::string>& decoded,
                  const std::function<std::string(const std::string&)>& published) {
    for (const std::string& l : decoded) {
        if (ScanLine(l, StageFault::CharacterReference, published, nullptr)) return false;
    }
    if (!published) return true;
    std::vector<std::string> meant(1);
    ScanLine(published(AsCaption(line)), StageFault::CharacterReference, published, &meant);
    return published(AsCaption(decoded.empty() ? std::string() : decoded.front())) == meant.front();
}

}  // namespace

bool MayHoldStageFault(std::string_view text) {
    std::size_t i = 0;
#if defined(CUEWRIGHT_STAGE_SSE2)
    // Sixteen bytes at a time, against each start byte.
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        __m128i any = _mm_setzero_si128();
        for (std::size_t k = 0; k < kStartBytes.count; ++k) {
            any = _mm_or_si128(any, _mm_cmpeq_epi8(chunk, _mm_set1_epi8(kStartBytes.bytes[k])));
        }
        if (_mm_movemask_epi8(any) != 0) return true;
    }
#endif
    for (; i < text.size(); ++i) {
        if (IsOneOf(text[i], std::string_view(kStartBytes.bytes, kStartBytes.count))) return true;
    }
    return false;
}

bool RepairStageFault(std::string_view line, StageFault fault,
                      const std::function<std::string(const std::string&)>& published, std::vector<std::string>& out) {
    // Most lines hold none of the bytes a fault starts with (one search of
    // the line for each such byte).
    const std::string_view starts = FaultStarts(fault);
    if (std::none_of(starts.begin(), starts.end(),
                     [line](char start) { return line.find(start) != std::string_view::npos; })) {
        return false;
    }
    if (!ScanLine(line, fault, published, nullptr)) return false;
    std::vector<std::string> lines(1);
    ScanLine(line, fault, published, &lines);
    // A break at the very start or end of the line makes no empty line.
    if (lines.size() > 1 && lines.back().empty()) lines.pop_back();
    if (lines.size() > 1 && lines.front().empty()) lines.erase(lines.begin());
    if (fault == StageFault::CharacterReference && !ShowsAsMeant(line, lines, published)) {
        out.assign(1, std::string(line));
        return true;
    }
    // Nothing left of the line: the line goes.
    if (lines.size() == 1 && lines.front().empty()) lines.clear();
    out = std::move(lines);
    return true;
}

}  // namespace check
