/*
 * Turns the facts of a load, the diagnosis, the playback and the outcome of a trial repair into
 * the sorted, tallied items that check prints. BuildReport runs a Builder once: file-level items,
 * then the crediting of repairs to findings, then the wording of each finding, then hidden
 * captions and the comparison of counts. FixFactsOf supplies the repairs and the reason for a
 * refusal, and PlaceRepairs carries their line numbers back to the input. Repairs are looked up by
 * the address of a finding, so the diagnosis must stay unchanged while a report is built.
 */
#include "cli/CheckReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <numeric>
#include <string_view>
#include <utility>
#include <vector>

#include "actor/Properties.h"
#include "check/Encoding.h"
#include "check/NearMissTiming.h"
#include "cli/CheckWording.h"
#include "cli/Commands.h"
#include "cli/InputReading.h"

namespace cli {

// The wording helpers, and the families' wording (cli/*Wording.cpp).
using namespace wording;

// The families are asked in turn and the first non-null name wins. The name is more than wording:
// ownerOf() compares it with the kind stored in an applied repair, so the two spellings must stay
// the same.
const char* KindName(Kind kind) {
    // Each family names its own kinds.
    for (const auto name : {EncodingKindName, BlocksKindName, TimesKindName, StageKindName}) {
        if (const char* found = name(kind)) return found;
    }
    return "unknown";
}

namespace {

// Serves for one report only, since build() moves the report out. A null diagnosis leaves just the
// file-level items, a null playback skips the hidden captions, and a null `fix` means no repair
// step ran.
class Builder : public wording::Words {
public:
    Builder(const LoadFacts& load, const Diagnosis* diagnosis, const Playback* playback, size_t keepPerKind,
            const FixFacts* fix)
        : Words(load, diagnosis, playback), mKeepPerKind(keepPerKind), mFix(fix) {}

    CheckReport build() {
        fileLevel();
        // Has to come before word(), which reads the map filled here.
        if (mDiagnosis && mFix) attributeRepairs();
        if (mDiagnosis) {
            for (const Finding& f : mDiagnosis->findings) word(f);
            for (const check::Beyond& b : mDiagnosis->beyond) {
                // A zero count would otherwise leave an empty row in the report.
                if (b.count != 0) countBeyond(KindName(b.kind), b.severity, b.count);
            }
            hiddenCaptions();
            consistency();
        }
        // The file as a whole first, then by line; that no caption was found
        // comes last, after the findings that say why.
        auto key = [](const ReportItem& item) { return item.kind == "no-captions" ? SIZE_MAX : item.line; };
        std::stable_sort(mReport.items.begin(), mReport.items.end(),
                         [&](const ReportItem& a, const ReportItem& b) { return key(a) < key(b); });
        for (const ReportItem& item : mReport.items) tally(item.severity, 1);
        // What was counted but not listed weighs the same as what is listed, so shortening the
        // list does not lower the totals or change the exit status.
        for (const BeyondCount& b : mReport.beyond) tally(b.severity, b.count);
        // An error of the actor decides the status whatever the tally says. Notes alone still give
        // kExitOk.
        if (mLoad.error != 0) {
            mReport.exitStatus = kExitCheckActorError;
        } else if (mReport.errors + mReport.warnings > 0) {
            mReport.exitStatus = kExitCheckWarnings;
        } else {
            mReport.exitStatus = kExitOk;
        }
        return std::move(mReport);
    }

private:
    void tally(Severity severity, size_t n) {
        switch (severity) {
            case Severity::Error: mReport.errors += n; break;
            case Severity::Warning: mReport.warnings += n; break;
            case Severity::Note: mReport.notes += n; break;
        }
    }

    // Rows are kept per kind and severity together, since "hidden-caption" can be both a warning
    // and an error and tally() needs them apart. The text report adds the rows of one kind up
    // again.
    void countBeyond(std::string_view kind, Severity severity, size_t n = 1) {
        for (BeyondCount& b : mReport.beyond) {
            if (b.kind == kind && b.severity == severity) {
                b.count += n;
                return;
            }
        }
        mReport.beyond.push_back(BeyondCount{std::string(kind), severity, n});
    }

    ReportItem& add(const std::string& kind, Severity severity, size_t line = 0, size_t lastLine = 0) {
        ReportItem item;
        item.kind = kind;
        item.severity = severity;
        item.line = line;
        item.lastLine = std::max(line, lastLine);
        mReport.items.push_back(std::move(item));
        return mReport.items.back();
    }

