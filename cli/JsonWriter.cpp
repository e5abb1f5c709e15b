/*
 * Builds indented JSON text in mOut, one call at a time. mHasItems is a stack with a flag for each
 * open object or array: its depth sets the indentation and its top flag tells whether a comma is
 * due. Keys, values and opening brackets go through beforeItem, which writes that separator. The
 * caller must pair each begin with its end and follow each key with one value.
 */
#include "cli/JsonWriter.h"

#include "check/Encoding.h"

namespace cli {

std::string JsonString(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                default:
                    if (c < 0x20 || c == 0x7F) {
                        out += "\\u00";
                        out += kHex[c >> 4];
                        out += kHex[c & 15];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        size_t bad = 1;
        const size_t length = check::Utf8Length(text, i, bad);
        if (length == 0) {
            out += "\\ufffd";
            // An invalid sequence becomes one replacement character, and `bad` says how many bytes
            // it covers.
            i += bad;
        } else {
            out.append(text.data() + i, length);
            i += length;
        }
    }
    out += '"';
    return out;
}

void JsonWriter::beforeItem() {
    // A value after its key stays on the key's line, so the flag is used up and no separator is
    // written.
    if (mAfterKey) {
        mAfterKey = false;
        return;
    }
    if (mHasItems.empty()) return;
    if (mHasItems.back()) mOut += ',';
    mHasItems.back() = true;
    mOut += '\n';
    mOut.append(2 * mHasItems.size(), ' ');
}

void JsonWriter::open(char bracket) {
    // Must run before the push: the bracket is an item of the enclosing container, not of the one
    // it opens.
    beforeItem();
    mOut += bracket;
    mHasItems.push_back(false);
}

void JsonWriter::close(char bracket) {
    const bool hadItems = !mHasItems.empty() && mHasItems.back();
    // Popping before indenting lines the bracket up with the line that opened it. An empty
    // container closes at once, as "{}", and closing the outermost one ends the text with a line
    // feed.
    if (!mHasItems.empty()) mHasItems.pop_back();
    if (hadItems) {
        mOut += '\n';
        mOut.append(2 * mHasItems.size(), ' ');
    }
    mOut += bracket;
    if (mHasItems.empty()) mOut += '\n';
}

void JsonWriter::beginObject() { open('{'); }
void JsonWriter::endObject() { close('}'); }
void JsonWriter::beginArray() { open('['); }
void JsonWriter::endArray() { close(']'); }

void JsonWriter::key(std::string_view name) {
    beforeItem();
    mOut += JsonString(name);
    mOut += ": ";
    // Set only after beforeItem has placed the key, so that it affects the next item instead.
    mAfterKey = true;
}

void JsonWriter::value(std::string_view text) {
    beforeItem();
    mOut += JsonString(text);
}

void JsonWriter::value(bool flag) {
    beforeItem();
    mOut += flag ? "true" : "false";
}

void JsonWriter::null() {
    beforeItem();
    mOut += "null";
}

void JsonWriter::number64(int64_t number) {
    beforeItem();
    mOut += std::to_string(number);
}

void JsonWriter::unsigned64(uint64_t number) {
    beforeItem();
    mOut += std::to_string(number);
}

}  // namespace cli
