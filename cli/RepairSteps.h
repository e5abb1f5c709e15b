// The steps every command that rewrites a SubRip file goes through, apart
// from its own change of the text: read the file as the module opens it,
// decode it to UTF-8, verify the result by loading it through the module,
// and write it safely. `fix` is made of them; so is any command that
// writes a file the show then loads.
//
// Each step says what stopped it in `problem`, worded for the user, and the
// same way for every command (and `check`, for the reading).
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check/LineMap.h"
#include "check/SubRipDiagnostics.h"
#include "cli/Commands.h"
#include "cli/JsonWriter.h"

namespace cli {

// --- Read -------------------------------------------------------------------

// Why a file was not read, in words: "x.srt is a folder, not a file", ...
// `error` is the system's error number of an Unreadable outcome.
std::string ReadProblem(const std::string& path, check::ReadOutcome outcome, int error);

// What the bytes hold when they hold no caption text at all: "the file is
// empty (0 bytes)", "the file holds only a byte-order mark", "the file
// holds only blank lines", "the file is not a subtitle file: it holds
// binary data"; "" for a file of text.
std::string ContentProblem(std::string_view bytes);

// A file in which the block rule finds no caption, as `check` and `fix` say it.
inline constexpr std::string_view kNoCaptionBlock =
    "no caption block found: no line of digits followed by a timing line \"hh:mm:ss,mmm --> hh:mm:ss,mmm\"";

// "" when the module accepts the name; otherwise why it refuses it.
std::string NameProblem(const std::string& path);

// The first step of every command that writes a file: the module must load
// before anything else is done, and a relative `file` is found as the host
// finds it, against --folder. Gives the resolved path, or nothing after
// saying on standard error why the module does not load (the caller exits
// with kExitModuleMissing).
std::optional<std::string> ResolveThroughModule(const CommonOptions& common, const std::string& file);

// The read step: the file's bytes, opened as the module opens it (no wait on
// a pipe or a device, the kind told from the open descriptor), refused with
// `problem` set for a name the module refuses, anything but a readable file,
// and bytes that hold no text.
bool ReadInput(const std::string& path, std::string& bytes, std::string& problem);

// --- Decode -----------------------------------------------------------------

struct Decoded {
    std::string utf8;
    // The encoding the bytes were converted from ("UTF-16LE", "WINDOWS-1252",
    // ...); "" when they were UTF-8 already.
    std::string from;
    bool wide = false;  // UTF-16 or UTF-32
    // When `from` was found rather than named: how far it scores above the
    // next candidate (percent, check::EncodingGuess::confidence), and that
    // candidate ("" when there was none).
    int confidence = 0;
    std::string runnerUp;
    // A file that mixes lines of UTF-8 with others: the UTF-8 lines, kept
    // as they are while the others were converted from `from`.
    std::vector<std::size_t> keptUtf8Lines;
};

// The candidates of a guess the user may choose from, one line each, as
// `check` and `fix` both print them: "WINDOWS-1252: line 3 reads \"...\"".
std::vector<std::string> EncodingChoices(const check::EncodingGuess& guess);

// How the encoding found compares, as `check` and `fix` both say it:
// "scores 13% above MAC-CYRILLIC, the next candidate".
std::string EncodingLead(const check::EncodingGuess& guess);

// Why the encoding of bytes that are not UTF-8 is not certain, with what to
// do: the refusal of `fix`, and the fix `check` gives.
std::string EncodingUncertain(const check::EncodingGuess& guess);

// The decode step: UTF-16 and UTF-32 by their mark or NUL pattern; bytes
// that are not UTF-8 from `encoding` when given, else only when one 8-bit
// candidate is clearly right (check::RankEightBit). Refuses, naming the
// candidates each with a line decoded, when none is.
bool DecodeInput(std::string_view bytes, const std::optional<std::string>& encoding, Decoded& out,
                 std::string& problem);

// --- Repair (SubRip) -------------------------------------------------------

// The repair step of `fix`, and of every command that takes a SubRip file
// as `fix` would leave it: the edits of the diagnosis (those `check` prints
// as its fixes), pass after pass, then the repairs asked for.
//
// The file is held as lines, each remembering the input line it came from
// (0 for a line that an edit wrote). That origin gives the diff of
// --dry-run in the input's line numbers, and the proof that the caption
// text the repairs did not touch is still caption text, in the same order.

// More passes than a repair needs: a pass's edits may reveal a block whose
// own repair shows in the next diagnosis (a timing line made strict, then
// its missing blank line).
constexpr int kMaxRepairPasses = 4;

// The bytes the lines of a document view: the input it was made of and the
// lines edits wrote, shared by the documents made of one another, so that
// a copy of a document copies no text.
struct LineTexts {
    std::string input;
    std::deque<std::string> written;  // a deque: a text stays where it is as others are added
};

struct Line {
    std::string_view text;  // of the document's LineTexts
    std::string_view end;   // its line end as written ("" for a last line without one)
    std::size_t origin;     // 1-based input line, 0 when an edit wrote it
};

struct Document {
    std::vector<Line> lines;
    std::string_view lineEnd = "\n";  // for lines an edit adds
    std::shared_ptr<LineTexts> texts = std::make_shared<LineTexts>();

