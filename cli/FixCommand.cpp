// `cuewright fix`: applies the edits of the diagnosis (the same ones `check`
// prints as its fixes), turns the file into UTF-8 first, and proves through
// the module that the result loses nothing before it is written. A WebVTT
// file goes through the same steps with the WebVTT diagnosis (FixWebVtt).
// The SubRip repair itself is a shared step (cli/SubRipRepair.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <system_error>
#include <tuple>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "actor/Properties.h"
#include "check/SubRipDiagnostics.h"
#include "check/WebVttDiagnostics.h"
#include "cli/CheckReport.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/EditJson.h"
#include "cli/ExpectedCaptions.h"
#include "cli/InputDecoding.h"
#include "cli/InputReading.h"
#include "cli/JsonWriter.h"
#include "cli/ModuleVerification.h"
#include "cli/PathText.h"
#include "cli/Session.h"
#include "cli/SubRipRepair.h"
#include "cli/TextEncoding.h"
#include "cli/VerifiedWrite.h"
#include "cli/WebVttCheck.h"
#include "platform/Platform.h"
#include "subtitles/SubtitleFile.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// A unified diff (no context lines) of the input's lines and the repaired
// ones, with the input's line numbers. Each line keeps its own line end
// (CR bytes included), so that the diff applies to the file as it is; but
// a CR alone, which no diff tool takes for a line end and which sends a
// terminal back over the line it ends, is shown as a line feed, and the
// diff says so in its first line.
std::string Diff(const std::string& name, const Document& input, const Document& output) {
    std::string out = "--- " + name + "\n+++ " + name + " (repaired)\n";
    bool crAlone = false;
    auto line = [&](char sign, const Line& l) {
        out += sign;
        out += l.text;
        if (l.end == "\r") crAlone = true;
        out += l.end.empty()   ? std::string_view("\n\\ No newline at end of file\n")
               : l.end == "\r" ? std::string_view("\n")
                               : l.end;
    };
    std::size_t in = 1;  // next input line
    std::size_t at = 0;  // index into output lines
    // Lines that --sort moved up show as removed and added again.
    std::vector<Line> lines = output.lines;
    std::size_t anchored = 0;
    for (Line& l : lines) {
        if (l.origin != 0 && l.origin <= anchored) l.origin = 0;
        if (l.origin != 0) anchored = l.origin;
    }
    while (at < lines.size() || in <= input.lines.size()) {
        // A kept line whose line end changed is a change too.
        if (at < lines.size() && lines[at].origin == in && lines[at].end == input.lines[in - 1].end) {
            ++in, ++at;
            continue;
        }
        // A hunk: input lines up to the next kept one, output lines up to it.
        const std::size_t hunkIn = in;
        const std::size_t hunkOut = at + 1;
        std::size_t stop = at;
        if (stop < lines.size() && lines[stop].origin == in) ++stop;  // the line end only
        while (stop < lines.size() && lines[stop].origin == 0) ++stop;
        std::size_t nextKept = stop < lines.size() ? lines[stop].origin : input.lines.size() + 1;
        if (nextKept < hunkIn) nextKept = hunkIn;
        const std::size_t removed = nextKept - hunkIn;
        const std::size_t added = stop - at;
        out += "@@ -" + std::to_string(removed == 0 ? hunkIn - 1 : hunkIn) + "," + std::to_string(removed) + " +" +
               std::to_string(added == 0 ? hunkOut - 1 : hunkOut) + "," + std::to_string(added) + " @@\n";
        for (std::size_t k = hunkIn; k < nextKept; ++k) line('-', input.lines[k - 1]);
        for (std::size_t k = at; k < stop; ++k) line('+', lines[k]);
        in = nextKept;
        at = stop;
    }
    if (crAlone) out.insert(0, "# lines that end in a CR alone are shown ending in a line feed\n");
    return out;
}

