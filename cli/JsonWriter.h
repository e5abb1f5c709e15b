// A small writer of JSON documents, indented by two spaces per level.
//
//   std::string out;
//   cli::JsonWriter json(out);
//   json.beginObject();
//   json.key("count"); json.value(3);
//   json.endObject();
//
// Strings are byte strings, taken as UTF-8. Valid UTF-8 sequences are
// written as they are; '"', '\\' and the control bytes 0x00 to 0x1F and 0x7F
// are escaped (\n, \r, \t, \b, \f or \u00XX); every byte that is not part of
// a valid UTF-8 sequence becomes U+FFFD, written as \ufffd, one for each
// byte (or each truncated sequence), so the document is always valid UTF-8
// and nothing of the original is silently merged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace cli {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : mOut(out) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // The name of the next member of the current object.
    void key(std::string_view name);

    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(bool flag);
    void null();
    template <typename Integer,
              typename = std::enable_if_t<std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>>>
    void value(Integer number) {
        if constexpr (std::is_signed_v<Integer>) {
            number64(static_cast<int64_t>(number));
        } else {
            unsigned64(static_cast<uint64_t>(number));
        }
    }

private:
    void number64(int64_t number);
    void unsigned64(uint64_t number);
    // Comma, line break and indentation before a value or a key.
    void beforeItem();
    void open(char bracket);
    void close(char bracket);

    std::string& mOut;
    std::vector<bool> mHasItems;  // per open level: something written already
    bool mAfterKey = false;
};

// `text` as a quoted JSON string (see above for the escaping).
std::string JsonString(std::string_view text);

}  // namespace cli