    static Document of(std::string bytes, check::ReadingRules rules = check::ReadingRules::native()) {
        Document doc;
        doc.texts->input = std::move(bytes);
        const std::string_view input = doc.texts->input;
        const check::LineMap map = check::LineMap::ofBytes(input, rules);
        doc.lines.reserve(map.lineCount());
        for (std::size_t k = 1; k <= map.lineCount(); ++k) {
            const std::string_view text = map.lineText(k);
            const std::size_t endFrom = map.lineStart(k) + text.size();
            const std::size_t endTo = map.lineStart(k + 1);
            doc.lines.push_back(Line{text, input.substr(endFrom, endTo - endFrom), k});
        }
        for (const Line& line : doc.lines) {
            if (!line.end.empty()) {
                doc.lineEnd = line.end;
                break;
            }
        }
        return doc;
    }

    // The input the document was made of.
    const std::string& input() const { return texts->input; }

    // A line's text that an edit writes, kept with the document's texts.
    std::string_view keep(std::string text) {
        texts->written.push_back(std::move(text));
        return texts->written.back();
    }

    std::string bytes() const {
        std::size_t size = 0;
        for (const Line& line : lines) size += line.text.size() + line.end.size();
        std::string out;
        out.reserve(size);
        for (const Line& line : lines) {
            out += line.text;
            out += line.end;
        }
        return out;
    }
};

struct Applied {
    std::string kind;
    std::size_t line;  // in the file as it was at that pass
    check::Edit edit;
    int pass = 0;  // 1 for the edits of the input's own diagnosis; 0 for no pass of edits
};

// A diagnosis with the loader's text its captions view, kept with it
// however often it is copied.
struct Diagnosed : check::Diagnosis {
    std::shared_ptr<const std::string> text;
};

// The diagnosis of SubRip bytes as the module reads them (DiagnoseSubRip).
Diagnosed Diagnose(const std::string& bytes);

// What the diagnose and apply steps make of the decoded text.
struct Repair {
    Document before;  // the decoded input
    // Its diagnosis; `current` is the same one until an edit changes the text.
    std::shared_ptr<const Diagnosed> start;
    Document doc;                              // the repaired text
    std::shared_ptr<const Diagnosed> current;  // its diagnosis
    std::vector<Applied> applied;
    std::vector<bool> rewritten;  // by input line: an edit replaced it
    std::size_t promised = 0;     // captions the module must load
};

// The diagnose and apply steps: the edits of the diagnosis, pass after
// pass, then the repairs `options` asks for (merging, order, numbering).
Repair DiagnoseAndApply(std::string utf8, const FixOptions& options);

// The first part of the verify step: the caption text the repairs did not
// write is still caption text, in order. "" when it is; else the refusal.
std::string CaptionTextKept(const Repair& r);

// --- Verify -----------------------------------------------------------------

// The verify step: loads the file at `path` through the module in the
// stand-in host and checks what it publishes against `repaired` (the
// diagnosis of the bytes at `path`): no error code, the captions the
// diagnosis finds and at least `promised` of them, and the text of each
// caption the search shows unambiguously.
bool VerifyThroughModule(const CommonOptions& common, const std::string& path, const check::Diagnosis& repaired,
                         std::size_t promised, std::string& problem);

struct ExpectedCaption;  // cli/ExpectedCaptions.h

// The verify step of a command that writes SubRip captions it knows before
// it writes them, in little memory: the module's own reading of the file at
// `path` (its text as the parser reads it, walked block by block with the
// parser's own scanner) must give `expected`, caption for caption, the same
// times and the same published text; then the module, loading the file in
// the stand-in host, must publish as many captions, no error code, and each
// caption's text at its middle (where none overlaps it, and the captions
// stand in time order: elsewhere what shows depends on the direction of
// play). Nothing is kept per caption beyond `expected`; `sourceName` says
// what ExpectedCaption::source counts, as for MatchesExpected.
bool VerifyExpectedThroughModule(const CommonOptions& common, const std::string& path,
                                 const std::vector<ExpectedCaption>& expected, const std::string& sourceName,
                                 std::string& problem);

// A caption of a WebVTT file as the module's parser reads it.
struct LoadedCaption {
    std::size_t position = 0;  // 1-based, in file order
    long start = 0;            // milliseconds
    long end = 0;
    std::string shown;  // what the actor publishes for it
};

// The cues of WebVTT text whose line ends are single LFs, as the module's
// parser reads them, each with the text the actor shows for it.
std::vector<LoadedCaption> ReadWebVttCaptions(std::string_view text);

// The verify step for a WebVTT file: loads the file at `path` through the
// module and checks what it publishes against `captions` (ReadWebVttCaptions
// of its bytes): no error code, as many captions and at least `promised`,
// and the text of each caption at its middle, where no other overlaps it.
bool VerifyWebVttThroughModule(const CommonOptions& common, const std::string& path,
                               const std::vector<LoadedCaption>& captions, std::size_t promised, std::string& problem);

// --- Write ------------------------------------------------------------------

struct WriteRequest {
    // The file to write; "" to write none (the result goes elsewhere, or
    // nowhere): the result is then verified in the system's temporary folder.
    std::string target;
    // The target is the input: keep its bytes as `target`.orig, and write
    // nothing at all when `bytes` equal `originalBytes`.
    bool inPlace = false;
    std::string_view originalBytes;
    bool dryRun = false;  // verify, but write nothing
    // Without a target: the ending of the name the result is verified by
    // (.srt, .vtt), as the module chooses the format by it.
    std::string_view suffix = ".srt";
};

// The write step: writes `bytes` to a temporary file beside the target
// (beside the file a symbolic link names, which is the one replaced: the
// link stays), has `verify` prove that file, then renames it into place
// with the replaced file's permissions. Nothing is left behind on failure.
// `written` is the path written ("" for none).
bool WriteVerified(const WriteRequest& request, const std::string& bytes,
                   const std::function<bool(const std::string& path, std::string& problem)>& verify,
                   std::string& written, std::string& problem);
// The same for bytes the caller needs no more once they are written: they
// are freed before `verify` runs (but for an in-place write, which compares
// them with the original), so that the proof does not hold them too.
bool WriteVerified(const WriteRequest& request, std::string&& bytes,
                   const std::function<bool(const std::string& path, std::string& problem)>& verify,
                   std::string& written, std::string& problem);

// The "written" member of the JSON document of every command that writes a
// file: the path WriteVerified gave, or null when nothing was written.
void WrittenJson(JsonWriter& json, const std::string& written);

}  // namespace cli
