// Reading a file as the loader does, and numbering its lines.
//
// Lines are numbered from 1 the way the file reader ends them: LF, CR LF
// and a lone CR each end one line (on Windows the C runtime's text mode
// first joins CR LF pairs and stops at a byte 0x1A, see ReadingRules).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "subtitles/SubtitleFile.h"

namespace check {

// How the platform's text-mode reading treats the bytes before the line
// reader sees them.
struct ReadingRules {
    bool joinsCrLf = false;    // a CR LF pair reaches the reader as one LF
    bool endsAtCtrlZ = false;  // a byte 0x1A ends the text

    // The rules of the platform this is built for (Windows: both).
    static ReadingRules native();
};

// Line numbers of byte offsets.
class LineMap {
public:
    // Lines of the loader's text: each LF ends one line.
    static LineMap ofText(std::string_view text);
    // Lines of the file's bytes as the file reader ends them under `rules`
    // (joinsCrLf only: bytes after a 0x1A are numbered as if reading went
    // on, so that the lines before it keep their numbers).
    static LineMap ofBytes(std::string_view bytes, ReadingRules rules);

    // The 1-based line that holds the byte at `offset` (an offset at the very
    // end belongs to the line after the last line end).
    std::size_t line(std::size_t offset) const;
    // The same, walking forward from line `from` (0, or a line that starts
    // at or before `offset`): for offsets met in rising order, in time
    // linear in the lines passed.
    std::size_t lineOnward(std::size_t offset, std::size_t from) const;
    // Offset of the first byte of a 1-based line; the end of the mapped text
    // for a line past the last.
    std::size_t lineStart(std::size_t line) const {
        if (line == 0 || line > mStarts.size()) return mData.size();
        return mStarts[line - 1];
    }
    // The line's bytes without its line end.
    std::string_view lineText(std::size_t line) const {
        if (line == 0 || line > mStarts.size()) return std::string_view();
        return mData.substr(mStarts[line - 1], lineEnd(line) - mStarts[line - 1]);
    }
    // Number of lines that start in the mapped text.
    std::size_t lineCount() const { return mStarts.size(); }

private:
    // Offset of a line's line end (or of the end of the mapped text).
    std::size_t lineEnd(std::size_t line) const {
        if (!mEnds.empty()) return mEnds[line - 1];
        // A map of the loader's text: a line ends one byte before the next
        // begins, the last at its LF or at the text's end.
        if (line < mStarts.size()) return mStarts[line] - 1;
        return mData.back() == '\n' ? mData.size() - 1 : mData.size();
    }

    std::string_view mData;
    std::vector<std::size_t> mStarts;  // offset of each line's first byte
    std::vector<std::size_t> mEnds;    // offset of each line's line end; empty for the loader's text (lineEnd)
};

// The starts of the lines of a file's bytes, as LineMap::ofBytes numbers
// them, found walking forward: for lines asked in rising order, without a
// map of them all.
class ByteLineWalk {
public:
    ByteLineWalk(std::string_view bytes, ReadingRules rules) : mBytes(bytes), mRules(rules) {}
    // LineMap::lineStart of the 1-based line, at or after the one last asked for.
    std::size_t startOf(std::size_t line);

private:
    std::string_view mBytes;
    ReadingRules mRules;
    std::size_t mLine = 1;   // the line that starts at mStart
    std::size_t mStart = 0;  // bytes.size() past the last line
};

// The module's limit on the size of a file it loads: above it the module
// refuses the file, and so does the check.
using subtitles::kMaxFileBytes;

enum class ReadOutcome {
    Read,
    Unreadable,  // it exists but does not open or read (`error` tells why)
    TooLarge,
    Missing,  // nothing by that name
    Folder,
    StreamOrDevice,  // a named pipe, a socket or a device: never read
};

// The file's bytes, read once in binary mode and opened the way the module
// opens it (platform::OpenForReading: no wait on a pipe, the kind told from
// the descriptor); a file above kMaxFileBytes (by its size, or by what
// reading it gives) is refused. For Unreadable, `error` (when given) gets
// the system's error number.
ReadOutcome ReadFileBytes(const std::string& path, std::string& bytes, int* error = nullptr);

// The text the SubRip parser makes of these bytes under `rules`: what
// LoaderTextOf gives for a file that holds them.
std::string LoaderText(std::string_view bytes, ReadingRules rules);

// The file's bytes and the loader's text of them.
struct FileTexts {
    std::string_view bytes;
    std::string_view text;
};

// The loader's text of the file's `bytes` under `rules`, in as little memory
// as may be. Where the reader would change none of the bytes (no CR, and no
// byte 0x1A where it ends the text), the text is the bytes with its line ends
// added after them: they are added to `bytes`, and both views are of it.
// Otherwise the text is made in `text`. Either way the views are of the two
// strings, which must outlive them.
FileTexts ShareLoaderText(std::string& bytes, std::string& text, ReadingRules rules);

// The file's text exactly as the SubRip parser reads it (the parsers'
// SubtitleParser::getFileData): "" when it cannot be opened.
std::string LoaderTextOf(const std::string& path);

}  // namespace check
