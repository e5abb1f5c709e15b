#include "subtitles/FileText.h"

#include <cstring>

namespace filetext {
namespace {

// Turns the line ends of data[from, to) into single LFs, moving the bytes
// down so that they follow data[0, kept); returns the new kept length.
// `afterCR` carries a CR that ended the previous piece, so that an LF
// starting this piece is taken as part of that line end.
std::size_t uniformLineEnds(char* data, std::size_t kept, std::size_t from, std::size_t to,
                            bool& afterCR) {
    std::size_t read = from;
    if (afterCR && read < to) {
        if (data[read] == '\n') ++read;
        afterCR = false;
    }
    while (read < to) {
        const void* hit = std::memchr(data + read, '\r', to - read);
        const std::size_t stop = hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - data) : to;
        if (kept != read) std::memmove(data + kept, data + read, stop - read);
        kept += stop - read;
        read = stop;
        if (hit == nullptr) break;
        data[kept++] = '\n';
        ++read;
        if (read == to) {
            afterCR = true;
        } else if (data[read] == '\n') {
            ++read;
        }
    }
    return kept;
}

}  // namespace

std::string readUniformText(std::FILE* file, std::size_t chunkSize) {
    if (chunkSize == 0) chunkSize = 1;
    std::string text;
    std::size_t kept = 0;
    bool afterCR = false;
    for (;;) {
        // The bytes are read straight into the result and compacted there:
        // the text never grows while its line ends are made uniform.
        if (text.size() < kept + chunkSize) text.resize(kept + chunkSize);
        const std::size_t got = std::fread(&text[kept], 1, chunkSize, file);
        kept = uniformLineEnds(&text[0], kept, kept, kept + got, afterCR);
        if (got < chunkSize) break;  // end of file or read error
    }
    text.resize(kept);
    if (kept != 0 && text[kept - 1] != '\n') text += '\n';
    text += '\n';
    return text;
}

}  // namespace filetext
