#include "cli/RepairSteps.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <new>
#include <random>
#include <system_error>
#include <variant>

#include "actor/Properties.h"
#include "cli/CheckReport.h"
#include "cli/ExpectedCaptions.h"
#include "cli/PathText.h"
#include "cli/Session.h"
#include "cli/TextEncoding.h"
#include "platform/Platform.h"
#include "subtitles/SubRipParser.h"
#include "subtitles/SubtitleFile.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// The system's reason for an error number, in lower case as it reads
// inside a sentence ("permission denied").
std::string Reason(int error) {
    std::string text = std::strerror(error);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && (text.size() < 2 || text[1] < 'A' || text[1] > 'Z')) {
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    }
    return text;
}

std::string TemporaryName(const fs::path& folder, const std::string& stem) {
    std::random_device random;
    char tag[32];
    // Hidden, and named as the module loads it: in the target's format
    // where the target's name is one the module reads, else .srt.
    std::snprintf(tag, sizeof tag, ".fix-%08x-", static_cast<unsigned>(random()));
    std::string name = tag + stem;
    if (subtitles::FindFormat(name) == nullptr) name += ".srt";
    return ArgumentOf(folder / PathOfArgument(name));
}

// Writes a new file; false with the system's reason in `problem`.
bool WriteNewFile(const std::string& path, std::string_view bytes, std::string& problem) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        problem = Reason(errno != 0 ? errno : EACCES);
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (!ok) problem = Reason(errno != 0 ? errno : EIO);
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        problem = Reason(errno != 0 ? errno : EIO);
    }
    return ok;
}

// The middle of a caption, in the float seconds the host hands over; false
// when no such time falls inside it (late in a long file a short caption
// may have none, and then no time shows it).
bool MiddleOf(long start, long end, float& seconds) {
    seconds = static_cast<float>((static_cast<double>(start) + static_cast<double>(end)) / 2000.0);
    const platform::MSec seen = platform::SecondsToMSec(seconds);
    return seen >= start && seen < end;
}

// The module's load of the file a session holds: no error code, and
// `count` captions, at least `promised`.
bool LoadsCaptions(Session& session, std::size_t count, std::size_t promised, std::string& problem) {
    session.message();
    if (session.error() != cuewright::kErrorNone) {
        problem = "the module loads the repaired file with error " + std::to_string(session.error()) + " (" +
                  session.errorName(session.error()) + ")";
        return false;
    }
    const auto loaded = static_cast<std::size_t>(session.count());
    if (loaded < promised || loaded != count) {
        problem = "the module loads " + std::to_string(loaded) +
                  " captions from the repaired file; the repairs "
                  "should give " +
                  std::to_string(std::max(promised, count));
        return false;
    }
    return true;
}

// Whether caption `position`, played at `seconds`, shows `shown`.
bool Shows(Session& session, std::size_t position, float seconds, const std::string& shown, std::string& problem) {
    session.setTime(seconds);
    session.message();
    if (session.text() == shown) return true;
    problem = "caption " + std::to_string(position) + " of the repaired file shows \"" + session.text() +
              "\" through the module, not its text";
    return false;
}

}  // namespace

std::string ReadProblem(const std::string& path, check::ReadOutcome outcome, int error) {
    switch (outcome) {
        case check::ReadOutcome::Read: return "";
        case check::ReadOutcome::Missing: return "there is no file " + Quoted(path);
        case check::ReadOutcome::Folder: return Quoted(path) + " is a folder, not a file";
        case check::ReadOutcome::StreamOrDevice:
            return Quoted(path) + " is a named pipe or a device, not a file; the actor does not read it";
        case check::ReadOutcome::TooLarge:
            return Quoted(path) + " is larger than " + std::to_string(check::kMaxFileBytes >> 30) +
                   " GiB, the most the actor loads";
        case check::ReadOutcome::Unreadable:
            return Quoted(path) + " cannot be read: " + Reason(error != 0 ? error : EACCES);
    }
    return "";
}

std::string ContentProblem(std::string_view bytes) {
    if (bytes.empty()) return "the file is empty (0 bytes)";
    bool mark = false;
    const check::Encoding wide = check::WideEncoding(bytes, mark);
    if (wide != check::Encoding::None) {
        const std::size_t unit = wide == check::Encoding::Utf16LE || wide == check::Encoding::Utf16BE ? 2 : 4;
        if (mark && bytes.size() == unit) return "the file holds only a byte-order mark";
        return "";
    }
    std::string_view rest = bytes;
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
    problem = ContentProblem(bytes);
    return problem.empty();
}

