// The two inputs: where the 'srt file' path leads, what each kind of failed
// load leaves on the outputs, and the 'time' input.
//
// Which file a path resolved to is seen from the outside: each test puts one
// file where the path should lead, so a wrong resolution opens nothing and
// ends with "file not found".
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "SessionFixture.h"
#include "subtitles/SubtitleFile.h"

namespace actortest {
namespace {

namespace fs = std::filesystem;
using simhost::Host;
using simhost::Instance;
using simhost::Service;

const char kOneCaption[] =
    "1\n"
    "00:00:01,000 --> 00:00:02,000\n"
    "Found\n"
    "\n";

const char kThreeCaptions[] =
    "1\n"
    "00:00:01,000 --> 00:00:02,000\n"
    "A\n"
    "\n"
    "2\n"
    "00:00:02,000 --> 00:00:03,000\n"
    "B\n"
    "\n"
    "3\n"
    "00:00:04,000 --> 00:00:05,000\n"
    "C\n"
    "\n";

const char kUnsupportedFormat[] = "Error: Undefined subtitle format!";
const char kLengthReport[] = "strlen(inNewValue->u.str->strData)+1 <= sizeof(info->mFilePath)";

std::string Replace(std::string text, const std::string& placeholder, const std::string& by) {
    for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + by.size())) {
        text.replace(at, placeholder.size(), by);
    }
    return text;
}

// Restores the working directory when it goes.
class WorkingDirectory {
public:
    explicit WorkingDirectory(const fs::path& to) : mSaved(fs::current_path()) { fs::current_path(to); }
    ~WorkingDirectory() {
        std::error_code ignored;
        fs::current_path(mSaved, ignored);
    }

private:
    fs::path mSaved;
};

using LoadingTest = SessionTest;

// --- Path resolution ----------------------------------------------------------

struct Resolution {
    const char* name;
    const char* folder;          // the document folder; null: the host has none. {D} is the test's directory
    const char* input;           // the 'srt file' value
    const char* file;            // where the file is put, relative to {D}; null: nowhere
    bool fromDirectory;          // the working directory is {D} during the load
    int error;                   // 0: the file was found and loaded
    bool folderRefused = false;  // the host writes the folder into the buffer but answers no
};

void PrintTo(const Resolution& c, std::ostream* os) { *os << c.name; }

class PathResolution : public LoadingTest, public ::testing::WithParamInterface<Resolution> {};

