// The cue actor, through the built CuewrightCue module in the stand-in host:
// its declaration, which caption each cue shows, what is published when, a
// reload and a failed load, and the lifecycle's mends.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "actor/cue/CueProperties.h"
#include "simhost/Declaration.h"
#include "simhost/SimHost.h"
#include "testing/HostChecks.h"
#include "testing/LineSeparator.h"
#include "testing/ModulePath.h"
#include "testing/TempDir.h"

namespace {

namespace cue = cuewright::cue;
using simhost::Instance;
using simhost::OutputWrite;

using testsupport::kLineSeparator;

// Three captions whose index lines skip (10, 20, 35), with tags and two
// lines in the second; times that go backwards, which the cue actor ignores.
const char kScene[] =
    "10\n00:00:09,000 --> 00:00:10,000\n<i>Places.</i>\n\n"
    "20\n00:00:01,000 --> 00:00:02,000\nWho goes there?\n<b>Friend.</b>\n\n"
    "35\n00:00:05,000 --> 00:00:06,000\nExeunt.\n";

// The index lines here equal the positions 1 to 3, unlike the 10, 20 and 35 of kScene. After a
// change from one to the other, cue 2 must show number 2 instead of 20, so a stale number is as
// visible as a stale text.
const char kOther[] =
    "1\n00:00:01,000 --> 00:00:02,000\nFirst, corrected\n\n"
    "2\n00:00:03,000 --> 00:00:04,000\nSecond, corrected\n\n"
    "3\n00:00:05,000 --> 00:00:06,000\nThird, corrected\n";

// The module is loaded once for the suite, while the host, the folder and the actor are new for
// each test. The actor is made on first use, so a test can build an Instance of its own without a
// second one in the host. Such a local instance ends with the test body, before TearDown counts
// what is left.
class CueTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sModule = std::make_unique<simhost::Module>(
            testsupport::BuiltModulePath("CUEWRIGHT_CUE_MODULE", CUEWRIGHT_CUE_MODULE_PATH));
    }
    // By now each test's TearDown has dropped its instance, so the module goes only after the
    // objects that were made from it.
    static void TearDownTestSuite() { sModule.reset(); }

    void TearDown() override {
        // The actor has to go first: the counts below must be zero only once it has given back its
        // record, strings and receiver. Where a test never called actor(), this does nothing.
        mActor.reset();
        testsupport::ExpectHostLeftClean(host, "Cuewright Cue");
        EXPECT_EQ(host.liveStringValues(), 0u);
        EXPECT_EQ(host.memory().liveBlocks, 0u);
        EXPECT_EQ(host.liveReceivers(), 0u);
    }

    // A test that wants to prepare outputs before activation, or to count receivers from one, must
    // not call this, since the first call both creates and activates the instance.
    Instance& actor() {
        if (!mActor) {
            mActor = std::make_unique<Instance>(host, *sModule);
            mActor->activate();
        }
        return *mActor;
    }

    // Loads `content` and delivers the first message; the log is cleared.
    Instance& loaded(const std::string& content = kScene) {
        // The same file name is used on each call, so a second call in one test overwrites the
        // file and sets the same path again.
        actor().setFile(folder.write("scene.srt", content));
        actor().message();
        // Clearing here lets a test count writes from this point on, without the ones that the
        // load caused.
        host.clearLog();
        return actor();
    }

    // Sets the cue, delivers one message and returns the writes it made.
    std::vector<OutputWrite> cueTo(int64_t cue) {
        // The log is cleared before the input is set, not just before the message, so a write made
        // while the input is being set would be returned too.
        host.clearLog();
        actor().setInteger(cue::kInputCue, cue);
        actor().message();
        return actor().writes();
    }

    simhost::Host host;
    testsupport::TempDir folder;
    static std::unique_ptr<simhost::Module> sModule;

private:
    // Declared after the host and the folder, and so destroyed before them should TearDown not
    // have run: the instance is constructed on that host.
    std::unique_ptr<Instance> mActor;
};
std::unique_ptr<simhost::Module> CueTest::sModule;

struct Shown {
    std::string text, nextText;
    int64_t number;
};