std::vector<std::string> EncodingChoices(const check::EncodingGuess& guess) {
    std::vector<std::string> out;
    for (std::size_t k = 0; k < guess.candidates.size() && k < 3; ++k) {
        const check::EncodingCandidate& c = guess.candidates[k];
        out.push_back(c.name + ": line " + std::to_string(c.sampleLine) + " reads \"" + c.sample + "\"");
    }
    return out;
}

std::string EncodingLead(const check::EncodingGuess& guess) {
    if (guess.candidates.size() < 2) return "is the only candidate that reads the file";
    return "scores " + std::to_string(guess.confidence) + "% above " + guess.candidates[1].name +
           ", the next candidate";
}

std::string EncodingUncertain(const check::EncodingGuess& guess) {
    if (!guess.utf8Lines.empty()) {
        std::string lines;
        for (std::size_t k = 0; k < guess.utf8Lines.size() && k < 5; ++k) {
            lines += (k == 0 ? "" : ", ") + std::to_string(guess.utf8Lines[k]);
        }
        if (guess.utf8Lines.size() > 5) lines += ", ...";
        return std::string("the file mixes UTF-8 (") + (guess.utf8Lines.size() == 1 ? "line " : "lines ") + lines +
               ") with lines that are not UTF-8, so no one encoding reads it whole, and converting it whole would "
               "spoil its UTF-8";
    }
    if (guess.candidates.empty()) {
        return "the file is not UTF-8, and no encoding reads it; name its encoding with --encoding "
               "(such as WINDOWS-1252, ISO-8859-2 or WINDOWS-1251)";
    }
    std::string text = "the file is not UTF-8, and no encoding is clearly right";
    if (guess.candidates.front().controls != 0) text += " (the likeliest still reads control characters)";
    return text;
}

namespace {

// The wide encodings by the names --encoding takes, in any case.
struct WideName {
    const char* name;
    check::Encoding encoding;
    std::string_view mark;
};
constexpr WideName kWideNames[] = {
    {"UTF-16LE", check::Encoding::Utf16LE, std::string_view("\xFF\xFE", 2)},
    {"UTF-16BE", check::Encoding::Utf16BE, std::string_view("\xFE\xFF", 2)},
    {"UTF-32LE", check::Encoding::Utf32LE, std::string_view("\xFF\xFE\0\0", 4)},
    {"UTF-32BE", check::Encoding::Utf32BE, std::string_view("\0\0\xFE\xFF", 4)},
};

const WideName* WideNamed(const std::string& name) {
    for (const WideName& w : kWideNames) {
        const std::string_view n = w.name;
        if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                return a == (b >= 'a' && b <= 'z' ? static_cast<char>(b - 'a' + 'A') : b);
            })) {
            return &w;
        }
    }
    return nullptr;
}

// The refusal for bytes that begin FF FE 00 00 and read alike well, or
// alike badly, in UTF-32LE and UTF-16LE: the two choices, each with the
// first line of text it reads.
std::string WideChoices(std::string_view bytes) {
    std::string problem =
        "the file starts with FF FE 00 00, which is the byte-order mark of UTF-32LE, or that of UTF-16LE "
        "followed by the character U+0000, and the rest does not tell which; name it with --encoding";
    for (const char* name : {"UTF-32LE", "UTF-16LE"}) {
        std::string text, why;
        problem += "\n  --encoding " + std::string(name) + ": ";
        if (!check::WideToUtf8(bytes, WideNamed(name)->encoding, true, text, why)) {
            problem += why;
            continue;
        }
        std::size_t from = 0;
        while (from < text.size() && (text[from] == '\0' || text[from] == '\r' || text[from] == '\n')) ++from;
        std::string line;
        for (std::size_t k = from; k < text.size() && text[k] != '\r' && text[k] != '\n'; ++k) {
            if (text[k] == '\0') {
                line += "\\0";  // as C writes it: the character U+0000
            } else {
                line += text[k];
            }
        }
        problem += "line 1 reads \"" + line.substr(0, 60) + (line.size() > 60 ? "...\"" : "\"") +
                   (check::ReadsAsSubRip(bytes, WideNamed(name)->encoding) ? ", with caption blocks"
                                                                           : ", with no caption block");
    }
    return problem;
}

}  // namespace

