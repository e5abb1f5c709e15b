// The cue actor following its file while it is edited, through the built
// CuewrightCue module in the stand-in host. The actor reads the system's
// monotonic clock, which the host cannot set, so the cases wait for real:
// each `settle()` lets more than the check interval pass and then delivers
// messages as a host does, which gives the actor exactly one look at the
// file. A change is read at the second look that finds it unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "actor/cue/CueProperties.h"
#include "simhost/SimHost.h"
#include "testing/ModulePath.h"
#include "testing/TempDir.h"

namespace {

namespace cue = cuewright::cue;
using simhost::Instance;
using simhost::OutputWrite;

// More than the actor's 250 ms between two looks, with room for a clock
// that ticks every few milliseconds.
constexpr auto kSettle = std::chrono::milliseconds(300);
// Messages a host sends after a pause: more than the actor ever lets pass
// between two readings of its clock.
constexpr int kMessagesAfterAPause = 100;
// They take microseconds; well under the check interval in any case.
constexpr auto kBurstLimit = std::chrono::milliseconds(100);

const char kScene[] =
    "10\n00:00:09,000 --> 00:00:10,000\nPlaces.\n\n"
    "20\n00:00:01,000 --> 00:00:02,000\nWho goes there?\n\n"
    "35\n00:00:05,000 --> 00:00:06,000\nExeunt.\n";

const char kCorrected[] =
    "1\n00:00:01,000 --> 00:00:02,000\nFirst, corrected\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\nSecond, corrected\n\n"
    "3\n00:00:05,000 --> 00:00:06,000\nThird, corrected\n";

class CueWatchTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sModule = std::make_unique<simhost::Module>(
            testsupport::BuiltModulePath("CUEWRIGHT_CUE_MODULE", CUEWRIGHT_CUE_MODULE_PATH));
    }
    static void TearDownTestSuite() { sModule.reset(); }

    void SetUp() override {
        mActor = std::make_unique<Instance>(host, *sModule);
        mActor->activate();
        path = folder.write("scene.srt", kScene);
    }

    void TearDown() override {
        mActor.reset();
        for (const std::string& error : host.errors()) ADD_FAILURE() << "host error: " << error;
        EXPECT_TRUE(host.assertions().empty());
        EXPECT_EQ(host.liveStringValues(), 0u);
        EXPECT_EQ(host.memory().liveBlocks, 0u);
        EXPECT_EQ(host.liveReceivers(), 0u);
    }

    Instance& actor() { return *mActor; }

    // Loads the scene and shows `cue`.
    void loadAndCue(int64_t cue) {
        actor().setFile(path);
        actor().setInteger(cue::kInputCue, cue);
        actor().message();
        ASSERT_EQ(count(), 3);
        ASSERT_EQ(reloads(), 0);
    }

    // Waits past the check interval, then delivers messages: one look. The
    // messages stop early should the machine stall among them, so that the
    // check interval never passes twice within one settle.
    void settle() {
        std::this_thread::sleep_for(kSettle);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kMessagesAfterAPause && std::chrono::steady_clock::now() - start < kBurstLimit; ++i) {
            actor().message();
        }
    }

    // An editor's save: a new file written beside the old one and renamed
    // over it.
    void saveByRename(const std::string& content) {
        const std::string fresh = folder.write("scene.srt.new", content);
        std::filesystem::rename(fresh, path);
    }
    // A save that writes over the file itself.
    void rewrite(const std::string& content) { testsupport::WriteFile(path, content); }

    // A text output that was never written shows the empty text.
    std::string text() const { return mActor->outputText(cue::kOutputText).value_or(""); }
    std::string nextText() const { return mActor->outputText(cue::kOutputNextText).value_or(""); }
    int64_t number() const { return mActor->outputInteger(cue::kOutputNumber).value_or(-99); }
    int64_t count() const { return mActor->outputInteger(cue::kOutputCount).value_or(-99); }
    int64_t error() const { return mActor->outputInteger(cue::kOutputError).value_or(-99); }
    int64_t reloads() const { return mActor->outputInteger(cue::kOutputReloads).value_or(-99); }

    // The values written to `output` since the log was last cleared.
    std::vector<int64_t> integersWritten(uint32_t output) const {
        std::vector<int64_t> values;
        for (const OutputWrite& write : mActor->writes()) {
            if (write.index == output) values.push_back(write.integer);
        }
        return values;
    }

    simhost::Host host;
    testsupport::TempDir folder;
    std::string path;
    static std::unique_ptr<simhost::Module> sModule;

private:
    std::unique_ptr<Instance> mActor;
};
std::unique_ptr<simhost::Module> CueWatchTest::sModule;

