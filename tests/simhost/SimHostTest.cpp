// The stand-in host itself, called through its service table as a module
// would call it. The module tests lean on these behaviours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "simhost/SimHost.h"

namespace {

using simhost::Host;
using simhost::Service;

// Gives each test a fresh Host with one actor record already made. The members initialise in
// declaration order and each builds on an earlier one, so reordering them would read a member
// before it exists.
class SimHostTest : public ::testing::Test {
protected:
    Host host;
    const HostCallbacks& table = host.callbacks();
    ActorInfo* info = host.newActorInfo();
    ActorRef ref = info->mActorRef;
};

// The slots the host answers itself. Each enum value is used below as a byte offset into the
// callback table, so a service added here also changes both 15s in the next test.
const Service kServices[] = {
    Service::CreateMessageReceiver, Service::DisposeMessageReceiver, Service::SetOutputPropertyValue,
    Service::GetPropertyValue,      Service::GetPropertyHelpIndex,   Service::AllocateMemory,
    Service::DisposeMemory,         Service::FindStringInList,       Service::AssertFailed,
    Service::LoadActorPicture,      Service::DrawActorPicture,       Service::MakeStringValue,
    Service::ReleaseValue,          Service::GetDocumentFolderPath,  Service::TimecodeToSeconds,
};

TEST_F(SimHostTest, EveryOtherSlotRecordsACallWithItsOffset) {
    std::set<size_t> services;
    for (Service service : kServices) services.insert(static_cast<size_t>(service));
    // The set drops repeats, so a size of 15 proves that no two entries share an offset.
    ASSERT_EQ(services.size(), 15u);

    std::vector<size_t> called;
    // Offsets 0 to 0x800 inclusive in steps of 8 give 2048 / 8 + 1 = 257 slots, which takes a
    // pointer to be 8 bytes wide.
    for (size_t offset = 0; offset <= 0x800; offset += 8) {
        void* slot;
        std::memcpy(&slot, reinterpret_cast<const char*>(&table) + offset, sizeof slot);
        ASSERT_NE(slot, nullptr) << "slot " << offset;
        // Service slots have to be skipped before the call below, which passes no arguments and
        // would leave a real service reading garbage.
        if (services.count(offset) != 0) continue;
        auto recorder = reinterpret_cast<intptr_t (*)()>(slot);
        EXPECT_EQ(recorder(), 0);
        called.push_back(offset);
    }
    EXPECT_EQ(called.size(), 257u - 15u);
    // The vectors are compared element by element, so the host must record the offsets in the
    // order of the calls, not just the right set of them.
    EXPECT_EQ(host.unexpectedCalls(), called);
    EXPECT_TRUE(host.serviceCalls().empty());
}

TEST_F(SimHostTest, OnlyOneHostIsCurrent) {
    EXPECT_EQ(Host::current(), &host);
    // The fixture's host is still alive, so constructing a second one throws. The check after it
    // makes sure the failed constructor did not replace or clear the current host.
    EXPECT_THROW(Host second, std::logic_error);
    EXPECT_EQ(Host::current(), &host);
    EXPECT_EQ(host.parameters()->mCallbacks, &table);
}

TEST_F(SimHostTest, ActorRecordsAreZeroedDistinctAndMarkTheHostsSlots) {
    ActorInfo* other = host.newActorInfo();
    EXPECT_NE(other->mActorRef, ref);
    EXPECT_NE(ref, nullptr);
    EXPECT_EQ(info->mActorDataPtr, nullptr);
    EXPECT_EQ(info->mGetParameterString, nullptr);
    // These two fields are the exception to the zeroing: they start with a known pattern, which
    // tells a slot nobody wrote from one set to null.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info->mHostSlot664), simhost::kUnwrittenSlotPattern);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info->mHostSlot712), simhost::kUnwrittenSlotPattern);
}

TEST_F(SimHostTest, MemoryBlocksAreZeroFilledCountedAndCanBeRefused) {
    auto* block = static_cast<unsigned char*>(table.mAllocateMemory(100, 1));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::vector<unsigned char>(block, block + 100), std::vector<unsigned char>(100, 0));
    EXPECT_EQ(host.memory().liveBlocks, 1u);
    EXPECT_EQ(host.memory().liveBytes, 100u);

    // The refusals count down: the next two requests return null and the third succeeds without
    // any reset.
    host.failNextAllocations(2);
    EXPECT_EQ(table.mAllocateMemory(8, 1), nullptr);
    EXPECT_EQ(table.mAllocateMemory(8, 1), nullptr);
    void* third = table.mAllocateMemory(8, 1);
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(host.memory().failedAllocations, 2u);
    // Only granted requests count here: the 100-byte block and the third 8-byte one. The two
    // refusals appear in failedAllocations alone.
    EXPECT_EQ(host.memory().totalAllocations, 2u);