bool DecodeInput(std::string_view bytes, const std::optional<std::string>& encoding, Decoded& out,
                 std::string& problem) {
    out = Decoded{};
    // A wide encoding named: read as named, without its mark.
    if (const WideName* named = encoding ? WideNamed(*encoding) : nullptr) {
        if (!check::WideToUtf8(bytes, named->encoding, bytes.substr(0, named->mark.size()) == named->mark, out.utf8,
                               problem)) {
            return false;
        }
        out.wide = true;
        out.from = named->name;
        return true;
    }
    bool mark = false;
    const check::Encoding wide = check::WideEncoding(bytes, mark);
    if (wide == check::Encoding::Utf16OrUtf32LE) {
        problem = WideChoices(bytes);
        return false;
    }
    if (wide != check::Encoding::None) {
        if (!WideToUtf8(bytes, wide, mark, out.utf8, problem)) return false;
        out.wide = true;
        switch (wide) {
            case check::Encoding::Utf16LE: out.from = "UTF-16LE"; break;
            case check::Encoding::Utf16BE: out.from = "UTF-16BE"; break;
            case check::Encoding::Utf32LE: out.from = "UTF-32LE"; break;
            case check::Encoding::Utf32BE: out.from = "UTF-32BE"; break;
            case check::Encoding::None:
            case check::Encoding::Utf16OrUtf32LE: break;
        }
        return true;
    }
    std::optional<std::string> from = encoding;
    if (!from) {
        const check::EncodingGuess guess = check::GuessEncoding(bytes);
        if (guess.utf8) {
            out.utf8 = std::string(bytes);
            return true;
        }
        if (!guess.sure) {
            problem = EncodingUncertain(guess);
            if (!guess.candidates.empty()) {
                problem += "; name the one whose line reads right with --encoding";
                if (!guess.utf8Lines.empty()) problem += ", and only the lines that are not UTF-8 are converted";
            }
            for (const std::string& choice : EncodingChoices(guess)) problem += "\n  --encoding " + choice;
            return false;
        }
        from = guess.candidates.front().name;
        out.confidence = guess.confidence;
        if (guess.candidates.size() > 1) out.runnerUp = guess.candidates[1].name;
    }
    if (*from == "UTF-8") {
        std::size_t bad = 1;
        for (std::size_t i = 0; i < bytes.size();) {
            const std::size_t n = check::Utf8Length(bytes, i, bad);
            if (n == 0) {
                problem = "byte " + std::to_string(i) + " is not UTF-8";
                return false;
            }
            i += n;
        }
        out.utf8 = std::string(bytes);
        return true;
    }
    // Lines of UTF-8 among the others stay as they are; the others alone
    // are read in the encoding named.
    const check::MixedLines mixed = check::FindMixedLines(bytes);
    if (!mixed.utf8.empty()) {
        std::size_t next = 0;
        bool ok = true;
        check::ForEachByteLine(bytes, [&](std::size_t line, std::string_view text, std::string_view end) {
            if (!ok) return;
            if (next < mixed.other.size() && mixed.other[next] == line) {
                ++next;
                std::string converted;
                ok = EightBitToUtf8(text, *from, converted, problem);
                out.utf8 += converted;
            } else {
                out.utf8.append(text.data(), text.size());
            }
            out.utf8.append(end.data(), end.size());
        });
        if (!ok) return false;
        out.from = *from;
        out.keptUtf8Lines = mixed.utf8;
        return true;
    }
    if (!EightBitToUtf8(bytes, *from, out.utf8, problem)) return false;
    out.from = *from;
    return true;
}

bool VerifyThroughModule(const CommonOptions& common, const std::string& path, const check::Diagnosis& repaired,
                         std::size_t promised, std::string& problem) {
    Session session(common.modulePath, std::nullopt);
    session.setFile(path);
    if (!LoadsCaptions(session, repaired.captions.size(), promised, problem)) return false;
    // In a file out of time order what shows depends on the way play went
    // (the search steps from the caption found last): there the count must do.
    for (std::size_t k = 1; k < repaired.captions.size(); ++k) {
        if (repaired.captions[k].start < repaired.captions[k - 1].start) return true;
    }
    for (const check::Caption& c : repaired.captions) {
        // Overlapping captions show by the direction of play.
        if (repaired.accountedFor[c.position - 1]) continue;
        float seconds = 0;
        if (MiddleOf(c.start, c.end, seconds) && !Shows(session, c.position, seconds, c.shown, problem)) return false;
    }
    return true;
}