    // These items come from the load facts and need no diagnosis. The tests are independent, so
    // one file can get several, such as a path that cannot be opened and also has a refused name.
    void fileLevel() {
        if (mLoad.inputCut) {
            ReportItem& item = add("path-cut", Severity::Warning);
            item.message = "the path is " + std::to_string(mLoad.inputLength) +
                           " bytes long; the 'srt file' input keeps only its first " + std::to_string(kInputBytes) +
                           " bytes";
            item.effect = "the actor reports a failed assertion to the host and opens " + QuotePath(mLoad.resolved);
            item.fix = "use a shorter path, or one relative to the document folder";
        }
        if (mLoad.joinedCut) {
            ReportItem& item = add("joined-path-cut", Severity::Warning);
            item.message = "the document folder and the path are " + std::to_string(mLoad.joinedLength) +
                           " bytes together; the actor cuts the joined path to " + std::to_string(kJoinedBytes) +
                           " bytes";
            item.effect = "the actor opens " + QuotePath(mLoad.resolved);
            item.fix = "move the file closer to the document folder, or give it an absolute path";
        }
        if (mLoad.error == cuewright::kErrorFileNotFound) {
            ReportItem& item = add("file-not-found", Severity::Error);
            item.message = "the actor cannot open " + QuotePath(mLoad.resolved);
            // A missing file needs no further reason. Another read problem is named, and the
            // advice below then turns from the path to the file itself.
            if (!mLoad.missing && !mLoad.readProblem.empty()) item.message += ": " + mLoad.readProblem;
            item.effect = nothingLoads();
            if (!mLoad.missing && !mLoad.readProblem.empty()) {
                item.fix = "name a readable SubRip file";
            } else if (mLoad.relative && !mLoad.folderGiven) {
                // Without --folder the likeliest slip is the starting directory, so that is told
                // before anything about the spelling of the path.
                item.fix =
                    "the path is relative and no --folder was given, so it is taken from the working "
                    "directory; give the folder of the show document with --folder";
            } else if (mLoad.relative) {
                item.fix =
                    "check the path: it is appended to the document folder as it stands, with no "
                    "separator added";
            } else {
                item.fix = "check the path";
            }
        }
        if (!mLoad.nameAccepted) {
            ReportItem& item = add("name-refused", Severity::Error);
            // The last four bytes are what is compared with ".srt"; a shorter path is quoted
            // whole, as substr() from a wrapped start would throw.
            const std::string tail =
                mLoad.resolved.size() >= 4 ? mLoad.resolved.substr(mLoad.resolved.size() - 4) : mLoad.resolved;
            item.message = "the name does not end in \".srt\" (lower case) but in " + Quote(tail);
            item.effect = mLoad.error == cuewright::kErrorFileNotFound
                              ? "even if the file could be opened, the actor would refuse its name"
                              : "the actor refuses the file by its name: " + nothingLoads();
            std::string lower = tail;
            // Lowers ASCII letters only, so the result does not depend on the locale.
            for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            // Five bytes mean that something stands before the ending. "a.SRT" gets the advice to
            // change the case, while ".SRT" alone gets the general advice.
            if (lower == ".srt" && mLoad.resolved.size() >= 5) {
                item.fix = "rename the file to end in \".srt\" in lower case";
            } else {
                item.fix = "give the file a name that ends in \".srt\"";
            }
            // The check reads the file itself, so a diagnosis can exist although the actor refused
            // the name. It tells what a rename would bring.
            if (mDiagnosis && mLoad.error != cuewright::kErrorFileNotFound) {
                item.effect += "; under a name ending in \".srt\" it would load " +
                               Plural(mDiagnosis->captions.size(), "caption", "captions");
                if (!mDiagnosis->findings.empty()) item.effect += ", with the problems below";
            }
        }
        if (mLoad.tooLarge) {
            ReportItem& item = add("file-too-large", Severity::Error);
            // Shifting by 30 bits divides by 2^30, which turns bytes into whole GiB.
            item.message = "the file is larger than " + std::to_string(check::kMaxFileBytes >> 30) +
                           " GiB, the most the actor loads";
            item.effect =
                mLoad.error == cuewright::kErrorReading ? nothingLoads() : "the actor refuses files of this size";
            item.fix = "a subtitle file is far smaller: check that this is the file meant";
        }
        // A refused name and an oversized file have items of their own above, so this one is left
        // for failures that neither explains.
        if (mLoad.error == cuewright::kErrorReading && mLoad.nameAccepted && !mLoad.tooLarge) {
            ReportItem& item = add("load-failed", Severity::Error);
            item.message = "loading the file failed inside the actor";
            item.effect = nothingLoads();
            item.fix = mLoad.readable ? "check that the file is a plain text file"
                                      : "check that the path names a readable file";
        }
        if (mLoad.error != 1 && !mLoad.readable && !mLoad.tooLarge) {
            ReportItem& item = add("unreadable", Severity::Error);
            item.message =
                mLoad.readProblem.empty() ? "the check cannot read " + QuotePath(mLoad.resolved) : mLoad.readProblem;
            // The actor and the check read the file separately, so the actor may have loaded
            // captions although the check's own read failed.
            item.effect = mLoad.error == 0
                              ? "the actor loaded " + Plural(static_cast<size_t>(mLoad.count), "caption", "captions")
                              : nothingLoads();
            item.fix = "check that the path names a readable file";
        }
    }