// A refusal: nothing written. With --json, the reason as JSON too.
int Refuse(const FixOptions& options, const std::string& reason) {
    if (options.json) {
        std::string out;
        JsonWriter json(out);
        json.beginObject();
        json.key("file");
        json.value(Utf8OfArgument(options.file));
        json.key("refused");
        json.value(reason);
        json.key("written");
        json.null();
        json.key("exitStatus");
        json.value(static_cast<int>(kExitFixRefused));
        json.endObject();
        std::cout << out;
        std::cout.flush();
    }
    // A reason of several lines (the choices of an encoding) ends the message.
    const std::size_t cut = reason.find('\n');
    std::cerr << "cuewright fix: " << reason.substr(0, cut) << "; nothing written\n";
    if (cut != std::string::npos) std::cerr << reason.substr(cut + 1) << '\n';
    return kExitFixRefused;
}

#if defined(CUEWRIGHT_FIX_TEST_SEAM)
// The test build's seam: spoil the repair before it is verified, as a
// faulty repair would, to show that verification refuses it.
void SpoilForTest(Repair& r) {
    if (const char* spoil = std::getenv("CUEWRIGHT_FIX_TEST_DROP_LINE")) {
        const std::size_t line = static_cast<std::size_t>(std::strtoul(spoil, nullptr, 10));
        if (line >= 1 && line <= r.doc.lines.size()) {
            r.doc.lines.erase(r.doc.lines.begin() + static_cast<std::ptrdiff_t>(line - 1));
            r.current = std::make_shared<const Diagnosed>(Diagnose(r.doc.bytes()));
        }
    }
}
#endif

// A finding the repairs leave, as fix lists it: its line in the result,
// and the input's line there (0: a line the repairs wrote), which check of
// the input and the diff name.
struct Remaining {
    std::string kind;
    std::size_t line;
    std::string severity;
    std::size_t inputLine = 0;
};

std::size_t InputLineOf(const Document& doc, std::size_t line) {
    return line >= 1 && line <= doc.lines.size() ? doc.lines[line - 1].origin : 0;
}

void PrintJson(std::ostream& to, const FixOptions& options, const std::string& written,
               const std::vector<Applied>& applied, const std::vector<Remaining>& remaining, int status,
               const std::string* diff) {
    std::string out;
    JsonWriter json(out);
    json.beginObject();
    json.key("file");
    json.value(Utf8OfArgument(options.file));
    WrittenJson(json, written);
    json.key("applied");
    json.beginArray();
    for (const Applied& a : applied) {
        json.beginObject();
        json.key("kind");
        json.value(a.kind);
        json.key("line");
        json.value(a.line);
        json.key("pass");
        json.value(a.pass);
        EditMembersJson(json, a.edit);
        json.endObject();
    }
    json.endArray();
    json.key("remaining");
    json.beginArray();
    for (const Remaining& f : remaining) {
        json.beginObject();
        json.key("kind");
        json.value(f.kind);
        json.key("line");
        json.value(f.line);
        json.key("inputLine");
        if (f.inputLine == 0)
            json.null();
        else
            json.value(f.inputLine);
        json.key("severity");
        json.value(f.severity);
        json.endObject();
    }
    json.endArray();
    if (diff != nullptr) {
        json.key("diff");
        json.value(*diff);
    }
    json.key("exitStatus");
    json.value(status);
    json.endObject();
    to << out;
}

// What the steps before the write made, for the report step.
struct Outcome {
    const Document* before = nullptr;
    const Document* after = nullptr;
    std::string repaired;  // the bytes of `after`
    std::vector<Applied> applied;
    std::vector<Remaining> remaining;  // warnings and errors with no repair
    const Decoded* decoded = nullptr;  // the encoding the input was converted from, if any
};

