// The wording of the findings of the encoding of the bytes (check/EncodingPass.cpp).
#include "cli/CheckWording.h"

#include <string>

#include "cli/InputDecoding.h"
#include "cli/TextEncoding.h"

namespace cli::wording {
namespace {

// Derives from Words to reach its helpers and the load and diagnosis they read. It adds no state
// of its own, so one object can word one finding or many.
class EncodingWording : public Words {
public:
    explicit EncodingWording(const Words& words) : Words(words) {}

    // The candidates, each with a line read in it, and the repair: fix
    // converts by itself only when one candidate is clearly right.
    static void EncodingFix(ReportItem& item, const Finding& f) {
        // Both kinds that come here, InvalidUtf8 and StatefulEncoding, must carry an Undecoded
        // payload, since the guess is read from it.
        const check::EncodingGuess& guess = f.as<check::Undecoded>().guess;
        for (const std::string& choice : EncodingChoices(guess)) item.details.push_back(choice);
        if (guess.sure) {
            // A sure guess must come with at least one candidate, the best one first: front() on
            // an empty list is undefined.
            const check::EncodingCandidate& best = guess.candidates.front();
            item.fix = "convert it to UTF-8 (cuewright fix does this, from " + best.name + ", which " +
                       EncodingLead(guess) + ")";
        } else {
            // Without a clear winner the user has to choose, so this names the option and relies
            // on the sample lines put in the details above. The bracketed part is added only when
            // the guess lists lines that are UTF-8 already.
            item.fix = EncodingUncertain(guess) +
                       "; convert it with cuewright fix --encoding NAME, of the one "
                       "whose line reads right" +
                       (guess.utf8Lines.empty() ? "" : " (only the lines that are not UTF-8 are converted)");
        }
    }