    table.mDisposeMemory(block);
    table.mDisposeMemory(third);
    EXPECT_EQ(host.memory().liveBlocks, 0u);
    EXPECT_TRUE(host.errors().empty());

    // A pointer the host never handed out and a block already given back each add one error, and
    // the test runs on.
    int local = 0;
    table.mDisposeMemory(&local);
    table.mDisposeMemory(block);  // twice
    EXPECT_EQ(host.errors().size(), 2u);
}

TEST_F(SimHostTest, StringValuesHoldACopyUntilReleased) {
    char text[] = "caption";
    Value value{};
    value.type = kStringType;
    table.mMakeStringValue(text, &value);
    ASSERT_NE(value.u.str, nullptr);
    // Changing the source after the call shows that the value holds its own characters, not a
    // pointer to the caller's.
    text[0] = 'X';
    // The characters start 8 bytes into the string object, and this reads them by raw offset
    // rather than through the field.
    EXPECT_STREQ(reinterpret_cast<const char*>(value.u.str) + 8, "caption");
    EXPECT_EQ(host.liveStringValues(), 1u);

    table.mReleaseValue(&value);
    EXPECT_EQ(host.liveStringValues(), 0u);
    EXPECT_TRUE(host.errors().empty());

    table.mReleaseValue(&value);  // released already
    // Aligned to 8 and with "abc" from byte 8 on, the buffer is laid out like a host string, yet
    // releasing it must still be reported.
    alignas(8) char foreign[16] = "12345678abc";
    value.u.str = reinterpret_cast<HostString*>(foreign);
    table.mReleaseValue(&value);  // never made by the host
    EXPECT_EQ(host.errors().size(), 2u);
}

TEST_F(SimHostTest, WritesBecomeTheOutputsCurrentValue) {
    EXPECT_EQ(table.mGetPropertyValue(ref, 1), nullptr);

    Value text{};
    text.type = kStringType;
    table.mMakeStringValue("Hello", &text);
    table.mSetOutputPropertyValue(ref, 1, &text);
    // The value is released straight after the write, so the "Hello" read back further down can
    // only come from text the host kept for itself.
    table.mReleaseValue(&text);
    Value count{};
    count.type = kIntegerType;
    count.u.ivalue = 12;
    table.mSetOutputPropertyValue(ref, 2, &count);

    Value* current = table.mGetPropertyValue(ref, 1);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->type, kStringType);
    EXPECT_STREQ(current->u.str->strData, "Hello");
    EXPECT_EQ(host.outputInteger(ref, 2), 12);
    ASSERT_EQ(host.outputWrites().size(), 2u);
    EXPECT_EQ(host.outputWrites()[0].text, "Hello");
    EXPECT_EQ(host.outputWrites()[1].integer, 12);

    host.presetOutput(ref, 1, std::string("preset"));
    EXPECT_EQ(host.outputText(ref, 1), "preset");
    host.clearOutput(ref, 1);
    EXPECT_EQ(table.mGetPropertyValue(ref, 1), nullptr);
    EXPECT_TRUE(host.errors().empty());

    // This comes last because the instance counts as gone from here on: a write through its ref is
    // now an error.
    host.noteDisposed(info);
    table.mSetOutputPropertyValue(ref, 2, &count);
    EXPECT_EQ(host.errors().size(), 1u);
}

TEST_F(SimHostTest, HelpIndexFollowsDefinitionOrderUnlessOverridden) {
    struct Case {
        uint8_t kind;
        uint16_t index;
        int32_t answer;
    };
    // Numbering runs through the actor, then the inputs, then the outputs. With two inputs, output
    // 1 answers 1 + 2 = 3 and output 3 answers 5.
    for (Case c :
         {Case{simhost::kActorKind, 0, 0}, Case{simhost::kInputKind, 1, 1}, Case{simhost::kInputKind, 2, 2},
          Case{simhost::kOutputKind, 1, 3}, Case{simhost::kOutputKind, 2, 4}, Case{simhost::kOutputKind, 3, 5}}) {
        EXPECT_EQ(table.mGetPropertyHelpIndex(ref, c.kind, c.index), c.answer)
            << "kind " << int(c.kind) << " index " << c.index;
    }
    host.setHelpIndex(simhost::kOutputKind, 3, 1);
    EXPECT_EQ(table.mGetPropertyHelpIndex(ref, simhost::kOutputKind, 3), 1);
}