bool VerifyExpectedThroughModule(const CommonOptions& common, const std::string& path,
                                 const std::vector<ExpectedCaption>& expected, const std::string& sourceName,
                                 std::string& problem) {
    {
        // The module's reading: its text of the file, and its walk of the blocks.
        const std::string text = check::LoaderTextOf(path);
        std::size_t k = 0;
        bool same = true;
        subtitles::ForEachCaption(text, [&](const subtitles::CaptionSpan& span) {
            if (!same) return;
            if (k < expected.size()) {
                const std::string raw(text, span.block.end, span.textEnd - span.block.end);
                same = MatchesCaption(k, span.start, span.end, PublishedText(raw), expected[k], sourceName, problem);
            }
            ++k;
        });
        if (!same) return false;
        if (k != expected.size()) {
            problem = CountProblem(k, expected, sourceName);
            return false;
        }
    }
    ReturnFreedMemory();  // the text, before the module loads its own
    Session session(common.modulePath, std::nullopt);
    session.setFile(path);
    if (!LoadsCaptions(session, expected.size(), expected.size(), problem)) return false;
    // In a file out of time order what shows depends on the way play went
    // (the search steps from the caption found last): there the count must do.
    for (std::size_t k = 1; k < expected.size(); ++k) {
        if (expected[k].start < expected[k - 1].start) return true;
    }
    // Overlapping captions show by the direction of play. In time order, a
    // caption overlaps an earlier one when it starts before the latest end
    // so far, and then the one of that end too (any other it overlaps
    // overlaps that one as well).
    std::vector<bool> overlapped(expected.size(), false);
    std::size_t latest = 0;  // the caption of the latest end so far
    for (std::size_t k = 1; k < expected.size(); ++k) {
        if (expected[k].start < expected[latest].end) overlapped[k] = overlapped[latest] = true;
        if (expected[k].end > expected[latest].end) latest = k;
    }
    for (std::size_t k = 0; k < expected.size(); ++k) {
        if (overlapped[k]) continue;
        float seconds = 0;
        if (!MiddleOf(expected[k].start, expected[k].end, seconds)) continue;
        session.setTime(seconds);
        session.message();
        const std::string shown = session.text();
        if (ShownHash(shown) != expected[k].shown) {
            problem = "caption " + std::to_string(k + 1) + " of the written file shows \"" + shown +
                      "\" through the module, not its text in the input";
            return false;
        }
    }
    return true;
}

std::vector<LoadedCaption> ReadWebVttCaptions(std::string_view text) {
    // The module's load of the text, through the WebVTT row.
    const subtitles::LoadOutcome outcome = subtitles::LoadedSubtitles::fromText(
        *subtitles::FormatWithCode(FormatVtt), text, subtitles::IndexLines::Skip, subtitles::Timeline::WhenAsked);
    std::vector<LoadedCaption> captions;
    if (const auto* failure = std::get_if<subtitles::LoadFailure>(&outcome)) {
        if (*failure == subtitles::LoadFailure::OutOfMemory) throw std::bad_alloc();
        return captions;
    }
    const subtitles::LoadedSubtitles& loaded = std::get<subtitles::LoadedSubtitles>(outcome);
    captions.reserve(loaded.size());
    for (std::size_t k = 0; k < loaded.size(); ++k) {
        captions.push_back(
            {k + 1, static_cast<long>(loaded.startTime(k)), static_cast<long>(loaded.endTime(k)), loaded.shownText(k)});
    }
    return captions;
}

bool VerifyWebVttThroughModule(const CommonOptions& common, const std::string& path,
                               const std::vector<LoadedCaption>& captions, std::size_t promised, std::string& problem) {
    Session session(common.modulePath, std::nullopt);
    session.setFile(path);
    if (!LoadsCaptions(session, captions.size(), promised, problem)) return false;
    // As for SubRip: out of time order the count must do, and a caption
    // that overlaps another shows by the direction of play.
    // In time order a caption overlaps an earlier one when it starts before
    // the latest end so far, and a later one when the next starts before
    // its end.
    long latestEnd = 0;
    std::vector<bool> overlapped(captions.size(), false);
    for (std::size_t k = 0; k < captions.size(); ++k) {
        if (k > 0 && captions[k].start < captions[k - 1].start) return true;
        overlapped[k] = (k > 0 && captions[k].start < latestEnd) ||
                        (k + 1 < captions.size() && captions[k + 1].start < captions[k].end);
        latestEnd = std::max(latestEnd, captions[k].end);
    }
    for (const LoadedCaption& c : captions) {
        if (overlapped[c.position - 1]) continue;
        float seconds = 0;
        if (MiddleOf(c.start, c.end, seconds) && !Shows(session, c.position, seconds, c.shown, problem)) return false;
    }
    return true;
}