Shown Outputs(const Instance& actor) {
    return {actor.outputText(cue::kOutputText).value_or("<none>"),
            actor.outputText(cue::kOutputNextText).value_or("<none>"),
            actor.outputInteger(cue::kOutputNumber).value_or(-99)};
}

// Comparing field by field makes a failure name the output that is wrong, and a wrong text doesn't
// hide a wrong number.
void ExpectShown(const Instance& actor, const Shown& expected) {
    const Shown shown = Outputs(actor);
    EXPECT_EQ(shown.text, expected.text);
    EXPECT_EQ(shown.nextText, expected.nextText);
    EXPECT_EQ(shown.number, expected.number);
}

// --- The declaration ---------------------------------------------------------

TEST_F(CueTest, DeclaresItsOwnActorWithCuewrightsRecordsForFileCountAndError) {
    Instance& instance = actor();
    const ActorInfo& info = instance.info();
    EXPECT_EQ(info.mClass, 0x636E746Cu);  // 'cntl'
    EXPECT_EQ(info.mID, 0x43756571u);     // 'Cueq'
    EXPECT_EQ(info.mVersion, 256u);
    EXPECT_EQ(info.mFlags, 128u);
    EXPECT_STREQ(info.mName, "Cuewright Cue");
    // Both slots must still hold the pattern that marks them as unwritten, so an actor that stores
    // anything else in them while declaring itself fails here.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.mHostSlot664), simhost::kUnwrittenSlotPattern);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.mHostSlot712), simhost::kUnwrittenSlotPattern);

    const std::string definitions = instance.parameterString();
    // The whole string is compared, so tabs and the closing \r of each record count. The order of
    // the records matters as well: outputs are numbered from 1 in this order, which makes 'error',
    // the fifth OUTPROP, output 5. Inserting a record in the middle would shift the indexes after
    // it.
    EXPECT_EQ(definitions,
              "INPROP \tsrt_file\tfpat\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
              "INPROP \tcue\t\tcueq\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r"
              "OUTPROP\ttext\t\ttext\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
              "OUTPROP\tnext_text\tnext\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
              "OUTPROP\tnumber\t\tnumb\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r"
              "OUTPROP\tcount\t\tcoun\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r"
              "OUTPROP\terror\t\terro\tint\t\t\tpropdef\t\t\t\t0\t\t4\t\t0\r"
              "OUTPROP\treloads\t\trelo\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r");

    // Read back as the host reads it: the numbers the actor's callbacks use.
    const std::vector<simhost::PropertyDefinition> properties = simhost::ParsePropertyDefinitions(definitions);
    // Rows stand in the order of the records above and are matched by position. They tie each
    // index constant the callbacks use to the name the host sees under that index.
    struct Expected {
        uint8_t kind;
        uint16_t index;
        const char* name;
        const char* type;
    } kExpected[] = {
        {simhost::kInputKind, cue::kInputSrtFile, "srt_file", "string"},
        {simhost::kInputKind, cue::kInputCue, "cue", "int"},
        {simhost::kOutputKind, cue::kOutputText, "text", "string"},
        {simhost::kOutputKind, cue::kOutputNextText, "next_text", "string"},
        {simhost::kOutputKind, cue::kOutputNumber, "number", "int"},
        {simhost::kOutputKind, cue::kOutputCount, "count", "int"},
        {simhost::kOutputKind, cue::kOutputError, "error", "int"},
        {simhost::kOutputKind, cue::kOutputReloads, "reloads", "int"},
    };
    // This has to stop the test, because the loop below runs to properties.size() and would read
    // past kExpected if more records were found.
    ASSERT_EQ(properties.size(), std::size(kExpected));
    for (size_t i = 0; i < properties.size(); ++i) {
        SCOPED_TRACE(kExpected[i].name);
        EXPECT_EQ(properties[i].kind, kExpected[i].kind);
        EXPECT_EQ(properties[i].index, kExpected[i].index);
        EXPECT_EQ(properties[i].name, kExpected[i].name);
        EXPECT_EQ(properties[i].type, kExpected[i].type);
    }
    // Entry 1 is the 'cue' input. Its declared minimum is 0, yet the actor must still cope with
    // lower values, which the Negative and MostNegative cases below send.
    EXPECT_EQ(properties[1].min, "0");
    EXPECT_EQ(properties[1].defaultValue, "0");
}