TEST_F(SimHostTest, FindStringInListLooksAtTheFirstCountEntriesOnly) {
    const char* const list[] = {"ok", "file not found", "not utf-8", "later"};
    struct Case {
        const char* text;
        int32_t position;
    };
    // With a count of 3, "later" at position 3 is out of reach and gives -1. The match is exact: a
    // different case, a trailing space or an empty text finds nothing.
    for (Case c : {Case{"ok", 0}, Case{"not utf-8", 2}, Case{"later", -1}, Case{"OK", -1}, Case{"", -1},
                   Case{"file not found ", -1}}) {
        EXPECT_EQ(table.mFindStringInList(3, list, c.text), c.position) << '"' << c.text << '"';
    }
}

TEST_F(SimHostTest, DocumentFolderIsAnsweredOnlyWhenSetAndFitsTheBuffer) {
    char buffer[16];
    // The 'Z' filling shows which bytes the host touched; a refused query must leave the first one
    // as it was.
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_FALSE(table.mGetDocumentFolderPath(ref, sizeof buffer, buffer));
    EXPECT_EQ(buffer[0], 'Z');

    host.setDocumentFolder(std::string("/Shows/"));
    EXPECT_TRUE(table.mGetDocumentFolderPath(ref, sizeof buffer, buffer));
    EXPECT_STREQ(buffer, "/Shows/");

    std::memset(buffer, 'Z', sizeof buffer);
    // A size of 4 leaves room for three characters and the terminator, so "/Shows/" is cut to
    // "/Sh" and the fifth byte stays 'Z'.
    EXPECT_TRUE(table.mGetDocumentFolderPath(ref, 4, buffer));
    // Both strings are given the length 5, since without it they would end at the embedded zero
    // and the 'Z' would go unchecked.
    EXPECT_EQ(std::string(buffer, 5), std::string("/Sh\0Z", 5));
    // The first query, answered with false, is recorded as well.
    ASSERT_EQ(host.folderQueries().size(), 3u);
    EXPECT_EQ(host.folderQueries()[2].bufferSize, 4);
}

TEST_F(SimHostTest, TimecodesCarryADoubleAndAnswerItsFloat) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        float expected;
    };
    // 1e300 is beyond the range of float and comes out as infinity with its sign, while 0.7 is
    // rounded to the nearest float.
    for (Case c : {Case{1.5, 1.5f}, Case{0.7, 0.7f}, Case{-0.0005, -0.0005f}, Case{1e300, float(inf)},
                   Case{-1e300, -float(inf)}, Case{inf, float(inf)}}) {
        // Starting at 77 makes it visible that the host writes 0 here, rather than leaving the
        // variable alone.
        int32_t ignored = 77;
        float seconds = 0;
        table.mTimecodeToSeconds(info, 0, Host::timecodeFor(c.seconds), &ignored, 0, 0, &seconds);
        EXPECT_EQ(seconds, c.expected) << c.seconds;
        EXPECT_EQ(ignored, 0);
    }
    float seconds = 0;
    // NaN never equals itself, so it can't be a row in the table above. This call also shows that
    // the integer result may be null.
    table.mTimecodeToSeconds(info, 0, Host::timecodeFor(std::nan("")), nullptr, 0, 0, &seconds);
    EXPECT_TRUE(std::isnan(seconds));
}

TEST_F(SimHostTest, PictureLoadsFillTheRecordUnlessMadeToFail) {
    PictureInfo picture{};
    host.setPictureLoadFails(true);
    table.mLoadActorPicture(info, 0, &picture);
    EXPECT_EQ(picture.mLoaded, 0);
    host.setPictureLoadFails(false);
    table.mLoadActorPicture(info, 0, &picture);
    EXPECT_EQ(picture.mLoaded, 1);
    EXPECT_EQ(picture.mDimension1, simhost::kPictureDimension1);
    EXPECT_EQ(picture.mDimension2, simhost::kPictureDimension2);
    // The load made to fail is recorded too, hence two.
    EXPECT_EQ(host.pictureLoads().size(), 2u);

    Rect area{1, 2, 3, 4};
    table.mDrawActorPicture(info, 1, &area, &picture);
    ASSERT_EQ(host.pictureDraws().size(), 1u);
    EXPECT_EQ(host.pictureDraws()[0].area.right, 4);
    EXPECT_EQ(host.pictureDraws()[0].flag, 1);
}

int32_t gReceived = 0;
// Returns its refCon as a number, so the answer of a delivery tells which registration was called.
int32_t CountingReceiver(TolvaneParameters*, uint32_t, uint16_t, uint8_t*, uint32_t, void* refCon) {
    ++gReceived;
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(refCon));
}