namespace {

// WriteVerified of `bytes`; `owned`, when given, holds them and is freed
// once they are in the temporary file, unless the write is in place.
bool WriteThenVerify(const WriteRequest& request, std::string_view bytes, std::string* owned,
                     const std::function<bool(const std::string& path, std::string& problem)>& verify,
                     std::string& written, std::string& problem) {
    written.clear();
    std::error_code error;
    // The file replaced: what a symbolic link names, so that the link stays.
    fs::path replaced = PathOfArgument(request.target);
    if (!request.target.empty() && fs::is_symlink(fs::symlink_status(replaced, error))) {
        const fs::path real = fs::canonical(replaced, error);
        if (!error) replaced = real;
        error.clear();
    }
    fs::path folder;
    if (request.target.empty()) {
        folder = fs::temp_directory_path(error);
        if (error) folder = ".";
    } else {
        folder = replaced.parent_path();
        if (folder.empty()) folder = ".";
    }
    const std::string temporary = TemporaryName(
        folder, request.target.empty() ? "cuewright" + std::string(request.suffix) : ArgumentOf(replaced.filename()));
    std::string reason;
    if (!WriteNewFile(temporary, bytes, reason)) {
        fs::remove(PathOfArgument(temporary), error);
        problem = "cannot write in the folder " + Quoted(ArgumentOf(folder)) + ": " + reason;
        return false;
    }
    auto discard = [&] {
        std::error_code ignored;
        fs::remove(PathOfArgument(temporary), ignored);
    };
    if (owned != nullptr && !request.inPlace) {
        std::string().swap(*owned);
        bytes = std::string_view();
    }
    try {
        if (!verify(temporary, problem)) {
            discard();
            return false;
        }
    } catch (const std::exception& e) {
        discard();
        problem = std::string("the module could not load the repaired file: ") + e.what();
        return false;
    }
    if (request.target.empty() || request.dryRun || (request.inPlace && bytes == request.originalBytes)) {
        discard();
        return true;
    }
    std::string original;
    if (request.inPlace) {
        // The original is kept under the name the user gave, FILE.orig: a
        // second name for the very file (its bytes, times and permissions),
        // or a copy where the folder takes no second name.
        original = request.target + ".orig";
        fs::create_hard_link(replaced, PathOfArgument(original), error);
        if (error) {
            error.clear();
            fs::copy_file(replaced, PathOfArgument(original), fs::copy_options::none, error);
        }
        if (error) {
            discard();
            problem = "cannot keep the original as " + Quoted(original) + ": " + error.message();
            return false;
        }
    }
    // The replaced file's permissions carry over.
    std::error_code ignored;
    if (fs::exists(replaced, ignored)) {
        const fs::perms perms = fs::status(replaced, ignored).permissions();
        if (!ignored) fs::permissions(PathOfArgument(temporary), perms, ignored);
    }
    fs::rename(PathOfArgument(temporary), replaced, error);
    if (error) {
        discard();
        if (!original.empty()) fs::remove(PathOfArgument(original), ignored);
        problem = "cannot write " + Quoted(request.target) + ": " + error.message();
        return false;
    }
    written = request.target;
    return true;
}

}  // namespace

bool WriteVerified(const WriteRequest& request, const std::string& bytes,
                   const std::function<bool(const std::string& path, std::string& problem)>& verify,
                   std::string& written, std::string& problem) {
    return WriteThenVerify(request, bytes, nullptr, verify, written, problem);
}

bool WriteVerified(const WriteRequest& request, std::string&& bytes,
                   const std::function<bool(const std::string& path, std::string& problem)>& verify,
                   std::string& written, std::string& problem) {
    return WriteThenVerify(request, bytes, &bytes, verify, written, problem);
}

void WrittenJson(JsonWriter& json, const std::string& written) {
    json.key("written");
    if (written.empty())
        json.null();
    else
        json.value(Utf8OfArgument(written));
}

// --- Repair (SubRip) -------------------------------------------------------