TEST_F(CueTest, HelpTextsExplainCuesAndTheHostsCounter) {
    Instance& instance = actor();
    // The returned buffer may hold more than the text, so it is cut at the first NUL. Without a
    // NUL, find gives npos and substr keeps the whole buffer.
    auto help = [&](uint8_t kind, uint16_t index) {
        std::string buffer = instance.help(kind, index, 4096);
        return buffer.substr(0, buffer.find('\0'));
    };
    const std::string actorHelp = help(simhost::kActorKind, 0);
    // rfind with position 0 can match only at the very start, so this is a prefix test: 0 when the
    // help begins with the text, npos otherwise.
    EXPECT_EQ(actorHelp.rfind("Shows the captions of a subtitle/caption file in the SRT format one at a time", 0), 0u);
    EXPECT_NE(actorHelp.find("The times in the file are ignored"), std::string::npos);
    EXPECT_NE(actorHelp.find("the host's own counter actor, stepped by keyboard actors"), std::string::npos);
    EXPECT_NE(actorHelp.find("While a rehearsal edits the file, the actor follows it"), std::string::npos);
    EXPECT_NE(actorHelp.find("The 'reloads' output counts"), std::string::npos);
    EXPECT_NE(actorHelp.find("\nLEGAL NOTICES\n"), std::string::npos);

    // Each property's own entry, found through the host's help index.
    const struct {
        uint8_t kind;
        uint16_t index;
        const char* start;
    } kCases[] = {
        {simhost::kInputKind, cue::kInputSrtFile, "The full or partial path name to the SRT file on disk"},
        {simhost::kInputKind, cue::kInputCue, "The number of the caption to show, counted from 1"},
        {simhost::kOutputKind, cue::kOutputText, "Outputs the caption chosen at the 'cue' input"},
        {simhost::kOutputKind, cue::kOutputNextText, "Outputs the caption after the one chosen"},
        {simhost::kOutputKind, cue::kOutputNumber, "The number the SRT file gives the caption"},
        {simhost::kOutputKind, cue::kOutputCount, "The number of captions in the SRT file."},
        {simhost::kOutputKind, cue::kOutputError, "Displays any errors found when reading the SRT file"},
        {simhost::kOutputKind, cue::kOutputReloads, "The number of times the SRT file was loaded again"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(help(c.kind, c.index).rfind(c.start, 0), 0u) << help(c.kind, c.index);
    }
    // A small buffer gets the start of the entry and a NUL.
    EXPECT_EQ(instance.help(simhost::kInputKind, cue::kInputCue, 4), std::string("The\0", 4));
}

TEST_F(CueTest, ErrorOutputShowsCuewrightsNames) {
    Instance& instance = actor();
    const struct {
        int64_t code;
        const char* name;
    } kCases[] = {{0, "ok"}, {1, "file not found"}, {3, "empty (incorrect encoding?)"}, {4, "error reading srt"}};
    for (const auto& c : kCases) {
        Value value{};
        value.type = kIntegerType;
        value.u.ivalue = c.code;
        EXPECT_EQ(instance.displayValue(simhost::kOutputKind, cue::kOutputError, value), c.name);
        // Only 'error' (output 5) has a display of the actor's own.
        EXPECT_EQ(instance.displayValue(simhost::kOutputKind, 3, value), std::nullopt);
    }
    // The way back from name to code. The check for a value must stop the test, since the next
    // statement dereferences the result.
    ASSERT_TRUE(instance.parseValue(simhost::kOutputKind, cue::kOutputError, "file not found").has_value());
    EXPECT_EQ(instance.parseValue(simhost::kOutputKind, cue::kOutputError, "file not found")->u.ivalue, 1);
    EXPECT_TRUE(host.assertions().empty());
}

// --- Which caption each cue shows ---------------------------------------------

struct CueCase {
    // Also the last part of the test's name, so it must be unique among the cases and consist of
    // letters and digits only, as GoogleTest requires.
    const char* name;
    int64_t cue;
    Shown expected;
};

// Deriving from CueTest gives each case a fresh host and the same leak checks in TearDown.
class CueShows : public CueTest, public ::testing::WithParamInterface<CueCase> {};

TEST_P(CueShows, TextPreviewAndIndexNumber) {
    // The expected text is put together here because the case table can't easily hold the
    // separator; the table writes "<second>" in its place.
    const std::string second = "Who goes there?" + kLineSeparator + "Friend.";
    loaded();
    // From a cue that shows something, so that 'nothing' has to be written.
    cueTo(2);
    ExpectShown(actor(), {second, "Exeunt.", 20});
    cueTo(GetParam().cue);
    const Shown expected = GetParam().expected;
    // Swaps the placeholder for the real text in either position. For the case First, {"Places.",
    // "<second>", 10} becomes "Places." with the two joined lines of the second caption as the
    // next text.
    ExpectShown(actor(), {expected.text == std::string("<second>") ? second : expected.text,
                          expected.nextText == std::string("<second>") ? second : expected.nextText, expected.number});
    // The count belongs to the file, not to the cue, and a cue out of range is no error: both stay
    // as they were even for cue 4 or -1.
    EXPECT_EQ(actor().outputInteger(cue::kOutputCount), 3);
    EXPECT_EQ(actor().outputInteger(cue::kOutputError), 0);
}

// With three captions, cue 0 stands before the first, so only the next text shows; cue 3 has no
// next text; cue 4 and above, and anything negative, show nothing. The two limits of int64_t are
// there because working out a neighbour as cue + 1 or cue - 1 would overflow on them.
INSTANTIATE_TEST_SUITE_P(Cues, CueShows,
                         ::testing::Values(CueCase{"Zero", 0, {"", "Places.", 0}},
                                           CueCase{"First", 1, {"Places.", "<second>", 10}},
                                           CueCase{"Last", 3, {"Exeunt.", "", 35}},
                                           CueCase{"CountPlusOne", 4, {"", "", 0}},
                                           CueCase{"Negative", -1, {"", "", 0}},
                                           CueCase{"MostNegative", std::numeric_limits<int64_t>::min(), {"", "", 0}},
                                           CueCase{"Huge", std::numeric_limits<int64_t>::max(), {"", "", 0}}),
                         [](const ::testing::TestParamInfo<CueCase>& info) { return std::string(info.param.name); });

TEST_F(CueTest, ValuesThatAreNotIntegersAreIgnored) {
    loaded();
    cueTo(1);
    host.clearLog();
    Value timecode{};
    timecode.type = simhost::kTimecodeType;
    // The payload is 2, a valid cue. Were the type not checked, the second caption would appear;
    // the outputs must instead stay at cue 1.
    timecode.u.ivalue = 2;
    actor().setInputValue(cue::kInputCue, timecode);
    actor().message();
    EXPECT_TRUE(actor().writes().empty());
    ExpectShown(actor(), {"Places.", "Who goes there?" + kLineSeparator + "Friend.", 10});
}

// In a WebVTT file, 'number' is the cue's identifier when that is a whole
// number, and otherwise its position; the texts are the display texts.
TEST_F(CueTest, WebVttNumbersAreWholeNumberIdentifiersElsePositions) {
    // The five identifiers cover the cases in turn: 7 is used as it is, "intro" gives position 2,
    // a missing one gives position 3, " 12" is refused for its leading space and gives position 4,
    // and "0012" is read as 12. The texts show that the <v Ann> tag goes and &amp; is decoded,
    // while {b} stays as plain text.
    actor().setFile(folder.write("scene.vtt",
                                 "WEBVTT\n\n7\n00:01.000 --> 00:02.000\n<v Ann>Seven</v>\n\n"
                                 "intro\n00:03.000 --> 00:04.000\nIntro &amp; all\n\n"
                                 "00:05.000 --> 00:06.000\n{b}None\n\n"
                                 " 12\n00:07.000 --> 00:08.000\nSpaced\n\n"
                                 "0012\n00:09.000 --> 00:10.000\nPadded\n"));
    actor().message();
    EXPECT_EQ(actor().outputInteger(cue::kOutputCount), 5);
    cueTo(1);
    ExpectShown(actor(), {"Seven", "Intro & all", 7});
    cueTo(2);
    ExpectShown(actor(), {"Intro & all", "{b}None", 2});
    cueTo(3);
    ExpectShown(actor(), {"{b}None", "Spaced", 3});
    cueTo(4);
    ExpectShown(actor(), {"Spaced", "Padded", 4});
    cueTo(5);
    ExpectShown(actor(), {"Padded", "", 12});
}

TEST_F(CueTest, IndexNumbersBeyond64BitsShowTheLargest) {
    // The index has more digits than int64_t can hold, so it must stop at the maximum and neither
    // wrap around nor make the caption unreadable.
    loaded("99999999999999999999999\n00:00:01,000 --> 00:00:02,000\nBig\n");
    cueTo(1);
    EXPECT_EQ(actor().outputInteger(cue::kOutputNumber), std::numeric_limits<int64_t>::max());
}

// --- When things are published -------------------------------------------------

TEST_F(CueTest, PublishesOnlyWhatChanged) {
    loaded();
    // 1 -> 2: all three change, in output order.
    cueTo(1);
    std::vector<OutputWrite> writes = cueTo(2);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].index, cue::kOutputText);
    EXPECT_EQ(writes[1].index, cue::kOutputNextText);
    EXPECT_EQ(writes[1].text, "Exeunt.");
    EXPECT_EQ(writes[2].index, cue::kOutputNumber);
    EXPECT_EQ(writes[2].integer, 20);
    // The same cue again: nothing at all.
    EXPECT_TRUE(cueTo(2).empty());
    // 4 -> 5: both show nothing already.
    cueTo(4);
    EXPECT_TRUE(cueTo(5).empty());
    // A message with nothing new calls no host service.
    host.clearLog();
    actor().message();
    EXPECT_TRUE(host.serviceCalls().empty());
}

