#include "subtitles/WebVttText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/Platform.h"
#include "subtitles/ByteSearch.h"
#include "subtitles/Utf8.h"
#include "subtitles/WebVttParser.h"

namespace subtitles::webvtt {
namespace {

struct NamedReference {
    const char* name;
    std::uint8_t length;
    char32_t first;
    char32_t second;  // 0: none
};

constexpr NamedReference kReferences[] = {
#include "subtitles/WebVttReferenceTable.inc"
};
constexpr std::size_t kLongestName = 32;

inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') < 10; }

inline int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The values 0x80..0x9F as Windows-1252 reads them; 0 keeps the value.
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char32_t NumericValue(std::uint32_t value) {
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0xFFFD;
    if (value >= 0x80 && value <= 0x9F && kWindows1252[value - 0x80] != 0) return kWindows1252[value - 0x80];
    return value;
}

// The longest name of the table that text[at..] starts with, or null.
const NamedReference* LongestName(std::string_view text, std::size_t at) {
    const std::size_t most = std::min(kLongestName, text.size() - at);
    const auto less = [](const NamedReference& entry, std::string_view key) {
        return std::string_view(entry.name, entry.length) < key;
    };
    for (std::size_t length = most; length > 0; --length) {
        const std::string_view key = text.substr(at, length);
        const NamedReference* hit = std::lower_bound(std::begin(kReferences), std::end(kReferences), key, less);
        if (hit != std::end(kReferences) && std::string_view(hit->name, hit->length) == key) return hit;
    }
    return nullptr;
}

}  // namespace

std::size_t DecodeReference(std::string_view text, std::size_t at, bool inAnnotation, std::string& out) {
    if (at >= text.size()) return 0;
    const char c = text[at];
    if (c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '<' || c == '&') return 0;
    if (inAnnotation && c == '>') return 0;
    if (c == '#') {
        std::size_t p = at + 1;
        const bool hex = p < text.size() && (text[p] == 'x' || text[p] == 'X');
        if (hex) ++p;
        const std::size_t digitsAt = p;
        std::uint32_t value = 0;
        constexpr std::uint32_t kSaturated = 0x110000;  // above every code point
        while (p < text.size()) {
            const int digit = hex ? HexValue(text[p]) : (IsDigit(text[p]) ? text[p] - '0' : -1);
            if (digit < 0) break;
            const std::uint32_t base = hex ? 16 : 10;
            value = value >= kSaturated ? kSaturated : std::min<std::uint32_t>(value * base + digit, kSaturated);
            ++p;
        }
        if (p == digitsAt) return 0;  // "&#" or "&#x" with no digit: text
        if (p < text.size() && text[p] == ';') ++p;
        subtitles::AppendUtf8(NumericValue(value), out);
        return p - at;
    }
    const NamedReference* hit = LongestName(text, at);
    if (hit == nullptr) return 0;
    subtitles::AppendUtf8(hit->first, out);
    if (hit->second != 0) subtitles::AppendUtf8(hit->second, out);
    return hit->length;
}

namespace {

enum class Node : std::uint8_t { Root, C, I, B, U, Ruby, Rt, V, Lang };

Node KindOf(std::string_view name) {
    if (name == "c") return Node::C;
    if (name == "i") return Node::I;
    if (name == "b") return Node::B;
    if (name == "u") return Node::U;
    if (name == "ruby") return Node::Ruby;
    if (name == "rt") return Node::Rt;
    if (name == "v") return Node::V;
    if (name == "lang") return Node::Lang;
    return Node::Root;  // no node of its own
}

inline bool IsTagBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\n'; }

}  // namespace

namespace {

// Where the display text goes: over the text being read, from its start,
// while it fits there (it does unless a line break longer than an LF, or
// one of the few references that decode to more bytes than they take, gets
// ahead of the reading), and otherwise into a string of its own, which
// takes what was written so far.
class Output {
public:
    Output(std::string& text, std::string_view lineBreak) : text(text), lineBreak(lineBreak) {}

    // Puts the bytes, each LF as the line break; the reading goes on at
    // text[nextRead], and nothing before it is read again.
    void put(const char* bytes, std::size_t n, std::size_t nextRead) {
        if (lineBreak.size() == 1) {
            if (!spilled && written + n > nextRead) spill();
            char* to = spilled ? grow(n) : text.data() + written;
            if (to != bytes) std::memmove(to, bytes, n);
            if (!spilled) written += n;
            if (lineBreak[0] != '\n') {
                for (char* lf = static_cast<char*>(std::memchr(to, '\n', n)); lf != nullptr;
                     lf = static_cast<char*>(std::memchr(lf + 1, '\n', static_cast<std::size_t>(to + n - lf - 1)))) {
                    *lf = lineBreak[0];
                }
            }
            return;
        }
        if (!spilled) spill();
        for (;;) {
            const void* hit = std::memchr(bytes, '\n', n);
            if (hit == nullptr) break;
            const std::size_t before = static_cast<std::size_t>(static_cast<const char*>(hit) - bytes);
            own.append(bytes, before);
            own.append(lineBreak.data(), lineBreak.size());
            bytes += before + 1;
            n -= before + 1;
        }
        own.append(bytes, n);
    }