TEST_F(CueWatchTest, RewriteInPlaceIsReadOnceItHoldsStillAndKeepsTheCue) {
    loadAndCue(2);
    ASSERT_EQ(text(), "Who goes there?");
    rewrite(kCorrected);
    // Within the check interval of the load: not even looked at.
    actor().message();
    EXPECT_EQ(text(), "Who goes there?");
    // The first look finds the change, which has to hold until the next.
    settle();
    EXPECT_EQ(text(), "Who goes there?");
    EXPECT_EQ(reloads(), 0);
    settle();
    EXPECT_EQ(text(), "Second, corrected");
    EXPECT_EQ(nextText(), "Third, corrected");
    EXPECT_EQ(number(), 2);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(reloads(), 1);

    // A new path starts the count again.
    actor().setFile(folder.write("other.srt", kScene));
    actor().message();
    EXPECT_EQ(reloads(), 0);
    EXPECT_EQ(text(), "Who goes there?");
}

// The new file has the old one's size and modification time: only its
// identity tells it apart.
TEST_F(CueWatchTest, RenameOverTheFileIsSeenByItsIdentity) {
    loadAndCue(1);
    ASSERT_EQ(text(), "Places.");
    const auto modified = std::filesystem::last_write_time(path);
    std::string respelled = kScene;
    respelled.replace(respelled.find("Places."), 7, "Spaces.");
    const std::string fresh = folder.write("scene.srt.new", respelled);
    ASSERT_EQ(std::filesystem::file_size(fresh), std::filesystem::file_size(path));
    std::filesystem::last_write_time(fresh, modified);
    std::filesystem::rename(fresh, path);
    settle();
    settle();
    EXPECT_EQ(text(), "Spaces.");
    EXPECT_EQ(reloads(), 1);
}

// A copy that keeps its source's time writes other text of the same size
// into the same file under the time it had: size, modification time and
// identity are all as loaded.
TEST_F(CueWatchTest, RewriteInPlaceUnderTheOldTimeIsSeen) {
    // A whole second, which every system's times hold exactly.
    const auto modified = std::chrono::floor<std::chrono::seconds>(std::filesystem::last_write_time(path));
    std::filesystem::last_write_time(path, modified);
    loadAndCue(1);
    ASSERT_EQ(text(), "Places.");
    std::string respelled = kScene;
    respelled.replace(respelled.find("Places."), 7, "Spaces.");
    rewrite(respelled);
    std::filesystem::last_write_time(path, modified);
    ASSERT_EQ(std::filesystem::last_write_time(path), modified);
    settle();
    settle();
    EXPECT_EQ(text(), "Spaces.");
    EXPECT_EQ(reloads(), 1);
}

TEST_F(CueWatchTest, TruncateThenWriteCaughtHalfWayIsNotRead) {
    loadAndCue(1);
    host.clearLog();
    const std::string whole = kCorrected;
    // The first block and half of the second: a file that would load with
    // one or two captions.
    const size_t half = whole.find("Second");
    rewrite(whole.substr(0, half));
    settle();
    testsupport::WriteFile(path, whole);  // the rest lands after the first look
    settle();
    EXPECT_EQ(text(), "Places.") << "the half-written file was read";
    EXPECT_EQ(reloads(), 0);
    settle();
    EXPECT_EQ(text(), "First, corrected");
    EXPECT_EQ(reloads(), 1);
    // 'count' went from 3 to 3: it was never written, so never showed a
    // half file's count.
    EXPECT_TRUE(integersWritten(cue::kOutputCount).empty());
}

TEST_F(CueWatchTest, DeletedFileKeepsTheCaptionsWithCode1AndIsLoadedWhenItComesBack) {
    loadAndCue(1);
    std::filesystem::remove(path);
    settle();
    EXPECT_EQ(error(), 0);
    settle();
    EXPECT_EQ(error(), cuewright::kErrorFileNotFound);
    EXPECT_EQ(text(), "Places.");
    EXPECT_EQ(count(), 3);
    // Nothing more happens while it stays away.
    host.clearLog();
    settle();
    settle();
    EXPECT_TRUE(actor().writes().empty());

    saveByRename(kCorrected);
    settle();
    settle();
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(text(), "First, corrected");
    EXPECT_EQ(reloads(), 1);
}

TEST_F(CueWatchTest, InvalidVersionsKeepTheOldCaptionsAndShowTheirCodeUntilAGoodOne) {
    loadAndCue(3);
    const struct {
        const char* name;
        std::string content;
        int64_t code;
    } kCases[] = {
        {"emptied, as an editor does before writing", "", cuewright::kErrorNoCaptions},
        {"no captions in it", "this is not a subtitle file\n", cuewright::kErrorNoCaptions},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        rewrite(c.content);
        settle();
        settle();
        EXPECT_EQ(error(), c.code);
        EXPECT_EQ(text(), "Exeunt.");
        EXPECT_EQ(count(), 3);
        EXPECT_EQ(reloads(), 0);
    }
    saveByRename(kCorrected);
    settle();
    settle();
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(text(), "Third, corrected");
    EXPECT_EQ(reloads(), 1);
}

