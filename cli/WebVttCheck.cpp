#include "cli/WebVttCheck.h"

#include <iostream>

#include "actor/common/Codes.h"
#include "check/LineMap.h"
#include "check/WebVttDiagnostics.h"
#include "cli/CheckReport.h"
#include "cli/CheckWording.h"
#include "cli/Commands.h"
#include "cli/EditJson.h"
#include "cli/JsonWriter.h"
#include "subtitles/FileText.h"
#include "subtitles/SubtitleFormats.h"
#include "subtitles/WebVttScanner.h"

namespace cli {
namespace {

// Valid UTF-8 with control bytes as \xNN, so that a line of the file cannot
// disturb the terminal.
std::string ForTerminal(const std::string& text) {
    std::string clean;
    subtitles::webvtt::AppendRepairedUtf8(text, clean);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : clean) {
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string VttStamp(long ms) {
    char out[32];
    std::snprintf(out, sizeof out, "%02ld:%02ld:%02ld.%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return out;
}

}  // namespace

bool IsWebVttName(const std::string& resolved) {
    const subtitles::FormatRow* format = subtitles::FindFormat(resolved);
    return format != nullptr && format->code == FormatVtt;
}

int CheckWebVtt(const WebVttLoad& load, bool json) {
    std::string bytes;
    const check::ReadOutcome read = check::ReadFileBytes(load.resolved, bytes);
    check::webvtt::CheckResult result;
    bool diagnosed = false;
    if (read == check::ReadOutcome::Read) {
        const std::string text = subtitles::UniformText(bytes);
        result = check::webvtt::Diagnose(text, bytes);
        diagnosed = true;
        // A certain repair is worded as the edits `cuewright fix` applies.
        for (check::webvtt::CheckFinding& f : result.findings) {
            if (f.edits.empty()) continue;
            std::string fix;
            for (const check::Edit& e : f.edits) fix += (fix.empty() ? "" : "; ") + wording::EditText(e);
            f.fix = fix + " (cuewright fix does this)";
        }
    } else {
        check::webvtt::CheckFinding f;
        f.kind = read == check::ReadOutcome::TooLarge ? "file-too-large" : "unreadable";
        f.severity = check::webvtt::Severity::Error;
        f.message = read == check::ReadOutcome::TooLarge ? "the file is larger than the actor loads (1 GiB)"
                                                         : "the file cannot be read";
        f.effect = "the actor publishes error " + std::to_string(load.error);
        f.fix = read == check::ReadOutcome::TooLarge ? "split the file" : "check the path and its permissions";
        result.findings.push_back(f);
    }
    std::size_t errors = 0, warnings = 0, notes = 0;
    for (const check::webvtt::CheckFinding& f : result.findings) {
        (f.severity == check::webvtt::Severity::Error     ? errors
         : f.severity == check::webvtt::Severity::Warning ? warnings
                                                          : notes)++;
    }
    if (diagnosed && load.error == cuewright::kErrorNone &&
        static_cast<std::size_t>(load.count) != result.cues.size()) {
        check::webvtt::CheckFinding f;
        f.kind = "count-mismatch";
        f.severity = check::webvtt::Severity::Error;
        f.message = "the actor loads " + std::to_string(load.count) + " cues, the check finds " +
                    std::to_string(result.cues.size());
        f.effect = "the check's findings may not match what the actor shows";
        f.fix = "report this file: the two should never differ";
        result.findings.push_back(f);
        ++errors;
    }
    const int status = load.error != cuewright::kErrorNone ? kExitCheckActorError
                       : errors + warnings > 0             ? kExitCheckWarnings
                                                           : kExitOk;
    if (json) {
        std::string out;
        JsonWriter w(out);
        w.beginObject();
        w.key("file");
        w.value(load.file);
        w.key("path");
        w.value(load.resolved);
        w.key("format");
        w.value("webvtt");
        w.key("actor");
        w.beginObject();
        w.key("count");
        w.value(load.count);
        w.key("error");
        w.value(load.error);
        w.key("errorName");
        w.value(load.errorName);
        w.endObject();
        w.key("signature");
        w.value(result.signature);
        w.key("cues");
        w.beginArray();
        for (const check::webvtt::CheckedCue& c : result.cues) {
            w.beginObject();
            w.key("position");
            w.value(c.position);
            w.key("identifier");
            w.value(c.identifier);
            w.key("start");
            w.value(VttStamp(c.start));
            w.key("startMs");
            w.value(static_cast<int64_t>(c.start));
            w.key("end");
            w.value(VttStamp(c.end));
            w.key("endMs");
            w.value(static_cast<int64_t>(c.end));
            w.key("timingLine");
            w.value(c.timingLine);
            w.key("text");
            w.value(c.shown);
            w.endObject();
        }
        w.endArray();
        w.key("findings");
        w.beginArray();
        for (const check::webvtt::CheckFinding& f : result.findings) {
            w.beginObject();
            w.key("kind");
            w.value(f.kind);
            w.key("severity");
            w.value(check::webvtt::SeverityName(f.severity));
            FindingLinesJson(w, f.line, f.lastLine);
            w.key("cue");
            if (f.cue != 0)
                w.value(f.cue);
            else
                w.null();
            w.key("message");
            w.value(f.message);
            w.key("effect");
            w.value(f.effect);
            w.key("fix");
            w.value(f.fix);
            w.key("excerpt");
            w.value(f.excerpt);
            FindingEditsJson(w, f.edits);
            w.endObject();
        }
        w.endArray();
        w.key("summary");
        w.beginObject();
        w.key("errors");
        w.value(errors);
        w.key("warnings");
        w.value(warnings);
        w.key("notes");
        w.value(notes);
        w.endObject();
        w.key("exitStatus");
        w.value(status);
        w.endObject();
        std::cout << out;
    } else {
        std::cout << "check " << ForTerminal(load.file) << '\n';
        if (load.resolved != load.file) std::cout << "  opens  " << ForTerminal(load.resolved) << '\n';
        std::cout << "  actor  count " << load.count << ", error " << load.error << " (" << load.errorName << ")\n";
        if (diagnosed && result.signature) {
            std::cout << "  " << result.cues.size() << (result.cues.size() == 1 ? " cue" : " cues") << " in the file";
            if (!result.cues.empty()) {
                std::cout << ", " << VttStamp(result.cues.front().start) << " to " << VttStamp(result.cues.back().end);
            }
            std::cout << '\n';
        }
        for (const check::webvtt::CheckFinding& f : result.findings) {
            std::cout << '\n' << ForTerminal(load.file) << ':';
            if (f.line != 0) std::cout << f.line << ':';
            std::cout << ' ' << check::webvtt::SeverityName(f.severity) << ": " << ForTerminal(f.message) << " ["
                      << f.kind << "]\n";
            if (!f.excerpt.empty()) std::cout << "    line:   " << ForTerminal(f.excerpt) << '\n';
            std::cout << "    effect: " << ForTerminal(f.effect) << '\n';
            std::cout << "    fix:    " << ForTerminal(f.fix) << '\n';
        }
        std::cout << '\n' << CheckTally(errors, warnings, notes, status) << '\n';
    }
    std::cout.flush();
    return status;
}

}  // namespace cli