namespace {

// Applies the edits of one diagnosis, from the bottom of the file up so
// that the line numbers above stay valid; an edit that touches lines an
// applied one changed waits for the next pass.
//
// `rewritten` marks the input lines an edit replaced; `promised` counts the
// blocks the repairs make loadable (near misses of the timing line that
// did not load), which the module must then load.
std::size_t ApplyEdits(const check::Diagnosis& diagnosis, int pass, Document& doc, std::vector<Applied>& applied,
                       std::vector<bool>& rewritten, std::size_t& promised) {
    struct Pending {
        const check::Finding* finding;
        const check::Edit* edit;
    };
    std::vector<Pending> pending;
    for (const check::Finding& f : diagnosis.findings) {
        for (const check::Edit& e : f.edits) pending.push_back({&f, &e});
    }
    // Lower down first; at one line, a replacement before an insertion.
    std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) {
        if (a.edit->firstLine != b.edit->firstLine) return a.edit->firstLine > b.edit->firstLine;
        return a.edit->lastLine > b.edit->lastLine;
    });
    // Which edits apply: from the bottom up, each above the lines changed
    // so far (those below it do not move the lines it names).
    const std::size_t lineCount = doc.lines.size();
    std::size_t limit = lineCount + 1;  // the first line changed so far
    std::size_t count = 0;
    std::vector<const check::Edit*> accepted;
    std::map<const check::Finding*, std::size_t> appliedOf;  // edits applied, by finding
    for (const Pending& p : pending) {
        const check::Edit& e = *p.edit;
        const bool insertion = e.lastLine + 1 == e.firstLine;
        if (e.firstLine == 0 || e.firstLine > lineCount + 1) continue;
        if (insertion ? e.firstLine > limit : e.lastLine >= limit || e.lastLine > lineCount) continue;
        accepted.push_back(&e);
        limit = e.firstLine;
        applied.push_back(Applied{KindName(p.finding->kind), p.finding->line, e, pass});
        ++count;
        ++appliedOf[p.finding];
    }
    // Then the document in one pass from the top.
    std::vector<Line> lines;
    lines.reserve(lineCount + accepted.size());
    std::size_t next = 1;  // the next line of the document to keep
    for (auto it = accepted.rbegin(); it != accepted.rend(); ++it) {
        const check::Edit& e = **it;
        for (; next < e.firstLine; ++next) lines.push_back(doc.lines[next - 1]);
        std::string_view lastEnd = doc.lineEnd;
        if (e.lastLine + 1 != e.firstLine) {
            lastEnd = doc.lines[e.lastLine - 1].end;
            for (std::size_t k = e.firstLine; k <= e.lastLine; ++k) {
                if (doc.lines[k - 1].origin != 0) rewritten[doc.lines[k - 1].origin] = true;
            }
            next = e.lastLine + 1;
        }
        for (std::size_t i = 0; i < e.lines.size(); ++i) {
            lines.push_back(Line{doc.keep(e.lines[i]), i + 1 == e.lines.size() ? lastEnd : doc.lineEnd, 0});
        }
    }
    for (; next <= lineCount; ++next) lines.push_back(doc.lines[next - 1]);
    doc.lines = std::move(lines);
    for (const auto& [finding, edits] : appliedOf) {
        if (finding->kind == check::Kind::NearMissTiming &&
            finding->as<check::NearMiss>().fate != check::Fate::LoadsAsRead && edits == finding->edits.size()) {
            ++promised;
        }
    }
    return count;
}

// The lines of caption text in the document that come from input lines (by
// origin), in file order: the repairs must keep them all as caption text.
// The texts are views of the document's lines.
std::vector<std::pair<std::size_t, std::string_view>> CaptionLinesKept(const check::Diagnosis& d,
                                                                       const std::vector<Line>& lines) {
    std::vector<std::pair<std::size_t, std::string_view>> kept;
    auto keep = [&](std::size_t from, std::size_t to) {
        for (std::size_t line = from; line <= to && line <= lines.size(); ++line) {
            const Line& l = lines[line - 1];
            if (l.origin != 0 && !l.text.empty()) kept.emplace_back(l.origin, l.text);
        }
    };
    for (const check::Caption& c : d.captions) keep(c.timingLine + 1, c.lastLine);
    // The text of a block the loader does not recognise is caption text as
    // its author meant it, wherever the loader puts it.
    for (const check::Finding& f : d.findings) {
        if (f.kind == check::Kind::NearMissTiming && f.as<check::NearMiss>().fate != check::Fate::LoadsAsRead)
            keep(f.line + 1, f.lastLine);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    return kept;
}

// The lines of each caption's block, [first, last) as 0-based indexes into
// the document: from its index line to the next block's index line.
std::vector<std::pair<std::size_t, std::size_t>> BlockRanges(const check::Diagnosis& d, const Document& doc) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        const std::size_t first = d.captions[k].indexLine - 1;
        const std::size_t last = k + 1 < d.captions.size() ? d.captions[k + 1].indexLine - 1 : doc.lines.size();
        ranges.emplace_back(first, last);
    }
    return ranges;
}

// A block ends with a blank line before another follows.
void EndWithBlankLine(std::vector<Line>& block, std::string_view lineEnd) {
    if (block.empty()) return;
    if (block.back().end.empty()) block.back().end = lineEnd;
    if (!block.back().text.empty()) block.push_back(Line{"", lineEnd, 0});
}

