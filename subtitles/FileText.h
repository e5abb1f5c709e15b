// Reading a whole file as text with uniform line ends.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace filetext {

// Reads `file` from its current position to its end, `chunkSize` bytes per
// read (at least 1), and returns its lines, each followed by one LF: every
// LF, CR LF or lone CR becomes one LF, a last line without a line end gets
// an LF too, and one more LF is appended after all, so empty input gives
// "\n". A CR at the end of one read and an LF at the start of the next are
// one line end. Every other byte is kept. A read error ends the text as if
// the file ended there. The file is left open.
std::string readUniformText(std::FILE* file, std::size_t chunkSize);

// The same text made of bytes already in memory, as readUniformText makes it
// of a file that holds them.
std::string UniformText(std::string_view bytes);

}  // namespace filetext