    // Lets the wording families fill the item, then settles its `fix` text and `edits` by what the
    // repair step did: not run, refused, repaired this finding, or made another repair instead. If
    // none of these applies, the text the family left stands.
    void word(const Finding& f) {
        ReportItem& item = add(KindName(f.kind), f.severity, f.line, f.lastLine);
        item.excerpt = f.excerpt;
        // A run of overlaps names all its captions in `captions`.
        const bool run = f.kind == Kind::Overlap;
        // Room for the listed captions and, outside a run, for `caption` and `other`.
        item.captions.reserve(f.captions.size() + (run ? 0 : 2));
        // Caption positions count from 1, and 0 means none. The upper bound keeps ref() within the
        // captions of this diagnosis.
        if (!run && f.caption != 0 && f.caption <= mDiagnosis->captions.size()) item.captions.push_back(ref(f.caption));
        if (!run && f.other != 0 && f.other <= mDiagnosis->captions.size()) item.captions.push_back(ref(f.other));
        for (size_t position : f.captions) {
            if (position != 0 && position <= mDiagnosis->captions.size()) item.captions.push_back(ref(position));
        }
        // The chain stops at the first function that returns true, so later families do not touch
        // an item already worded.
        WordEncoding(*this, f, item) || WordBlocks(*this, f, item) || WordTimes(*this, f, item) ||
            WordStage(*this, f, item);
        if (mFix == nullptr) {
            // No repair step ran: the finding's own edits are fix's.
            if (!f.edits.empty()) {
                item.fix = FixRepairsText(f.edits, {}, true, Leaves(f, f.edits));
                item.edits = f.edits;
            }
            return;
        }
        const auto repairs = mRepairs.find(&f);
        if (!mFix->refusal.empty()) {
            // fix writes nothing: no repair is its, not even the encoding's.
            if (repairs != mRepairs.end()) {
                item.fix = FixRepairsText(repairs->second.own, repairs->second.then, true);
            } else if (!f.edits.empty()) {
                item.fix = FixRepairsText(f.edits, {}, true);
            }
            // `edits` stays empty on this path, so the JSON offers no edit that fix would not
            // write, while the text still tells what the repair would have been.
            MarkRefused(item.fix, mFix->refusal);
            return;
        }
        if (repairs != mRepairs.end()) {
            // The repairs themselves, as `cuewright fix` makes them.
            const FindingRepairs& r = repairs->second;
            // The JSON gets both groups merged in line order; the text below keeps them apart,
            // because the second group depends on other repairs.
            item.edits = r.edits();
            item.fix = FixRepairsText(r.own, r.then, r.exact, Leaves(f, item.edits));
        } else if (!f.edits.empty()) {
            // The diagnosis has a repair, but fix makes another in its place.
            std::string text;
            // The repair is described in words only. It is not put in `edits`, since fix does not
            // apply it.
            for (const check::Edit& e : f.edits) text += (text.empty() ? "" : "; ") + EditText(e);
            item.fix = text + "; cuewright fix does not make this repair with the others";
        }
    }