TEST_P(PathResolution, LeadsToTheExpectedFile) {
    const Resolution& c = GetParam();
    const std::string d = folder().text();
    if (c.file != nullptr) writeFile(c.file, kOneCaption);
    if (c.folder != nullptr) host.setDocumentFolder(Replace(c.folder, "{D}", d));
    host.setDocumentFolderAnswer(!c.folderRefused);
    const std::string input = Replace(c.input, "{D}", d);

    {
        std::optional<WorkingDirectory> cwd;
        if (c.fromDirectory) cwd.emplace(folder().path());
        actor().setFile(input);
    }
    actor().message();

    EXPECT_EQ(actor().error(), c.error);
    EXPECT_EQ(actor().count(), c.error == 0 ? 1 : 0);
    EXPECT_STREQ(Record(actor())->mFilePath, input.c_str()) << "the path is kept as given, before resolution";
    ASSERT_EQ(host.folderQueries().size(), 1u);
    EXPECT_EQ(host.folderQueries()[0].actor, actor().ref());
    EXPECT_EQ(host.folderQueries()[0].bufferSize, 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PathResolution,
    ::testing::Values(
#if defined(_WIN32)
        Resolution{"DriveLetterPathUsedAsGiven", "{D}\\Sub\\", "{D}\\abs.srt", "abs.srt", false, 0},
        Resolution{"RelativeJoinedToFolder", "{D}\\", "Subs\\a.srt", "Subs\\a.srt", false, 0},
        // The folder text is followed directly by the path: a path that
        // begins with a separator supplies the one the folder lacks.
        Resolution{"LeadingBackslashIsRelative", "{D}", "\\Subs\\a.srt", "Subs\\a.srt", false, 0},
        Resolution{"LeadingSlashIsRelative", "{D}", "/Subs/a.srt", "Subs\\a.srt", false, 0},
        Resolution{"NoSeparatorInserted", "{D}\\pre", "fix.srt", "prefix.srt", false, 0},
        Resolution{"MissingRelativeFile", "{D}\\", "Subs\\none.srt", "Subs\\a.srt", false, 1},
        Resolution{"NoFolderAbsolute", nullptr, "{D}\\abs.srt", "abs.srt", false, 0},
        Resolution{"NoFolderRelativeToWorkingDirectory", nullptr, "Subs\\a.srt", "Subs\\a.srt", true, 0},
        // The answer counts, not what the buffer holds: joined to that
        // folder the path would lead nowhere.
        Resolution{"FolderWrittenButRefused", "{D}\\nodir\\", "Subs\\a.srt", "Subs\\a.srt", true, 0, true}
#else
        Resolution{"RelativeJoinedToFolder", "{D}/", "Sub/a.srt", "Sub/a.srt", false, 0},
        Resolution{"NoSeparatorInserted", "{D}/pre", "fix.srt", "prefix.srt", false, 0},
        Resolution{"AbsoluteUsedAsGiven", "{D}/Sub/", "{D}/abs.srt", "abs.srt", false, 0},
        // Taken as absolute, "/" would open (a folder can be opened for
        // reading here) and fail for its name with code 4; joined to a
        // folder that does not exist it cannot be opened.
        Resolution{"LoneSlashIsRelative", "{D}/nodir/", "/", nullptr, false, 1},
        Resolution{"DriveLetterPathIsRelative", "{D}/", "C:\\Subs\\a.srt", "C:\\Subs\\a.srt", false, 0},
        Resolution{"MissingRelativeFile", "{D}/", "Sub/none.srt", "Sub/a.srt", false, 1},
        Resolution{"NoFolderAbsolute", nullptr, "{D}/abs.srt", "abs.srt", false, 0},
        Resolution{"NoFolderRelativeToWorkingDirectory", nullptr, "Sub/a.srt", "Sub/a.srt", true, 0},
        // The answer counts, not what the buffer holds: joined to that
        // folder the path would lead nowhere.
        Resolution{"FolderWrittenButRefused", "{D}/nodir/", "Sub/a.srt", "Sub/a.srt", true, 0, true}
#endif
        ),
    [](const ::testing::TestParamInfo<Resolution>& info) { return std::string(info.param.name); });

#if !defined(_WIN32)
// Appends folders to `path` (which ends in '/') until it is exactly `length`
// bytes long, ending in '/', and creates them.
std::string DeepFolder(std::string path, size_t length) {
    EXPECT_NE(length - path.size(), 1u) << "no folder name fits in one byte with its separator";
    while (path.size() < length) {
        size_t room = length - path.size();
        size_t name = std::min<size_t>(room - 1, 200);
        if (room - (name + 1) == 1) --name;
        path += std::string(name, 'd') + "/";
    }
    fs::create_directories(path);
    return path;
}

// A SubRip file whose full path is exactly `length` bytes, in folders below
// `prefix`.
std::string DeepFile(const std::string& prefix, size_t length, const std::string& content) {
    const std::string name = "caption.srt";
    std::string path = DeepFolder(prefix, length - name.size()) + name;
    std::ofstream(path, std::ios::binary) << content;
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(path.size(), length);
    return path;
}
#endif

// 'srt file' values of 510 to 700 bytes: up to 511 are kept whole; longer ones
// are reported and cut to 511, and the load goes on with the cut path.
class LongPath : public LoadingTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongPath, IsKeptUpTo511BytesAndCutBeyond) {
    const size_t length = GetParam();
    const size_t kept = std::min<size_t>(length, 511);
#if defined(_WIN32)
    // Paths this long cannot be opened here; only what the record keeps and
    // the report are seen.
    const std::string keptPath = "C:\\" + std::string(kept - 3, 'p');
    const int loadedError = 1;
#else
    const std::string keptPath = DeepFile(folder().text() + "/", kept, kOneCaption);
    const int loadedError = 0;
#endif
    const std::string input = keptPath + std::string(length - kept, 'x');
    ASSERT_EQ(input.size(), length);

    actor().setFile(input);