TEST_F(CueTest, FirstMessagePublishesCountErrorAndReloadsAndACueWaitsForAFile) {
    actor().setInteger(cue::kInputCue, 1);
    actor().message();
    std::vector<OutputWrite> writes = actor().writes();
    // The three missing writes are the text, the next text and the number: with no file loaded,
    // cue 1 has nothing to show yet.
    ASSERT_EQ(writes.size(), 3u);
    // 'reloads' first: the file is followed before the outputs are compared.
    EXPECT_EQ(writes[0].index, cue::kOutputReloads);
    EXPECT_EQ(writes[0].integer, 0);
    EXPECT_EQ(writes[1].index, cue::kOutputCount);
    EXPECT_EQ(writes[2].index, cue::kOutputError);
    // The cue set before the file shows once the file is loaded.
    actor().setFile(folder.write("scene.srt", kScene));
    actor().message();
    ExpectShown(actor(), {"Places.", "Who goes there?" + kLineSeparator + "Friend.", 10});
    EXPECT_EQ(actor().outputInteger(cue::kOutputCount), 3);
}

TEST_F(CueTest, ReloadKeepsTheCueAndShowsTheNewTextsOnTheNextMessage) {
    loaded();
    cueTo(2);
    host.clearLog();
    // A new name makes this a load by path, not an edit of the current file that the actor would
    // have to notice by itself.
    actor().setFile(folder.write("corrected.srt", kOther));
    EXPECT_TRUE(actor().writes().empty()) << "a successful load writes nothing itself";
    actor().message();
    ExpectShown(actor(), {"Second, corrected", "Third, corrected", 2});
}

