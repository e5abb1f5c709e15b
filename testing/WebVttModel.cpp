/*
 * Reads WebVTT in two separate passes. Parse decodes the bytes, unifies the line ends, checks the
 * signature and then calls CollectBlock repeatedly on one shared Cursor, gathering cues with their
 * raw text. DisplayText takes such raw text, decodes it again, builds a node tree from the tokens
 * of NextToken and joins the text nodes outside rt. Functions that take a Cursor move it, and
 * their callers carry on from wherever it was left, also after a failure. Work is done on UTF-32
 * text, and Encode turns the results back into UTF-8.
 */
#include "testing/WebVttModel.h"

#include <memory>

namespace testsupport::webvttmodel {
namespace {

using Text = std::u32string;

// A name is compared over exactly length characters. A reference can give two characters; second
// is 0 when it gives only one.
struct NamedReference {
    const char* name;
    unsigned length;
    char32_t first;
    char32_t second;
};

const NamedReference kNames[] = {
#include "subtitles/WebVttReferenceTable.inc"
};

// The Encoding Standard's UTF-8 decoder, step by step.
Text Decode(const std::string& bytes) {
    Text out;
    char32_t codePoint = 0;
    int bytesSeen = 0, bytesNeeded = 0;
    // The range allowed for the next continuation byte. Some lead bytes narrow it for the byte
    // right after them, and it goes back to 0x80 to 0xBF once that byte has been read or refused.
    unsigned lower = 0x80, upper = 0xBF;
    std::size_t i = 0;
    while (i <= bytes.size()) {
        if (i == bytes.size()) {
            // Input that ends inside a sequence gives one replacement character for the whole
            // unfinished sequence.
            if (bytesNeeded != 0) out += U'\uFFFD';
            break;
        }
        const unsigned byte = static_cast<unsigned char>(bytes[i]);
        if (bytesNeeded == 0) {
            if (byte <= 0x7F) {
                out += static_cast<char32_t>(byte);
            } else if (byte >= 0xC2 && byte <= 0xDF) {
                bytesNeeded = 1;
                codePoint = byte & 0x1F;
            } else if (byte >= 0xE0 && byte <= 0xEF) {
                // After 0xE0 a byte below 0xA0 would encode a value that fits in two bytes; after
                // 0xED a byte above 0x9F would encode a surrogate. Both are refused.
                if (byte == 0xE0) lower = 0xA0;
                if (byte == 0xED) upper = 0x9F;
                bytesNeeded = 2;
                codePoint = byte & 0xF;
            } else if (byte >= 0xF0 && byte <= 0xF4) {
                // In the same way 0xF0 excludes values that fit in three bytes, and 0xF4 excludes
                // values above 0x10FFFF.
                if (byte == 0xF0) lower = 0x90;
                if (byte == 0xF4) upper = 0x8F;
                bytesNeeded = 3;
                codePoint = byte & 0x7;
            } else {
                out += U'\uFFFD';
            }
            ++i;
            continue;
        }
        // A wrong byte ends the sequence but may itself begin a character, so i stays put. The
        // bytes E2 82 41 give U+FFFD and then 'A'.
        if (byte < lower || byte > upper) {
            codePoint = 0;
            bytesNeeded = bytesSeen = 0;
            lower = 0x80;
            upper = 0xBF;
            out += U'\uFFFD';
            continue;  // the byte is read again
        }
        lower = 0x80;
        upper = 0xBF;
        // Each continuation byte adds six low bits. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29
        // is 0xE9.
        codePoint = (codePoint << 6) | (byte & 0x3F);
        ++bytesSeen;
        ++i;
        if (bytesSeen == bytesNeeded) {
            out += codePoint;
            codePoint = 0;
            bytesNeeded = bytesSeen = 0;
        }
    }
    return out;
}

// Makes no check for surrogates or values above 0x10FFFF; Decode and numeric references do not
// produce them. U+20AC takes the three-byte branch and becomes E2 82 AC.
std::string Encode(const Text& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool Contains(const Text& line, const Text& what) { return line.find(what) != Text::npos; }

bool IsAsciiDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Keeps a reference, so the text must outlive the cursor. at() does not check the range, which is
// why callers test pastEnd() first.
struct Cursor {
    const Text& input;
    std::size_t position = 0;
    bool pastEnd() const { return position >= input.size(); }
    char32_t at() const { return input[position]; }
    Text collectDigits() {
        Text digits;
        while (!pastEnd() && IsAsciiDigit(at())) digits += input[position++];
        return digits;
    }
    void skipWhitespace() {
        while (!pastEnd() && (at() == U' ' || at() == U'\t' || at() == U'\f')) ++position;
    }
};

// The value of a run of decimal digits, or -1 when it has more than 18
// significant ones.
std::int64_t Value(const Text& digits) {
    // Leading zeros are skipped before counting, so "007" is 7 and a long run of zeros is still 0.
    // An empty run also gives 0; callers therefore check the number of digits themselves.
    std::size_t first = 0;
    while (first < digits.size() && digits[first] == U'0') ++first;
    // Eighteen digits stay below the int64 limit of about 9.2 * 10^18, so the loop below cannot
    // overflow.
    if (digits.size() - first > 18) return -1;
    std::int64_t value = 0;
    for (std::size_t i = first; i < digits.size(); ++i) value = value * 10 + (digits[i] - U'0');
    return value;
}

// "Collect a WebVTT timestamp".
bool CollectTimestamp(Cursor& c, std::int64_t maxMs, std::int64_t& ms) {
    // Reads two or three groups separated by colons, then a dot and three digits. What the first
    // group means is known only after looking further, hence the neutral names value1 to value4.
    // On failure the cursor stays where reading stopped and ms is unchanged.
    bool unitsAreHours = false;
    if (c.pastEnd() || !IsAsciiDigit(c.at())) return false;
    Text string = c.collectDigits();
    std::int64_t value1 = Value(string);
    // A first group that is not two digits from 0 to 59 can only be hours, which makes a third
    // group compulsory: "1:02:03.000" passes, "1:02.000" does not. The -1 for an overlong run
    // counts as hours too and is turned down further on.
    if (string.size() != 2 || value1 < 0 || value1 > 59) unitsAreHours = true;
    if (c.pastEnd() || c.at() != U':') return false;
    ++c.position;
    string = c.collectDigits();
    if (string.size() != 2) return false;
    std::int64_t value2 = Value(string), value3;
    if (unitsAreHours || (!c.pastEnd() && c.at() == U':')) {
        if (c.pastEnd() || c.at() != U':') return false;
        ++c.position;
        string = c.collectDigits();
        if (string.size() != 2) return false;
        value3 = Value(string);
    } else {
        // With two groups there are no hours, so the values move down one place. "01:02.500" ends
        // with 0 hours, 1 minute, 2 seconds and 500, which is 62500 ms.
        value3 = value2;
        value2 = value1;
        value1 = 0;
    }
    if (c.pastEnd() || c.at() != U'.') return false;
    ++c.position;
    string = c.collectDigits();
    if (string.size() != 3) return false;
    const std::int64_t value4 = Value(string);
    if (value2 > 59 || value3 > 59) return false;
    if (value1 < 0) return false;  // more hours than any millisecond type holds
    // Hours can have 18 digits, and times 3600000 that no longer fits in 64 bits. The sum is
    // therefore made in 128 bits and compared with maxMs before it is narrowed.
    const __int128 total = static_cast<__int128>(value1) * 3600000 + static_cast<__int128>(value2) * 60000 +
                           static_cast<__int128>(value3) * 1000 + value4;
    if (total > maxMs) return false;
    ms = static_cast<std::int64_t>(total);
    return true;
}

// White space around the arrow is optional, so "00:01.000-->00:02.000" is accepted. When the end
// time fails, cue.start has already been written; the caller then drops the cue.
bool CollectTimings(const Text& line, std::int64_t maxMs, Cue& cue) {
    Cursor c{line};
    c.skipWhitespace();
    if (!CollectTimestamp(c, maxMs, cue.start)) return false;
    c.skipWhitespace();
    for (char32_t expected : {U'-', U'-', U'>'}) {
        if (c.pastEnd() || c.at() != expected) return false;
        ++c.position;
    }
    c.skipWhitespace();
    if (!CollectTimestamp(c, maxMs, cue.end)) return false;
    return true;  // the rest is settings
}

// "Collect a WebVTT block"; true when it gave a cue.
bool CollectBlock(Cursor& c, bool inHeader, std::int64_t maxMs, Cue& cue) {
    std::size_t lineCount = 0;
    // The place to go back to when a later line turns out to belong to the next block. It moves
    // past a line only once that line has been accepted into this block.
    std::size_t previousPosition = c.position;
    Text buffer;
    bool seenEof = false, seenArrow = false, haveCue = false;
    Text identifier;
    for (;;) {
        Text line;
        while (!c.pastEnd() && c.at() != U'\n') line += c.input[c.position++];
        ++lineCount;
        if (c.pastEnd()) {
            seenEof = true;
        } else {
            ++c.position;
        }
        if (Contains(line, U"-->")) {
            // Timings may stand on the first line, or on the second when the first was an
            // identifier. A further line with an arrow starts a new block, and in the header an
            // arrow line does so at once.
            if (!inHeader && (lineCount == 1 || (lineCount == 2 && !seenArrow))) {
                seenArrow = true;
                previousPosition = c.position;
                // The buffer holds the first line if the timings are on the second, and is empty
                // if they are on the first.
                identifier = buffer;
                cue = Cue{};
                if (CollectTimings(line, maxMs, cue)) {
                    haveCue = true;
                    cue.identifier = Encode(identifier);
                    buffer.clear();
                } else {
                    // The block is still read to its end, so the lines under bad timings are
                    // consumed and not taken for a new block.
                    haveCue = false;
                }
            } else {
                // Gives the arrow line back to be read by the next call. Outside the header this
                // cannot happen on a block's first line, so each such call moves forward and the
                // loop in Parse ends.
                c.position = previousPosition;
                break;
            }
        } else if (line.empty()) {
            break;
        } else {
            // LF goes between lines only, so the text has none at its end. After the timings "Hi"
            // and "You" become "Hi\nYou".
            if (!buffer.empty()) buffer += U'\n';
            buffer += line;
            previousPosition = c.position;
        }
        if (seenEof) break;
    }
    if (haveCue) cue.text = Encode(buffer);
    return haveCue;
}

// --- Cue text ----------------------------------------------------------------

bool ReferenceStop(char32_t c) { return c == U'\t' || c == U'\n' || c == U'\f' || c == U' ' || c == U'<' || c == U'&'; }

// The argument must lie in 0x80 to 0x9F, which the caller checks; the table is indexed without a
// test. Reference &#150; is 0x96, entry 22, and gives U+2013.
char32_t Windows1252(std::uint32_t v) {
    // The five codes without a character of their own, such as 0x81, stand for themselves.
    static const char32_t table[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return table[v - 0x80];
}

// "Consume a character reference" from the '&' at c.position - 1 on; false
// when there is none (nothing consumed).
bool ConsumeReference(Cursor& c, char32_t additional, Text& out) {
    // An ampersand before white space, '<', another '&' or the end is plain text. The additional
    // character is one more such stop, or 0 for none. On false the caller adds the '&' itself.
    if (c.pastEnd() || ReferenceStop(c.at()) || (additional != 0 && c.at() == additional)) return false;
    const std::size_t start = c.position;
    if (c.at() == U'#') {
        ++c.position;
        bool hex = false;
        if (!c.pastEnd() && (c.at() == U'x' || c.at() == U'X')) {
            hex = true;
            ++c.position;
        }
        Text digits;
        while (!c.pastEnd() && (IsAsciiDigit(c.at()) ||
                                (hex && ((c.at() >= U'a' && c.at() <= U'f') || (c.at() >= U'A' && c.at() <= U'F'))))) {
            digits += c.input[c.position++];
        }
        if (digits.empty()) {
            // Without digits, as in "&#x;", the cursor goes back to the '#', so these characters
            // are read again as ordinary text.
            c.position = start;
            return false;
        }
        // The semicolon is optional: "&#65;" and "&#65 " both give 'A', and the space stays in the
        // text.
        if (!c.pastEnd() && c.at() == U';') ++c.position;
        // Leading zeros do not count; past eight significant digits the value
        // is above 0x10FFFF in either base.
        std::size_t first = 0;
        while (first < digits.size() && digits[first] == U'0') ++first;
        std::uint64_t value = 0;
        if (digits.size() - first > 8) {
            // Just above the largest code point, so the range check below gives U+FFFD and value
            // is never computed from an overlong run.
            value = 0x110000;
        } else {
            for (std::size_t i = first; i < digits.size(); ++i) {
                const char32_t d = digits[i];
                const unsigned digit = IsAsciiDigit(d) ? d - U'0' : (d >= U'a' ? d - U'a' + 10 : d - U'A' + 10);
                value = value * (hex ? 16 : 10) + digit;
            }
        }
        if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            out += U'\uFFFD';
        } else if (value >= 0x80 && value <= 0x9F) {
            out += Windows1252(static_cast<std::uint32_t>(value));
        } else {
            out += static_cast<char32_t>(value);
        }
        return true;
    }
    // The longest name that the text starts with, by looking at every name.
    const NamedReference* best = nullptr;
    for (const NamedReference& name : kNames) {
        // Only a longer name can replace the best one so far, so the result does not depend on the
        // table's order when a name is the beginning of another.
        if (best != nullptr && name.length <= best->length) continue;
        if (c.input.size() - c.position < name.length) continue;
        bool match = true;
        for (unsigned k = 0; k < name.length && match; ++k) {
            match = c.input[c.position + k] == static_cast<char32_t>(static_cast<unsigned char>(name.name[k]));
        }
        if (match) best = &name;
    }
    if (best == nullptr) return false;
    c.position += best->length;
    out += best->first;
    if (best->second != 0) out += best->second;
    return true;
}

enum class TokenKind { String, StartTag, EndTag, Timestamp, End };

struct Token {
    TokenKind kind;
    Text value;  // string, tag name, or timestamp text
};

// Line feed counts here, unlike in Cursor::skipWhitespace, because a tag may run over several
// lines of cue text.
bool IsTagSpace(char32_t c) { return c == U'\t' || c == U'\n' || c == U'\f' || c == U' '; }

// "WebVTT cue text tokenizer": one token from c.position.
Token NextToken(Cursor& c) {
    // The call always starts in Data and returns at the end of one token. result becomes the
    // token's value, while buffer takes the annotation, which is not returned.
    enum class State { Data, Tag, StartTag, Class, Annotation, EndTag, TimestampTag } state = State::Data;
    Text result, buffer;
    for (;;) {
        // At the end ch is 0, so each state handles eof before it relies on ch. A tag left open
        // there still counts: "a<b" gives the string "a" and then a start tag b.
        const bool eof = c.pastEnd();
        const char32_t ch = eof ? 0 : c.at();
        switch (state) {
            case State::Data:
                if (!eof && ch == U'&') {
                    ++c.position;
                    // The reference has already moved the cursor past itself, so continue avoids
                    // the step at the end of the loop, which would lose a character.
                    if (!ConsumeReference(c, 0, result)) result += U'&';
                    continue;
                }
                if (!eof && ch == U'<') {
                    // With text in hand the string is returned first and the '<' stays unread; the
                    // next call finds it with an empty result and enters the tag.
                    if (result.empty()) {
                        state = State::Tag;
                        break;
                    }
                    return {TokenKind::String, result};
                }
                if (eof) return result.empty() ? Token{TokenKind::End, {}} : Token{TokenKind::String, result};
                result += ch;
                break;
            case State::Tag:
                if (eof) return {TokenKind::StartTag, result};
                if (IsTagSpace(ch)) {
                    state = State::Annotation;
                } else if (ch == U'.') {
                    state = State::Class;
                } else if (ch == U'/') {
                    state = State::EndTag;
                } else if (IsAsciiDigit(ch)) {
                    // A digit right after '<' makes a timestamp. Its characters are kept but not
                    // checked, since DisplayText ignores the token.
                    result += ch;
                    state = State::TimestampTag;
                } else if (ch == U'>') {
                    ++c.position;
                    return {TokenKind::StartTag, result};
                } else {
                    result += ch;
                    state = State::StartTag;
                }
                break;
            case State::StartTag:
                if (eof) return {TokenKind::StartTag, result};
                if (IsTagSpace(ch)) {
                    state = State::Annotation;
                } else if (ch == U'.') {
                    state = State::Class;
                } else if (ch == U'>') {
                    ++c.position;
                    return {TokenKind::StartTag, result};
                } else {
                    result += ch;
                }
                break;
            case State::Class:
                if (eof) return {TokenKind::StartTag, result};
                if (IsTagSpace(ch)) {
                    state = State::Annotation;
                } else if (ch == U'>') {
                    ++c.position;
                    return {TokenKind::StartTag, result};
                }
                break;  // class names are not kept
            case State::Annotation:
                if (eof) return {TokenKind::StartTag, result};
                if (ch == U'&') {
                    ++c.position;
                    // Passing '>' leaves an ampersand directly before the end of the tag as a
                    // plain character, so the tag still closes there.
                    if (!ConsumeReference(c, U'>', buffer)) buffer += U'&';
                    continue;
                }
                if (ch == U'>') {
                    ++c.position;
                    return {TokenKind::StartTag, result};
                }
                buffer += ch;
                break;
            case State::EndTag:
                if (eof) return {TokenKind::EndTag, result};
                if (ch == U'>') {
                    ++c.position;
                    return {TokenKind::EndTag, result};
                }
                result += ch;
                break;
            case State::TimestampTag:
                if (eof) return {TokenKind::Timestamp, result};
                if (ch == U'>') {
                    ++c.position;
                    return {TokenKind::Timestamp, result};
                }
                result += ch;
                break;
        }
        // Reached when a state has used up the current character, including the separators that
        // only change the state. Branches that return or continue have set the cursor themselves.
        ++c.position;
    }
}

// A node owns its children through unique_ptr, while parent is a plain pointer back, null for the
// root. Nodes live on the heap, so these pointers stay valid when a children vector grows.
struct Node {
    Text kind;  // "" for the root and for text
    Text text;  // a text node's characters
    bool isText = false;
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
};

// Walks the tree in document order. For "<ruby>A<rt>b</rt></ruby>C" the rt branch is cut off as a
// whole and the result is "AC".
void TextContent(const Node& node, Text& out) {
    if (node.isText) {
        out += node.text;
        return;
    }
    if (node.kind == U"rt") return;
    for (const auto& child : node.children) TextContent(*child, out);
}

}  // namespace

File Parse(const std::string& bytes, std::int64_t maxMilliseconds) {
    Text decoded = Decode(bytes);
    // Only one byte order mark is removed; a second one stays and makes the signature fail.
    if (!decoded.empty() && decoded[0] == U'\uFEFF') decoded.erase(0, 1);
    Text input;
    // Done before any other step, so the rest of Parse meets LF as its only line end. "a\r\nb\rc"
    // becomes three lines, and CR LF counts once.
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const char32_t ch = decoded[i];
        if (ch == 0) {
            input += U'\uFFFD';
        } else if (ch == U'\r') {
            input += U'\n';
            if (i + 1 < decoded.size() && decoded[i + 1] == U'\n') ++i;
        } else {
            input += ch;
        }
    }
    File file{false, {}};
    if (input.size() < 6) return file;
    if (input.compare(0, 6, U"WEBVTT") != 0) return file;
    // The signature must be the whole first word: "WEBVTT" alone or followed by a space, tab or LF
    // passes, "WEBVTTX" does not.
    if (input.size() > 6 && input[6] != U' ' && input[6] != U'\t' && input[6] != U'\n') return file;
    file.webVtt = true;
    Cursor c{input};
    while (!c.pastEnd() && c.at() != U'\n') ++c.position;
    // A file with nothing after its signature line is valid and has no cues.
    if (c.pastEnd()) return file;
    ++c.position;
    if (c.pastEnd()) return file;
    Cue ignored;
    // Text directly under the signature belongs to the header and is read without giving a cue. If
    // it contains an arrow line, the cursor is put back there and the loop below reads that line
    // as a cue block.
    if (c.at() != U'\n') CollectBlock(c, true, maxMilliseconds, ignored);
    while (!c.pastEnd() && c.at() == U'\n') ++c.position;
    // Empty lines are skipped before each round, so CollectBlock starts on a line with text.
    // Blocks without valid timings, comments for example, add nothing.
    while (!c.pastEnd()) {
        Cue cue;
        if (CollectBlock(c, false, maxMilliseconds, cue)) file.cues.push_back(cue);
        while (!c.pastEnd() && c.at() == U'\n') ++c.position;
    }
    return file;
}

// Accepts any text without failing: unknown tags and unmatched end tags are dropped, and elements
// still open at the end simply stay in the tree.
std::string DisplayText(const std::string& cueText) {
    const Text input = Decode(cueText);
    Cursor c{input};
    Node root;
    Node* current = &root;
    for (;;) {
        Token token = NextToken(c);
        if (token.kind == TokenKind::End) break;
        switch (token.kind) {
            case TokenKind::String: {
                auto text = std::make_unique<Node>();
                text->isText = true;
                text->text = token.value;
                text->parent = current;
                current->children.push_back(std::move(text));
                break;
            }
            case TokenKind::StartTag: {
                const Text& name = token.value;
                // An rt counts only directly inside ruby. Elsewhere its tag is ignored like an
                // unknown one, so its text is kept: "<rt>x</rt>" shows "x".
                const bool known = name == U"c" || name == U"i" || name == U"b" || name == U"u" || name == U"ruby" ||
                                   name == U"v" || name == U"lang" || (name == U"rt" && current->kind == U"ruby");
                if (!known) break;
                auto element = std::make_unique<Node>();
                element->kind = name;
                element->parent = current;
                // Taken before the move, after which element is null; the node itself does not
                // move.
                Node* raw = element.get();
                current->children.push_back(std::move(element));
                current = raw;
                break;
            }
            case TokenKind::EndTag:
                // Only the innermost open element can be closed. In "<b><i>x</b>y" the </b> is
                // ignored and "y" goes into the i node.
                if (current != &root && token.value == current->kind) {
                    current = current->parent;
                } else if (token.value == U"ruby" && current->kind == U"rt") {
                    // </ruby> also closes an rt that is still open. An rt is created only under
                    // ruby, so going up two levels always reaches a node.
                    current = current->parent->parent;
                }
                break;
            case TokenKind::Timestamp:
            case TokenKind::End: break;  // no text either way
        }
    }
    Text out;
    TextContent(root, out);
    return Encode(out);
}

}  // namespace testsupport::webvttmodel