// Stable, by start time: the blocks reordered, what stands before the
// first block left in place.
bool SortByStart(const check::Diagnosis& d, Document& doc) {
    if (d.captions.empty()) return false;
    const auto ranges = BlockRanges(d, doc);
    std::vector<std::size_t> order(d.captions.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return d.captions[a].start < d.captions[b].start; });
    if (std::is_sorted(order.begin(), order.end())) return false;
    std::vector<Line> lines(doc.lines.begin(), doc.lines.begin() + static_cast<std::ptrdiff_t>(ranges[0].first));
    for (std::size_t n = 0; n < order.size(); ++n) {
        const auto [first, last] = ranges[order[n]];
        std::vector<Line> block(doc.lines.begin() + static_cast<std::ptrdiff_t>(first),
                                doc.lines.begin() + static_cast<std::ptrdiff_t>(last));
        if (n + 1 < order.size()) EndWithBlankLine(block, doc.lineEnd);
        lines.insert(lines.end(), block.begin(), block.end());
    }
    doc.lines = std::move(lines);
    return true;
}

// Index lines 1, 2, 3, ... in file order.
std::size_t Renumber(const check::Diagnosis& d, Document& doc) {
    std::size_t changed = 0;
    for (const check::Caption& c : d.captions) {
        Line& line = doc.lines[c.indexLine - 1];
        const std::string number = std::to_string(c.position);
        if (line.text != number) line = Line{doc.keep(number), line.end, 0}, ++changed;
    }
    return changed;
}

// Captions with the same start and end become the first of them, the
// texts one below the other; a text that is there already (check::SameText)
// is not written again, since the actor showed it once. Returns how many
// captions were merged away.
std::size_t MergeSameTimes(const check::Diagnosis& d, Document& doc, std::vector<bool>& rewritten) {
    const auto ranges = BlockRanges(d, doc);
    // Each caption goes into the first one with its times.
    std::vector<std::size_t> into(d.captions.size());
    std::map<std::pair<long, long>, std::size_t> firstWithTimes;
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        into[k] = firstWithTimes.try_emplace({d.captions[k].start, d.captions[k].end}, k).first->second;
    }
    std::vector<std::vector<Line>> extra(d.captions.size());
    std::vector<std::vector<std::size_t>> texts(d.captions.size());  // the captions whose text each holds
    std::size_t merged = 0;
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        if (into[k] == k) {
            texts[k].push_back(k);
            continue;
        }
        ++merged;
        std::vector<std::size_t>& held = texts[into[k]];
        if (std::any_of(held.begin(), held.end(),
                        [&](std::size_t t) { return check::SameText(d.captions[t], d.captions[k]); })) {
            // Its lines go; the same lines stay in the caption it joins.
            for (std::size_t line = d.captions[k].timingLine; line < ranges[k].second; ++line) {
                if (doc.lines[line].origin != 0) rewritten[doc.lines[line].origin] = true;
            }
            continue;
        }
        held.push_back(k);
        for (std::size_t line = d.captions[k].timingLine; line < ranges[k].second; ++line) {
            if (!doc.lines[line].text.empty()) extra[into[k]].push_back(doc.lines[line]);
        }
    }
    if (merged == 0) return 0;
    std::vector<Line> lines(doc.lines.begin(), doc.lines.begin() + static_cast<std::ptrdiff_t>(ranges[0].first));
    for (std::size_t k = 0; k < d.captions.size(); ++k) {
        if (into[k] != k) continue;
        const auto [first, last] = ranges[k];
        std::vector<Line> block(doc.lines.begin() + static_cast<std::ptrdiff_t>(first),
                                doc.lines.begin() + static_cast<std::ptrdiff_t>(d.captions[k].lastLine));
        for (Line& line : extra[k]) {
            if (block.back().end.empty()) block.back().end = doc.lineEnd;
            block.push_back(line);
        }
        // What followed the caption's last line (blank lines) stays.
        block.insert(block.end(), doc.lines.begin() + static_cast<std::ptrdiff_t>(d.captions[k].lastLine),
                     doc.lines.begin() + static_cast<std::ptrdiff_t>(last));
        lines.insert(lines.end(), block.begin(), block.end());
    }
    doc.lines = std::move(lines);
    return merged;
}

}  // namespace

Diagnosed Diagnose(const std::string& bytes) {
    DiagnosedText d = DiagnoseSubRip(bytes);
    return Diagnosed{std::move(d.diagnosis), std::move(d.text)};
}

namespace {

// The same, held where the repair's steps share it.
std::shared_ptr<const Diagnosed> DiagnoseShared(const std::string& bytes) {
    return std::make_shared<const Diagnosed>(Diagnose(bytes));
}

}  // namespace

