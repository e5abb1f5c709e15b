// Reading a whole file as text with uniform line ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace subtitles {

// The most bytes a subtitle file may hold: 1 GiB. No subtitle file comes
// near it (the largest in real use, captions that drive lighting cues, are
// around 100 MB); anything larger is refused before it is read, and a file
// whose size is unknown or wrong is refused once its reading passes it.
inline constexpr std::uint64_t kMaxFileBytes = std::uint64_t(1) << 30;

// Why a file was not read: it is larger than kMaxFileBytes, or it is not a
// file (a pipe or a device put at its path).
class FileRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads `file` from its current position to its end, `chunkSize` bytes per
// read (at least 1), and returns its lines, each followed by one LF: every
// LF, CR LF or lone CR becomes one LF, a last line without a line end gets
// an LF too, and one more LF is appended after all, so empty input gives
// "\n". A CR at the end of one read and an LF at the start of the next are
// one line end. Every other byte is kept. A read error ends the text as if
// the file ended there. Throws FileRefused, having read at most one byte
// more, once more than `limit` bytes have come. The file is left open.
std::string ReadUniformText(std::FILE* file, std::size_t chunkSize, std::uint64_t limit = kMaxFileBytes);

// Bytes in memory that are not cleared when they are made: room is taken
// with new char[], and the reading writes every byte before it is used. It
// holds what ReadUniformBuffer reads, for a reader that only looks at it.
class TextBuffer {
public:
    std::size_t size() const { return length; }
    std::size_t capacity() const { return room; }
    char* data() { return bytes.get(); }
    const char* data() const { return bytes.get(); }
    std::string_view view() const { return std::string_view(bytes.get(), length); }
    // At least n bytes of room; the bytes held are kept.
    void reserve(std::size_t n);
    // n bytes held: the first ones kept, any new ones not yet written.
    void resize(std::size_t n);
    void push_back(char c);

private:
    std::unique_ptr<char[]> bytes;
    std::size_t length = 0;
    std::size_t room = 0;
};

// ReadUniformText's text in a TextBuffer: the same bytes, read without
// clearing the room they are read into first.
TextBuffer ReadUniformBuffer(std::FILE* file, std::size_t chunkSize, std::uint64_t limit = kMaxFileBytes);

// The same text made of bytes already in memory, as ReadUniformText makes it
// of a file that holds them.
std::string UniformText(std::string_view bytes);

// Makes the bytes in `text` into that text in place. Only CR bytes change, so
// bytes without a CR stay as they are, with the line ends added after them
// (at most two bytes).
void MakeUniformText(std::string& text);

}  // namespace subtitles