TEST_F(CueTest, FailedLoadEmptiesTheOutputsAtOnceAndTheCodeFollows) {
    // An empty file name stands for a path where nothing exists. The other two are written to the
    // folder: empty.srt without any caption block, and scene.sub with good captions under an
    // extension that is refused, so that its code comes from the name and not from the content.
    const struct {
        const char* name;
        std::string file;
        int64_t code;
    } kCases[] = {
        {"missing", "", cuewright::kErrorFileNotFound},
        {"no captions", "empty.srt", cuewright::kErrorNoCaptions},
        {"no parser", "scene.sub", cuewright::kErrorReading},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each pass starts from a good file with a cue showing, because outputs that were already
        // empty would not be written and the three writes expected below would not occur.
        loaded();
        cueTo(1);
        const std::string path = c.file.empty() ? folder.missing("gone.srt")
                                                : folder.write(c.file, c.file == "empty.srt" ? "no blocks\n" : kScene);
        host.clearLog();
        actor().setFile(path);
        // Checked before any message is delivered: the three outputs must be emptied inside the
        // setting of the file itself.
        ExpectShown(actor(), {"", "", 0});
        EXPECT_EQ(actor().writes().size(), 3u);
        EXPECT_EQ(actor().outputInteger(cue::kOutputCount), 3) << "count follows on the next message";
        actor().message();
        EXPECT_EQ(actor().outputInteger(cue::kOutputCount), 0);
        EXPECT_EQ(actor().outputInteger(cue::kOutputError), c.code);
        // The cue is kept: a good file shows it again.
        actor().setFile(folder.write("scene.srt", kScene));
        actor().message();
        // Number 10 belongs to cue 1 of kScene, although the cue was not set again after the
        // failure.
        EXPECT_EQ(actor().outputInteger(cue::kOutputNumber), 10);
        EXPECT_EQ(actor().outputInteger(cue::kOutputError), 0);
    }
}

