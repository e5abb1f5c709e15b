// The text on stage: captions that publish nothing or stop at a NUL, and
// what the actor shows literally though its author meant otherwise.
#include "check/DiagnosisPass.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "check/StageText.h"

namespace check::pass {
namespace {

class StagePass : public Pass {
public:
    using Pass::Pass;

    void run() {
        publishedTexts();
        shownOnStage();
    }

private:
    void publishedTexts() {
        for (const Caption& c : captions()) {
            const std::size_t nul = c.text.find('\0');
            const std::string shown = c.shown();
            if (nul != std::string::npos) {
                Finding f = MakeFinding(Kind::NulInCaption, Severity::Warning);
                f.line = mLines.line(c.block().end + nul);
                f.caption = c.position;
                f.as<ShownText>().shown = shown;
                f.excerpt = std::string(mLines.lineText(f.line));
                add(std::move(f));
            } else if (shown.empty()) {
                Finding f = MakeFinding(Kind::EmptyCaption, Severity::Warning);
                f.line = c.timingLine;
                f.lastLine = c.lastLine;
                f.caption = c.position;
                f.excerpt = std::string(mLines.lineText(c.timingLine));
                add(std::move(f));
            }
        }
    }

    // Caption lines that show literally what their author meant as a code,
    // a reference, a tag or a line break, and lines of only white space:
    // one finding per caption and kind, with the repair of each line.
    void shownOnStage() {
        static const std::pair<Kind, StageFault> kFamilies[] = {
            {Kind::BraceCode, StageFault::BraceCode},
            {Kind::CharacterReference, StageFault::CharacterReference},
            {Kind::TagShown, StageFault::TagShown},
            {Kind::LineBreakCode, StageFault::LineBreakCode},
        };
        // The same few tags stand in most captions: what the actor makes of
        // each is asked once (short texts only, a bounded number of them).
        std::unordered_map<std::string, std::string> seen;
        const std::function<std::string(const std::string&)> tagPublished =
            [this, &seen](const std::string& tag) -> std::string {
            constexpr std::size_t kLongestKept = 64, kMostKept = 4096;
            if (tag.size() > kLongestKept) return mPublished(tag);
            const auto known = seen.find(tag);
            if (known != seen.end()) return known->second;
            std::string shown = mPublished(tag);
            if (seen.size() < kMostKept) seen.emplace(tag, shown);
            return shown;
        };
        NearMissWalk inNearMissBlock = nearMissWalk();
        for (const Caption& c : captions()) {
            if (c.textEnd() <= c.block().end) continue;
            const std::size_t last = mLines.lineOnward(c.textEnd() - 1, c.timingLine);
            // Most captions hold no byte a code, a reference or a tag begins
            // with: their lines are looked at only for white space.
            const bool mayHoldCodes = MayHoldStageFault(mText.substr(c.block().end, c.textEnd() - c.block().end));
            // Made only for a kind found: most captions have none. The lines
            // of white space come in two: after the caption's last line of
            // text, and above or between lines of text, where the gap it
            // shows on stage may be meant (named, not repaired).
            std::optional<Finding> found[6];
            const auto note = [&found](std::size_t k, std::size_t line, std::string_view view, Edit edit) {
                if (!found[k]) {
                    found[k].emplace(k < 4 ? kFamilies[k].first : Kind::WhitespaceLine, Severity::Note);
                    found[k]->excerpt = std::string(view);
                }
                found[k]->lines.push_back(line);
                // A line the repair leaves as it is (a tag no player knows)
                // is named, with no edit.
                if (edit.lines.size() == 1 && edit.lines.front() == view) return;
                found[k]->edits.push_back(std::move(edit));
            };
            for (std::size_t line = c.timingLine + 1; line <= last; ++line) {
                if (inNearMissBlock.holds(line)) continue;
                const std::string_view view = mLines.lineText(line);
                if (view.empty()) continue;
                if (IsBlankText(view)) {
                    if (line > c.lastLine) {
                        note(4, line, view, Edit{line, line, {""}});
                    } else {
                        note(5, line, view, Edit{line, line, {std::string(view)}});
                    }
                    continue;
                }
                if (!mayHoldCodes) continue;
                for (std::size_t k = 0; k < 4; ++k) {
                    std::vector<std::string> repaired;
                    if (!RepairStageFault(view, kFamilies[k].second, tagPublished, repaired)) continue;
                    note(k, line, view, Edit{line, line, std::move(repaired)});
                }
            }
            for (std::size_t k = 0; k < 6; ++k) {
                if (!found[k]) continue;
                Finding f = std::move(*found[k]);
                // Tags no player knows may be text meant to show, and a gap
                // between lines of text may be meant: a note.
                const bool mayBeMeant = f.kind == Kind::TagShown || f.kind == Kind::WhitespaceLine;
                f.severity = f.edits.empty() && mayBeMeant ? Severity::Note : Severity::Warning;
                f.line = f.lines.front();
                f.lastLine = f.lines.back();
                f.caption = c.position;
                f.as<ShownText>().shown = mPublished("\n" + f.excerpt + "\n");
                add(std::move(f));
            }
        }
    }
};

}  // namespace

void RunStagePass(Shared& shared) { StagePass(shared).run(); }

}  // namespace check::pass