// The report step, once the result is verified and written: the repaired
// text on standard output (no -o), the diff (--dry-run), and what was done
// and what remains, in words or JSON. Returns the exit status.
int Report(const FixOptions& options, const WriteRequest& request, const std::string& written, const Outcome& o) {
    const std::string from = o.decoded != nullptr ? o.decoded->from : std::string();
    // What was re-encoded: the whole file, or the lines that were not UTF-8.
    std::string which = "whole file";
    if (o.decoded != nullptr && !o.decoded->keptUtf8Lines.empty()) {
        which = "file but for its UTF-8 " + std::string(o.decoded->keptUtf8Lines.size() == 1 ? "line" : "lines");
        for (std::size_t k = 0; k < o.decoded->keptUtf8Lines.size(); ++k) {
            which += (k == 0 ? " " : ", ") + std::to_string(o.decoded->keptUtf8Lines[k]);
        }
    }
    const int status = o.remaining.empty() ? kExitOk : kExitFixRemaining;
    std::string diff;
    if (options.dryRun) {
        if (!from.empty()) diff += "# " + which + " re-encoded from " + from + " to UTF-8\n";
        if (o.repaired != o.before->bytes()) diff += Diff(options.file, *o.before, *o.after);
    }
    const bool toStandardOutput = !options.dryRun && request.target.empty();
    if (toStandardOutput) {
#if defined(_WIN32)
        std::cout.flush();
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        std::cout << o.repaired;
    } else if (options.dryRun && !options.json) {
        std::cout << diff;
    }
    std::cout.flush();
    if (options.json) {
        // The JSON goes to standard error where the repaired text takes the output.
        PrintJson(toStandardOutput ? std::cerr : std::cout, options, written, o.applied, o.remaining, status,
                  options.dryRun ? &diff : nullptr);
        std::cout.flush();
        return status;
    }
    std::cerr << "cuewright fix: " << o.applied.size() << (o.applied.size() == 1 ? " repair" : " repairs");
    if (!from.empty()) {
        std::cerr << " (the " << which << " re-encoded from " << from << " to UTF-8";
        if (o.decoded->confidence != 0) {
            std::cerr << "; it ";
            if (o.decoded->runnerUp.empty()) {
                std::cerr << "is the only candidate that reads the file";
            } else {
                std::cerr << "scores " << o.decoded->confidence << "% above " << o.decoded->runnerUp
                          << ", the next candidate";
            }
        }
        std::cerr << ")";
    }
    if (!written.empty()) std::cerr << ", written to " << written;
    if (options.inPlace && written.empty() && !options.dryRun) {
        std::cerr << (o.remaining.empty() ? "; the file needs none, nothing written"
                                          : "; none that fix can make, nothing written");
    }
    std::cerr << '\n';
    std::map<std::string, std::size_t> listed;
    for (const Remaining& f : o.remaining) {
        if (++listed[f.kind] > kShownPerKind) continue;
        std::cerr << "  not repaired: line ";
        if (f.inputLine == f.line)
            std::cerr << f.line;
        else if (f.inputLine != 0)
            std::cerr << f.inputLine << " (line " << f.line << " of the result)";
        else
            std::cerr << f.line << " of the result";
        std::cerr << ", " << f.kind << " (see cuewright check)\n";
    }
    for (const auto& [kind, count] : listed) {
        if (count > kShownPerKind) {
            std::cerr << "  not repaired: " << count - kShownPerKind << " more " << kind << '\n';
        }
    }
    return status;
}