// The first load failed (nothing there yet): the file is loaded once it
// appears, as the path was set.
TEST_F(CueWatchTest, FileThatAppearsAfterTheFirstLoadFailedIsLoaded) {
    const std::string later = folder.missing("later.srt");
    actor().setFile(later);
    actor().setInteger(cue::kInputCue, 1);
    actor().message();
    ASSERT_EQ(error(), cuewright::kErrorFileNotFound);
    testsupport::WriteFile(later, kScene);
    settle();
    settle();
    EXPECT_EQ(error(), 0);
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(text(), "Places.");
    EXPECT_EQ(reloads(), 1);
}

TEST_F(CueWatchTest, CueBeyondTheNewCountShowsNothing) {
    loadAndCue(3);
    ASSERT_EQ(text(), "Exeunt.");
    saveByRename(std::string(kCorrected).substr(0, std::string(kCorrected).find("3\n")));
    settle();
    settle();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(text(), "");
    EXPECT_EQ(nextText(), "");
    EXPECT_EQ(number(), 0);
    // Cue 2 is now the last caption.
    actor().setInteger(cue::kInputCue, 2);
    actor().message();
    EXPECT_EQ(text(), "Second, corrected");
    EXPECT_EQ(nextText(), "");
}

TEST_F(CueWatchTest, HundredRapidSavesGiveOneReloadOfTheLastVersion) {
    loadAndCue(2);
    host.clearLog();
    auto version = [](int n) {
        const std::string tag = std::to_string(n);
        return "1\n00:00:01,000 --> 00:00:02,000\nOne " + tag + "\n\n" + "2\n00:00:03,000 --> 00:00:04,000\nTwo " +
               tag + "\n\n" + "3\n00:00:05,000 --> 00:00:06,000\nThree " + tag + "\n";
    };
    const auto start = std::chrono::steady_clock::now();
    for (int n = 1; n <= 100; ++n) {
        if (n % 2 == 0) {
            saveByRename(version(n));
        } else {
            rewrite(version(n));
        }
        actor().message();
    }
    const auto took = std::chrono::steady_clock::now() - start;
    settle();
    settle();
    EXPECT_EQ(text(), "Two 100");
    EXPECT_EQ(nextText(), "Three 100");
    // A version counts as stable only after a quarter of a second without a
    // save; saves that kept coming faster than that leave one stable state.
    // (A machine that stalled in the middle may have found one more.)
    const int64_t mostReloads = 1 + static_cast<int64_t>(took / std::chrono::milliseconds(250));
    EXPECT_GE(reloads(), 1);
    EXPECT_LE(reloads(), mostReloads);
    for (const OutputWrite& write : actor().writes()) {
        if (write.index == cue::kOutputText) {
            EXPECT_EQ(write.text.rfind("Two ", 0), 0u) << write.text;
        }
    }
}

TEST_F(CueWatchTest, DeactivationDuringAPendingChangeStopsTheWatch) {
    loadAndCue(1);
    rewrite(kCorrected);
    settle();  // the change is pending
    actor().deactivate();
    // Only the record is left in host memory.
    EXPECT_EQ(host.memory().liveBlocks, 1u);
    EXPECT_EQ(host.liveReceivers(), 0u);
    actor().activate();
    host.clearLog();
    settle();
    settle();
    // Activation forgets the path: nothing is loaded again.
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(reloads(), 0);
    for (const OutputWrite& write : actor().writes()) EXPECT_NE(write.index, cue::kOutputText);
    // Disposed while a change is pending: nothing is left behind (checked
    // after the test).
    actor().setFile(path);
    rewrite(kScene);
    settle();
}

// A host that deactivates the instance from inside the write of 'reloads',
// the first output a reload publishes: nothing more is written, nothing
// freed is touched, nothing leaks (checked after the test).
TEST_F(CueWatchTest, DeactivatedWhileTheReloadIsPublished) {
    loadAndCue(1);
    rewrite(kCorrected);
    settle();
    ASSERT_EQ(reloads(), 0) << "two looks within one settle";
    host.clearLog();
    std::this_thread::sleep_for(kSettle);
    host.duringNextCall(simhost::Service::SetOutputPropertyValue, [this] { actor().deactivate(); });
    for (int i = 0; i < kMessagesAfterAPause && actor().active(); ++i) actor().message();
    EXPECT_FALSE(actor().active());
    const std::vector<OutputWrite> writes = actor().writes();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].index, cue::kOutputReloads);
    EXPECT_EQ(writes[0].integer, 1);
}

}  // namespace