TEST_F(SimHostTest, MessagesReachLiveReceiversOfTheirKindOnly) {
    gReceived = 0;
    MessageReceiverHandle handle =
        table.mCreateMessageReceiver(CountingReceiver, 0, 0x1000, info, 0, reinterpret_cast<void*>(intptr_t(7)));
    table.mCreateMessageReceiver(CountingReceiver, 0, 0x2000, info, 0, nullptr);
    EXPECT_EQ(host.liveReceivers(info), 2u);

    // Only the 0x1000 receiver is due: the answer is its refCon 7, and one call is counted
    // although two receivers are live.
    EXPECT_EQ(host.deliverMessage(info), 7);
    EXPECT_EQ(gReceived, 1);

    table.mDisposeMessageReceiver(handle);
    // The 0x2000 receiver is still registered, but with none left for 0x1000 the delivery has no
    // answer at all, which differs from an answer of 0.
    EXPECT_FALSE(host.deliverMessage(info).has_value());
    EXPECT_EQ(gReceived, 1);
    EXPECT_TRUE(host.errors().empty());

    EXPECT_FALSE(host.callReceiver(handle).has_value());
    table.mDisposeMessageReceiver(handle);
    EXPECT_EQ(gReceived, 1);
    EXPECT_EQ(host.errors().size(), 2u);  // a call and a second dispose of a disposed handle

    host.noteDisposed(info);  // with the 0x2000 receiver still registered
    EXPECT_EQ(host.errors().size(), 3u);
}

// Receivers that record their calls by refCon; the changing one, when
// called, also disposes of gToDispose and registers another receiver.
std::vector<intptr_t> gCalls;
// Both globals must be set before a message is delivered, because ChangingReceiver gets nothing
// but its refCon from the test and reads them when called.
MessageReceiverHandle gToDispose = nullptr;
ActorInfo* gActor = nullptr;
int32_t RecordingReceiver(TolvaneParameters*, uint32_t, uint16_t, uint8_t*, uint32_t, void* refCon) {
    gCalls.push_back(reinterpret_cast<intptr_t>(refCon));
    return 0;
}
int32_t ChangingReceiver(TolvaneParameters* params, uint32_t, uint16_t, uint8_t*, uint32_t, void* refCon) {
    gCalls.push_back(reinterpret_cast<intptr_t>(refCon));
    const HostCallbacks& table = *params->mCallbacks;
    table.mDisposeMessageReceiver(gToDispose);
    // Registered in the middle of a delivery, so 99 must not show up among the calls of that same
    // message.
    table.mCreateMessageReceiver(RecordingReceiver, 0, 0x1000, gActor, 0, reinterpret_cast<void*>(intptr_t(99)));
    return 0;
}

TEST_F(SimHostTest, MessagesReachReceiversDueWhenSentUnlessDisposedBeforeTheirTurn) {
    // receivers: how many the instance has; changing: the one that disposes
    // of `disposed` and registers one more (0: none does).
    struct Case {
        intptr_t receivers, changing, disposed;
        std::vector<intptr_t> calls;
    };
    // In the third row receiver 2 disposes of 4 before its turn, leaving 1, 2, 3, 5. The last row
    // does the same in a longer list: 3 removes 10, and 11 and 12 are still reached.
    const Case cases[] = {
        {1, 0, 0, {1}},
        {9, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {5, 2, 4, {1, 2, 3, 5}},
        {12, 3, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.receivers);
        // A new actor for each case keeps receivers left registered by earlier cases out of this
        // delivery.
        ActorInfo* actor = gActor = host.newActorInfo();
        std::vector<MessageReceiverHandle> handles;
        for (intptr_t k = 1; k <= c.receivers; ++k) {
            handles.push_back(table.mCreateMessageReceiver(k == c.changing ? ChangingReceiver : RecordingReceiver, 0,
                                                           0x1000, actor, 0, reinterpret_cast<void*>(k)));
        }
        // Receivers are numbered from 1 and the vector from 0, so disposed = 10 picks handles[9].
        gToDispose = c.disposed != 0 ? handles[c.disposed - 1] : nullptr;
        gCalls.clear();
        host.deliverMessage(actor);
        EXPECT_EQ(gCalls, c.calls);
    }
    EXPECT_TRUE(host.errors().empty());
}

TEST_F(SimHostTest, LoaderErrorsCarryTheLoadersText) {
    try {
        simhost::Module module("/nonexistent/Nothing.so");
        FAIL() << "loaded a module that does not exist";
    } catch (const simhost::ModuleError& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/Nothing.so"), std::string::npos) << error.what();
        // Being longer than the prefix with the path means that some text from the loader follows
        // it. The wording differs between systems, so only the length is checked.
        EXPECT_GT(std::strlen(error.what()), std::strlen("cannot load /nonexistent/Nothing.so: "));
    }
}

}  // namespace