Repair DiagnoseAndApply(std::string utf8, const FixOptions& options) {
    Repair r;
    // The lines view the text, which the documents keep.
    r.before = Document::of(std::move(utf8));
    r.start = DiagnoseShared(r.before.input());
    r.doc = r.before;
    r.current = r.start;
    r.rewritten.assign(r.before.lines.size() + 1, false);
    r.promised = r.start->captions.size();
    for (int pass = 0; pass < kMaxRepairPasses; ++pass) {
        if (ApplyEdits(*r.current, pass + 1, r.doc, r.applied, r.rewritten, r.promised) == 0) break;
        r.current = DiagnoseShared(r.doc.bytes());
    }
    if (options.mergeSameTimes) {
        const std::size_t merged = MergeSameTimes(*r.current, r.doc, r.rewritten);
        r.promised -= std::min(r.promised, merged);
        if (merged > 0) r.applied.push_back(Applied{"merge-same-times", 0, {}});
        r.current = DiagnoseShared(r.doc.bytes());
    }
    if (options.sort && SortByStart(*r.current, r.doc)) {
        r.applied.push_back(Applied{"sort", 0, {}});
        r.current = DiagnoseShared(r.doc.bytes());
    }
    if (options.renumber && Renumber(*r.current, r.doc) > 0) {
        r.applied.push_back(Applied{"renumber", 0, {}});
        r.current = DiagnoseShared(r.doc.bytes());
    }
    return r;
}

std::string CaptionTextKept(const Repair& r) {
    auto keptBefore = CaptionLinesKept(*r.start, r.before.lines);
    const auto keptAfter = CaptionLinesKept(*r.current, r.doc.lines);
    // Lines an edit rewrote are no longer compared, nor those that are now
    // the index or timing line of a block the repairs made whole, where the
    // input's diagnosis saw that line as one (a line of text that became an
    // index line is text lost).
    std::vector<bool> survives(r.before.lines.size() + 1, true);
    for (std::size_t o = 1; o < r.rewritten.size(); ++o) survives[o] = !r.rewritten[o];
    std::vector<bool> blockLine(r.before.lines.size() + 1, false);
    for (const check::Caption& c : r.start->captions) {
        for (std::size_t line : {c.indexLine, c.timingLine}) blockLine[line] = true;
    }
    for (const check::Finding& f : r.start->findings) {
        if (f.kind != check::Kind::NearMissTiming || f.line >= blockLine.size()) continue;
        blockLine[f.line] = true;
        blockLine[f.as<check::NearMiss>().blockLine] = true;
    }
    for (const check::Caption& c : r.current->captions) {
        for (std::size_t line : {c.indexLine, c.timingLine}) {
            if (line < 1 || line > r.doc.lines.size()) continue;
            const std::size_t o = r.doc.lines[line - 1].origin;
            if (o < blockLine.size() && blockLine[o]) survives[o] = false;
        }
    }
    keptBefore.erase(
        std::remove_if(keptBefore.begin(), keptBefore.end(), [&](const auto& l) { return !survives[l.first]; }),
        keptBefore.end());
    // An index line the repairs made is a line of digits alone: digits cut
    // off the end of a line of text ("Call 911") would leave the stage.
    std::vector<bool> indexBefore(r.before.lines.size() + 1, false);
    for (const check::Caption& c : r.start->captions) indexBefore[c.indexLine] = true;
    for (const check::Caption& c : r.current->captions) {
        if (c.indexLine < 1 || c.indexLine > r.doc.lines.size()) continue;
        const std::size_t o = r.doc.lines[c.indexLine - 1].origin;
        std::string_view text = r.doc.lines[c.indexLine - 1].text;
        if (c.indexLine == 1 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        if (o != 0 && !indexBefore[o] && text != c.index) {
            return "the repair would take the digits of line " + std::to_string(o) + " (\"" +
                   std::string(r.doc.lines[c.indexLine - 1].text) + "\") out of the captions, as an index";
        }
    }
    // Lines that were absorbed into another caption may now stand in a
    // caption of their own: compare the text, wherever it stands.
    std::vector<std::pair<std::size_t, std::string_view>> missing;
    std::set_difference(keptBefore.begin(), keptBefore.end(), keptAfter.begin(), keptAfter.end(),
                        std::back_inserter(missing));
    if (missing.empty()) return "";
    return "the repair would take line " + std::to_string(missing.front().first) + " (\"" +
           std::string(missing.front().second) + "\") out of the captions";
}

}  // namespace cli
