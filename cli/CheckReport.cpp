#include "cli/CheckReport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "actor/Properties.h"
#include "check/NearMissTiming.h"
#include "cli/Commands.h"
#include "cli/RepairSteps.h"
#include "cli/TextEncoding.h"

namespace cli {
namespace {

using subrip::Caption;
using subrip::Deviation;
using subrip::Diagnosis;
using subrip::Finding;
using subrip::Kind;
using subrip::Severity;

constexpr size_t kExcerptBytes = 100;

// At most `limit` bytes, cut before a UTF-8 continuation byte, with "..."
// after a cut.
std::string Clip(const std::string& text, size_t limit = kExcerptBytes) {
    if (text.size() <= limit) return text;
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

std::string Quote(const std::string& text) { return "\"" + Clip(text) + "\""; }

// A long path keeps its end, where the file's name is.
std::string QuotePath(const std::string& path) {
    if (path.size() <= kExcerptBytes) return "\"" + path + "\"";
    size_t cut = path.size() - kExcerptBytes;
    while (cut < path.size() && (static_cast<unsigned char>(path[cut]) & 0xC0) == 0x80) ++cut;
    return "\"..." + path.substr(cut) + "\"";
}

std::string Lines(size_t first, size_t last) {
    if (last <= first) return "line " + std::to_string(first);
    return "lines " + std::to_string(first) + "-" + std::to_string(last);
}

std::string Plural(size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "5, 9 and 12", or "5, 9, 12, ... (40 in all)" for long lists.
std::string NumberList(const std::vector<size_t>& numbers, size_t shown = 8) {
    std::string out;
    const size_t n = std::min(numbers.size(), shown);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) out += (i + 1 == numbers.size() ? " and " : ", ");
        out += std::to_string(numbers[i]);
    }
    if (numbers.size() > shown) out += ", ... (" + std::to_string(numbers.size()) + " in all)";
    return out;
}

// "line 5" or "lines 5, 9 and 12".
std::string LineList(const std::vector<size_t>& lines) {
    return (lines.size() == 1 ? "line " : "lines ") + NumberList(lines);
}

}  // namespace

const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Utf16: return "utf-16";
        case Kind::Utf32: return "utf-32";
        case Kind::NulBytes: return "nul-bytes";
        case Kind::InvalidUtf8: return "invalid-utf-8";
        case Kind::StatefulEncoding: return "iso-2022-jp";
        case Kind::Utf8ByteOrderMark: return "utf-8-bom";
        case Kind::CtrlZ: return "ctrl-z";
        case Kind::NoCaptions: return "no-captions";
        case Kind::NearMissTiming: return "near-miss-timing";
        case Kind::TextBeforeFirstCaption: return "text-before-first-caption";
        case Kind::DigitsTakenAsIndex: return "digits-taken-as-index";
        case Kind::MissingBlankLine: return "missing-blank-line";
        case Kind::TextOnTimingLine: return "text-on-timing-line";
        case Kind::TextAfterBlankLine: return "text-after-blank-line";
        case Kind::EndNotAfterStart: return "end-not-after-start";
        case Kind::StartBeforePrevious: return "start-before-previous";
        case Kind::Overlap: return "overlap";
        case Kind::EmptyCaption: return "empty-caption";
        case Kind::NulInCaption: return "nul-in-caption";
        case Kind::BraceCode: return "brace-code";
        case Kind::CharacterReference: return "character-reference";
        case Kind::TagShown: return "tag-shown";
        case Kind::LineBreakCode: return "line-break-code";
        case Kind::WhitespaceLine: return "whitespace-line";
    }
    return "unknown";
}