    // The lines of an on-stage finding that `edits` leave (a tag players do
    // not know beside one fix removes): "; it leaves line 5 as it stands".
    static std::string Leaves(const Finding& f, const std::vector<check::Edit>& edits) {
        // Only findings of these kinds are checked for lines left over; the rest get no such
        // remark.
        const bool onStage = f.kind == Kind::BraceCode || f.kind == Kind::CharacterReference ||
                             f.kind == Kind::TagShown || f.kind == Kind::LineBreakCode ||
                             f.kind == Kind::WhitespaceLine;
        if (!onStage) return "";
        // The lines the edits write, as sorted ranges merged: a finding may
        // hold a line and an edit for each of thousands of lines.
        std::vector<std::pair<size_t, size_t>> written;
        written.reserve(edits.size());
        // An insertion has a last line one below its first, such as 5 to 4, and so covers no line
        // here.
        for (const check::Edit& e : edits) written.emplace_back(e.firstLine, e.lastLine);
        std::sort(written.begin(), written.end());
        std::vector<std::pair<size_t, size_t>> merged;
        for (const auto& range : written) {
            // The +1 also joins ranges that only touch: 3 to 4 and 5 to 7 become 3 to 7. This
            // relies on the sort above. Once merged, no two ranges overlap, so one lookup per line
            // is enough.
            if (!merged.empty() && range.first <= merged.back().second + 1) {
                merged.back().second = std::max(merged.back().second, range.second);
            } else {
                merged.push_back(range);
            }
        }
        std::vector<size_t> left;
        for (size_t line : f.lines) {
            // The last range that starts at or before the line.
            auto after = std::upper_bound(merged.begin(), merged.end(), std::make_pair(line, SIZE_MAX));
            const bool edited = after != merged.begin() && std::prev(after)->second >= line;
            if (!edited) left.push_back(line);
        }
        if (left.empty()) return "";
        std::string text = "; it leaves " + LineList(left) + (left.size() == 1 ? " as it stands" : " as they stand");
        if (f.kind == Kind::TagShown) text += ": a tag players do not know may be meant as text";
        return text;
    }

    // The repairs fix applies, each the fix of a finding of the input: the
    // first pass's of the finding that carries it; a later pass's of the
    // finding whose lines it changes (a block made whole shows what else it
    // needs), in the input's line numbers.
    struct FindingRepairs {
        std::vector<check::Edit> own;   // the finding's own edits, made in the first pass
        std::vector<check::Edit> then;  // made once other repairs are
        bool exact = true;              // the input's line numbers name the lines the edits change

        // Both groups in order of first line. The sort is stable, so at the same line the
        // finding's own edits come before the later ones.
        std::vector<check::Edit> edits() const {
            std::vector<check::Edit> all = own;
            all.insert(all.end(), then.begin(), then.end());
            std::stable_sort(all.begin(), all.end(),
                             [](const check::Edit& a, const check::Edit& b) { return a.firstLine < b.firstLine; });
            return all;
        }
    };

    // Findings about the encoding of the file. ownerOf() passes them over when it goes by line
    // range, as a repair of certain lines is not theirs merely because their range covers it.
    static bool Undecoded(Kind kind) {
        return kind == Kind::Utf16 || kind == Kind::Utf32 || kind == Kind::InvalidUtf8 ||
               kind == Kind::StatefulEncoding;
    }

    // The finding a repair of `kind` at input line `place` belongs to.
    const Finding* ownerOf(const std::string& kind, size_t place) const {
        // Goes from the strictest match to the loosest: same line and kind, same kind within the
        // range, any kind within the range, then the nearest finding above. A null result means
        // the repair is credited to nobody.
        const std::vector<Finding>& findings = mDiagnosis->findings;
        auto range = [](const Finding& f) {
            size_t first = f.line;
            // A near miss may have its block begin above the reported line. Starting the range
            // there lets a repair of those upper lines find its owner.
            if (f.kind == Kind::NearMissTiming && f.as<check::NearMiss>().blockLine != 0)
                first = std::min(first, f.as<check::NearMiss>().blockLine);
            return std::make_pair(first, std::max(f.line, f.lastLine));
        };
        auto within = [&](const Finding& f) {
            const auto [first, last] = range(f);
            return f.line != 0 && !Undecoded(f.kind) && first <= place && place <= last;
        };
        for (const Finding& f : findings) {
            if (f.line == place && kind == KindName(f.kind)) return &f;
        }
        for (const Finding& f : findings) {
            if (within(f) && kind == KindName(f.kind)) return &f;
        }
        // One of the findings counted, not worded (the text report's).
        for (const check::Beyond& b : mDiagnosis->beyond) {
            // The repair may belong to a finding that was only counted. Leaving it without an
            // owner is better than crediting it to a listed finding of another kind.
            if (b.count != 0 && kind == KindName(b.kind)) return nullptr;
        }
        for (const Finding& f : findings) {
            if (within(f)) return &f;
        }
        // What a repair above it revealed: the nearest finding above.
        const Finding* above = nullptr;
        for (const Finding& f : findings) {
            if (f.line != 0 && !Undecoded(f.kind) && range(f).first <= place &&
                (above == nullptr || range(f).first >= range(*above).first))
                above = &f;
        }
        return above;
    }