    EXPECT_EQ(std::string(Record(actor())->mFilePath), keptPath);
    if (length >= 512) expectedReports = {{kLengthReport, 552}};
    EXPECT_EQ(Reports(host), expectedReports);
    actor().message();
    EXPECT_EQ(actor().error(), loadedError);
    EXPECT_EQ(actor().count(), loadedError == 0 ? 1 : 0);
}

std::string BytesName(const ::testing::TestParamInfo<size_t>& info) { return "Bytes" + std::to_string(info.param); }

INSTANTIATE_TEST_SUITE_P(Lengths, LongPath,
                         ::testing::Values(size_t(510), size_t(511), size_t(512), size_t(513), size_t(700)), BytesName);

#if !defined(_WIN32)
// The document folder (700 bytes) and the relative path together: the joined
// path is cut to 1023 characters, and here the first 1023 name the file.
class LongJoinedPath : public LoadingTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(LongJoinedPath, IsCutTo1023Characters) {
    const size_t joined = GetParam();
    const std::string deep = DeepFolder(folder().text() + "/", 700);
    const std::string file = DeepFile(deep, std::min<size_t>(joined, 1023), kOneCaption);
    const std::string relative = file.substr(deep.size()) + std::string(joined > 1023 ? joined - 1023 : 0, 'x');
    ASSERT_EQ(deep.size() + relative.size(), joined);
    ASSERT_LE(relative.size(), 511u);
    host.setDocumentFolder(deep);

    actor().setFile(relative);
    actor().message();

    EXPECT_EQ(actor().error(), 0);
    EXPECT_EQ(actor().count(), 1);
}

INSTANTIATE_TEST_SUITE_P(Lengths, LongJoinedPath,
                         ::testing::Values(size_t(1022), size_t(1023), size_t(1024), size_t(1100)), BytesName);
#endif

// --- Failed loads -------------------------------------------------------------

struct Failure {
    const char* name;
    const char* file;  // null: the path names no file
    const char* content;
    int error;
    const char* printed;  // what the load writes to standard output
};

void PrintTo(const Failure& c, std::ostream* os) { *os << c.name; }

class FailedLoad : public LoadingTest, public ::testing::WithParamInterface<Failure> {
protected:
    std::string failingPath() {
        const Failure& c = GetParam();
        return c.file != nullptr ? writeFile(c.file, c.content) : (folder().path() / "missing.srt").string();
    }
    // Loads the failing file, checking what is printed on the way.
    void loadFailing(Instance& instance, const std::string& path) {
        ::testing::internal::CaptureStdout();
        instance.setFile(path);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), GetParam().printed);
    }
};

// While a caption is showing: 'text' is emptied inside the load, with one
// write and the string value released; 'count' and 'error' follow on the next
// message, and a good file after that loads as usual.
TEST_P(FailedLoad, ClearsTheTextAtOnceAndPublishesTheCodeNext) {
    const Failure& c = GetParam();
    const std::string path = failingPath();
    Instance& a = actor();
    a.setFile(writeFile("two.srt", kTwoCaptions));
    a.setTime(1.5);
    a.message();
    ASSERT_EQ(a.text(), "Hello");
    host.clearLog();

    loadFailing(a, path);

    ExpectWrites(a.writes(), {TextWrite("")});
    EXPECT_EQ(a.text(), "");
    EXPECT_EQ(host.liveStringValues(), 0u);
    EXPECT_EQ(a.count(), 2) << "'count' waits for the next message";
    EXPECT_EQ(a.error(), 0) << "'error' waits for the next message";
    const SubtitleActorData& data = *Record(a);
    EXPECT_EQ(data.mError, c.error);
    EXPECT_EQ(data.mSubtitleCount, 0u);
    EXPECT_EQ(data.mParser, nullptr);
    EXPECT_EQ(data.mSubtitles, nullptr);
    EXPECT_EQ(*data.mLastText, "");
    EXPECT_STREQ(data.mFilePath, path.c_str());
    host.clearLog();

    EXPECT_EQ(a.message(), c.error);
    ExpectWrites(a.writes(), {IntegerWrite(2, 0), IntegerWrite(3, c.error)});
    host.clearLog();
    EXPECT_EQ(a.message(), c.error);
    EXPECT_TRUE(host.serviceCalls().empty()) << "nothing changed, nothing to tell the host";

    // The next good file: its caption for the time still held, its count and
    // code 0, all on the next message.
    a.setFile(writeFile("three.srt", kThreeCaptions));
    EXPECT_TRUE(a.writes().empty());
    EXPECT_EQ(a.message(), 0);
    ExpectWrites(a.writes(), {TextWrite("A"), IntegerWrite(2, 3), IntegerWrite(3, 0)});
}

