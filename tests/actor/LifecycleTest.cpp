// Creating, activating, deactivating and disposing of instances, with the
// reports the module makes when the host breaks the expected order.
//
// The host sees its own memory blocks, string values and receivers; the
// module's C++ heap (parser, item vector, remembered text) it cannot see.
// Leaks there are caught by the sanitizer build's leak checker, which runs
// these same tests.
#include <cstring>
#include <string>
#include <vector>

#include "ActorFixture.h"

namespace actortest {
namespace {

using simhost::Instance;
using simhost::kInputKind;
using simhost::kOutputKind;
using simhost::Service;
using Reported = std::vector<std::pair<std::string, int>>;

using LifecycleTest = ActorTest;

void ExpectFreshActivation(const SubtitleActorData& data) {
    EXPECT_EQ(data.mFilePath[0], '\0');
    EXPECT_EQ(data.mError, 0);
    EXPECT_EQ(data.mLastError, -1);
    EXPECT_EQ(data.mParser, nullptr);
    EXPECT_EQ(data.mSubtitles, nullptr);
    EXPECT_EQ(data.mSubtitleCount, 0u);
    EXPECT_EQ(data.mLastCount, -1);
    EXPECT_EQ(data.mCurrentIndex, 0u);
    EXPECT_EQ(data.mCurrentItem, nullptr);
    EXPECT_EQ(data.mTime, -1.0f);
    EXPECT_EQ(data.mLastTime, -1.0f);
    ASSERT_NE(data.mLastText, nullptr);
}

void ExpectReleased(const SubtitleActorData& data) {
    EXPECT_EQ(data.mMessageReceiver, nullptr);
    EXPECT_EQ(data.mParser, nullptr);
    EXPECT_EQ(data.mSubtitles, nullptr);
    EXPECT_EQ(data.mLastText, nullptr);
    EXPECT_EQ(data.mSubtitleCount, 0u);
    EXPECT_EQ(data.mCurrentItem, nullptr);
    EXPECT_EQ(data.mCurrentIndex, 0u);
}

TEST_F(LifecycleTest, CreateTakesAZeroFilledRecordFromTheHost) {
    Instance actor(host, module());

    ASSERT_EQ(host.allocations().size(), 1u);
    EXPECT_EQ(host.allocations()[0].size, sizeof(SubtitleActorData));
    EXPECT_EQ(host.allocations()[0].zeroFill, 1);
    EXPECT_EQ(host.memory().liveBlocks, 1u);

    SubtitleActorData* data = Record(actor);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->mActorInfo, &actor.info());
    // Nothing but the back-pointer is written at creation.
    // The size of the back-pointer itself is meant: the bytes after it.
    std::vector<unsigned char> rest(sizeof(SubtitleActorData) - sizeof(data->mActorInfo));  // NOLINT(bugprone-sizeof-expression)
    std::memcpy(rest.data(), reinterpret_cast<unsigned char*>(data) + sizeof(data->mActorInfo),  // NOLINT(bugprone-sizeof-expression)
                rest.size());
    EXPECT_EQ(rest, std::vector<unsigned char>(rest.size(), 0));

    EXPECT_TRUE(host.assertions().empty());
    EXPECT_TRUE(host.receivers().empty());