namespace {

const char* StampName(int stamp) { return stamp == 1 ? "start stamp" : stamp == 2 ? "end stamp" : "timing line"; }

std::string DigitCount(const std::string& digits) {
    switch (digits.size()) {
        case 1: return "a one-digit";
        case 3: return "a three-digit";
        default: return "a " + std::to_string(digits.size()) + "-digit";
    }
}

std::string DeviationText(const subrip::DeviationFound& d) {
    const std::string which = StampName(d.stamp);
    switch (d.what) {
        case Deviation::Indented:
            return "white space before the start stamp (the timing line must begin with it)";
        case Deviation::Negative:
            return "the " + which + " is negative (a minus sign before it), a time before the show starts";
        case Deviation::StartStampMissing:
            return "there is no start stamp before the arrow";
        case Deviation::ExtraMillisDigits:
            return "the " + which + " has " + std::to_string(d.found.size()) + " millisecond digits (" + Quote(d.found) +
                   "); the actor reads the first three, " + Quote(d.found.substr(0, 3)) +
                   ", and ignores the rest, though the author may have meant another value";
        case Deviation::HoursDigits:
            return "the " + which + " has " + DigitCount(d.found) + " hour (" + Quote(d.found) + "); it needs two digits";
        case Deviation::HoursMissing:
            return "the " + which + " has no hours; it needs hh:mm:ss,mmm";
        case Deviation::MinutesDigits:
            return "the " + which + " has " + DigitCount(d.found) + " minute field (" + Quote(d.found) + "); it needs two digits";
        case Deviation::SecondsDigits:
            return "the " + which + " has " + DigitCount(d.found) + " seconds field (" + Quote(d.found) + "); it needs two digits";
        case Deviation::MillisSeparator:
            return Quote(d.found) + " instead of \",\" before the milliseconds of the " + which;
        case Deviation::MillisDigits:
            if (d.found.empty()) return "the " + which + " has no milliseconds (\",mmm\")";
            return "the " + which + " has " + Plural(d.found.size(), "millisecond digit", "millisecond digits") +
                   " (" + Quote(d.found) + "); it needs three";
        case Deviation::ArrowSpacing:
            return "the stamps are separated by " + Quote(d.found) + ", not \" --> \" (one space on each side)";
        case Deviation::ArrowShape:
            return "the arrow is " + Quote(d.found) + ", not \"-->\"";
        case Deviation::ArrowMissing:
            return "there is no \"-->\" between the stamps";
        case Deviation::EndStampMissing:
            return "there is no end stamp after the arrow";
        case Deviation::ColonSpacing:
            return "the " + which + " has spaces after its colons; it needs \"hh:mm:ss,mmm\" with none";
        case Deviation::FieldAbove59:
            return "the " + which + " has a field of " + Quote(d.found) + ", 60 or more: the actor adds it up" +
                   (d.reads.empty() ? std::string() : " and reads the stamp as " + d.reads) +
                   ", which may not be the time meant";
        case Deviation::TwoTimingLines:
            return d.stamp == 1 ? std::string("it follows the caption's timing line directly: two timing lines in "
                                              "a row, and which holds the times meant is not known")
                                : std::string("the next line is a timing line too: the actor takes this line's last "
                                              "digits as that block's index and uses the next line's times; which "
                                              "line holds the times meant is not known");
        case Deviation::IndexMissing:
            return "there is no index line (a line of digits) right before it";
        case Deviation::IndexNotDigitsOnly:
            return "the index line before it, " + Quote(d.found) + ", holds more than digits";
        case Deviation::Unrecognised:
            return "it does not have the shape \"hh:mm:ss,mmm --> hh:mm:ss,mmm\"";
    }
    return "";
}

// An edit of the diagnosis in words: what `cuewright fix` does.
std::string EditText(const subrip::Edit& e) {
    auto quoted = [](const std::vector<std::string>& lines) {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i) {
            out += (i == 0 ? "" : i + 1 == lines.size() ? " and " : ", ");
            out += lines[i].empty() ? "a blank line" : "the line " + Quote(lines[i]);
        }
        return out;
    };
    if (e.lastLine + 1 == e.firstLine) return "insert " + quoted(e.lines) + " before line " + std::to_string(e.firstLine);
    if (e.lines.empty()) return "delete " + Lines(e.firstLine, e.lastLine);
    if (e.lines.size() == 1 && e.firstLine == e.lastLine) {
        if (e.lines[0].empty()) return "empty line " + std::to_string(e.firstLine);
        return "write line " + std::to_string(e.firstLine) + " as " + Quote(e.lines[0]);
    }
    return "replace " + Lines(e.firstLine, e.lastLine) + " by " + quoted(e.lines);
}

class Builder {
public:
    Builder(const LoadFacts& load, const Diagnosis* diagnosis, const Playback* playback, size_t keepPerKind)
        : mLoad(load), mDiagnosis(diagnosis), mPlayback(playback && playback->ran ? playback : nullptr),
          mProbe(playback), mKeepPerKind(keepPerKind) {}