// With nothing showing, a failed load writes nothing at all; the first
// message then publishes the count 0 and the code.
TEST_P(FailedLoad, WithNothingShowingWritesNothingDuringTheLoad) {
    const Failure& c = GetParam();
    const std::string path = failingPath();

    loadFailing(actor(), path);

    EXPECT_EQ(host.callCount(Service::SetOutputPropertyValue), 0u);
    EXPECT_EQ(host.stringValuesMade(), 0u);
    EXPECT_EQ(actor().message(), c.error);
    ExpectWrites(actor().writes(), {IntegerWrite(2, 0), IntegerWrite(3, c.error)});
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FailedLoad,
    ::testing::Values(Failure{"MissingFile", nullptr, "", 1, ""},
                      Failure{"SrtWithoutCaptions", "notes.srt", "just some notes\nno timing here\n", 3, ""},
                      Failure{"EmptySrt", "empty.srt", "", 3, ""},
                      Failure{"MalformedTiming", "dots.srt", "1\n00:00:01.000 --> 00:00:02.000\nHello\n", 3, ""},
                      // A SubRip text under a WebVTT name has no WebVTT signature.
                      Failure{"SubRipTextInWebVttName", "episode.vtt", kTwoCaptions, 3, ""},
                      Failure{"SubName", "episode.sub", kTwoCaptions, 4, kUnsupportedFormat},
                      Failure{"NoExtension", "episode", kTwoCaptions, 4, kUnsupportedFormat},
                      Failure{"UpperCaseExtension", "EPISODE.SRT", kTwoCaptions, 4, kUnsupportedFormat}),
    [](const ::testing::TestParamInfo<Failure>& info) { return std::string(info.param.name); });

// An instance that is not active has no remembered text: a failed load
// records its code and writes nothing.
TEST_F(LoadingTest, FailedLoadOnAnInactiveInstanceWritesNothing) {
    Instance idle(host, module());
    idle.presetText("Hello");

    idle.setFile((folder().path() / "missing.srt").string());

    EXPECT_EQ(Record(idle)->mError, 1);
    EXPECT_EQ(host.callCount(Service::SetOutputPropertyValue), 0u);
    EXPECT_EQ(idle.text(), "Hello");
}

// --- What the inputs ignore ------------------------------------------------

// Values that no input takes: at 'srt file' anything but a string record;
// at inputs other than 'srt file' and 'time', anything. None calls the host
// or changes the file, the captions or the time held.
TEST_F(LoadingTest, IgnoredInputValuesChangeNothing) {
    const std::string path = writeFile("two.srt", kTwoCaptions);
    Instance& a = actor();
    a.setFile(path);
    a.setTime(1.5);
    a.message();
    ASSERT_EQ(a.text(), "Hello");

    Value stringWithoutRecord{};
    stringWithoutRecord.type = kStringType;
    stringWithoutRecord.u.str = nullptr;
    Value timecode{};
    timecode.type = simhost::kTimecodeType;
    timecode.u.timecode = Host::timecodeFor(3.5);
    RawString otherPath((folder().path() / "missing.srt").string());
    const Value timePayload = IntegerValue(static_cast<int64_t>(Host::timecodeFor(3.5)));
    const struct {
        const char* what;
        uint16_t index;
        Value value;
    } ignored[] = {
        {"integer at 'srt file'", 1, IntegerValue(7)}, {"string without record at 'srt file'", 1, stringWithoutRecord},
        {"timecode at 'srt file'", 1, timecode},       {"path at input 0", 0, otherPath.value()},
        {"time at input 0", 0, timePayload},           {"path at input 3", 3, otherPath.value()},
        {"time at input 3", 3, timePayload},           {"path at input 9", 9, otherPath.value()},
        {"time at input 9", 9, timePayload},
    };
    for (const auto& c : ignored) {
        SCOPED_TRACE(c.what);
        host.clearLog();
        a.setInputValue(c.index, c.value);
        EXPECT_TRUE(host.serviceCalls().empty());
        EXPECT_EQ(Record(a)->mSubtitleCount, 2u);
        EXPECT_STREQ(Record(a)->mFilePath, path.c_str());
        EXPECT_EQ(Record(a)->mTime, 1.5f);
    }

    a.setTime(3.5);
    a.message();
    EXPECT_EQ(a.text(), "World");
    EXPECT_EQ(a.error(), 0);
}