    Instance second(host, module());
    EXPECT_NE(Record(second), data);
    EXPECT_EQ(host.memory().liveBlocks, 2u);
}

TEST_F(LifecycleTest, ActivationRegistersOneReceiverAndResetsTheRecord) {
    Instance actor(host, module());
    actor.activate();

    ASSERT_EQ(host.receivers().size(), 1u);
    const simhost::ReceiverRecord& receiver = host.receivers()[0];
    EXPECT_NE(receiver.function, nullptr);
    EXPECT_EQ(receiver.zero, 0);
    EXPECT_EQ(receiver.mask, 0x1000u);
    EXPECT_EQ(receiver.actorInfo, &actor.info());
    EXPECT_EQ(receiver.zero2, 0);
    EXPECT_EQ(receiver.refCon, actor.record());
    EXPECT_FALSE(receiver.disposed);

    SubtitleActorData& data = *Record(actor);
    EXPECT_EQ(data.mMessageReceiver, receiver.handle);
    ExpectFreshActivation(data);
    EXPECT_EQ(host.callCount(Service::GetPropertyValue), 1u);
    EXPECT_TRUE(host.assertions().empty());

    // The receiver answers the host's messages of that kind.
    EXPECT_TRUE(actor.message().has_value());
}

TEST_F(LifecycleTest, DeactivationRemovesTheReceiverAndKeepsWhatTheNextActivationResets) {
    Instance actor(host, module());
    actor.activate();
    SubtitleActorData& data = *Record(actor);
    data.mError = 3;
    data.mLastError = 3;
    data.mLastCount = 7;
    data.mTime = 2.5f;
    data.mLastTime = 2.5f;
    std::strcpy(data.mFilePath, "kept.srt");

    actor.deactivate();

    EXPECT_EQ(host.liveReceivers(), 0u);
    EXPECT_TRUE(host.receivers()[0].disposed);
    EXPECT_EQ(host.callCount(Service::DisposeMessageReceiver), 1u);
    ExpectReleased(data);
    EXPECT_EQ(data.mError, 3);
    EXPECT_EQ(data.mLastError, 3);
    EXPECT_EQ(data.mLastCount, 7);
    EXPECT_EQ(data.mTime, 2.5f);
    EXPECT_EQ(data.mLastTime, 2.5f);
    EXPECT_STREQ(data.mFilePath, "kept.srt");
    EXPECT_EQ(host.memory().liveBlocks, 1u) << "deactivation freed the record";
    EXPECT_TRUE(host.assertions().empty());
    EXPECT_FALSE(actor.message().has_value()) << "a message reached the deactivated instance";
}

TEST_F(LifecycleTest, ReactivationStartsAfreshWithoutAReport) {
    Instance actor(host, module());
    actor.activate();
    actor.deactivate();
    SubtitleActorData& data = *Record(actor);
    std::strcpy(data.mFilePath, "old.srt");
    data.mError = 1;
    data.mLastError = 1;
    data.mLastCount = 5;
    data.mTime = 3.0f;
    data.mLastTime = 3.0f;

    actor.activate();

    EXPECT_TRUE(host.assertions().empty());
    ASSERT_EQ(host.receivers().size(), 2u);
    EXPECT_TRUE(host.receivers()[0].disposed);
    EXPECT_FALSE(host.receivers()[1].disposed);
    EXPECT_NE(host.receivers()[1].handle, host.receivers()[0].handle);
    EXPECT_EQ(data.mMessageReceiver, host.receivers()[1].handle);
    ExpectFreshActivation(data);
    EXPECT_EQ(*data.mLastText, "");
}

TEST_F(LifecycleTest, DeactivationWithoutAReceiverReportsAndStillTearsDown) {
    struct Case {
        const char* name;
        bool activateFirst;
    };
    for (Case c : {Case{"never activated", false}, Case{"deactivated twice", true}}) {
        SCOPED_TRACE(c.name);
        Instance actor(host, module());
        if (c.activateFirst) {
            actor.activate();
            actor.deactivate();
        }
        host.clearLog();

        actor.deactivate();

        EXPECT_EQ(Reports(host), (Reported{{"info->mMessageReceiver != nil", 475}}));
        EXPECT_EQ(host.callCount(Service::DisposeMessageReceiver), 0u);
        ExpectReleased(*Record(actor));
        actor.dispose();
        EXPECT_EQ(host.memory().liveBlocks, 0u);
        host.clearLog();
    }
}

TEST_F(LifecycleTest, DisposeReturnsTheRecordToTheHost) {
    Instance actor(host, module());
    actor.dispose();

    EXPECT_EQ(host.callCount(Service::DisposeMemory), 1u);
    EXPECT_EQ(host.memory().liveBlocks, 0u);
    EXPECT_EQ(host.memory().totalAllocations, 1u);
    EXPECT_TRUE(host.assertions().empty());
}

TEST_F(LifecycleTest, FailedAllocationReportsAtCreateAndAtDispose) {
    host.failNextAllocations(1);
    Instance actor(host, module());

    EXPECT_EQ(Reports(host), (Reported{{"info != nil", 408}}));
    EXPECT_EQ(actor.record(), nullptr);

    actor.dispose();

    EXPECT_EQ(Reports(host), (Reported{{"info != nil", 408}, {"ioActorInfo->mActorDataPtr != nil", 425}}));
    EXPECT_EQ(host.callCount(Service::DisposeMemory), 0u);
    EXPECT_EQ(host.memory().liveBlocks, 0u);
}

// A host may dispose of an instance it never deactivated. DisposeActor then
// releases what deactivation would, the receiver first: a receiver left
// registered would point into freed memory.
TEST_F(LifecycleTest, DisposingAnActiveInstanceReleasesItFirst) {
    struct Case {
        const char* name;
        bool activate;
        bool loadFile;
    };
    const Case cases[] = {
        {"active, nothing loaded", true, false},
        {"active, a file loaded", true, true},
        {"inactive, a file loaded", false, true},
    };
    const std::string file = writeFile("two.srt", kTwoCaptions);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Instance actor(host, module());
            if (c.activate) actor.activate();
            if (c.loadFile) {
                actor.setFile(file);
                ASSERT_NE(Record(actor)->mParser, nullptr) << "the file did not load";
            }
            if (c.activate) actor.message();

            actor.dispose();

            EXPECT_EQ(host.liveReceivers(), 0u);
            EXPECT_EQ(host.memory().liveBlocks, 0u);
            EXPECT_EQ(host.liveStringValues(), 0u);
            EXPECT_TRUE(host.assertions().empty());
            EXPECT_FALSE(actor.message().has_value());
        }
        host.clearLog();
    }
}