    // Groups the applied repairs under the findings of the input, with edits already in the
    // input's line numbers.
    void attributeRepairs() {
        for (const PlacedRepair& p : PlaceRepairs(mFix->applied, mFix->inputLines)) {
            const Applied& a = *p.applied;
            if (const Finding* owner = ownerOf(a.kind, p.place)) {
                FindingRepairs& r = mRepairs[owner];
                // Own means made in the first pass, for this very kind and line. All else goes to
                // `then`, including a first-pass repair that ownerOf() credited to a neighbour.
                const bool own = a.pass == 1 && KindName(owner->kind) == a.kind && owner->line == a.line;
                (own ? r.own : r.then).push_back(p.edit);
                // One edit whose lines cannot be named exactly makes the whole finding inexact,
                // and FixRepairsText() then adds its remark about the lines.
                r.exact = r.exact && p.exact;
            }
        }
    }

    // Captions the playback never showed that no finding explains.
    void hiddenCaptions() {
        if (!mPlayback) return;
        const std::vector<bool>& explained = mDiagnosis->accountedFor;
        size_t kept = 0;
        for (const Caption& c : mDiagnosis->captions) {
            // Positions count from 1, the three vectors from 0.
            const size_t k = c.position - 1;
            if (explained[k]) continue;
            const bool forward = mPlayback->forward.shown[k];
            const bool backward = mPlayback->backward.shown[k];
            if (forward && backward) continue;
            // Shown in one direction is a warning; shown in neither is an error.
            const Severity severity = forward || backward ? Severity::Warning : Severity::Error;
            // Zero means no limit. With a limit of 2, the third hidden caption and those after it
            // are only counted. Warnings and errors share the one limit, though countBeyond()
            // keeps them in separate rows.
            if (mKeepPerKind != 0 && kept >= mKeepPerKind) {
                countBeyond("hidden-caption", severity);
                continue;
            }
            ++kept;
            ReportItem& item = add("hidden-caption", severity, c.timingLine, c.timingLine);
            item.excerpt = std::string(c.startStamp) + " --> " + std::string(c.endStamp);
            item.captions.push_back(ref(c.position));
            item.message =
                name(c.position) + (forward || backward ? " is not shown in one direction of play" : " is never shown");
            item.effect = visibility(c.position);
            item.fix = "put the blocks in order of their start times and remove overlaps";
        }
    }

    // The count the module published, the captions the check found and the
    // count of the second load for the playback must all agree.
    void consistency() {
        // The captions of a wide file's converted text are not the actor's.
        if (mLoad.diagnosedConverted) return;
        // At most one mismatch is reported, the first that applies. Load errors other than "no
        // captions" are not compared, because the actor's count then says nothing about the blocks
        // in the file.
        const size_t found = mDiagnosis->captions.size();
        const bool loaded = mLoad.error == cuewright::kErrorNone;
        std::string problem;
        if (loaded && static_cast<size_t>(mLoad.count) != found) {
            problem = "the actor published " + Plural(static_cast<size_t>(mLoad.count), "caption", "captions") +
                      " but the check finds " + std::to_string(found);
        } else if (mLoad.error == cuewright::kErrorNoCaptions && found != 0) {
            problem = "the actor found no captions but the check finds " + std::to_string(found);
        } else if (mProbe && !mProbe->ran && loaded && found > 0) {
            problem = "a second load of the file for the playback gave " +
                      Plural(static_cast<size_t>(mProbe->count), "caption", "captions") + ", not " +
                      std::to_string(found);
        }
        if (problem.empty()) return;
        ReportItem& item = add("count-mismatch", Severity::Error);
        item.message = problem;
        item.effect = "the findings may not match what the actor shows (did the file change during the check?)";
        item.fix = "run the check again";
    }