// A host that deactivates the instance from inside one of the services it
// calls, while a failed load empties the texts or while a message
// publishes: nothing freed is touched, nothing more is published (after
// 'text', neither 'next text' nor 'number' is written), nothing leaks
// (checked after the test), and the instance works again once reactivated.
TEST_F(CueTest, DeactivatedInsideTheHostsServices) {
    for (const bool duringAMessage : {false, true}) {
        for (const simhost::Service service :
             {simhost::Service::MakeStringValue, simhost::Service::SetOutputPropertyValue,
              simhost::Service::ReleaseValue}) {
            SCOPED_TRACE(std::string(duringAMessage ? "a message, " : "a failed load, ") +
                         simhost::ServiceName(service));
            // From the second pass on, the actor still has cue 2 from the end of the pass before.
            // Changing to cue 1 in the message case therefore has a text to replace.
            loaded();
            if (!duringAMessage) {
                cueTo(1);
                ASSERT_EQ(Outputs(actor()).text, "Places.");
            }
            // Armed only now, after the setup, because it fires on the next call of that service.
            // The actor is then deactivated while one of its own callbacks is still running, and
            // must notice this when the service returns.
            host.duringNextCall(service, [this] { actor().deactivate(); });
            if (duringAMessage) {
                // The loop also accepts no writes at all: a deactivation while the string value is
                // being made can come before 'text' is written. What it rules out is a write to
                // any output other than 'text'.
                for (const OutputWrite& write : cueTo(1)) EXPECT_EQ(write.index, cue::kOutputText);
            } else {
                actor().setFile(folder.missing("gone.srt"));
            }
            EXPECT_FALSE(actor().active());
            // Strings the interrupted callback had already made must be released even though the
            // actor was deactivated under it.
            EXPECT_EQ(host.liveStringValues(), 0u);

            actor().activate();
            loaded();
            cueTo(2);
            EXPECT_EQ(Outputs(actor()).number, 20);
        }
    }
}

// --- Lifecycle ------------------------------------------------------------------