// Without a record there is nothing to act on: the callbacks that need one do
// nothing at all, and the others neither publish nor allocate nor register.
TEST_F(LifecycleTest, InstanceWithoutARecordIsLeftAlone) {
    host.failNextAllocations(1);
    Instance actor(host, module());
    ASSERT_EQ(actor.record(), nullptr);
    EXPECT_EQ(Reports(host), (Reported{{"info != nil", 408}}));
    actor.presetText("Hello");
    const std::string file = writeFile("two.srt", kTwoCaptions);
    host.clearLog();

    actor.activate();
    actor.setFile(file);
    actor.setFile(missingFile());
    actor.setTime(1.5);
    Value number{};
    number.type = kIntegerType;
    number.u.ivalue = 9;
    actor.setInputValue(2, number);
    actor.setInputValue(7, number);
    EXPECT_FALSE(actor.message().has_value());
    actor.activate();
    actor.deactivate();
    actor.deactivate();

    EXPECT_TRUE(host.serviceCalls().empty()) << "first of " << host.serviceCalls().size() << " calls: "
                                             << simhost::ServiceName(host.serviceCalls().front());

    Value code{};
    code.type = kIntegerType;
    code.u.ivalue = 1;
    actor.displayValue(kOutputKind, 3, code);
    actor.parseValue(kOutputKind, 3, "ok");
    actor.definedArea();
    actor.drawArea(1, 0);
    actor.parameterString();
    actor.help(kInputKind, 1, 64);

    EXPECT_TRUE(host.outputWrites().empty());
    EXPECT_EQ(host.memory().totalAllocations, 0u);
    EXPECT_TRUE(host.receivers().empty());
    EXPECT_TRUE(host.assertions().empty());
    host.clearLog();

    actor.dispose();

    EXPECT_EQ(host.serviceCalls(), std::vector<Service>{Service::AssertFailed});
    EXPECT_EQ(Reports(host), (Reported{{"ioActorInfo->mActorDataPtr != nil", 425}}));
    EXPECT_EQ(actor.text(), "Hello");
}

// Activation of an instance that still has a receiver: the report, then the
// old receiver goes before the new one comes, so exactly one stays. The
// second activation replaces the remembered text of the first: this is the
// test whose run under the sanitizer build's leak checker fails if that
// text is not freed.
TEST_F(LifecycleTest, ActivatingTwiceReportsAndKeepsOneReceiver) {
    Instance actor(host, module());
    actor.presetText("Hello");
    actor.activate();
    actor.activate();

    EXPECT_EQ(Reports(host), (Reported{{"info->mMessageReceiver == nil", 443}}));
    ASSERT_EQ(host.receivers().size(), 2u);
    EXPECT_TRUE(host.receivers()[0].disposed);
    EXPECT_FALSE(host.receivers()[1].disposed);
    EXPECT_EQ(host.liveReceivers(), 1u);
    SubtitleActorData& data = *Record(actor);
    EXPECT_EQ(data.mMessageReceiver, host.receivers()[1].handle);
    ExpectFreshActivation(data);
    EXPECT_EQ(*data.mLastText, "Hello");
    EXPECT_EQ(host.memory().liveBlocks, 1u);
    EXPECT_EQ(host.liveStringValues(), 0u);

    EXPECT_TRUE(actor.message().has_value());

    actor.deactivate();
    EXPECT_EQ(host.liveReceivers(), 0u);
    EXPECT_EQ(host.assertions().size(), 1u);
}

// A file set while inactive is loaded; the activation that follows forgets
// it and frees it. The freeing itself only the sanitizer build's leak checker
// sees: this is the test whose run there fails if the parser (with its
// items) or the item vector is not freed on activation.
TEST_F(LifecycleTest, ActivationFreesAFileLoadedWhileInactive) {
    const std::string file = writeFile("two.srt", kTwoCaptions);
    for (bool wasActiveBefore : {false, true}) {
        SCOPED_TRACE(wasActiveBefore ? "after a deactivation" : "never active before");
        Instance actor(host, module());
        if (wasActiveBefore) {
            actor.activate();
            actor.deactivate();
        }
        actor.setFile(file);
        SubtitleActorData& data = *Record(actor);
        ASSERT_NE(data.mParser, nullptr) << "the file set while inactive was not loaded";
        EXPECT_EQ(data.mSubtitleCount, 2u);
        host.clearLog();

        actor.activate();
        EXPECT_EQ(data.mParser, nullptr);
        EXPECT_EQ(data.mSubtitles, nullptr);
        EXPECT_EQ(data.mSubtitleCount, 0u);
        actor.setTime(1.5);
        actor.message();

        EXPECT_EQ(actor.count(), 0);
        EXPECT_EQ(actor.error(), 0);
        EXPECT_FALSE(actor.text().has_value()) << "a caption of the forgotten file was published";
        EXPECT_TRUE(host.assertions().empty());
        actor.deactivate();
        host.clearLog();
    }
}