// A time is converted by the host and stored; nothing reaches the outputs
// before the next message.
TEST_F(LoadingTest, TimeIsRecordedWithoutPublishing) {
    Instance& a = actor();
    host.clearLog();

    a.setTime(2.5);

    EXPECT_EQ(host.serviceCalls(), std::vector<Service>{Service::TimecodeToSeconds});
    ASSERT_EQ(host.timecodeQueries().size(), 1u);
    const simhost::TimecodeQuery& query = host.timecodeQueries()[0];
    EXPECT_EQ(query.actorInfo, &a.info());
    EXPECT_EQ(query.zero, 0);
    EXPECT_EQ(query.payload, Host::timecodeFor(2.5));
    EXPECT_TRUE(query.ignoredOutGiven);
    EXPECT_EQ(query.zero2, 0);
    EXPECT_EQ(query.zero3, 0);
    EXPECT_EQ(Record(a)->mTime, 2.5f);
    EXPECT_EQ(Record(a)->mLastTime, -1.0f);

    // The type tag is not looked at: any value's payload goes to the host.
    a.setInputValue(2, IntegerValue(static_cast<int64_t>(Host::timecodeFor(3.25))));
    EXPECT_EQ(Record(a)->mTime, 3.25f);

    EXPECT_EQ(a.message(), 0);
    ExpectWrites(a.writes(), {IntegerWrite(2, 0), IntegerWrite(3, 0)});
}

// --- Loading over a showing caption -----------------------------------------

TEST_F(LoadingTest, NewFileLeavesTheShowingTextUntilTheNextMessage) {
    Instance& a = actor();
    a.setFile(writeFile("two.srt", kTwoCaptions));
    a.setTime(1.5);
    a.message();
    ASSERT_EQ(a.text(), "Hello");
    const std::string other = writeFile("other.srt", "1\n00:00:01,000 --> 00:00:02,000\nOther\n\n");
    host.clearLog();

    a.setFile(other);

    EXPECT_TRUE(a.writes().empty());
    EXPECT_EQ(a.text(), "Hello");
    EXPECT_EQ(Record(a)->mLastTime, -1.0f) << "the time held is evaluated again on the next message";
    a.message();
    EXPECT_EQ(a.text(), "Other");
    EXPECT_EQ(a.count(), 1);

    // The same path again reads the file again: nothing is cached.
    writeFile("other.srt", "1\n00:00:01,000 --> 00:00:02,000\nChanged\n\n");
    a.setFile(other);
    a.message();
    EXPECT_EQ(a.text(), "Changed");
}

#if !defined(_WIN32)
// --- Paths that are not files ----------------------------------------------

// A named pipe opened for reading waits for a writer, and a device may never
// end: either would hold the host inside the load. Both count as files that
// cannot be opened. If the load does block, the watchdog opens the pipe for
// writing so that the test fails instead of hanging.
TEST_F(LoadingTest, NamedPipeIsRefusedWithoutWaiting) {
    const std::string path = (folder().path() / "pipe.srt").string();
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    Instance& a = actor();

    std::future<void> load = std::async(std::launch::async, [&] { a.setFile(path); });
    if (load.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the load waited for a writer";
        // Every open of the pipe for reading waits again: be its writer
        // until the load is over.
        while (load.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
        }
    }
    EXPECT_EQ(Record(a)->mError, 1);
    EXPECT_EQ(a.message(), 1);
}

// --- Files left open ----------------------------------------------------------

// The descriptor the next open gets: the lowest free one.
int LowestFreeDescriptor() {
    const int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0) close(fd);
    return fd;
}

