// `cuewright check`: what the actor makes of a SubRip file, and why.
//
// The count and the error code come from the module itself, loaded in the
// stand-in host exactly as `at` and `play` load it. The findings come from
// the diagnosis in check/, which finds blocks with the loader's own
// block finder, and, where captions are out of order or overlap, for what
// shows there from playing the file through the same instance.
#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <string_view>

#include "actor/Properties.h"
#include "check/SubRipDiagnostics.h"
#include "cli/CheckReport.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/EditJson.h"
#include "cli/InputDecoding.h"
#include "cli/InputReading.h"
#include "cli/JsonWriter.h"
#include "cli/ModuleVerification.h"
#include "cli/PathText.h"
#include "cli/PlayThrough.h"
#include "cli/Session.h"
#include "cli/VerifiedWrite.h"
#include "cli/WebVttCheck.h"
#include "platform/Platform.h"
#include "subtitles/SubtitleFile.h"

namespace cli {
namespace {

void PrintText(const LoadFacts& load, const check::Diagnosis* diagnosis, const CheckReport& report) {
    std::cout << "check " << ForTerminal(load.file) << '\n';
    if (load.resolved != load.file) std::cout << "  opens  " << ForTerminal(load.resolved) << '\n';
    std::cout << "  actor  count " << load.count << ", error " << load.error << " (" << load.errorName << ")\n";
    if (!load.printed.empty()) {
        std::string shown = load.printed;
        while (!shown.empty() && shown.back() == '\n') shown.pop_back();
        std::cout << "  module printed: " << ForTerminal(shown) << '\n';
    }
    if (diagnosis && (load.error == cuewright::kErrorNone || !load.nameAccepted)) {
        std::cout << "  " << diagnosis->captions.size() << (diagnosis->captions.size() == 1 ? " caption" : " captions")
                  << " in the file";
        if (!diagnosis->captions.empty()) {
            std::cout << ", " << diagnosis->captions.front().startStamp << " to "
                      << diagnosis->captions.back().endStamp;
        }
        std::cout << '\n';
    }

    std::map<std::string, size_t> skipped;
    for (const BeyondCount& b : report.beyond) skipped[b.kind] += b.count;
    for (const ReportItem& item : report.items) {
        std::cout << '\n' << ForTerminal(load.file) << ':';
        if (item.line != 0) std::cout << item.line << ':';
        std::cout << ' ' << SeverityName(item.severity) << ": " << ForTerminal(item.message) << " [" << item.kind
                  << "]\n";
        if (!item.excerpt.empty() && item.message.find(item.excerpt) == std::string::npos) {
            std::cout << "    line:   " << ForTerminal(item.excerpt) << '\n';
        }
        for (const std::string& detail : item.details) std::cout << "    - " << ForTerminal(detail) << '\n';
        std::cout << "    effect: " << ForTerminal(item.effect) << '\n';
        std::cout << "    fix:    " << ForTerminal(item.fix) << '\n';
    }
    for (const auto& [kind, count] : skipped) {
        std::cout << "\n... and " << count << " more [" << kind << "] findings (--json lists them all)\n";
    }
    std::cout << '\n' << CheckTally(report.errors, report.warnings, report.notes, report.exitStatus) << '\n';
}

void PrintJson(const LoadFacts& load, const check::Diagnosis* diagnosis, const CheckReport& report) {
    std::string out;
    JsonWriter json(out);
    CheckDocumentStartJson(json, load.file, load.resolved);
    json.key("actor");
    json.beginObject();
    ActorLoadJson(json, load.count, load.error, load.errorName);
    json.key("printed");
    json.value(load.printed);
    json.endObject();
    json.key("captions");
    if (diagnosis) {
        json.beginArray();
        for (const check::Caption& c : diagnosis->captions) {
            json.beginObject();
            CaptionIdentityJson(json, c.position, c.index, c.startStamp, c.start, c.endStamp, c.end);
            json.key("indexLine");
            json.value(c.indexLine);
            json.key("timingLine");
            json.value(c.timingLine);
            json.key("text");
            json.value(c.shown());
            json.endObject();
        }
        json.endArray();
    } else {
        json.null();
    }
    json.key("findings");
    json.beginArray();
    for (const ReportItem& item : report.items) {
        FindingStartJson(json, item.kind, SeverityName(item.severity), item.line, item.lastLine);
        json.key("message");
        json.value(item.message);
        json.key("details");
        json.beginArray();
        for (const std::string& detail : item.details) json.value(detail);
        json.endArray();
        FindingRepairJson(json, item.effect, item.fix, item.excerpt, item.edits);
        json.key("captions");
        json.beginArray();
        for (const CaptionRef& ref : item.captions) {
            CaptionRefJson(json, ref.position, ref.index, ref.start, ref.startMs, ref.end, ref.endMs, ref.line);
        }
        json.endArray();
        json.endObject();
    }
    json.endArray();
    CheckDocumentEndJson(json, report.errors, report.warnings, report.notes, report.exitStatus);
    std::cout << out;
}

}  // namespace

int Check(const CommonOptions& common, const CheckOptions& options) {
    LoadFacts load;
    load.file = options.file;
    load.folderGiven = common.folder.has_value();
    // The module's own verdict, then the playback, in one instance.
    std::unique_ptr<Session> session = OpenSession(common.modulePath, common.folder);
    if (session == nullptr) return kExitModuleMissing;
    load.printed = session->setFile(options.file);
    session->message();
    load.count = session->count();
    load.error = session->error();
    load.errorName = session->errorName(load.error);

    // The path the actor opens: the input keeps 511 bytes, the joined
    // path 1023.
    load.inputLength = options.file.size();
    load.inputCut = options.file.size() > kInputBytes;
    const std::string input = options.file.substr(0, kInputBytes);
    load.relative = !platform::IsAbsolutePath(input.c_str());
    const std::string joined = session->resolve(input);
    load.joinedLength = joined.size();
    load.joinedCut = joined.size() > kJoinedBytes;
    load.resolved = joined.substr(0, kJoinedBytes);
    // A WebVTT file has a diagnosis of its own.
    if (IsWebVttName(load.resolved)) {
        return CheckWebVtt({load.file, load.resolved, load.count, load.error, load.errorName}, options.json,
                           session.get());
    }
    const subtitles::FormatRow* format = subtitles::FindFormat(load.resolved);
    load.nameAccepted = format != nullptr && format->code == FormatSrt;

    // The file is read once; the loader's view of it is made from its bytes.
    const size_t keep = options.json ? 0 : kShownPerKind;
    std::unique_ptr<check::Diagnosis> diagnosis;
    std::unique_ptr<FixFacts> fix;  // null: fix has nothing to repair
    bool fixWanted = false;
    Decoded forFix;          // the text fix repairs
    std::string fixProblem;  // why fix's read or decode step refuses the file
    std::string bytes;
    std::string text;                            // the loader's text where it is not made after the bytes
    std::string decodedText, decodedLoaderText;  // a wide file's text as UTF-8, and its loader's text
    {
        // Read as the module opens it (never waiting on a pipe), also where
        // the module could not: the reason is then told as fix tells it.
        int error = 0;
        const check::ReadOutcome read = check::ReadFileBytes(load.resolved, bytes, &error);
        load.tooLarge = read == check::ReadOutcome::TooLarge;
        load.readable = read == check::ReadOutcome::Read;
        load.missing = read == check::ReadOutcome::Missing;
        load.readProblem = ReadProblem(load.resolved, read, error);
        if (load.readable) load.contentProblem = ContentProblem(bytes);
    }
    if (load.readable) {
        const check::ReadingRules rules = check::ReadingRules::native();
        const check::FileTexts file = check::ShareLoaderText(bytes, text, rules);
        check::DiagnosisInput input;
        input.text = file.text;
        input.bytes = file.bytes;
        input.rules = rules;
        input.keepPerKind = keep;
        diagnosis = std::make_unique<check::Diagnosis>(check::Diagnose(input));
        // A wide file is diagnosed as the text it holds, as fix would
        // repair it: the finding of its encoding, then those of the text.
        const auto wide = std::find_if(diagnosis->findings.begin(), diagnosis->findings.end(), [](const auto& f) {
            return f.kind == check::Kind::Utf16 || f.kind == check::Kind::Utf32;
        });
        Decoded decoded;
        std::string problem;
        if (wide != diagnosis->findings.end() && DecodeInput(file.bytes, std::nullopt, decoded, problem)) {
            check::Finding encoding = *wide;
            decodedText = std::move(decoded.utf8);
            decodedLoaderText.clear();
            const check::FileTexts inner = check::ShareLoaderText(decodedText, decodedLoaderText, rules);
            input.text = inner.text;
            input.bytes = inner.bytes;
            auto inside = std::make_unique<check::Diagnosis>(check::Diagnose(input));
            inside->findings.insert(inside->findings.begin(), std::move(encoding));
            diagnosis = std::move(inside);
            load.diagnosedConverted = true;
        }
        // What fix does with the file, where the diagnosis has a repair or
        // an encoding to convert: fix's own steps, decode and repair, so
        // that check names as fix's exactly the repairs fix makes.
        const bool repairs = std::any_of(diagnosis->findings.begin(), diagnosis->findings.end(), [](const auto& f) {
            return !f.edits.empty() || f.kind == check::Kind::Utf16 || f.kind == check::Kind::Utf32 ||
                   f.kind == check::Kind::InvalidUtf8 || f.kind == check::Kind::StatefulEncoding;
        });
        if (repairs) {
            // fix's read step refuses what holds no text, as check names it.
            fixProblem = load.contentProblem;
            if (fixProblem.empty() && DecodeInput(file.bytes, std::nullopt, forFix, fixProblem)) fixProblem.clear();
            fixWanted = true;
        }
        // The bytes go once the diagnosis is made, unless its captions view them.
        if (file.text.data() != bytes.data()) std::string().swap(bytes);
    }

    std::unique_ptr<Playback> playback;
    // Played through the module where what shows depends on the direction
    // of play.
    if (diagnosis && load.count > 0 && diagnosis->dependsOnDirection) {
        playback = std::make_unique<Playback>(PlayThrough(*session, diagnosis->captions));
    }

    if (fixWanted) {
        // fix's verify step loads the result through the module in a host of
        // its own: the check's goes first.
        session.reset();
        auto verify = [&](const Repair& repair) {
            WriteRequest request;
            request.dryRun = true;
            std::string written, why;
            const bool ok = WriteVerified(
                request, repair.doc.bytes(),
                [&](const std::string& path, std::string& reason) {
                    if (VerifyThroughModule(common, path, *repair.current, repair.promised, reason)) return true;
                    reason = "the repaired file fails verification: " + reason;
                    return false;
                },
                written, why);
            return ok ? std::string() : why;
        };
        fix = std::make_unique<FixFacts>(FixFactsOf(std::move(forFix.utf8), fixProblem, verify));
    }

    const CheckReport report = BuildReport(load, diagnosis.get(), playback.get(), keep, fix.get());
    if (options.json) {
        PrintJson(load, diagnosis.get(), report);
    } else {
        PrintText(load, diagnosis.get(), report);
    }
    std::cout.flush();
    return report.exitStatus;
}

int CheckCommand(const Invocation& invocation) {
    if (invocation.positional.size() != 1) return UsageError("check needs exactly one FILE");
    CheckOptions check;
    check.file = invocation.positional[0];
    check.json = invocation.has("--json");
    return Check(invocation.common, check);
}

}  // namespace cli
