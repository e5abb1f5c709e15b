#include "cli/Session.h"

#include "actor/Properties.h"
#include "actor/TextCleanup.h"
#include "cli/CapturedOutput.h"
#include "platform/Platform.h"

namespace cli {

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

std::vector<OutputChange> Session::message() {
    mInstance.message();
    // The host's log of writes only grows; look at what is new since the
    // last message, for this instance.
    const std::vector<simhost::OutputWrite>& writes = mHost.outputWrites();
    std::vector<OutputChange> changes;
    for (size_t i = mWritesSeen; i < writes.size(); ++i) {
        if (writes[i].actor != mInstance.ref()) continue;
        changes.push_back(OutputChange{writes[i].index, writes[i].text, writes[i].integer});
    }
    mWritesSeen = writes.size();
    return changes;
}

std::string Session::errorName(int64_t code) {
    Value value{};
    value.type = kIntegerType;
    value.u.ivalue = code;
    std::optional<std::string> name;
    // The display callback prints a debug line of its own; keep it out.
    CaptureStandardOutput([&] { name = mInstance.displayValue(simhost::kOutputKind, cuewright::kOutputError, value); });
    return name ? *name : "no name";
}

std::string Session::text() const { return mInstance.text().value_or(""); }
int64_t Session::count() const { return mInstance.count().value_or(0); }
int64_t Session::error() const { return mInstance.error().value_or(0); }

std::string Session::resolve(const std::string& path) const {
    if (!mFolder || platform::IsAbsolutePath(path.c_str())) return path;
    return *mFolder + path;
}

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

std::string PublishedText(const std::string& raw) { return RemoveTags(PrepareLineEndings(raw)); }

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
