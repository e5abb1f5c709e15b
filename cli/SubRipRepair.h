// The repair step of `fix`, and of every command that takes a SubRip file
// as `fix` would leave it: the file held as lines that remember where they
// came from, the edits of the diagnosis applied to it pass after pass, the
// repairs asked for, and the proof that no caption text was lost on the
// way.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "check/LineMap.h"
#include "check/SubRipDiagnostics.h"
#include "cli/Commands.h"

namespace cli {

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
        auto texts = std::make_shared<LineTexts>();
        texts->input = std::move(bytes);
        return over(std::move(texts), rules);
    }

    // The lines of the input `texts` hold, as they stand in it.
    static Document over(std::shared_ptr<LineTexts> texts, check::ReadingRules rules = check::ReadingRules::native()) {
        Document doc;
        doc.texts = std::move(texts);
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
    // The diagnosis of the decoded input; `current` is the same one until an
    // edit changes the text.
    std::shared_ptr<const Diagnosed> start;
    Document doc;                              // the repaired text, whose texts hold the decoded input
    std::shared_ptr<const Diagnosed> current;  // its diagnosis
    std::vector<Applied> applied;
    std::vector<bool> rewritten;          // by input line: an edit replaced it
    std::vector<std::size_t> renumbered;  // input lines --renumber wrote anew as index lines
    std::size_t promised = 0;             // captions the module must load

    // The decoded input as lines. They are made anew on each call: a file's
    // lines take more memory than its bytes, and the repaired lines are
    // held already.
    Document before() const { return Document::over(doc.texts); }
};

// The diagnose and apply steps: the edits of the diagnosis, pass after
// pass, then the repairs `options` asks for (merging, order, numbering).
Repair DiagnoseAndApply(std::string utf8, const FixOptions& options);

// The first part of the verify step: the caption text the repairs did not
// write is still caption text, in order. "" when it is; else the refusal.
std::string CaptionTextKept(const Repair& r);

// Why fix writes nothing for text in which the repairs leave no caption:
// the block rule's words, and the timing lines of the input that fix cannot
// repair for certain (near misses without an edit), which check names with
// their choices.
std::string NoCaptionRefusal(const Repair& r);

// The refusals fix makes of a repair before the module loads its result:
// no caption left (NoCaptionRefusal), then caption text lost
// (CaptionTextKept). "" when there is none.
std::string RepairRefusal(const Repair& r);

}  // namespace cli