    // Fills the message, effect and fix of the item for a kind of this group and returns true. For
    // another kind it returns false with the item untouched.
    bool word(const Finding& f, ReportItem& item) const {
        switch (f.kind) {
            case Kind::Utf16:
            // The two kinds share one payload, and its encoding, not the kind, decides the words.
            // The braces keep the local reference inside this case, as later case labels may not
            // jump past its initialisation.
            case Kind::Utf32: {
                const check::WideText& wide = f.as<check::WideText>();
                item.message = WideEncodingText(wide.encoding, wide.byteOrderMark);
                // The letter A is 41 00 in UTF-16 little-endian and 00 41 in big-endian, hence
                // "after or before". The end of the sentence depends on whether any block loaded
                // in spite of that.
                item.effect =
                    "the actor reads bytes, not characters: with a NUL byte after or before every letter no "
                    "index or timing line matches, so " +
                    (mLoad.count == 0 ? nothingLoads() : std::string("only the blocks written in plain bytes load"));
                item.fix = "convert it to UTF-8 (cuewright fix does this)";
                // Must come after the general wording, which it replaces: WideEncodingText has no
                // words for this undecided value and would call it UTF-32 big-endian. The effect
                // set above holds for both readings and stays.
                if (wide.encoding == check::Encoding::Utf16OrUtf32LE) {
                    item.message =
                        "the file starts with FF FE 00 00, which is the byte-order mark of UTF-32 little-endian, "
                        "or that of UTF-16 little-endian followed by the character U+0000, and the rest does not "
                        "tell which";
                    item.fix =
                        "name its encoding: cuewright fix --encoding UTF-32LE, or --encoding UTF-16LE (which is "
                        "meant is not known, so cuewright fix does not choose)";
                }
                // This finding is itself in the list, so only a size above 1 means that others
                // follow. The undecided encoding is left out because no conversion is chosen for
                // it.
                if (mDiagnosis->findings.size() > 1 && wide.encoding != check::Encoding::Utf16OrUtf32LE) {
                    item.details.push_back(
                        "the findings below are of the text converted to UTF-8, in its line numbers");
                }
                break;
            }
            case Kind::InvalidUtf8:
                // Sequences and lines are counted apart: three bad sequences may stand on two
                // lines.
                item.message = InvalidUtf8Text(f.as<check::Undecoded>().occurrences, f.lines);
                item.effect =
                    "the actor publishes these bytes as they are, so the show's text display gets text "
                    "that is not UTF-8 (wrong or missing letters)";
                // The effect above ends without a full stop so that the caption numbers can be
                // joined to it. When no caption is listed, it stands as a whole sentence already.
                if (!f.captions.empty()) {
                    item.effect += " in " + std::string(f.captions.size() == 1 ? "caption " : "captions ") +
                                   NumberList(f.captions);
                }
                EncodingFix(item, f);
                break;
            // ISO-2022-JP is written in 7-bit bytes, each of them valid UTF-8 on its own, so a
            // validity test cannot find it and it needs a kind of its own.
            case Kind::StatefulEncoding:
                item.message = "the file is in ISO-2022-JP: its escape sequences (ESC $ B and the like), on " +
                               LineList(f.lines) + ", pass for UTF-8 but are no text";
                item.effect =
                    "the actor publishes the escape sequences and the bytes between them as they are: "
                    "the show's text display gets \"^[$B\" and letters that are not the author's";
                EncodingFix(item, f);
                break;
            case Kind::Utf8ByteOrderMark:
                item.message = "the file starts with a UTF-8 byte-order mark";
                item.effect =
                    "harmless: the mark stands before the first block and is dropped with whatever precedes it";
                item.fix = "nothing to do";
                break;
            case Kind::NulBytes:
                item.message =
                    Plural(f.as<check::ByteCount>().occurrences, "NUL byte", "NUL bytes") + " on " + LineList(f.lines);
                item.effect =
                    "a caption shows only its text before the first NUL byte, and a NUL byte in an index "
                    "or timing line keeps that block from being recognised";
                item.fix = "remove the NUL bytes";
                break;
            // The braces are needed for textFollows: the jump to default may not cross its
            // initialisation.
            case Kind::CtrlZ: {
                const bool textFollows = f.as<check::CtrlZStop>().textFollows;
                item.message = "a byte 0x1A (Ctrl-Z) on line " + std::to_string(f.line);
                // The rules of the running build decide first. Where 0x1A ends the file, only the
                // text after it matters. Elsewhere the byte is ordinary, and the wording warns of
                // the Windows build, from the worst case down: captions lost, then text without a
                // caption, then blank text.
                if (check::ReadingRules::native().endsAtCtrlZ) {
                    item.effect = textFollows ? "the actor reads text the way the C runtime's text mode does and "
                                                "ends the file here: " +
                                                    Lines(f.line, f.lastLine) + " are not read"
                                              : "harmless: the file ends here and only blank text follows";
                } else if (!f.captions.empty()) {
                    item.effect =
                        "read as an ordinary byte here, but the Windows build of the actor stops reading "
                        "the file at it and would not load " +
                        std::string(f.captions.size() == 1 ? "caption " : "captions ") + NumberList(f.captions);
                } else if (textFollows) {
                    item.effect =
                        "read as an ordinary byte here; the Windows build of the actor stops reading the "
                        "file at it, but no caption comes after it";
                } else {
                    item.effect = "harmless: only blank text follows it";
                }
                item.fix = "remove the byte";
                break;
            }
            default: return false;
        }
        return true;
    }
};

}  // namespace

// The verb is part of both forms, so that "is" and "are" follow the count.
std::string InvalidUtf8Text(size_t occurrences, const std::vector<size_t>& lines) {
    return Plural(occurrences, "byte sequence that is", "byte sequences that are") + " not valid UTF-8, on " +
           LineList(lines);
}

std::string WideEncodingText(check::Encoding encoding, bool byteOrderMark) {
    // Whatever is not UTF-16 is named UTF-32, and whatever is not little-endian is named
    // big-endian. Pass only the four definite encodings; another value gets a wrong name, not an
    // error.
    const bool utf16 = encoding == check::Encoding::Utf16LE || encoding == check::Encoding::Utf16BE;
    const bool le = encoding == check::Encoding::Utf16LE || encoding == check::Encoding::Utf32LE;
    const std::string name = std::string(utf16 ? "UTF-16" : "UTF-32") + (le ? " little-endian" : " big-endian");
    return byteOrderMark ? "the file is " + name + " (it starts with that byte-order mark)"
                         : "the file looks like " + name + " (NUL bytes between the letters)";
}

// Returns null for a kind outside this group, so test the result before making a std::string of
// it.
const char* EncodingKindName(Kind kind) {
    switch (kind) {
        case Kind::Utf16: return "utf-16";
        case Kind::Utf32: return "utf-32";
        case Kind::NulBytes: return "nul-bytes";
        case Kind::InvalidUtf8: return "invalid-utf-8";
        case Kind::StatefulEncoding: return "iso-2022-jp";
        case Kind::Utf8ByteOrderMark: return "utf-8-bom";
        case Kind::CtrlZ: return "ctrl-z";
        default: return nullptr;
    }
}

// The entry point for the encoding group. A false result means that the finding belongs to another
// group and the item is unchanged.
bool WordEncoding(const Words& words, const Finding& f, ReportItem& item) {
    return EncodingWording(words).word(f, item);
}

}  // namespace cli::wording