    // The most hidden captions to list, 0 for all of them. In check the same number also limits
    // the findings while the diagnosis is made.
    size_t mKeepPerKind;
    const FixFacts* mFix;
    // Keyed by the address of a finding inside the diagnosis; a copy of the finding would not be
    // found.
    std::map<const Finding*, FindingRepairs> mRepairs;
    CheckReport mReport;
};

}  // namespace

std::vector<PlacedRepair> PlaceRepairs(const std::vector<Applied>& applied, size_t inputLines) {
    // Where each line of the text at the current pass stands in the input,
    // and whether it is that input line (rewritten at most).
    std::vector<size_t> places(inputLines);
    std::iota(places.begin(), places.end(), size_t{1});
    std::vector<bool> exact(places.size(), true);
    // A line past the end maps to one after the input's last line, which is where appended text
    // belongs.
    auto placeOf = [&](size_t line) { return line >= 1 && line <= places.size() ? places[line - 1] : inputLines + 1; };
    std::vector<PlacedRepair> placed;
    // Each pass's edits come from the bottom up: one leaves the lines above
    // it where they were.
    for (const Applied& a : applied) {
        // An entry of pass 0 gets no place and does not move the table.
        if (a.pass == 0) continue;
        const check::Edit& e = a.edit;
        const bool insertion = e.lastLine + 1 == e.firstLine;
        PlacedRepair p{&a, placeOf(a.line), e, true};
        p.edit.firstLine = placeOf(e.firstLine);
        if (insertion) {
            // Keeps that same form in the input's line numbers.
            p.edit.lastLine = p.edit.firstLine - 1;
            // Exact if the line it goes in front of is itself an input line, or if it goes past
            // the end.
            p.exact = e.firstLine > places.size() || exact[e.firstLine - 1];
        } else {
            p.edit.lastLine = placeOf(e.lastLine);
            for (size_t k = e.firstLine; k <= e.lastLine && k <= places.size(); ++k) {
                // The lines must all be input lines and follow one another there. Lines that map
                // to 4, 5, 7 are not exact, since the third should be 6.
                p.exact = p.exact && exact[k - 1] && places[k - 1] == p.edit.firstLine + (k - e.firstLine);
            }
        }
        // Clamped so that an edit past the end works at the end of the table instead of beyond it.
        const auto from = static_cast<std::ptrdiff_t>(std::min(e.firstLine - 1, places.size()));
        if (insertion) {
            // New lines take the place of the input line they stand before and are marked as not
            // being that line.
            places.insert(places.begin() + from, e.lines.size(), p.edit.firstLine);
            exact.insert(exact.begin() + from, e.lines.size(), false);
        } else if (e.lines.size() != e.lastLine - e.firstLine + 1) {
            const auto to = static_cast<std::ptrdiff_t>(std::min(e.lastLine, places.size()));
            // The max() keeps the erased range from ending before it begins.
            places.erase(places.begin() + from, places.begin() + std::max(from, to));
            exact.erase(exact.begin() + from, exact.begin() + std::max(from, to));
            places.insert(places.begin() + from, e.lines.size(), p.edit.firstLine);
            exact.insert(exact.begin() + from, e.lines.size(), false);
        }
        placed.push_back(std::move(p));
    }
    return placed;
}

// Joins edits with "; " and sets the second group off with "then": own edit A and later edit B
// give "A; then B (cuewright fix does this)". With no own edit it reads "B (cuewright fix does
// this, once the other repairs are made)". `leaves` goes inside the closing parenthesis.
std::string FixRepairsText(const std::vector<check::Edit>& own, const std::vector<check::Edit>& then, bool exact,
                           const std::string& leaves) {
    auto text = [](const std::vector<check::Edit>& edits) {
        std::string out;
        for (const check::Edit& e : edits) out += (out.empty() ? "" : "; ") + EditText(e);
        return out;
    };
    std::string fix = text(own);
    if (!then.empty()) fix += (fix.empty() ? "" : "; then ") + text(then);
    if (!exact) fix += " (in the lines as the other repairs leave them)";
    return fix + " (cuewright fix does this" + (own.empty() ? ", once the other repairs are made" : "") + leaves + ")";
}

// Finds the phrase FixRepairsText() writes, so the wording of the two must change together. A text
// without the phrase is left as it is, with no refusal added.
void MarkRefused(std::string& fix, const std::string& refusal) {
    const std::string mark = "cuewright fix does this";
    const size_t at = fix.find("(" + mark);
    if (at == std::string::npos) return;
    fix.replace(at + 1, mark.size(), "cuewright fix would do this");
    fix += "; but cuewright fix refuses the file: " + refusal;
}

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error: return "error";
        case Severity::Warning: return "warning";
        case Severity::Note: return "note";
    }
    // A value that none of the cases names reads as a note.
    return "note";
}