    CheckReport build() {
        fileLevel();
        if (mDiagnosis) {
            for (const Finding& f : mDiagnosis->findings) word(f);
            for (const subrip::Beyond& b : mDiagnosis->beyond) {
                if (b.count != 0) countBeyond(KindName(b.kind), b.severity, b.count);
            }
            hiddenCaptions();
            consistency();
        }
        // The file as a whole first, then by line; that no caption was found
        // comes last, after the findings that say why.
        auto key = [](const ReportItem& item) {
            return item.kind == "no-captions" ? SIZE_MAX : item.line;
        };
        std::stable_sort(mReport.items.begin(), mReport.items.end(),
                         [&](const ReportItem& a, const ReportItem& b) { return key(a) < key(b); });
        for (const ReportItem& item : mReport.items) tally(item.severity, 1);
        for (const BeyondCount& b : mReport.beyond) tally(b.severity, b.count);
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

    void countBeyond(std::string_view kind, Severity severity, size_t n = 1) {
        for (BeyondCount& b : mReport.beyond) {
            if (b.kind == kind && b.severity == severity) {
                b.count += n;
                return;
            }
        }
        mReport.beyond.push_back(BeyondCount{std::string(kind), severity, n});
    }

    const Caption& caption(size_t position) const { return mDiagnosis->captions.at(position - 1); }

    CaptionRef ref(size_t position) const {
        const Caption& c = caption(position);
        return CaptionRef{c.position, std::string(c.index), std::string(c.startStamp), std::string(c.endStamp),
                          c.start, c.end, c.timingLine};
    }

    // "caption 3 (index 3, from 00:00:05,000)"
    std::string name(size_t position) const {
        const Caption& c = caption(position);
        return "caption " + std::to_string(c.position) + " (index " + Clip(std::string(c.index), 20) + ", from " +
               std::string(c.startStamp) + ")";
    }

    std::string shortName(size_t position) const { return "caption " + std::to_string(position); }

    // The load as the actor published it, for effects that depend on it.
    std::string nothingLoads() const {
        return "the actor loads no captions (error " + std::to_string(mLoad.error) + ", \"" + mLoad.errorName + "\")";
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

    void fileLevel() {
        if (mLoad.inputCut) {
            ReportItem& item = add("path-cut", Severity::Warning);
            item.message = "the path is " + std::to_string(mLoad.inputLength) +
                           " bytes long; the 'srt file' input keeps only its first " + std::to_string(kInputBytes) + " bytes";
            item.effect = "the actor reports a failed assertion to the host and opens " + QuotePath(mLoad.resolved);
            item.fix = "use a shorter path, or one relative to the document folder";
        }
        if (mLoad.joinedCut) {
            ReportItem& item = add("joined-path-cut", Severity::Warning);
            item.message = "the document folder and the path are " + std::to_string(mLoad.joinedLength) +
                           " bytes together; the actor cuts the joined path to " + std::to_string(kJoinedBytes) + " bytes";
            item.effect = "the actor opens " + QuotePath(mLoad.resolved);
            item.fix = "move the file closer to the document folder, or give it an absolute path";
        }
        if (mLoad.error == cuewright::kErrorFileNotFound) {
            ReportItem& item = add("file-not-found", Severity::Error);
            item.message = "the actor cannot open " + QuotePath(mLoad.resolved);
            if (!mLoad.missing && !mLoad.readProblem.empty()) item.message += ": " + mLoad.readProblem;
            item.effect = nothingLoads();
            if (!mLoad.missing && !mLoad.readProblem.empty()) {
                item.fix = "name a readable SubRip file";
            } else if (mLoad.relative && !mLoad.folderGiven) {
                item.fix = "the path is relative and no --folder was given, so it is taken from the working "
                           "directory; give the folder of the show document with --folder";
            } else if (mLoad.relative) {
                item.fix = "check the path: it is appended to the document folder as it stands, with no "
                           "separator added";
            } else {
                item.fix = "check the path";
            }
        }
        if (!mLoad.nameAccepted) {
            ReportItem& item = add("name-refused", Severity::Error);
            const std::string tail = mLoad.resolved.size() >= 4 ? mLoad.resolved.substr(mLoad.resolved.size() - 4) : mLoad.resolved;
            item.message = "the name does not end in \".srt\" (lower case) but in " + Quote(tail);
            item.effect = mLoad.error == cuewright::kErrorFileNotFound ? "even if the file could be opened, the actor would refuse its name"
                                           : "the actor refuses the file by its name: " + nothingLoads();
            std::string lower = tail;
            for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            if (lower == ".srt" && mLoad.resolved.size() >= 5) {
                item.fix = "rename the file to end in \".srt\" in lower case";
            } else {
                item.fix = "give the file a name that ends in \".srt\"";
            }
            if (mDiagnosis && mLoad.error != cuewright::kErrorFileNotFound) {
                item.effect += "; under a name ending in \".srt\" it would load " +
                               Plural(mDiagnosis->captions.size(), "caption", "captions");
                if (!mDiagnosis->findings.empty()) item.effect += ", with the problems below";
            }
        }
        if (mLoad.tooLarge) {
            ReportItem& item = add("file-too-large", Severity::Error);
            item.message = "the file is larger than " + std::to_string(subrip::kMaxFileBytes >> 30) +
                           " GiB, the most the actor loads";
            item.effect = mLoad.error == cuewright::kErrorReading ? nothingLoads() : "the actor refuses files of this size";
            item.fix = "a subtitle file is far smaller: check that this is the file meant";
        }
        if (mLoad.error == cuewright::kErrorReading && mLoad.nameAccepted && !mLoad.tooLarge) {
            ReportItem& item = add("load-failed", Severity::Error);
            item.message = "loading the file failed inside the actor";
            item.effect = nothingLoads();
            item.fix = mLoad.readable ? "check that the file is a plain text file" : "check that the path names a readable file";
        }
        if (mLoad.error != 1 && !mLoad.readable && !mLoad.tooLarge) {
            ReportItem& item = add("unreadable", Severity::Error);
            item.message = mLoad.readProblem.empty() ? "the check cannot read " + QuotePath(mLoad.resolved)
                                                     : mLoad.readProblem;
            item.effect = mLoad.error == 0 ? "the actor loaded " + Plural(static_cast<size_t>(mLoad.count), "caption", "captions")
                                           : nothingLoads();
            item.fix = "check that the path names a readable file";
        }
    }

    // The candidates, each with a line read in it, and the repair: fix
    // converts by itself only when one candidate is clearly right.
    static void EncodingFix(ReportItem& item, const Finding& f) {
        for (const std::string& choice : EncodingChoices(f.guess)) item.details.push_back(choice);
        if (f.guess.sure) {
            const subrip::EncodingCandidate& best = f.guess.candidates.front();
            item.fix = "convert it to UTF-8 (cuewright fix does this, from " + best.name + ", which " +
                       EncodingLead(f.guess) + ")";
        } else {
            item.fix = EncodingUncertain(f.guess) + "; convert it with cuewright fix --encoding NAME, of the one "
                       "whose line reads right";
        }
    }

    // Where the lines of a block that was not recognised end up.
    std::string fate(const Finding& f) const {
        const std::string lines = Lines(f.blockLine, f.lastLine);
        std::string meant = f.meantStart >= 0 ? Stamp(f.meantStart) : std::string();
        switch (f.fate) {
            case subrip::Fate::ShownInCaption:
                return "the block is not recognised: " + lines + ", this timing line included, are shown inside " +
                       name(f.caption) + ", after its own lines" +
                       (meant.empty() ? std::string() : ", and not at " + meant + " where the block was meant to start");
            case subrip::Fate::DroppedBeforeFirst:
                return "the block is not recognised and stands before the first caption: " + lines +
                       " are dropped and never shown" +
                       (meant.empty() ? std::string() : " (the block was meant to start at " + meant + ")");
            case subrip::Fate::LoadsAsRead:
                return name(f.caption) + " loads, ending at " + std::string(caption(f.caption).endStamp);
            case subrip::Fate::NothingLoads:
                return "the block is not recognised; no block of the file is, so " + nothingLoads();
        }
        return "";
    }

    void word(const Finding& f) {
        ReportItem& item = add(KindName(f.kind), f.severity, f.line, f.lastLine);
        item.excerpt = f.excerpt;
        // A run of overlaps names all its captions in `captions`.
        const bool run = f.kind == Kind::Overlap;
        item.captions.reserve(f.captions.size() + (run ? 0 : 2));
        if (!run && f.caption != 0 && f.caption <= mDiagnosis->captions.size()) item.captions.push_back(ref(f.caption));
        if (!run && f.other != 0 && f.other <= mDiagnosis->captions.size()) item.captions.push_back(ref(f.other));
        for (size_t position : f.captions) {
            if (position != 0 && position <= mDiagnosis->captions.size()) item.captions.push_back(ref(position));
        }
        const bool loaded = mLoad.count > 0;
        switch (f.kind) {
            case Kind::Utf16:
            case Kind::Utf32: {
                const bool le = f.encoding == subrip::Encoding::Utf16LE || f.encoding == subrip::Encoding::Utf32LE;
                const std::string encoding = std::string(f.kind == Kind::Utf16 ? "UTF-16" : "UTF-32") +
                                             (le ? " little-endian" : " big-endian");
                item.message = f.byteOrderMark ? "the file is " + encoding + " (it starts with that byte-order mark)"
                                               : "the file looks like " + encoding + " (NUL bytes between the letters)";
                item.effect = "the actor reads bytes, not characters: with a NUL byte after or before every letter no "
                              "index or timing line matches, so " +
                              (mLoad.count == 0 ? nothingLoads()
                                                : std::string("only the blocks written in plain bytes load"));
                item.fix = "convert it to UTF-8 (cuewright fix does this)";
                if (mDiagnosis->findings.size() > 1) {
                    item.details.push_back("the findings below are of the text converted to UTF-8, in its line numbers");
                }
                break;
            }
            case Kind::InvalidUtf8:
                item.message = Plural(f.occurrences, "byte sequence that is", "byte sequences that are") + " not valid UTF-8, on " +
                               LineList(f.lines);
                item.effect = "the actor publishes these bytes as they are, so the show's text display gets text "
                              "that is not UTF-8 (wrong or missing letters)";
                if (!f.captions.empty()) {
                    item.effect += " in " + std::string(f.captions.size() == 1 ? "caption " : "captions ") + NumberList(f.captions);
                }
                EncodingFix(item, f);
                break;
            case Kind::StatefulEncoding:
                item.message = "the file is in ISO-2022-JP: its escape sequences (ESC $ B and the like), on " +
                               LineList(f.lines) + ", pass for UTF-8 but are no text";
                item.effect = "the actor publishes the escape sequences and the bytes between them as they are: "
                              "the show's text display gets \"^[$B\" and letters that are not the author's";
                EncodingFix(item, f);
                break;
            case Kind::Utf8ByteOrderMark:
                item.message = "the file starts with a UTF-8 byte-order mark";
                item.effect = "harmless: the mark stands before the first block and is dropped with whatever precedes it";
                item.fix = "nothing to do";
                break;
            case Kind::NulBytes:
                item.message = Plural(f.occurrences, "NUL byte", "NUL bytes") + " on " +
                               LineList(f.lines);
                item.effect = "a caption shows only its text before the first NUL byte, and a NUL byte in an index "
                              "or timing line keeps that block from being recognised";
                item.fix = "remove the NUL bytes";
                break;
            case Kind::CtrlZ:
                item.message = "a byte 0x1A (Ctrl-Z) on line " + std::to_string(f.line);
                if (subrip::ReadingRules::native().endsAtCtrlZ) {
                    item.effect = f.occurrences != 0 ? "the actor reads text the way the C runtime's text mode does and "
                                                       "ends the file here: " + Lines(f.line, f.lastLine) + " are not read"
                                                     : "harmless: the file ends here and only blank text follows";
                } else if (!f.captions.empty()) {
                    item.effect = "read as an ordinary byte here, but the Windows build of the actor stops reading "
                                  "the file at it and would not load " +
                                  std::string(f.captions.size() == 1 ? "caption " : "captions ") + NumberList(f.captions);
                } else if (f.occurrences != 0) {
                    item.effect = "read as an ordinary byte here; the Windows build of the actor stops reading the "
                                  "file at it, but no caption comes after it";
                } else {
                    item.effect = "harmless: only blank text follows it";
                }
                item.fix = "remove the byte";
                break;
            case Kind::NoCaptions:
                item.message = !mLoad.contentProblem.empty()
                                   ? mLoad.contentProblem
                                   : std::string(kNoCaptionBlock);
                item.effect = loaded ? std::string("the actor loaded captions nonetheless") : nothingLoads();
                item.fix = mDiagnosis->findings.size() > 1 ? "see the other findings" : "check that the file is a SubRip file";
                break;
            case Kind::NearMissTiming: {
                const bool takenAsIndex = f.fate == subrip::Fate::LoadsAsRead &&
                                          std::any_of(f.deviations.begin(), f.deviations.end(), [](const auto& d) {
                                              return d.what == Deviation::TwoTimingLines;
                                          });
                item.message = f.fate == subrip::Fate::LoadsAsRead && !takenAsIndex
                                   ? "timing line read otherwise than written: " + Quote(f.excerpt)
                                   : "timing line not recognised: " + Quote(f.excerpt);
                for (const subrip::DeviationFound& d : f.deviations) item.details.push_back(DeviationText(d));
                item.effect = fate(f);
                // A repair the diagnosis can make is worded from its edits,
                // below; otherwise the advice for each deviation.
                if (!f.edits.empty()) break;
                std::vector<std::string> fixes;
                for (const subrip::DeviationFound& d : f.deviations) {
                    if (d.what == Deviation::IndexMissing) {
                        fixes.push_back("put a line with the caption's index number right before line " +
                                        std::to_string(f.line) + ", after a blank line");
                    } else if (d.what == Deviation::IndexNotDigitsOnly) {
                        fixes.push_back("leave only the digits on line " + std::to_string(f.line - 1));
                    } else if (d.what == Deviation::EndStampMissing) {
                        fixes.push_back("add the end stamp after \"-->\"");
                    } else if (d.what == Deviation::StartStampMissing) {
                        fixes.push_back("add the start stamp before \"-->\"");
                    } else if (d.what == Deviation::Negative) {
                        fixes.push_back("the time before zero becomes 00:00:00,000: the caption then starts with the show");
                    } else if (d.what == Deviation::TwoTimingLines) {
                        fixes.push_back("keep the one timing line that holds the times meant and delete the other");
                    } else if (d.what == Deviation::FieldAbove59) {
                        fixes.push_back("write the time meant with minutes and seconds below 60");
                    } else if (d.what == Deviation::HoursDigits && d.found.size() > 2) {
                        fixes.push_back("hours above 99 cannot be written; the block rule takes exactly two digits");
                    }
                }
                // Both stamps may give the same advice: say it once.
                for (size_t i = 1; i < fixes.size(); ++i) {
                    if (std::find(fixes.begin(), fixes.begin() + static_cast<std::ptrdiff_t>(i), fixes[i]) !=
                        fixes.begin() + static_cast<std::ptrdiff_t>(i)) {
                        fixes.erase(fixes.begin() + static_cast<std::ptrdiff_t>(i--));
                    }
                }
                if (fixes.empty()) fixes.push_back("write the timing line as \"hh:mm:ss,mmm --> hh:mm:ss,mmm\"");
                for (size_t i = 0; i < fixes.size(); ++i) item.fix += (i ? "; " : "") + fixes[i];
                break;
            }
            case Kind::TextBeforeFirstCaption:
                item.message = "text before the first caption, on " + LineList(f.lines);
                item.effect = "never shown: the actor drops everything before the first block";
                item.fix = "delete it, or make it a caption with an index line and a timing line";
                break;
            case Kind::DigitsTakenAsIndex:
                if (f.excerpt != f.digits) {
                    item.message = "the digits " + Quote(f.digits) + " at the end of line " + std::to_string(f.line) + " (" +
                                   Quote(f.excerpt) + ") are taken as the index of " + shortName(f.other) +
                                   ", since its timing line follows directly";
                    item.effect = "the whole line " + Quote(f.excerpt) + " disappears from " + name(f.caption) +
                                  ": text after a caption's last line break is not shown";
                    item.fix = "put a blank line and the index line of the next caption between line " +
                               std::to_string(f.line) + " and line " + std::to_string(f.line + 1);
                } else {
                    item.message = "caption line " + Quote(f.excerpt) + " stands right before a timing line and is "
                                   "taken as the index of " + shortName(f.other);
                    item.effect = "it disappears from " + name(f.caption) + ", which shows only the lines before it";
                    item.fix = "put a blank line and the index line of the next caption between line " +
                               std::to_string(f.line) + " and the timing line";
                }
                break;
            case Kind::MissingBlankLine:
                item.message = "no blank line between " + shortName(f.caption) + " and the index line of " +
                               shortName(f.other);
                item.effect = "harmless to the actor: " + Quote(f.digits) + " is read as the index of " + name(f.other);
                item.fix = "insert a blank line before line " + std::to_string(f.line);
                break;
            case Kind::TextOnTimingLine:
                item.message = "text after the end stamp on line " + std::to_string(f.line) + ": " + Quote(f.shown);
                item.effect = "never shown: " + name(f.caption) + " shows only the lines below its timing line";
                item.fix = "move the text to a line of its own below the timing line";
                break;
            case Kind::TextAfterBlankLine:
                item.message = name(f.caption) + " goes on after a blank line, on " +
                               LineList(f.lines);
                item.effect = "the actor drops the blank line and shows the lines as one caption: " + Quote(f.shown);
                if (f.severity == Severity::Note) {
                    item.fix = "nothing to do, unless the lines after the blank line were meant as a caption of "
                               "their own: then give them a timing line";
                } else {
                    item.effect += "; the digits after the blank line look like the index of a block with no "
                                   "timing line";
                    item.fix = "give that block its timing line, or delete the digits";
                }
                break;
            case Kind::EndNotAfterStart:
                item.message = name(f.caption) + (f.to == f.from ? " ends at its start, " : " ends at ") +
                               std::string(caption(f.caption).endStamp) +
                               (f.to == f.from ? std::string() : ", before its start");
                item.effect = "never shown: a caption shows from its start up to, not including, its end";
                item.fix = "correct the end stamp; it must be later than " + std::string(caption(f.caption).startStamp);
                break;
            case Kind::StartBeforePrevious: {
                item.effect = "the actor searches the captions in file order from the one it showed last, so "
                              "what shows depends on the direction of play";
                if (f.occurrences == 0) {
                    item.message = name(f.caption) + " starts before the caption above it" +
                                   (f.other != 0 ? ", " + name(f.other) : std::string());
                    if (mPlayback) item.effect += ": " + visibility(f.caption) + (f.other ? "; " + visibility(f.other) : "");
                    item.fix = "put the blocks in order of their start times (the index numbers play no part)";
                    break;
                }
                // One start too late: the captions after it that start earlier.
                const size_t first = f.caption + 1;
                const size_t last = f.caption + f.occurrences;
                item.message = "the start stamp of " + name(f.caption) + " breaks the time order: the " +
                               Plural(f.occurrences, "caption", "captions") + " after it (" +
                               (first == last ? shortName(first) : "captions " + std::to_string(first) + " to " +
                                                                       std::to_string(last)) +
                               ") start earlier";
                if (mPlayback) {
                    size_t forward = 0, backward = 0;
                    for (size_t position = first; position <= last; ++position) {
                        forward += mPlayback->forward.shown[position - 1] ? 0 : 1;
                        backward += mPlayback->backward.shown[position - 1] ? 0 : 1;
                    }
                    item.effect += ": " + visibility(f.caption) + "; of the captions after it, " +
                                   std::to_string(forward) + " are never shown playing forward and " +
                                   std::to_string(backward) + " never playing backward";
                }
                item.fix = "correct the start stamp on line " + std::to_string(f.line) + " (" +
                           std::string(caption(f.caption).startStamp) +
                           "), or move the block to its place in time order";
                break;
            }
            case Kind::Overlap: {
                if (f.captions.size() == 2) {
                    item.message = name(f.caption) + " and " + name(f.other) + " overlap from " + Stamp(f.from) +
                                   " to " + Stamp(f.to);
                } else {
                    item.message = Plural(f.captions.size(), "caption", "captions") + " overlap between " +
                                   Stamp(f.from) + " and " + Stamp(f.to) + ": captions " + NumberList(f.captions);
                }
                if (f.sameTimes) item.message += ", all with the same times";
                item.effect = "only one caption shows at a time";
                if (mPlayback) {
                    item.effect += ": " + overlapPass(mPlayback->forward, "playing forward", f) + "; " +
                                   overlapPass(mPlayback->backward, "playing backward", f);
                }
                if (f.sameTimes) {
                    item.fix = "merge the captions into one, their texts one below the other";
                } else {
                    item.fix = "let each caption end at or before the start of the next one, or merge the captions "
                               "that share their times";
                }
                break;
            }
            case Kind::EmptyCaption: {
                item.message = name(f.caption) + " shows nothing";
                const Caption& c = caption(f.caption);
                const size_t lineBreak = c.text.find('\n');
                const bool onTimingLine = lineBreak != std::string::npos && lineBreak > 0 &&
                                          c.text.find_first_not_of(" \t\r", 0) < lineBreak;
                item.effect = "its text is empty once tags and line breaks are cleaned up: while it is current, "
                              "from " + std::string(c.startStamp) + " to " + std::string(c.endStamp) +
                              ", the text output is empty";
                if (onTimingLine) item.effect += " (its only text stands on the timing line)";
                item.fix = "put the caption's text on the lines below its timing line, or delete the block";
                break;
            }
            case Kind::NulInCaption:
                item.message = "a NUL byte in " + name(f.caption) + ", on line " + std::to_string(f.line);
                item.effect = "the caption shows only the text before it: " +
                              (f.shown.empty() ? std::string("nothing") : Quote(f.shown));
                item.fix = "remove the NUL byte";
                break;
            case Kind::BraceCode:
            case Kind::CharacterReference:
            case Kind::TagShown:
            case Kind::LineBreakCode: {
                static const char* const kWhat[] = {
                    "a code of another subtitle format (\"{\\...}\")", "an HTML character reference",
                    "a tag the actor does not remove", "a line-break code the actor does not turn into a line break"};
                const size_t which = static_cast<size_t>(f.kind) - static_cast<size_t>(Kind::BraceCode);
                item.message = std::string(kWhat[which]) + " in " + name(f.caption) + ", on " + LineList(f.lines);
                item.effect = "shown literally on stage: " + Quote(f.shown);
                item.fix = "edit the caption's text";
                if (f.kind == Kind::TagShown && f.edits.empty()) {
                    item.fix = "nothing to do if it is meant as text; cuewright fix removes only the formatting "
                               "tags players know (b, i, u, s, font) and leaves it as it stands";
                }
                break;
            }
            case Kind::WhitespaceLine:
                item.message = "a line of only spaces or tabs in " + name(f.caption) + ", on " + LineList(f.lines);
                item.effect = "the actor shows it as a line of the caption (it drops only empty lines), so the "
                              "caption has a blank line on stage";
                item.fix = "empty the line";
                break;
        }
        if (!f.edits.empty()) {
            // The repair itself, as `cuewright fix` makes it.
            std::string fix;
            for (const subrip::Edit& e : f.edits) fix += (fix.empty() ? "" : "; ") + EditText(e);
            item.fix = fix + " (cuewright fix does this)";
            item.edits = f.edits;
        }
    }

    std::string visibility(size_t position) const {
        const bool forward = mPlayback->forward.shown[position - 1];
        const bool backward = mPlayback->backward.shown[position - 1];
        const std::string who = shortName(position);
        if (forward && backward) return who + " is shown playing forward and backward";
        if (forward) return who + " is shown only when playing forward (from " + Stamp(mPlayback->forward.firstSeen[position - 1]) + ")";
        if (backward) return who + " is shown only when playing backward (from " + Stamp(mPlayback->backward.firstSeen[position - 1]) + " down)";
        return who + " is never shown";
    }

    // Where a pass showed the caption. Playing forward it shows from the
    // first time seen; playing backward from the first time seen down to
    // the last (the lowest time is a start or an end, which is played).
    std::string seenDuring(const PlaybackPass& pass, size_t position) const {
        const long first = pass.firstSeen[position - 1];
        const long last = pass.lastSeen[position - 1];
        if (!pass.downward || first == last) return "only from " + Stamp(first);
        return "only from " + Stamp(first) + " down to " + Stamp(last);
    }

    std::string overlapPass(const PlaybackPass& pass, const std::string& direction, const Finding& f) const {
        const ShownDuring during = Shown(pass, f.from, f.to);
        if (during.captions.empty()) return direction + ", nothing is shown there";
        if (during.captions.size() == 1) {
            const size_t x = during.captions.front();
            std::string text = direction + ", " + shortName(x) + " is shown there" + (during.nothing ? " (with gaps)" : "");
            if (f.captions.size() == 2 && (x == f.caption || x == f.other)) {
                const size_t y = x == f.caption ? f.other : f.caption;
                text += " and " + shortName(y) +
                        (pass.shown[y - 1] ? " shows " + seenDuring(pass, y) : std::string(" is never shown"));
            } else if (f.captions.size() > 2) {
                size_t never = 0;
                for (size_t position : f.captions) never += pass.shown[position - 1] ? 0 : 1;
                if (never > 0) text += "; " + Plural(never, "caption of the run is", "captions of the run are") + " never shown";
            }
            return text;
        }
        return direction + ", captions " + NumberList(during.captions) + " are shown there in turn";
    }

    // Captions the playback never showed that no finding explains.
    void hiddenCaptions() {
        if (!mPlayback) return;
        const std::vector<bool>& explained = mDiagnosis->accountedFor;
        size_t kept = 0;
        for (const Caption& c : mDiagnosis->captions) {
            const size_t k = c.position - 1;
            if (explained[k]) continue;
            const bool forward = mPlayback->forward.shown[k];
            const bool backward = mPlayback->backward.shown[k];
            if (forward && backward) continue;
            const Severity severity = forward || backward ? Severity::Warning : Severity::Error;
            if (mKeepPerKind != 0 && kept >= mKeepPerKind) {
                countBeyond("hidden-caption", severity);
                continue;
            }
            ++kept;
            ReportItem& item = add("hidden-caption", severity, c.timingLine, c.timingLine);
            item.excerpt = std::string(c.startStamp) + " --> " + std::string(c.endStamp);
            item.captions.push_back(ref(c.position));
            item.message = name(c.position) + (forward || backward ? " is not shown in one direction of play"
                                                                   : " is never shown");
            item.effect = visibility(c.position);
            item.fix = "put the blocks in order of their start times and remove overlaps";
        }
    }

    // The count the module published, the captions the check found and the
    // count of the second load for the playback must all agree.
    void consistency() {
        // The captions of a wide file's converted text are not the actor's.
        if (mLoad.diagnosedConverted) return;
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
                      Plural(static_cast<size_t>(mProbe->count), "caption", "captions") + ", not " + std::to_string(found);
        }
        if (problem.empty()) return;
        ReportItem& item = add("count-mismatch", Severity::Error);
        item.message = problem;
        item.effect = "the findings may not match what the actor shows (did the file change during the check?)";
        item.fix = "run the check again";
    }

    const LoadFacts& mLoad;
    const Diagnosis* mDiagnosis;
    const Playback* mPlayback;  // null unless the playback ran
    const Playback* mProbe;     // as given
    size_t mKeepPerKind;
    CheckReport mReport;
};

}  // namespace

const char* SeverityName(Severity severity) {
    switch (severity) {
        case Severity::Error: return "error";
        case Severity::Warning: return "warning";
        case Severity::Note: return "note";
    }
    return "note";
}

std::string Stamp(long ms) { return subrip::FormatStamp(ms); }

CheckReport BuildReport(const LoadFacts& load, const Diagnosis* diagnosis, const Playback* playback,
                        size_t keepPerKind) {
    return Builder(load, diagnosis, playback, keepPerKind).build();
}

}  // namespace cli