// `fix FILE.vtt`: the same steps, with the WebVTT diagnosis. Its edits are
// applied pass after pass (a signature repaired shows the cues, whose own
// repairs the next pass makes); after each pass the file must show every
// cue it showed before and each cue the repairs promise, no other, and the
// module must then show each of them.
int FixWebVtt(const CommonOptions& common, const FixOptions& options, const std::string& bytes) {
    if (options.encoding || options.sort || options.renumber || options.mergeSameTimes) {
        return Refuse(options,
                      "--encoding, --sort, --renumber and --merge-same-times are for SubRip files; a "
                      "WebVTT file is UTF-8 by its rules");
    }
    // Decode: WebVTT is UTF-8 (the module shows a byte that is no UTF-8 as
    // U+FFFD), so no 8-bit text is converted; UTF-16 and UTF-32, which the
    // module cannot read at all, are converted to UTF-8 as for SubRip.
    Decoded decoded;
    std::vector<Applied> applied;
    bool mark = false;
    if (check::WideEncoding(bytes, mark) != check::Encoding::None) {
        std::string problem;
        if (!DecodeInput(bytes, std::nullopt, decoded, problem)) return Refuse(options, problem);
        applied.push_back(Applied{decoded.from.rfind("UTF-32", 0) == 0 ? "utf-32" : "utf-16", 1, {}});
    } else {
        decoded.utf8 = bytes;
    }
    const Document before = Document::of(decoded.utf8, check::ReadingRules{});
    WebVttRepair repair = RepairWebVtt(decoded.utf8);
    applied.insert(applied.end(), repair.applied.begin(), repair.applied.end());
    if (!repair.refusal.empty()) return Refuse(options, repair.refusal);
    Document& doc = repair.doc;
    check::webvtt::CheckResult& current = repair.current;
    // What remains to be listed: the findings check reports of the result.
    CompleteWebVttFindings(options.file, doc.bytes(), current);
    // What the module must show: the cues the repairs were just proven to
    // give, as the actor publishes their text.
    const std::vector<ExpectedCaption> promised = ExpectedOfWebVtt(subtitles::UniformText(doc.bytes()));
#if defined(CUEWRIGHT_FIX_TEST_SEAM)
    // The test build's seam: spoil the repair after its promise is made.
    if (const char* spoil = std::getenv("CUEWRIGHT_FIX_TEST_DROP_LINE")) {
        const std::size_t line = static_cast<std::size_t>(std::strtoul(spoil, nullptr, 10));
        if (line >= 1 && line <= doc.lines.size())
            doc.lines.erase(doc.lines.begin() + static_cast<std::ptrdiff_t>(line - 1));
    }
#endif
    const std::string repaired = doc.bytes();
    WriteRequest request;
    request.target = options.inPlace ? options.file : options.output.value_or("");
    request.inPlace = options.inPlace;
    request.originalBytes = bytes;
    request.dryRun = options.dryRun;
    request.suffix = ".vtt";
    std::string written, problem;
    const bool ok = WriteVerified(
        request, repaired,
        [&](const std::string& path, std::string& why) {
            if (VerifyExpectedThroughModule(common, path, promised, "cue", "the repair", why)) return true;
            why = "the repaired file fails verification: " + why;
            return false;
        },
        written, problem);
    if (!ok) return Refuse(options, problem);
    Outcome outcome;
    outcome.before = &before;
    outcome.after = &doc;
    outcome.repaired = repaired;
    outcome.applied = std::move(applied);
    outcome.decoded = &decoded;
    for (const check::webvtt::CheckFinding& f : current.findings) {
        if (f.severity != check::webvtt::Severity::Note) {
            outcome.remaining.push_back(
                Remaining{f.kind, f.line, check::webvtt::SeverityName(f.severity), InputLineOf(doc, f.line)});
        }
    }
    return Report(options, request, written, outcome);
}

}  // namespace

