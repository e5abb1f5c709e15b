// The encoding of the bytes: byte-order marks, UTF-16 and UTF-32, NUL
// bytes, sequences that are not UTF-8 (with the candidate encodings),
// ISO-2022-JP and the byte 0x1A.
#include "check/DiagnosisPass.h"

#include <cstdint>
#include <optional>
#include <string>

#include "check/Encoding.h"

namespace check::pass {
namespace {

// Judges the raw bytes and adds findings on how they are encoded. Bytes taken for UTF-16 or UTF-32
// get one finding and skip the UTF-8 checks; others are tested for a leading mark, scanned for
// NULs and undecodable sequences, and searched for escape sequences if that scan finds neither.
// The byte 0x1A is reported last, whichever branch was taken. Positions are byte offsets into the
// whole file, turned into line numbers by a map built on first use.
class EncodingPass : public Pass {
public:
    using Pass::Pass;

    void run() { encoding(); }

private:
    void encoding() {
        const std::string_view all = mIn.bytes;
        // The file's lines are mapped only for a finding that names them.
        std::optional<LineMap> mappedLines;
        const auto byteLines = [&]() -> const LineMap& {
            if (!mappedLines) mappedLines = LineMap::ofBytes(all, mIn.rules);
            return *mappedLines;
        };
        const std::size_t ctrlZ = all.find('\x1A');
        // The cut text is a prefix of the whole, so its offsets fit the line map of all the bytes.
        // For a, b, 0x1A, c the checks see two bytes if the rules stop there, else four.
        const std::string_view bytes =
            mIn.rules.endsAtCtrlZ && ctrlZ != std::string_view::npos ? all.substr(0, ctrlZ) : all;

        bool mark = false;
        const Encoding wide = WideEncoding(bytes, mark);
        if (wide != Encoding::None) {
            // FF FE 00 00 that reads as neither or both: the mark is UTF-32's.
            const bool utf32 =
                wide == Encoding::Utf32LE || wide == Encoding::Utf32BE || wide == Encoding::Utf16OrUtf32LE;
            Finding f = MakeFinding(utf32 ? Kind::Utf32 : Kind::Utf16,
                                    captions().empty() ? Severity::Error : Severity::Warning);
            f.line = 1;
            f.as<WideText>() = WideText{wide, mark};
            add(std::move(f));
        } else {
            std::size_t from = 0;
            if (bytes.substr(0, 3) == kUtf8Bom) {
                Finding f = MakeFinding(Kind::Utf8ByteOrderMark, Severity::Note);
                f.line = 1;
                add(std::move(f));
                from = 3;
            }
            Finding nul = MakeFinding(Kind::NulBytes, Severity::Warning);
            Finding bad = MakeFinding(Kind::InvalidUtf8, Severity::Warning);
            // Each line once, in order, however many bytes of it are found:
            // the line of the last byte found is kept until a byte past it.
            std::size_t line = 0, nextLineStart = 0;
            // Both counts live inside their findings, so each is tested below before its finding
            // is moved away.
            std::size_t& nulCount = nul.as<ByteCount>().occurrences;
            std::size_t& badCount = bad.as<Undecoded>().occurrences;
            auto note = [&](Finding& f, std::size_t& count, std::size_t offset) {
                ++count;
                if (line == 0 || offset >= nextLineStart) {
                    line = byteLines().line(offset);
                    nextLineStart = byteLines().lineStart(line + 1);
                }
                if (f.lines.empty() || f.lines.back() != line) f.lines.push_back(line);
            };
            for (std::size_t i = from; i < bytes.size();) {
                i = PastPlainAscii(bytes, i);
                if (i == bytes.size()) break;
                if (bytes[i] == '\0') {
                    note(nul, nulCount, i);
                    ++i;
                    continue;
                }
                // A length of 0 means the bytes at i do not decode; the scan then moves on by
                // skip, so badCount counts these steps, not bytes.
                std::size_t skip = 1;
                const std::size_t n = Utf8Length(bytes, i, skip);
                if (n != 0) {
                    i += n;
                    continue;
                }
                note(bad, badCount, i);
                i += skip;
            }
            if (badCount != 0) bad.as<Undecoded>().guess = GuessEncoding(bytes);
            if (badCount == 0 && nulCount == 0) {
                // Escape sequences of a 7-bit encoding pass for UTF-8.
                EncodingGuess stateful = GuessEncoding(bytes);
                if (stateful.stateful) {
                    Finding f = MakeFinding(Kind::StatefulEncoding, Severity::Error);
                    Undecoded& undecoded = f.as<Undecoded>();
                    // Going back to the start is allowed here because nothing has been noted yet,
                    // so the kept line is still 0.
                    for (std::size_t at = bytes.find('\x1B'); at != std::string_view::npos;
                         at = bytes.find('\x1B', at + 1)) {
                        note(f, undecoded.occurrences, at);
                    }
                    undecoded.guess = std::move(stateful);
                    f.line = f.lines.front();
                    f.lastLine = f.lines.back();
                    f.excerpt = std::string(byteLines().lineText(f.line));
                    f.captions = captionsOfLines(f.lines);
                    add(std::move(f));
                }
            }
            for (Finding* f : {&nul, &bad}) {
                if ((f == &nul ? nulCount : badCount) == 0) continue;
                f->line = f->lines.front();
                f->lastLine = f->lines.back();
                f->excerpt = std::string(byteLines().lineText(f->line));
                f->captions = captionsOfLines(f->lines);
                add(std::move(*f));
            }
        }

        if (ctrlZ != std::string_view::npos) {
            const bool stops = mIn.rules.endsAtCtrlZ;
            // Blanks, line breaks and further 0x1A bytes are not text: 0x1A, CR, LF gives a note,
            // but 0x1A, LF, b gives a warning under rules that stop there.
            const bool more = all.find_first_not_of(" \t\r\n\v\f\x1A", ctrlZ + 1) != std::string_view::npos;
            Finding f = MakeFinding(Kind::CtrlZ, stops && more ? Severity::Warning : Severity::Note);
            f.line = byteLines().line(ctrlZ);
            f.lastLine = byteLines().line(all.size() > 0 ? all.size() - 1 : 0);
            f.excerpt = std::string(byteLines().lineText(f.line));
            f.as<CtrlZStop>().textFollows = more;
            if (!stops) {
                // What a reader that stops there would lose.
                for (const Caption& c : captions()) {
                    // A caption whose index line lies above the byte's line is left out, even if
                    // its text runs past it.
                    if (c.indexLine >= f.line) f.captions.push_back(c.position);
                }
            }
            add(std::move(f));
        }
    }
};

}  // namespace

void RunEncodingPass(Shared& shared) { EncodingPass(shared).run(); }

}  // namespace check::pass