// One whole session through every callback: once the instance is gone the
// host holds nothing of it. (That only the fifteen services are called, the
// fixture checks after every test.)
TEST_F(LifecycleTest, WholeSessionUsesOnlyTheServicesAndLeavesNothingBehind) {
    const std::string file = writeFile("two.srt", kTwoCaptions);
    {
        Instance actor(host, module());
        actor.presetText("Earlier");
        actor.activate();
        actor.setFile(file);
        for (double seconds : {0.5, 1.5, 3.5, 1.2}) {
            actor.setTime(seconds);
            actor.message();
        }
        actor.setFile(missingFile());
        actor.message();
        Value code{};
        code.type = kIntegerType;
        code.u.ivalue = 1;
        actor.displayValue(kOutputKind, 3, code);
        actor.parseValue(kOutputKind, 3, "file not found");
        actor.definedArea();
        actor.drawArea(1, 1);
        actor.help(kInputKind, 2, 100);
        actor.parameterString();
        actor.deactivate();
        actor.dispose();
    }
    EXPECT_TRUE(host.assertions().empty());
    EXPECT_EQ(host.liveReceivers(), 0u);
    EXPECT_EQ(host.memory().liveBlocks, 0u);
    EXPECT_EQ(host.liveStringValues(), 0u);
}

// What the 'text' output holds at activation becomes the remembered text. A
// failed load clears a non-empty remembered text with one write of "", and
// writes nothing when the remembered text is already empty.
struct InitialText {
    const char* name;
    enum { kString, kRaw, kAbsent } kind;
    std::string text;  // kString
    Value raw;         // kRaw
    std::string remembered;
};

void PrintTo(const InitialText& c, std::ostream* os) { *os << c.name; }

class RememberedText : public LifecycleTest, public ::testing::WithParamInterface<InitialText> {};

TEST_P(RememberedText, StartsFromTheOutputsCurrentValue) {
    const InitialText& c = GetParam();
    Instance actor(host, module());
    if (c.kind == InitialText::kString) actor.presetText(c.text);
    if (c.kind == InitialText::kRaw) host.presetOutput(actor.ref(), 1, c.raw);

    actor.activate();

    SubtitleActorData& data = *Record(actor);
    ASSERT_NE(data.mLastText, nullptr);
    EXPECT_EQ(*data.mLastText, c.remembered);
    host.clearLog();

    actor.setFile(missingFile());

    EXPECT_EQ(data.mError, 1);
    std::vector<simhost::OutputWrite> writes = actor.writes();
    if (c.remembered.empty()) {
        EXPECT_TRUE(writes.empty()) << writes.size() << " writes, the first to output " << writes[0].index;
    } else {
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].index, 1u);
        EXPECT_EQ(writes[0].type, kStringType);
        EXPECT_EQ(writes[0].text, "");
        EXPECT_EQ(actor.text(), "");
        EXPECT_EQ(*data.mLastText, "");
    }
    EXPECT_EQ(host.liveStringValues(), 0u);
}

Value RawValue(int16_t type, int64_t payload) {
    Value value{};
    value.type = type;
    value.u.ivalue = payload;
    return value;
}

INSTANTIATE_TEST_SUITE_P(
    Values, RememberedText,
    ::testing::Values(InitialText{"Text", InitialText::kString, "Hello", {}, "Hello"},
                      InitialText{"Utf8Text", InitialText::kString, "Gr\xC3\xBC\xC3\x9F" "e", {}, "Gr\xC3\xBC\xC3\x9F" "e"},
                      InitialText{"EmptyText", InitialText::kString, "", {}, ""},
                      InitialText{"Integer", InitialText::kRaw, "", RawValue(kIntegerType, 42), ""},
                      InitialText{"StringTagWithoutRecord", InitialText::kRaw, "", RawValue(kStringType, 0), ""},
                      InitialText{"Absent", InitialText::kAbsent, "", {}, ""}),
    [](const ::testing::TestParamInfo<InitialText>& info) { return info.param.name; });

}  // namespace
}  // namespace actortest