// Every file a load opens is closed again: the one read and parsed, and
// one whose name the parser factory refuses after the load opened it.
TEST_F(LoadingTest, LoadLeavesNoFileOpen) {
    const std::string good = writeFile("two.srt", kTwoCaptions);
    const std::string refusedName = writeFile("episode.sub", kTwoCaptions);
    Instance& a = actor();
    const int before = LowestFreeDescriptor();
    ASSERT_GE(before, 0);

    a.setFile(good);
    EXPECT_EQ(Record(a)->mSubtitleCount, 2u);
    EXPECT_EQ(LowestFreeDescriptor(), before) << "after a load";

    ::testing::internal::CaptureStdout();
    a.setFile(refusedName);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Record(a)->mError, 4);
    EXPECT_EQ(LowestFreeDescriptor(), before) << "after a name refused";
}

TEST_F(LoadingTest, DeviceIsRefusedLikeAMissingFile) {
    const std::string path = (folder().path() / "null.srt").string();
    fs::create_symlink("/dev/null", path);
    Instance& a = actor();

    a.setFile(path);

    EXPECT_EQ(Record(a)->mError, 1);
    EXPECT_EQ(a.message(), 1);
}
#endif

// --- Hostile files and hosts -----------------------------------------------

// Files that must never be read to their end, each a failed load (code 4)
// that empties the 'text' output: one larger than the most a subtitle file
// may hold (sparse, so it costs no disk), and, where the system has one, a
// regular file that never ends and tells no size.
enum class Hostile { SparseOverLimit, EndlessRegularFile };

