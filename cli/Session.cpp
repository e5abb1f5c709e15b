/*
 * Drives one module instance inside a simulated host and turns what it does into plain values for
 * the commands. Opening a session loads the module and activates the instance; a caller then sets
 * inputs, delivers a message and reads either the returned changes or the current outputs. What
 * the module prints during a file load is captured and handed back, so PrintLoad can show it after
 * the file's own line.
 */
#include "cli/Session.h"

#include <iostream>

#include "actor/Properties.h"
#include "cli/CapturedOutput.h"
#include "platform/Platform.h"
#include "subtitles/SubtitleFile.h"

namespace cli {

// Members are built in the order the header declares them, so the host and module exist before the
// instance that uses them and outlive it on destruction. The folder is normalised and given to the
// host before activation, so the instance already has it when it becomes active.
Session::Session(const std::string& modulePath, const std::optional<std::string>& documentFolder)
    : mModule(modulePath), mInstance(mHost, mModule), mFolder(documentFolder) {
    if (mFolder) mFolder = AsDocumentFolder(*mFolder);
    mHost.setDocumentFolder(mFolder);
    mInstance.activate();
}

Session::~Session() = default;

std::string Session::setFile(const std::string& path) {
    return CaptureStandardOutput([&] { mInstance.setFile(path); });
}

void Session::setTime(double seconds) { mInstance.setTime(seconds); }
void Session::setInteger(uint16_t index, int64_t number) { mInstance.setInteger(index, number); }

std::vector<OutputChange> Session::message() {
    mInstance.message();
    // The writes logged since the last message (setFile may write too), for
    // this instance. The log is then forgotten, so that it does not grow
    // with the number of messages; the outputs' current values stay.
    std::vector<OutputChange> changes;
    for (const simhost::OutputWrite& write : mHost.outputWrites()) {
        // The log belongs to the host, so a write by another actor is passed over here, and then
        // dropped with the rest by clearLog.
        if (write.actor != mInstance.ref()) continue;
        changes.push_back(OutputChange{write.index, write.text, write.integer});
    }
    mHost.clearLog();
    return changes;
}

std::string Session::errorName(int64_t code, uint32_t errorOutput) {
    Value value{};
    value.type = kIntegerType;
    value.u.ivalue = code;
    std::optional<std::string> name;
    // The display callback prints a debug line of its own; keep it out.
    CaptureStandardOutput([&] { name = mInstance.displayValue(simhost::kOutputKind, errorOutput, value); });
    return name ? *name : "no name";
}

// An output that holds nothing reads the same as one holding "" or 0; callers cannot tell the two
// apart here.
std::string Session::text() const { return mInstance.text().value_or(""); }
int64_t Session::count() const { return mInstance.count().value_or(0); }
int64_t Session::error() const { return mInstance.error().value_or(0); }
std::string Session::outputText(uint32_t index) const { return mInstance.outputText(index).value_or(""); }
int64_t Session::outputNumber(uint32_t index) const { return mInstance.outputInteger(index).value_or(0); }

std::string Session::resolve(const std::string& path) const {
    if (!mFolder || platform::IsAbsolutePath(path.c_str())) return path;
    // Plain joining works because mFolder already ends in a separator: "subs/" and "a.srt" give
    // "subs/a.srt".
    return *mFolder + path;
}

namespace {

void PrintModuleMessages(const std::string& printed) {
    if (printed.empty()) return;
    std::string shown = printed;
    while (!shown.empty() && shown.back() == '\n') shown.pop_back();
    std::cout << "module printed: " << shown << '\n';
}

}  // namespace

std::unique_ptr<Session> OpenSession(const std::string& modulePath, const std::optional<std::string>& folder) {
    try {
        return std::make_unique<Session>(modulePath, folder);
    } catch (const simhost::ModuleError& error) {
        std::cerr << "cuewright: cannot load the module " << modulePath << ": " << error.what() << '\n';
        return nullptr;
    }
}

void LeaveForExit(std::unique_ptr<Session> session) {
#if defined(CUEWRIGHT_FREES_AT_EXIT)
    session.reset();
#else
    // Deliberately never destroyed: the process ends next.
    static_cast<void>(session.release());
#endif
}

void PrintLoad(Session& session, const std::string& file, const std::string& printed) {
    std::cout << "file " << file;
    std::string resolved = session.resolve(file);
    if (resolved != file) std::cout << " (" << resolved << ")";
    std::cout << '\n';
    PrintModuleMessages(printed);
}

// An empty folder becomes "./", "subs" becomes "subs/", and "subs/" stays as it is.
std::string AsDocumentFolder(std::string folder) {
    if (folder.empty()) folder = ".";
    char last = folder.back();
    bool endsInSeparator = last == '/';
#if defined(_WIN32)
    endsInSeparator = endsInSeparator || last == '\\';
#endif
    if (!endsInSeparator) folder += '/';
    return folder;
}

std::string PublishedText(const std::string& raw) { return subtitles::FormatWithCode(FormatSrt)->shownText(raw); }

// There is one more line than there are separators: empty text gives one empty line, and a
// trailing separator gives an empty last line.
std::vector<std::string> CaptionLines(const std::string& text) {
    std::vector<std::string> lines;
    const std::string separator = platform::kLineSeparator;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(separator, start);
        lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) break;
        start = at + separator.size();
    }
    return lines;
}

}  // namespace cli
