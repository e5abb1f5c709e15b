#include "subtitles/WebVttText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/Platform.h"
#include "subtitles/WebVttScanner.h"

namespace webvtt {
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

void AppendUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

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
        AppendUtf8(NumericValue(value), out);
        return p - at;
    }
    const NamedReference* hit = LongestName(text, at);
    if (hit == nullptr) return 0;
    AppendUtf8(hit->first, out);
    if (hit->second != 0) AppendUtf8(hit->second, out);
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

// Appends text to `out`, each LF as `lineBreak` (an LF itself for the
// display text).
inline void Emit(std::string& out, const char* data, std::size_t n, std::string_view lineBreak) {
    if (lineBreak == "\n") {
        out.append(data, n);
        return;
    }
    for (;;) {
        const void* hit = std::memchr(data, '\n', n);
        if (hit == nullptr) break;
        const std::size_t before = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        out.append(data, before);
        out.append(lineBreak.data(), lineBreak.size());
        data += before + 1;
        n -= before + 1;
    }
    out.append(data, n);
}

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

// The display text of `cueText`, its lines joined by `lineBreak`, into `out`.
void Reduce(std::string_view cueText, std::string_view lineBreak, std::string& out) {
    std::string repaired;
    if (!IsCleanUtf8(cueText)) AppendRepairedUtf8(cueText, repaired);
    const std::string_view text = repaired.empty() ? cueText : std::string_view(repaired);
    out.reserve(text.size() + text.size() / 8);
    OpenNodes open;
    std::size_t openRt = 0;
    const std::size_t size = text.size();
    std::size_t at = 0;
    // What a reference decodes to; within an rt it is read but not kept.
    std::string decoded;
    while (at < size) {
        const char c = text[at];
        if (c == '&') {
            decoded.clear();
            const std::size_t taken = DecodeReference(text, at + 1, false, decoded);
            if (taken == 0) decoded = "&";
            if (openRt == 0) Emit(out, decoded.data(), decoded.size(), lineBreak);
            at += 1 + taken;
            continue;
        }
        if (c != '<') {
            // A run of plain text up to the next '<' or '&'.
            std::size_t stop = at + 1;
            while (stop < size && text[stop] != '<' && text[stop] != '&') ++stop;
            if (openRt == 0) Emit(out, text.data() + at, stop - at, lineBreak);
            at = stop;
            continue;
        }
        // A tag: it runs to the next '>' or to the end, and is never text.
        ++at;
        const std::size_t close = text.find('>', at);
        const std::size_t tagEnd = close == std::string_view::npos ? size : close;
        const std::size_t next = close == std::string_view::npos ? size : close + 1;
        const char kind = at < tagEnd ? text[at] : '>';
        if (kind == '/') {
            const std::string_view name = text.substr(at + 1, tagEnd - at - 1);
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
            while (nameEnd < tagEnd && !IsTagBlank(text[nameEnd]) && text[nameEnd] != '.') ++nameEnd;
            const Node node = KindOf(text.substr(at, nameEnd - at));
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
}

}  // namespace

std::string DisplayText(std::string_view cueText) {
    std::string out;
    Reduce(cueText, "\n", out);
    return out;
}

std::string ShownText(std::string_view cueText) {
    std::string out;
    Reduce(cueText, std::string_view(platform::kLineSeparator, platform::kLineSeparatorLength), out);
    return out;
}

}  // namespace webvtt

std::string WebVttShownText(std::string raw) { return webvtt::ShownText(raw); }