TEST_F(CueTest, ActivationStartsFromWhatTheOutputsShow) {
    // A separate instance is needed because actor() would activate at once, and the outputs have
    // to hold their values before activation.
    Instance instance(host, *sModule);
    host.presetOutput(instance.ref(), cue::kOutputText, "Held");
    host.presetOutput(instance.ref(), cue::kOutputNextText, "");
    Value number{};
    number.type = kIntegerType;
    number.u.ivalue = 10;
    host.presetOutput(instance.ref(), cue::kOutputNumber, number);
    instance.activate();
    instance.setFile(folder.write("scene.srt", kScene));
    // No cue yet: what is held stays.
    instance.message();
    EXPECT_EQ(instance.outputText(cue::kOutputText), "Held");
    host.clearLog();
    // Cue 1 shows "Places." with number 10, which 'number' holds already.
    instance.setInteger(cue::kInputCue, 1);
    instance.message();
    std::vector<OutputWrite> writes = instance.writes();
    // Only the text ("Held" to "Places.") and the next text (empty to the second caption) differ
    // from what is held. The number is 10 both before and after, so the actor must have read the
    // held values on activation.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].text, "Places.");
    EXPECT_EQ(writes[1].index, cue::kOutputNextText);
}

TEST_F(CueTest, LifecycleMends) {
    const std::string file = folder.write("scene.srt", kScene);
    std::vector<std::pair<std::string, int>> reports;
    // Collects the reports so far and clears the log. The list outlives the clearing, so it ends
    // up with all reports in order, while the log can be used to check a single stretch of calls.
    auto keepReports = [&] {
        for (const auto& report : testsupport::Reports(host)) reports.push_back(report);
        host.clearLog();
    };
    {
        // Activating twice: reported, and one receiver stays.
        Instance instance(host, *sModule);
        instance.activate();
        instance.activate();
        EXPECT_EQ(host.liveReceivers(), 1u);
        // A file loaded while inactive is freed by the next activation.
        instance.deactivate();
        instance.setFile(file);
        instance.activate();
        instance.setInteger(cue::kInputCue, 1);
        instance.message();
        EXPECT_EQ(instance.outputInteger(cue::kOutputCount), 0);
        // No value at all, not an empty one: the output must never have been written.
        EXPECT_FALSE(instance.outputText(cue::kOutputText).has_value());
        // Disposed while active: released first, nothing left behind.
        instance.setFile(file);
        // The explicit call lets the counts be checked while the test is still running, before the
        // instance itself goes out of scope.
        instance.dispose();
        EXPECT_EQ(host.liveReceivers(), 0u);
        EXPECT_EQ(host.memory().liveBlocks, 0u);
    }
    // Without a record every callback leaves the instance alone.
    host.failNextAllocations(1);
    Instance orphan(host, *sModule);
    keepReports();
    orphan.activate();
    orphan.setFile(file);
    orphan.setInteger(cue::kInputCue, 1);
    EXPECT_FALSE(orphan.message().has_value());
    orphan.deactivate();
    // The log was cleared just after construction, so this covers activation, both inputs, the
    // message and the deactivation: none of them may call the host.
    EXPECT_TRUE(host.serviceCalls().empty());
    orphan.dispose();
    keepReports();
    // In order: the second activation, the failed allocation of the record, and the disposal
    // without a record. An additional report from any other step would make the lists differ.
    EXPECT_EQ(reports, (std::vector<std::pair<std::string, int>>{{"info->mMessageReceiver == nil", 443},
                                                                 {"info != nil", 408},
                                                                 {"ioActorInfo->mActorDataPtr != nil", 425}}));
}

// --- Beside Cuewright --------------------------------------------------------------

TEST_F(CueTest, LoadsBesideCuewrightInOneHost) {
    // Declared before the instance that uses it, so that it is destroyed after it and the module
    // stays loaded while the instance is disposed.
    simhost::Module cuewright(testsupport::BuiltModulePath("CUEWRIGHT_MODULE", CUEWRIGHT_MODULE_PATH_FOR_CUE_TESTS));
    Instance timed(host, cuewright);
    timed.activate();
    loaded();
    cueTo(3);
    timed.setFile(folder.write("scene.srt", kScene));
    // 9.5 seconds lies within the first block, 00:00:09 to 00:00:10, so the timed actor shows
    // "Places.". The cue actor reads the same file at cue 3 and must keep "Exeunt.", which shows
    // that the two modules share no state.
    timed.setTime(9.5);
    timed.message();
    EXPECT_EQ(timed.text(), "Places.");
    EXPECT_EQ(actor().outputText(cue::kOutputText), "Exeunt.");
    EXPECT_STREQ(timed.info().mName, "Cuewright");
}

}  // namespace