std::string Stamp(long ms) { return check::FormatStamp(ms); }

// The pointers are borrowed for the length of this call.
CheckReport BuildReport(const LoadFacts& load, const Diagnosis* diagnosis, const Playback* playback, size_t keepPerKind,
                        const FixFacts* fix) {
    return Builder(load, diagnosis, playback, keepPerKind, fix).build();
}

// Runs the repair in memory and records what it did and the first reason to refuse it, in this
// order: decoding, no caption block, caption text not kept, and last `verify`, which returns an
// empty string when it is content.
FixFacts FixFactsOf(std::string utf8, const std::string& decodeProblem,
                    const std::function<std::string(const Repair&)>& verify) {
    FixFacts facts;
    if (!decodeProblem.empty()) {
        // The decode step's refusal ends its first line; the choices follow.
        facts.refusal = decodeProblem.substr(0, decodeProblem.find('\n'));
        // No repair has run, so `applied` is empty and word() falls back on the edits of the
        // findings themselves.
        return facts;
    }
    const Repair repair = DiagnoseAndApply(std::move(utf8), FixOptions{});
    // At least the input's lines (each LF, CR LF or lone CR ends one).
    const std::string& input = repair.doc.input();
    // A CR LF counts twice, so "a\r\nb\r\n" gives 5 for two lines. A surplus only adds entries
    // after the last line in PlaceRepairs(), whereas too few would send real lines past the end.
    facts.inputLines = static_cast<size_t>(std::count(input.begin(), input.end(), '\n') +
                                           std::count(input.begin(), input.end(), '\r')) +
                       1;
    // fix's refusals before it loads the result through the module.
    facts.refusal = repair.current->captions.empty() ? std::string(kNoCaptionBlock) : CaptionTextKept(repair);
    // The costly step, so it is called only when nothing earlier has refused.
    if (facts.refusal.empty()) facts.refusal = verify(repair);
    // Filled in even after a refusal, so the report can tell what fix would have done.
    facts.applied = repair.applied;
    return facts;
}

// Writes bytes below 0x20, 0x7F and malformed UTF-8 as \xHH, and passes well-formed characters
// through. A newline is escaped too, so each text stays on one line; PrintText() therefore strips
// trailing newlines from the module's output first.
std::string ForTerminal(const std::string& text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        size_t bad = 1;
        // A length of 0 marks a malformed sequence, and `bad` then says how many bytes to escape.
        // It starts at 1, and ASCII bytes skip the call.
        const size_t length = c < 0x80 ? 1 : check::Utf8Length(text, i, bad);
        if (length == 0 || c < 0x20 || c == 0x7F) {
            // A control byte is escaped alone, a malformed sequence over all its `bad` bytes. For
            // 0x1B the high half is 1 and the low half 11, which gives \x1B.
            for (size_t k = 0; k < (length == 0 ? bad : 1); ++k) {
                const unsigned char b = static_cast<unsigned char>(text[i + k]);
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 15];
            }
            i += length == 0 ? bad : 1;
            continue;
        }
        out.append(text, i, length);
        i += length;
    }
    return out;
}

// Only a count of exactly 1 takes the singular: "0 errors, 0 warnings, 1 note; exit status 0".
std::string CheckTally(size_t errors, size_t warnings, size_t notes, int status) {
    return std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") + std::to_string(warnings) +
           (warnings == 1 ? " warning, " : " warnings, ") + std::to_string(notes) + (notes == 1 ? " note" : " notes") +
           "; exit status " + std::to_string(status);
}

}  // namespace cli
