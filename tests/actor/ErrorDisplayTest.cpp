// How the host shows the 'error' output and converts typed text back, and
// the actor's icon in its actor-defined area.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "SessionFixture.h"

namespace actortest {
namespace {

namespace fs = std::filesystem;
using simhost::Instance;
using simhost::kActorKind;
using simhost::kInputKind;
using simhost::kOutputKind;

// The order matters: a name's position is the code it converts to, so "not utf-8" at index 2 gives
// 2. Display and conversion cover different codes: 0, 1, 3 and 4 are shown by name, while only 0,
// 1 and 2 can be typed back.
const std::vector<std::string> kFirstThreeNames = {"ok", "file not found", "not utf-8"};

using ErrorDisplayTest = SessionTest;

// --- Code to name ---------------------------------------------------------

struct Display {
    const char* name;
    int16_t type;
    int64_t payload;
    std::optional<std::string> shown;  // nullopt: the callback declines
    int32_t printedValue;              // the payload's low 32 bits, as the debug line shows them
};

// GoogleTest finds this overload by argument-dependent look-up, so it must stay in the namespace
// of Display. Without it a failing case would be printed as raw bytes.
void PrintTo(const Display& c, std::ostream* os) { *os << c.name; }

class ErrorName : public ErrorDisplayTest, public ::testing::WithParamInterface<Display> {};

TEST_P(ErrorName, IsShownForItsCode) {
    const Display& c = GetParam();
    Instance& a = actor();
    Value value{};
    // The tag and the payload are set separately so that a case can pair a tag that is not the
    // integer one with an integer code.
    value.type = c.type;
    value.u.ivalue = c.payload;

    ::testing::internal::CaptureStdout();
    std::optional<std::string> shown = a.displayValue(kOutputKind, 3, value);
    const std::string printed = ::testing::internal::GetCapturedStdout();

    EXPECT_EQ(shown, c.shown);
    // The address in the middle of the debug line changes from run to run, so only its start and
    // its end are compared here. For the payload 4294967299, which is 2^32 + 3, the end reads
    // "value = 3".
    const std::string tail =
        ", type = " + std::to_string(c.type) + ", value = " + std::to_string(c.printedValue) + "\n";
    // With a start position of 0, rfind can match only at index 0, which makes this a prefix test.
    // Any other output yields npos.
    EXPECT_EQ(printed.rfind("inValue = ", 0), 0u) << printed;
    // This has to stop the test: with output shorter than the tail, the unsigned subtraction below
    // would wrap round and substr would throw.
    ASSERT_GE(printed.size(), tail.size()) << printed;
    EXPECT_EQ(printed.substr(printed.size() - tail.size()), tail) << printed;
    // find returns the first newline, so equality with the last index proves that there is exactly
    // one and that it ends the output.
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << "one line: " << printed;
    // A code without a name is declined and also reported to the host, so that one report is
    // expected. For a named code the expected list is left as it stands.
    if (!c.shown) expectedReports = {{"false", 597}};
    EXPECT_EQ(Reports(host), expectedReports);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrorName,
    ::testing::Values(Display{"Ok", kIntegerType, 0, "ok", 0},
                      Display{"FileNotFound", kIntegerType, 1, "file not found", 1},
                      Display{"Empty", kIntegerType, 3, "empty (incorrect encoding?)", 3},
                      Display{"ErrorReading", kIntegerType, 4, "error reading srt", 4},
                      Display{"NotUtf8HasNoName", kIntegerType, 2, std::nullopt, 2},
                      Display{"Five", kIntegerType, 5, std::nullopt, 5},
                      Display{"MinusOne", kIntegerType, -1, std::nullopt, -1},
                      // The whole payload is the code; only the debug line cuts it to 32 bits.
                      Display{"ThreeAbove32Bits", kIntegerType, (int64_t(1) << 32) + 3, std::nullopt, 3},
                      // The type tag plays no part.
                      Display{"StringTaggedPayload", kStringType, 1, "file not found", 1},
                      Display{"TimecodeTaggedPayload", simhost::kTimecodeType, 4, "error reading srt", 4}),
    [](const ::testing::TestParamInfo<Display>& info) { return std::string(info.param.name); });

// The debug line names the Value the host passed, by its address.
TEST_F(ErrorDisplayTest, DebugLineShowsTheValuesAddress) {
    ActorInfo& info = actor().info();
    Value value = IntegerValue(3);
    char buffer[simhost::kDisplayBufferSize];

    ::testing::internal::CaptureStdout();
    // The callback is called directly, not through displayValue, because the test must know the
    // address of the very Value that the module receives.
    bool wrote = info.mPropertyValueToString(host.parameters(), &info, kOutputKind, 3, &value, buffer);
    const std::string printed = ::testing::internal::GetCapturedStdout();

    // The buffer starts uninitialised, so its text may be read only once the callback says it has
    // written it.
    ASSERT_TRUE(wrote);
    EXPECT_STREQ(buffer, "empty (incorrect encoding?)");
    char expected[128];
    // The text that %p gives is up to the C library, so the expected line is built with the same
    // conversion instead of a fixed pattern.
    std::snprintf(expected, sizeof expected, "inValue = %p, type = %d, value = %d\n", static_cast<void*>(&value), 2, 3);
    EXPECT_EQ(printed, expected);
}

// --- Name to code ---------------------------------------------------------

struct Parse {
    const char* text;
    std::optional<int64_t> code;  // nullopt: not converted, the value left alone
};

void PrintTo(const Parse& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class ErrorCodeFromText : public ErrorDisplayTest, public ::testing::WithParamInterface<Parse> {};

TEST_P(ErrorCodeFromText, ConvertsOnlyTheFirstThreeCodes) {
    const Parse& c = GetParam();
    const std::string text = c.text;

    Instance& a = actor();
    // Calls logged up to this point are dropped, so the look-ups counted below belong to this one
    // conversion.
    host.clearLog();
    // parseValue reports a host error if a declined conversion changed the value.
    std::optional<Value> value = a.parseValue(kOutputKind, 3, text);

    // Stopping on a mismatch makes it sound to dereference c.code below whenever value is set.
    ASSERT_EQ(value.has_value(), c.code.has_value());
    if (value) {
        EXPECT_EQ(value->type, kIntegerType);
        EXPECT_EQ(value->u.ivalue, *c.code);
    }
    // The digits 0 to 2 convert without asking the host; every other text is
    // looked up once among the first three names.
    const bool digit = text.size() == 1 && text[0] >= '0' && text[0] <= '2';
    // The size test comes first, so the empty text never reaches text[0]. "12" fails on its length
    // and "3" on its range, and both therefore go through the look-up.
    if (digit) {
        EXPECT_TRUE(host.findStringQueries().empty()) << "a digit needs no name look-up";
    } else {
        ASSERT_EQ(host.findStringQueries().size(), 1u);
        const simhost::FindStringQuery& query = host.findStringQueries()[0];
        EXPECT_EQ(query.count, 3);
        EXPECT_EQ(query.list, kFirstThreeNames);
        EXPECT_EQ(query.text, text);
    }
}

// The match is exact: "OK" and "ok " with its trailing space both fail. The names of codes 3 and 4
// fail too, although the display shows them.
INSTANTIATE_TEST_SUITE_P(Texts, ErrorCodeFromText,
                         ::testing::Values(Parse{"0", 0}, Parse{"1", 1}, Parse{"2", 2}, Parse{"ok", 0},
                                           Parse{"file not found", 1}, Parse{"not utf-8", 2}, Parse{"3", std::nullopt},
                                           Parse{"4", std::nullopt}, Parse{"empty (incorrect encoding?)", std::nullopt},
                                           Parse{"error reading srt", std::nullopt}, Parse{"", std::nullopt},
                                           Parse{"12", std::nullopt}, Parse{"OK", std::nullopt},
                                           Parse{"ok ", std::nullopt}),
                         [](const ::testing::TestParamInfo<Parse>& info) {
                             // The index keeps the names unique where the letters alone would not:
                             // "ok" becomes Text3_ok and "ok " becomes Text13_ok. The empty text
                             // still gets a valid name, Text10_.
                             std::string name = "Text" + std::to_string(info.index) + "_";
                             for (const char* c = info.param.text; *c != '\0'; ++c) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // these names. The cast is needed because isalnum is undefined
                                 // for a negative char.
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             }
                             return name;
                         });

// --- Other properties -------------------------------------------------------

// Only output 3 has a display of the actor's own: for every other property
// both callbacks decline at once, print nothing and ask the host nothing.
TEST_F(ErrorDisplayTest, OtherPropertiesAreLeftToTheHost) {
    Instance& a = actor();
    host.clearLog();
    // Index 3 appears here under the input and actor kinds as well, so a callback that checked the
    // index but not the kind would fail.
    const std::vector<std::pair<uint8_t, uint16_t>> properties = {{kOutputKind, 1}, {kOutputKind, 2}, {kOutputKind, 4},
                                                                  {kInputKind, 1},  {kInputKind, 2},  {kInputKind, 3},
                                                                  {kActorKind, 0},  {kActorKind, 3}};
    for (const auto& [kind, index] : properties) {
        SCOPED_TRACE("kind " + std::to_string(kind) + ", index " + std::to_string(index));
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(a.displayValue(kind, index, IntegerValue(1)), std::nullopt);
        // For output 3 both "ok" and "1" would convert, so a refusal here can come only from the
        // property.
        EXPECT_EQ(a.parseValue(kind, index, "ok"), std::nullopt);
        EXPECT_EQ(a.parseValue(kind, index, "1"), std::nullopt);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    }
    EXPECT_TRUE(host.serviceCalls().empty());
}

// --- The icon -------------------------------------------------------------

// The picture record is one for the whole module and lives as long as the
// module is loaded. This test loads a copy of the module of its own, so it
// starts from a record the host has never filled whatever ran before it.
TEST_F(ErrorDisplayTest, PictureIsLoadedOnceForAllInstancesAndRetriedAfterAFailure) {
    const fs::path original = ModulePath();
    // The copy needs a path of its own, since the system loader hands back the module already
    // loaded when asked for the same file again.
    const fs::path copyPath = folder().path() / ("CuewrightIconCopy" + original.extension().string());
    fs::copy_file(original, copyPath);
    // Declared before the instances, the copy is destroyed after them, so their callbacks stay
    // loaded for as long as they exist.
    simhost::Module copy(copyPath.string());
    {
        Instance a(host, copy);
        Instance b(host, copy);

        host.setPictureLoadFails(true);
        Instance::DefinedArea area = a.definedArea();
        // The callback reports success even when the load fails; only the zero dimensions show
        // that there is no picture.
        EXPECT_TRUE(area.result);
        EXPECT_EQ(area.first, 0) << "the record's fields as they stand: never filled";
        EXPECT_EQ(area.second, 0);
        EXPECT_EQ(area.third, 0);
        EXPECT_EQ(area.fourth, 0);
        ASSERT_EQ(host.pictureLoads().size(), 1u);
        EXPECT_EQ(host.pictureLoads()[0].actorInfo, &a.info());
        EXPECT_EQ(host.pictureLoads()[0].zero, 0);
        ASSERT_NE(host.pictureLoads()[0].picture, nullptr);
        PictureInfo* picture = host.pictureLoads()[0].picture;

        a.drawArea(1, 1);
        EXPECT_TRUE(host.pictureDraws().empty()) << "nothing to draw before the picture is loaded";

        area = b.definedArea();
        EXPECT_EQ(area.first, 0);
        // The count of 2 also shows that the drawArea call above did not try to load the picture
        // itself.
        ASSERT_EQ(host.pictureLoads().size(), 2u) << "a failed load is tried again";
        EXPECT_EQ(host.pictureLoads()[1].actorInfo, &b.info());
        // The same record address from a different instance shows that the record belongs to the
        // module, not to the instance.
        EXPECT_EQ(host.pictureLoads()[1].picture, picture);

        host.setPictureLoadFails(false);
        area = b.definedArea();
        ASSERT_EQ(host.pictureLoads().size(), 3u);
        EXPECT_EQ(host.pictureLoads()[2].picture, picture);
        EXPECT_TRUE(area.result);
        EXPECT_EQ(area.first, simhost::kPictureDimension1);
        EXPECT_EQ(area.second, simhost::kPictureDimension2);
        EXPECT_EQ(area.third, 0);
        EXPECT_EQ(area.fourth, 0);

        // This instance is created after the successful load, so it must find the picture ready
        // without a load of its own.
        Instance c(host, copy);
        for (Instance* instance : {&a, &b, &c, &a}) {
            area = instance->definedArea();
            EXPECT_TRUE(area.result);
            EXPECT_EQ(area.first, simhost::kPictureDimension1);
            EXPECT_EQ(area.second, simhost::kPictureDimension2);
            EXPECT_EQ(area.third, 0);
            EXPECT_EQ(area.fourth, 0);
        }
        EXPECT_EQ(host.pictureLoads().size(), 3u) << "the loaded picture serves every instance";
    }
}

TEST_F(ErrorDisplayTest, PictureIsDrawnForSelectorOneOnly) {
    Instance& a = actor();
    Instance::DefinedArea area = a.definedArea();
    ASSERT_EQ(area.first, simhost::kPictureDimension1) << "the picture is loaded";
    // The count depends on which tests ran earlier in the process: 1 if this call loaded the
    // picture, 0 if the module already had it.
    ASSERT_LE(host.pictureLoads().size(), 1u);

    a.drawArea(0, 1);
    a.drawArea(2, 1);
    a.drawArea(-1, 1);
    EXPECT_TRUE(host.pictureDraws().empty());

    // The flags 0xFF here and 0 below both lead to a draw, so the flag is passed on unchanged and
    // does not decide whether to draw. The four different Rect values would expose swapped fields.
    a.drawArea(1, 0xFF, Rect{1, 2, 3, 4});
    // Another instance draws the same picture without asking for its area.
    Instance b(host, module());
    b.drawArea(1, 0, Rect{5, 6, 7, 8});

    ASSERT_EQ(host.pictureDraws().size(), 2u);
    const simhost::PictureDraw& first = host.pictureDraws()[0];
    EXPECT_EQ(first.actorInfo, &a.info());
    EXPECT_EQ(first.flag, 0xFF);
    EXPECT_EQ(first.area.top, 1);
    EXPECT_EQ(first.area.left, 2);
    EXPECT_EQ(first.area.bottom, 3);
    EXPECT_EQ(first.area.right, 4);
    const simhost::PictureDraw& second = host.pictureDraws()[1];
    EXPECT_EQ(second.actorInfo, &b.info());
    EXPECT_EQ(second.flag, 0);
    EXPECT_EQ(second.area.top, 5);
    EXPECT_EQ(second.area.right, 8);
    EXPECT_NE(first.picture, nullptr);
    EXPECT_EQ(second.picture, first.picture);
    // The log is empty when an earlier test loaded the picture, and then there is no load record
    // to compare with.
    if (!host.pictureLoads().empty()) {
        EXPECT_EQ(first.picture, host.pictureLoads()[0].picture);
    }
}

}  // namespace
}  // namespace actortest