struct HostileCase {
    const char* name;
    Hostile kind;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileFile : public LoadingTest, public ::testing::WithParamInterface<HostileCase> {};

// The highest resident memory of this process so far, in bytes; 0 where it
// cannot be told.
uint64_t PeakResidentBytes() {
#if defined(_WIN32)
    return 0;
#else
    struct rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes on Linux
#endif
}

TEST_P(HostileFile, IsAFailedLoadReadNoFurtherThanTheLimit) {
    std::string path;
    switch (GetParam().kind) {
        case Hostile::SparseOverLimit:
            path = writeFile("huge.srt", kOneCaption);
            fs::resize_file(path, subtitles::kMaxFileBytes + 1);
            break;
        case Hostile::EndlessRegularFile: {
            // Regular, of size 0, and 8 bytes for every page of the address
            // space: far more than any memory.
#if defined(_WIN32)
            GTEST_SKIP() << "no endless regular file here";
#endif
            const fs::path endless = "/proc/self/pagemap";
            std::error_code error;
            if (!fs::is_regular_file(endless, error)) GTEST_SKIP() << "no endless regular file here";
            path = (folder().path() / "endless.srt").string();
            fs::create_symlink(endless, path);
            break;
        }
    }
    Instance& a = actor();
    a.setFile(writeFile("two.srt", kTwoCaptions));
    a.setTime(1.5);
    a.message();
    ASSERT_EQ(a.text(), "Hello");
    const uint64_t peakBefore = PeakResidentBytes();

    a.setFile(path);

    EXPECT_EQ(Record(a)->mError, 4);
    EXPECT_EQ(a.text(), "");
    EXPECT_EQ(a.message(), 4);
    EXPECT_EQ(a.count(), 0);
    // The text read so far is held until the limit is passed: the load may
    // use about that much memory, and not the double a growing buffer would.
    const uint64_t peakAfter = PeakResidentBytes();
    if (peakAfter > peakBefore) {
        EXPECT_LT(peakAfter - peakBefore, subtitles::kMaxFileBytes + subtitles::kMaxFileBytes / 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileFile,
                         ::testing::Values(HostileCase{"SparseOverLimit", Hostile::SparseOverLimit},
                                           HostileCase{"EndlessRegularFile", Hostile::EndlessRegularFile}),
                         [](const ::testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

#if !defined(_WIN32)
// Another thread swaps a file and a named pipe onto the path as fast as it
// can, while the path is loaded again and again. The path is opened once, so
// each load finds the file (0) or the pipe (1), never a mix of the two (a
// pipe met only when reading, 4), and never waits for a writer. Should a
// load wait, the watchdog fails the test and opens the pipe for writing
// until the load is over.
TEST_F(LoadingTest, FileSwappedForAPipeNeverHoldsTheLoad) {
    const std::string file = writeFile("file.srt", kOneCaption);
    const std::string pipe = (folder().path() / "pipe.srt").string();
    const std::string swap = (folder().path() / "swap.srt").string();
    const std::string path = (folder().path() / "racing.srt").string();
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(link(file.c_str(), path.c_str()), 0);

    std::atomic<bool> stop{false};
    std::thread renamer([&] {
        // rename() puts the other one at the path in one step.
        for (bool toPipe = true; !stop; toPipe = !toPipe) {
            if (link((toPipe ? pipe : file).c_str(), swap.c_str()) == 0) rename(swap.c_str(), path.c_str());
        }
    });
    Instance& a = actor();
    // Until each side of the race has been met often, however fast the
    // machine, with a bound on the loads.
    std::map<int, int> outcomes;
    constexpr int kEachSide = 1000;
    int loads = 0;
    while ((outcomes[0] < kEachSide || outcomes[1] < kEachSide) && loads < 20000) {
        ++loads;
        std::future<void> load = std::async(std::launch::async, [&] { a.setFile(path); });
        if (load.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            ADD_FAILURE() << "load " << loads << " waited for a writer";
            while (load.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
                int writer = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) close(writer);
            }
        }
        ++outcomes[Record(a)->mError];
    }
    stop = true;
    renamer.join();

    for (const auto& [error, times] : outcomes) {
        EXPECT_TRUE(error == 0 || error == 1) << "error " << error << " in " << times << " loads";
    }
    EXPECT_GT(outcomes[0], 0) << "the file was never found: the race was not run";
    EXPECT_GT(outcomes[1], 0) << "the pipe was never found: the race was not run";
}
#endif

// A path the host gives as UTF-8. On Windows the C runtime reads the bytes
// in the ANSI code page and misses the file; the load then opens it by its
// UTF-16 name.
TEST_F(LoadingTest, Utf8PathWithNonAsciiCharactersOpensTheFileItNames) {
    const std::string name = "caf\xc3\xa9_\xe6\x97\xa5\xe6\x9c\xac.srt";  // café_日本.srt
    const fs::path file = folder().path() / fs::u8path(name);
    std::ofstream(file, std::ios::binary) << kTwoCaptions;
    ASSERT_TRUE(fs::exists(file));
    Instance& a = actor();

    a.setFile(folder().text() + "/" + name);

    EXPECT_EQ(a.message(), 0);
    EXPECT_EQ(a.count(), 2);
}

// A host that deactivates the instance from inside one of its own services
// while a failed load empties 'text': the deactivation frees the remembered
// text, which the load must not touch afterwards. The instance then works
// as any other once it is active again.
class DeactivatedInsideService : public LoadingTest, public ::testing::WithParamInterface<Service> {};

TEST_P(DeactivatedInsideService, DuringTheEmptyingOfTheText) {
    Instance& a = actor();
    const std::string two = writeFile("two.srt", kTwoCaptions);
    a.setFile(two);
    a.setTime(1.5);
    a.message();
    ASSERT_EQ(a.text(), "Hello");
    host.duringNextCall(GetParam(), [&a] { a.deactivate(); });

    a.setFile((folder().path() / "missing.srt").string());

    EXPECT_FALSE(a.active());
    EXPECT_EQ(Record(a)->mLastText, nullptr);
    EXPECT_EQ(host.liveReceivers(), 0u);
    EXPECT_EQ(host.liveStringValues(), 0u);
    EXPECT_EQ(a.text(), "");

    a.activate();
    a.setFile(two);
    a.setTime(3.5);
    EXPECT_EQ(a.message(), 0);
    EXPECT_EQ(a.text(), "World");
}

INSTANTIATE_TEST_SUITE_P(Services, DeactivatedInsideService,
                         ::testing::Values(Service::MakeStringValue, Service::SetOutputPropertyValue,
                                           Service::ReleaseValue),
                         [](const ::testing::TestParamInfo<Service>& info) {
                             return std::string(simhost::ServiceName(info.param));
                         });

}  // namespace
}  // namespace actortest