int Fix(const CommonOptions& common, const FixOptions& given) {
    if (given.output && given.inPlace) return UsageError("fix takes -o or --in-place, not both");
    FixOptions options = given;
    const std::optional<std::string> file = ResolveThroughModule(common, given.file);
    if (!file) return kExitModuleMissing;
    options.file = *file;
    if (options.output && SameFile(*options.output, options.file)) {
        return Refuse(options, "-o names the input file; use --in-place to replace it");
    }
    // The file written is in the input's format; the module reads the target by its name.
    const bool webVtt = !options.subRip && IsWebVttName(options.file);
    if (options.output) {
        const std::string named = TargetFormatProblem(*options.output, webVtt ? ".vtt" : ".srt");
        if (!named.empty()) return Refuse(options, named);
    }
    const std::string original = options.file + ".orig";
    std::error_code error;
    if (options.inPlace && fs::exists(fs::symlink_status(PathOfArgument(original), error))) {
        return Refuse(options, original + " exists already; move it away first");
    }
    std::string problem;

    // Read.
    std::string bytes;
    if (!ReadInput(options.file, bytes, problem)) return Refuse(options, problem);
    if (webVtt) return FixWebVtt(common, options, bytes);

    // Decode: everything after works on UTF-8.
    Decoded decoded;
    if (!DecodeInput(bytes, options.encoding, decoded, problem)) return Refuse(options, problem);
    std::vector<Applied> encodingApplied;
    if (!decoded.from.empty()) {
        const bool utf32 = decoded.from.rfind("UTF-32", 0) == 0;
        encodingApplied.push_back(Applied{decoded.wide ? (utf32 ? "utf-32" : "utf-16") : "invalid-utf-8", 1, {}});
    }

    // The bytes read are the decoded text, which the repair holds, but
    // where they were converted; those only an in-place write needs, to
    // tell whether the result differs from them.
    const bool keepBytes = !decoded.from.empty() && options.inPlace;
    if (!keepBytes) std::string().swap(bytes);

    // Diagnose and apply.
    Repair repair = DiagnoseAndApply(std::move(decoded.utf8), options);
    repair.applied.insert(repair.applied.begin(), encodingApplied.begin(), encodingApplied.end());
    const std::string_view originalBytes = keepBytes ? std::string_view(bytes) : repair.doc.input();
#if defined(CUEWRIGHT_FIX_TEST_SEAM)
    SpoilForTest(repair);
#endif
    // Verify (a caption left and its text kept, then the load through the
    // module) and write.
    problem = RepairRefusal(repair);
    if (!problem.empty()) return Refuse(options, problem);
    repair.start.reset();  // the input's diagnosis, where edits made another

    // What remains: warnings and errors with no repair, by the repaired lines.
    Outcome outcome;
    for (const check::Finding& f : repair.current->findings) {
        if (f.severity != check::Severity::Note) {
            outcome.remaining.push_back(
                Remaining{KindName(f.kind), f.line, SeverityName(f.severity), InputLineOf(repair.doc, f.line)});
        }
    }
    // The proof needs the repaired bytes and their diagnosis alone. The
    // report needs the lines for the diff of --dry-run, the bytes where
    // they go to standard output, and the input an in-place write compares
    // them with; the rest goes before the module loads the file.
    const std::string target = options.inPlace ? options.file : options.output.value_or("");
    const bool toStandardOutput = !options.dryRun && target.empty();
    std::string repaired = repair.doc.bytes();
    if (!options.dryRun) {
        std::vector<Line>().swap(repair.doc.lines);
        if (!options.inPlace) repair.doc.texts.reset();
    }
    WriteRequest request;
    request.target = target;
    request.inPlace = options.inPlace;
    if (options.inPlace) request.originalBytes = originalBytes;  // the input, which it compares with the result
    request.dryRun = options.dryRun;
    std::string written;
    const auto verify = [&](const std::string& path, std::string& why) {
        if (VerifyThroughModule(common, path, *repair.current, repair.promised, why)) return true;
        why = "the repaired file fails verification: " + why;
        return false;
    };
    // The repaired bytes go once they are in the file the module proves,
    // where the report needs them no more.
    const bool kept = options.dryRun || toStandardOutput;
    bool ok = false;
    if (kept) {
        ok = WriteVerified(request, repaired, verify, written, problem);
    } else {
        ok = WriteVerified(request, std::move(repaired), verify, written, problem);
        repaired.clear();  // handed to the write, which freed it
    }
    if (!ok) return Refuse(options, problem);

    std::optional<Document> before;
    if (options.dryRun) before = repair.before();
    outcome.before = before ? &*before : nullptr;
    outcome.after = &repair.doc;
    outcome.repaired = std::move(repaired);
    outcome.applied = std::move(repair.applied);
    outcome.decoded = &decoded;
    return Report(options, request, written, outcome);
}

int FixCommand(const Invocation& invocation) {
    FixOptions fix;
    // -o takes the next word; the rest is the one file.
    std::vector<std::string> files;
    for (std::size_t i = 0; i < invocation.positional.size(); ++i) {
        if (invocation.positional[i] == "-o") {
            if (i + 1 >= invocation.positional.size()) return UsageError("-o needs a value");
            fix.output = invocation.positional[++i];
        } else {
            files.push_back(invocation.positional[i]);
        }
    }
    if (files.size() != 1) return UsageError("fix needs exactly one FILE");
    fix.file = files[0];
    fix.inPlace = invocation.has("--in-place");
    fix.dryRun = invocation.has("--dry-run");
    fix.json = invocation.has("--json");
    fix.renumber = invocation.has("--renumber");
    fix.sort = invocation.has("--sort");
    fix.mergeSameTimes = invocation.has("--merge-same-times");
    for (const auto& [name, value] : invocation.valued) {
        if (name == "--encoding") fix.encoding = value;
    }
    return Fix(invocation.common, fix);
}

}  // namespace cli
