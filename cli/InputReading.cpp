/*
 * Finds, reads and vets an input file, turning each failure into a sentence for the user.
 * ReadInput goes through three stages: the name is checked before the file is touched, then the
 * bytes are read, then their content is judged. Each stage gives a problem text, and an empty one
 * means go on. ResolveThroughModule stands apart: it turns the user's path into the one to read.
 */
#include "cli/InputReading.h"

#include <cerrno>
#include <exception>
#include <iostream>

#include "check/Encoding.h"
#include "cli/FileWording.h"
#include "cli/Session.h"
#include "subtitles/SubtitleFile.h"

namespace cli {

std::string ReadProblem(const std::string& path, check::ReadOutcome outcome, int error) {
    switch (outcome) {
        case check::ReadOutcome::Read: return "";
        case check::ReadOutcome::Missing: return "there is no file " + Quoted(path);
        case check::ReadOutcome::Folder: return Quoted(path) + " is a folder, not a file";
        case check::ReadOutcome::StreamOrDevice:
            return Quoted(path) + " is a named pipe or a device, not a file; the actor does not read it";
        case check::ReadOutcome::TooLarge:
            // The shift turns bytes into whole GiB: 2147483648 >> 30 is 2.
            return Quoted(path) + " is larger than " + std::to_string(check::kMaxFileBytes >> 30) +
                   " GiB, the most the actor loads";
        case check::ReadOutcome::Unreadable:
            // Without an error number the reason falls back to EACCES, as 0 would describe
            // success.
            return Quoted(path) + " cannot be read: " + Reason(error != 0 ? error : EACCES);
    }
    return "";
}

std::string ContentProblem(std::string_view bytes) {
    if (bytes.empty()) return "the file is empty (0 bytes)";
    bool mark = false;
    const check::Encoding wide = check::WideEncoding(bytes, mark);
    if (wide != check::Encoding::None) {
        // The size of the mark equals the code unit: 2 bytes for UTF-16, 4 for UTF-32. The
        // undecided case counts as 4, for its FF FE 00 00. Other wide input returns here, since
        // its many NULs would fail the binary test below.
        const std::size_t unit = wide == check::Encoding::Utf16LE || wide == check::Encoding::Utf16BE ? 2 : 4;
        if (mark && bytes.size() == unit) return "the file holds only a byte-order mark";
        return "";
    }
    std::string_view rest = bytes;
    // The mark goes first, or a file of a mark and blank lines would not count as blank.
    if (rest.substr(0, 3) == "\xEF\xBB\xBF") {
        rest.remove_prefix(3);
        if (rest.empty()) return "the file holds only a byte-order mark";
    }
    if (rest.find_first_not_of(" \t\r\n") == std::string_view::npos) return "the file holds only blank lines";
    // Text has few control bytes; a stray NUL or two is a fault of a text
    // file (check names it), many are a binary file. The wide encodings
    // were told above.
    const std::string_view sample = rest.substr(0, std::size_t{64} * 1024);
    std::size_t controls = 0, nuls = 0;
    for (unsigned char c : sample) {
        if (c == 0) ++nuls;
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != 0x1A && c != 0x1B && c != '\f') ++controls;
    }
    // Multiplying avoids fractions: more than 5% control bytes means binary, and more than 2.5%
    // NULs picks the NUL wording. In a sample of 1000 bytes, 50 controls pass and 51 do not.
    if (controls * 20 > sample.size()) {
        return nuls * 40 > sample.size() ? "the file is not a subtitle file: it holds binary data (NUL bytes)"
                                         : "the file is not a subtitle file: it holds binary data";
    }
    return "";
}

std::string NameProblem(const std::string& path) {
    if (subtitles::FindFormat(path) != nullptr) return "";
    return "the actor loads only names that end in \".srt\" (lower case); " + Quoted(path) + " does not";
}

std::optional<std::string> ResolveThroughModule(const CommonOptions& common, const std::string& file) {
    try {
        // The session lives only long enough to resolve the path. An exception from loading or
        // from resolving ends in the same message.
        const Session probe(common.modulePath, common.folder);
        return probe.resolve(file);
    } catch (const std::exception& e) {
        std::cerr << "cuewright: cannot load the module " << common.modulePath << ": " << e.what() << '\n';
        return std::nullopt;
    }
}

bool ReadInput(const std::string& path, std::string& bytes, std::string& problem) {
    problem = NameProblem(path);
    if (!problem.empty()) return false;
    int error = 0;
    const check::ReadOutcome outcome = check::ReadFileBytes(path, bytes, &error);
    if (outcome != check::ReadOutcome::Read) {
        problem = ReadProblem(path, outcome, error);
        return false;
    }
    // `bytes` keeps what was read even when the content is refused.
    problem = ContentProblem(bytes);
    return problem.empty();
}

}  // namespace cli
