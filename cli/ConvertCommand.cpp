// `cuewright convert`: a file in another subtitle format becomes a SubRip
// file, or a WebVTT file when the output is named .vtt, that the actor
// plays as its source means it. The reader is chosen by the
// file's content (convert/Formats.h); the result is proven twice before it
// is written: the module's reading of it must hold every caption at its
// time with the text the source gave it, and the module itself must load
// it and show those texts.
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/CheckReport.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExpectedCaptions.h"
#include "cli/InputDecoding.h"
#include "cli/InputReading.h"
#include "cli/JsonWriter.h"
#include "cli/ModuleVerification.h"
#include "cli/PathText.h"
#include "cli/Session.h"
#include "cli/SubRipRepair.h"
#include "cli/VerifiedWrite.h"
#include "convert/Formats.h"
#include "convert/Readers.h"
#include "convert/SubRipWriter.h"
#include "convert/TextLines.h"
#include "convert/WebVttWriter.h"

namespace cli {
namespace {

int Refuse(const std::string& reason) {
    std::cerr << "cuewright convert: " << reason << "; nothing written\n";
    return kExitConvertRefused;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string Candidates(const std::vector<convert::Format>& formats) {
    std::string out;
    for (convert::Format f : formats) out += std::string(out.empty() ? "" : " or ") + convert::FormatName(f);
    return out;
}

// The captions of SubRip text as `fix` leaves it, each with the text the
// module shows for it: fix's repairs applied and proven as fix proves them,
// and refused in fix's words where fix refuses; refused too where fix
// leaves an error or a repair undone, as what the file means is then not
// certain. Otherwise why not.
std::string SubRipRepaired(const CommonOptions& common, std::string utf8, std::vector<convert::Caption>& captions) {
    const Repair repair = DiagnoseAndApply(std::move(utf8), FixOptions{});
    std::string problem = RepairRefusal(repair);
    if (!problem.empty()) return problem;
    WriteRequest request;
    request.dryRun = true;
    std::string written;
    const auto verify = [&](const std::string& path, std::string& why) {
        if (VerifyThroughModule(common, path, *repair.current, repair.promised, why)) return true;
        why = "the repaired file fails verification: " + why;
        return false;
    };
    if (!WriteVerified(request, repair.doc.bytes(), verify, written, problem)) return problem;
    for (const check::Finding& f : repair.current->findings) {
        if (f.severity == check::Severity::Error || !f.edits.empty()) {
            return "the SubRip file holds what fix cannot repair (line " + std::to_string(f.line) +
                   " of fix's result, " + KindName(f.kind) + ": see cuewright check)";
        }
    }
    captions.reserve(repair.current->captions.size());
    for (const check::Caption& c : repair.current->captions) {
        // The item's text begins on its timing line, whose rest the actor
        // never shows: the caption's lines are those below it.
        const std::size_t lineFeed = c.text.find('\n');
        const std::string_view below =
            lineFeed == std::string_view::npos ? std::string_view() : c.text.substr(lineFeed + 1);
        convert::Caption caption{c.start, c.end, convert::NonEmptyLines(std::string(below)), c.position};
        caption.shown = std::make_shared<const std::string>(c.shown());
        if (!c.index.empty()) caption.number = std::make_shared<const std::string>(c.index);
        captions.push_back(std::move(caption));
    }
    return "";
}

}  // namespace

int Convert(const CommonOptions& common, const ConvertOptions& given) {
    ConvertOptions options = given;
    const std::optional<std::string> input = ResolveThroughModule(common, given.input);
    if (!input) return kExitModuleMissing;
    options.input = *input;
    // The module loads only such names: anything else would not play.
    const bool toWebVtt = EndsWith(options.output, ".vtt");
    if ((!toWebVtt && !EndsWith(options.output, ".srt")) || options.output.size() < 5) {
        return Refuse("the output " + options.output + " must be named .srt or .vtt, the only files the actor loads");
    }
    if (SameFile(options.output, options.input)) return Refuse("-o names the input file");
    std::optional<convert::Format> forced;
    if (options.from) {
        forced = convert::FormatNamed(*options.from);
        if (!forced) return UsageError("--from names no format this tool reads (" + convert::FormatNames() + ")");
    }

    // Read and decode, as fix does, but for a name of any format.
    std::string bytes;
    int error = 0;
    const check::ReadOutcome outcome = check::ReadFileBytes(options.input, bytes, &error);
    if (outcome != check::ReadOutcome::Read) return Refuse(ReadProblem(options.input, outcome, error));
    if (const std::string problem = ContentProblem(bytes); !problem.empty()) return Refuse(problem);
    Decoded decoded;
    std::string problem;
    if (!DecodeInput(bytes, options.encoding, decoded, problem)) return Refuse(problem);
    std::string().swap(bytes);

    convert::Format format;
    if (forced) {
        format = *forced;
    } else {
        const convert::Detection detection = convert::DetectFormat(decoded.utf8, options.input);
        if (detection.nameDoubt != convert::NameDoubt::None) {
            const std::string why = detection.nameDoubt == convert::NameDoubt::FirstLine
                                        ? "its first line begins as WebVTT's, but in other letters"
                                        : "not every stamp has SubRip's ',' before the milliseconds, where WebVTT "
                                          "writes a '.'";
            return Refuse(options.input + " may be SubRip, by its content, or WebVTT, by its name: it does not " +
                          "begin with \"WEBVTT\", and " + why + "; name the format with --from srt, or for WebVTT " +
                          "give it its first line \"WEBVTT\" (cuewright fix does) and convert that");
        }
        if (!detection.format) {
            if (detection.candidates.empty()) {
                return Refuse("the format of " + options.input + " is not one this tool reads; if it is one of " +
                              convert::FormatNames() + ", name it with --from");
            }
            return Refuse("the content of " + options.input + " could be " + Candidates(detection.candidates) +
                          "; name the format with --from");
        }
        format = *detection.format;
        if (!detection.named.empty() &&
            std::find(detection.named.begin(), detection.named.end(), format) == detection.named.end() &&
            !options.json) {
            std::cerr << "cuewright convert: " << options.input << " is read as " << convert::FormatName(format)
                      << " by its content; its name says " << Candidates(detection.named) << '\n';
        }
    }

    if (options.fps && format != convert::Format::MicroDvd) {
        return UsageError("--fps applies to frame-numbered (MicroDVD) files only");
    }
    if (format == convert::Format::SubRip && !toWebVtt) {
        // SubRip needs no reader of its own: it is repaired as fix repairs it.
        FixOptions fix;
        fix.file = options.input;
        fix.subRip = true;  // whatever the name says
        fix.output = options.output;
        fix.encoding = options.encoding;
        fix.json = options.json;
        fix.dryRun = options.dryRun;
        return Fix(common, fix);
    }
    std::optional<convert::Rational> rate;
    if (options.fps) {
        rate = convert::ParseFrameRate(*options.fps, problem);
        if (!rate) return UsageError(problem);
    }

    std::vector<convert::Caption> captions;
    convert::Rational rateUsed;
    try {
        switch (format) {
            case convert::Format::SubStation: captions = convert::ReadSubStation(decoded.utf8); break;
            case convert::Format::MicroDvd: captions = convert::ReadMicroDvd(decoded.utf8, rate, rateUsed); break;
            case convert::Format::SubViewer: captions = convert::ReadSubViewer(decoded.utf8); break;
            case convert::Format::Sbv: captions = convert::ReadSbv(decoded.utf8); break;
            case convert::Format::WebVtt: captions = convert::ReadWebVtt(decoded.utf8, toWebVtt); break;
            case convert::Format::SubRip:
                // As WebVTT, the captions the module loads from it once fix
                // has repaired it.
                problem = SubRipRepaired(common, std::move(decoded.utf8), captions);
                if (!problem.empty()) return Refuse(problem);
                break;
        }
    } catch (const convert::ReadError& e) {
        return Refuse((e.line != 0 ? "line " + std::to_string(e.line) + ": " : std::string()) + e.what());
    }
    std::string().swap(decoded.utf8);

    // Captions that show nothing, in either format, are left out, but for
    // a SubRip or WebVTT source, whose actors load them: there such a
    // caption counts, holds its cue number and hides what it overlaps, and
    // so it stays, a cue or block without text. What each caption must
    // show: its source's own display text where the format has one, else
    // the actor's clean-up of its lines. The others close up in place, in
    // their order.
    const bool keepsEmpty = format == convert::Format::SubRip || format == convert::Format::WebVtt;
    std::size_t withText = 0;
    std::size_t empty = 0;
    std::size_t keptCount = 0;
    std::vector<ExpectedCaption> expected;
    expected.reserve(captions.size());
    for (convert::Caption& c : captions) {
        const std::string shown = c.shown ? *c.shown : ShownText(c.lines);
        if (c.lines.empty() && shown.empty() && !keepsEmpty) {
            ++empty;
            continue;
        }
        if (!shown.empty()) ++withText;
        if (format == convert::Format::WebVtt && !toWebVtt) {
            // WebVTT writes a "<" of the text as "&lt;"; SubRip has no such
            // escape, and reads tags in the same characters.
            if (const std::string subrip = ShownText(c.lines); subrip != shown) {
                return Refuse("cue " + std::to_string(c.line) + " of the input shows " + "\"" + shown + "\"" +
                              ", but in SubRip, which has no escape for \"<\" or \"{\", its text would be read as "
                              "tags and show " +
                              "\"" + subrip + "\"" + "; convert it to .vtt, or change its text");
            }
        }
        expected.push_back({c.start, c.end, ShownHash(shown), c.line});
        if (&captions[keptCount] != &c) captions[keptCount] = std::move(c);
        ++keptCount;
    }
    captions.erase(captions.begin() + static_cast<std::ptrdiff_t>(keptCount), captions.end());
    const std::vector<convert::Caption>& kept = captions;
    if (withText == 0) return Refuse("the file holds no caption with text");

    const std::string unit = format == convert::Format::WebVtt   ? "cue"
                             : format == convert::Format::SubRip ? "caption"
                                                                 : "line";
    std::string written;
    try {
        written = toWebVtt ? convert::WriteWebVtt(kept) : convert::WriteSubRip(kept);
    } catch (const convert::ReadError& e) {
        return Refuse(unit + " " + std::to_string(e.line) + ": " + e.what());
    }
    std::vector<convert::Caption>().swap(captions);
    ReturnFreedMemory();

#if defined(CUEWRIGHT_FIX_TEST_SEAM)
    // The test build's seam: spoil the result before it is verified, as a
    // faulty writer would, to show that verification refuses it: a blank
    // line right after the first timing line, which ends that cue there.
    if (std::getenv("CUEWRIGHT_CONVERT_TEST_SPOIL") != nullptr) {
        const std::size_t arrow = written.find(" --> ");
        const std::size_t end = arrow == std::string::npos ? arrow : written.find('\n', arrow);
        if (end != std::string::npos) written.insert(end, "\n");
    }
#endif

    const auto verify = [&](const std::string& path, std::string& why) {
        return VerifyExpectedThroughModule(common, path, expected, unit, why);
    };
    WriteRequest request;
    request.target = options.output;
    request.dryRun = options.dryRun;
    std::string target;
    // The proof reads the file written: the bytes go before it runs.
    if (!WriteVerified(request, std::move(written), verify, target, problem)) {
        return Refuse("the converted file fails verification: " + problem);
    }

    const auto overlaps = OverlappingCaptions(expected);
    if (options.json) {
        std::string out;
        JsonWriter json(out);
        json.beginObject();
        json.key("file");
        json.value(Utf8OfArgument(options.input));
        json.key("format");
        json.value(convert::FormatName(format));
        json.key("frameRate");
        if (format == convert::Format::MicroDvd)
            json.value(convert::RateText(rateUsed));
        else
            json.null();
        json.key("encoding");
        json.value(decoded.from.empty() ? "UTF-8" : decoded.from);
        WrittenJson(json, target);
        json.key("captions");
        json.value(expected.size());
        json.key("emptyLeftOut");
        json.value(empty);
        json.key("overlaps");
        json.beginArray();
        for (const auto& [a, b] : overlaps) {
            json.beginObject();
            json.key("caption");
            json.value(a);
            json.key("next");
            json.value(b);
            json.endObject();
        }
        json.endArray();
        json.key("exitStatus");
        json.value(static_cast<int>(kExitOk));
        json.endObject();
        std::cout << out;
    } else {
        std::cerr << "cuewright convert: " << Count(expected.size(), "caption") << " from "
                  << convert::FormatName(format);
        if (format == convert::Format::MicroDvd) std::cerr << " at " << convert::RateText(rateUsed) << " fps";
        if (!decoded.from.empty()) std::cerr << " (" << decoded.from << ")";
        std::cerr << (target.empty() ? ", verified; nothing written (--dry-run)" : ", written to " + target) << '\n';
        if (empty > 0) std::cerr << "  " << Count(empty, "caption") << " without text left out\n";
        for (std::size_t k = 0; k < overlaps.size() && k < 20; ++k) {
            std::cerr << "  captions " << overlaps[k].first << " and " << overlaps[k].second
                      << " overlap: the actor shows one at a time\n";
        }
        if (overlaps.size() > 20) std::cerr << "  " << overlaps.size() - 20 << " more overlaps\n";
    }
    return kExitOk;
}

int ConvertCommand(const Invocation& invocation) {
    ConvertOptions convert;
    std::vector<std::string> files;
    std::optional<std::string> output;
    for (std::size_t i = 0; i < invocation.positional.size(); ++i) {
        if (invocation.positional[i] == "-o") {
            if (i + 1 >= invocation.positional.size()) return UsageError("-o needs a value");
            output = invocation.positional[++i];
        } else {
            files.push_back(invocation.positional[i]);
        }
    }
    if (files.size() != 1) return UsageError("convert needs exactly one input file");
    if (!output) return UsageError("convert needs -o OUT, the SubRip or WebVTT file to write");
    convert.input = files[0];
    convert.output = *output;
    convert.json = invocation.has("--json");
    convert.dryRun = invocation.has("--dry-run");
    for (const auto& [name, value] : invocation.valued) {
        if (name == "--fps") convert.fps = value;
        if (name == "--encoding") convert.encoding = value;
        if (name == "--from") convert.from = value;
    }
    return Convert(invocation.common, convert);
}

}  // namespace cli