    // Leaves the display text in `text`.
    void finish() {
        if (spilled) {
            text = std::move(own);
        } else {
            text.resize(written);
        }
    }

private:
    void spill() {
        own.reserve(text.size() + text.size() / 8 + 8);
        own.assign(text.data(), written);
        spilled = true;
    }
    char* grow(std::size_t n) {
        own.resize(own.size() + n);
        return own.data() + own.size() - n;
    }

    std::string& text;
    std::string_view lineBreak;
    std::string own;
    std::size_t written = 0;
    bool spilled = false;
};

// The open nodes, the root first: a few inline, more on the heap. Only
// whether an rt is open changes the text; the rest is kept so that end tags
// close what they close.
class OpenNodes {
public:
    Node top() const { return depth == 0 ? Node::Root : at(depth - 1); }
    void push(Node node) {
        if (depth < kInline) {
            inlineNodes[depth] = node;
        } else {
            more.push_back(node);
        }
        ++depth;
    }
    void pop() {
        --depth;
        if (depth >= kInline) more.pop_back();
    }

private:
    static constexpr std::size_t kInline = 16;
    Node at(std::size_t i) const { return i < kInline ? inlineNodes[i] : more[i - kInline]; }
    Node inlineNodes[kInline];
    std::vector<Node> more;
    std::size_t depth = 0;
};

// The first '<' or '&' at or after `from`, or `size`.
inline std::size_t RunEnd(const char* data, std::size_t from, std::size_t size) {
    return FindEitherByte<'<', '&'>(data, from, size);
}

}  // namespace

// Makes `text` its display text, its lines joined by `lineBreak`, writing
// over its bytes as it reads them.
void MakeDisplayText(std::string& text, std::string_view lineBreak) {
    if (!IsCleanUtf8(text)) {
        std::string repaired;
        AppendRepairedUtf8(text, repaired);
        text = std::move(repaired);
    }
    // The bytes are read from `data` while the display text is written over
    // them: nothing is written past what has been read.
    const char* const data = text.data();
    const std::size_t size = text.size();
    const std::string_view view(data, size);
    Output out(text, lineBreak);
    OpenNodes open;
    std::size_t openRt = 0;
    std::size_t at = 0;
    // What a reference decodes to; within an rt it is read but not kept.
    std::string decoded;
    while (at < size) {
        const char c = data[at];
        if (c == '&') {
            decoded.clear();
            const std::size_t taken = DecodeReference(view, at + 1, false, decoded);
            if (taken == 0) decoded = "&";
            at += 1 + taken;
            if (openRt == 0) out.put(decoded.data(), decoded.size(), at);
            continue;
        }
        if (c != '<') {
            // A run of plain text up to the next '<' or '&'.
            const std::size_t stop = RunEnd(data, at + 1, size);
            if (openRt == 0) out.put(data + at, stop - at, stop);
            at = stop;
            continue;
        }
        // A tag: it runs to the next '>' or to the end, and is never text.
        ++at;
        const std::size_t close = view.find('>', at);
        const std::size_t tagEnd = close == std::string_view::npos ? size : close;
        const std::size_t next = close == std::string_view::npos ? size : close + 1;
        const char kind = at < tagEnd ? data[at] : '>';
        if (kind == '/') {
            const std::string_view name = view.substr(at + 1, tagEnd - at - 1);
            const Node top = open.top();
            if (top != Node::Root && KindOf(name) == top) {
                open.pop();
                if (top == Node::Rt) --openRt;
            } else if (top == Node::Rt && name == "ruby") {
                open.pop();
                --openRt;
                open.pop();  // an rt is only ever opened inside a ruby
            }
        } else if (!IsDigit(kind) && kind != '.' && !IsTagBlank(kind) && kind != '>') {
            // A start tag: its name runs to a blank, a '.' or the end of the
            // tag; classes and annotation never show.
            std::size_t nameEnd = at;
            while (nameEnd < tagEnd && !IsTagBlank(data[nameEnd]) && data[nameEnd] != '.') ++nameEnd;
            const Node node = KindOf(view.substr(at, nameEnd - at));
            if (node == Node::Rt) {
                if (open.top() == Node::Ruby) {
                    open.push(Node::Rt);
                    ++openRt;
                }
            } else if (node != Node::Root) {
                open.push(node);
            }
        }
        // Timestamp tags, and start tags with an empty name, add nothing.
        at = next;
    }
    out.finish();
}

std::string DisplayText(std::string_view cueText) {
    std::string out(cueText);
    MakeDisplayText(out, "\n");
    return out;
}

std::string ShownText(std::string_view cueText) {
    std::string out(cueText);
    MakeDisplayText(out, std::string_view(platform::kLineSeparator, platform::kLineSeparatorLength));
    return out;
}

}  // namespace subtitles::webvtt

// The caption's own copy of its text becomes what it shows.
std::string WebVttShownText(std::string raw) {
    subtitles::webvtt::MakeDisplayText(raw, std::string_view(platform::kLineSeparator, platform::kLineSeparatorLength));
    return raw;
}
