// What GetActorInfo declares: the actor's codes and callbacks, its
// property-definition string and its help texts.
#include <string>
#include <vector>

#include "ActorFixture.h"
#include "simhost/Declaration.h"

namespace actortest {
namespace {

using simhost::Instance;
using simhost::kActorKind;
using simhost::kInputKind;
using simhost::kOutputKind;

// Five records, each ended by a carriage return, with tabs between the fields. Two tabs in a row
// hold the place of an empty field, so adding or removing one shifts what follows. The order
// within a kind gives the property's index, counted from 1.
const char kDefinitions[] =
    "INPROP \tsrt_file\tfpat\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
    "INPROP \ttime\t\ttime\ttimecode\ttimecode\t\t\t*\t\t*\t\t00:00:00:00\t\t*\t*\t1\r"
    "OUTPROP\ttext\t\ttext\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
    "OUTPROP\tcount\t\tcoun\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r"
    "OUTPROP\terror\t\terro\tint\t\t\tpropdef\t\t\t\t0\t\t4\t\t0\r";

// Compared as a prefix only, character by character, so it ends with the line that comes before
// the freely worded notices.
const char kActorHelpStart[] =
    "Plays a subtitle/caption file in the SRT format. Whenever a new timecode value is received at the 'time' input, "
    "this actor will send the subtitle/caption for that timecode location to the text output. Usually the source for "
    "the timcode would be the 'position' output of a Movie Player.\nLEGAL NOTICES\n";

// Entries 1 to 5 of the help table; entry 0 ends in notices of free wording.
const char* const kPropertyHelp[6] = {
    nullptr,
    "The full or partial path name to the SRT file on disk, stored as a UTF-8 file. The simplest way to specifiy a "
    "file name is to use a partial path name: place file in the same location as your Tolvane (.tvn) file and simply "
    "givce the name of the file. You can also use a partial path name, given relative to your Tolvane file. For "
    "example, if you have a folder called 'MyFolder' at the same level as the Tolvane (.tvn) file, you could write "
    "MyFolder/MyFile.srt (macOS) or MyFolder\\MyFile.srt (Windows). Finally, you can also use a full path name. On "
    "macOS a full path name will begin with a '/', on Windows it will begin with 'X:' where 'X' is a drive letter.",
    "Whenever a new timecode value is received at this input, Cuewright will find the subtitle/caption and send it "
    "to the 'text' output. If the specified timecode falls between two captions, then an empty string will be sent "
    "to the output.",
    "Outputs the subtitle/caption for the timecode value last recieved at the 'time' input. Note that this text is "
    "stripped of any tags, like <b> or <i>, etc.",
    "The number of subtitles in the SRT file. If this if you have provided a valid SRT file and this shows zero, it "
    "may be because the file may have a formatting or encoding error.",
    "Displays any errors found when reading the SRT file specified at the 'srt file' input.",
};

// Larger than any help text.
constexpr uint32_t kLargeBuffer = 4096;

// The bytes GetActorInfo writes; every other byte of the record is the host's.
struct Range {
    // Half open: end is the first offset that is no longer part of the range.
    size_t begin, end;
};
// In ascending order without overlap, 152 bytes in all. The gaps count too: offsets 664 to 671 and
// 712 to 719, for example, must keep what the host put there. A field that GetActorInfo sets to
// null is still a written one.
const Range kWritten[] = {{0, 4}, {8, 20}, {24, 32}, {624, 664}, {672, 712}, {720, 768}};

bool IsWritten(size_t offset) {
    for (const Range& range : kWritten) {
        if (offset >= range.begin && offset < range.end) return true;
    }
    return false;
}

// The text before the first NUL, checking that everything after it is NUL.
std::string TextOf(const std::string& buffer) {
    // EXPECT is used here because ASSERT needs a function that returns void. Without a NUL the
    // whole buffer is returned, so the caller's comparison still shows what was there.
    size_t end = buffer.find('\0');
    EXPECT_NE(end, std::string::npos) << "no NUL in the buffer";
    if (end == std::string::npos) return buffer;
    // The search starts at the first NUL and looks for any other byte, so leftovers behind the
    // text are noticed as well.
    EXPECT_EQ(buffer.find_first_not_of('\0', end), std::string::npos) << "the rest of the buffer is not NUL-filled";
    return buffer.substr(0, end);
}

using DeclarationTest = ActorTest;

TEST_F(DeclarationTest, ActorInfoCarriesCodesNameAndCallbacks) {
    Instance actor(host, module());
    const ActorInfo& info = actor.info();

    EXPECT_EQ(info.mClass, 0x636E746Cu);  // 'c' 'n' 't' 'l', first character in the high byte
    EXPECT_EQ(info.mID, 0x43756577u);     // 'C' 'u' 'e' 'w'
    EXPECT_EQ(info.mVersion, 256u);
    EXPECT_EQ(info.mFlags, 128u);
    ASSERT_NE(info.mName, nullptr);
    EXPECT_STREQ(info.mName, "Cuewright");

    // Only presence is checked here; the other tests in this file call the first two callbacks and
    // compare what they give.
    EXPECT_NE(info.mGetParameterString, nullptr);
    EXPECT_NE(info.mGetHelpString, nullptr);
    EXPECT_NE(info.mCreateActor, nullptr);
    EXPECT_NE(info.mDisposeActor, nullptr);
    EXPECT_NE(info.mActivateActor, nullptr);
    EXPECT_NE(info.mHandlePropertyChangeValue, nullptr);
    EXPECT_NE(info.mPropertyValueToString, nullptr);
    EXPECT_NE(info.mPropertyStringToValue, nullptr);
    EXPECT_NE(info.mGetActorDefinedArea, nullptr);
    EXPECT_NE(info.mDrawActorDefinedArea, nullptr);

    // A null found here could also be left from a record that was zero to begin with. The next
    // test rules that out for three of these slots by starting from a record full of 0xA5.
    EXPECT_EQ(info.mSlot680, nullptr);
    EXPECT_EQ(info.mSlot688, nullptr);
    EXPECT_EQ(info.mSlot736, nullptr);
    EXPECT_EQ(info.mSlot744, nullptr);
    EXPECT_EQ(info.mSlot752, nullptr);
    EXPECT_EQ(info.mSlot760, nullptr);

    // The host's own slots, prefilled by the host, after GetActorInfo and
    // CreateActor alike.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.mHostSlot664), simhost::kUnwrittenSlotPattern);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(info.mHostSlot712), simhost::kUnwrittenSlotPattern);
}

TEST_F(DeclarationTest, GetActorInfoTouchesOnlyItsFieldsAndWritesTheSameEachTime) {
    // A record full of a pattern shows every byte GetActorInfo writes,
    // including the slots it must write as null.
    std::vector<unsigned char> first(sizeof(ActorInfo), 0xA5);
    // Calls the function directly on a plain buffer, without an Instance, so no actor is created
    // and nothing else fills the record.
    module().getActorInfo(reinterpret_cast<ActorInfo*>(first.data()), host.parameters());
    for (size_t offset = 0; offset < first.size(); ++offset) {
        if (!IsWritten(offset)) {
            // ASSERT stops at the first changed byte, which avoids a failure for each byte of a
            // larger overwrite.
            ASSERT_EQ(first[offset], 0xA5) << "GetActorInfo changed byte " << offset << ", which is the host's";
        }
    }
    const auto* written = reinterpret_cast<const ActorInfo*>(first.data());
    EXPECT_EQ(written->mSlot680, nullptr);
    EXPECT_EQ(written->mSlot736, nullptr);
    EXPECT_EQ(written->mSlot760, nullptr);

    // Called again on the same record, and on a fresh record with a
    // different first argument: the same bytes.
    std::vector<unsigned char> again = first;
    // The record now holds the first call's results, so a difference would show that the function
    // depends on what it finds there.
    module().getActorInfo(reinterpret_cast<ActorInfo*>(again.data()), host.parameters());
    EXPECT_EQ(again, first);
    std::vector<unsigned char> other(sizeof(ActorInfo), 0xA5);
    // With null in place of the host's parameters, equal bytes show that the result does not
    // depend on them.
    module().getActorInfo(reinterpret_cast<ActorInfo*>(other.data()), nullptr);
    EXPECT_EQ(other, first);

    // A host can therefore ask for the declaration before it offers services or memory.
    EXPECT_TRUE(host.serviceCalls().empty()) << "GetActorInfo called a host service";
    EXPECT_EQ(host.memory().totalAllocations, 0u);
}

TEST_F(DeclarationTest, ParameterStringIsTheExactDefinitionText) {
    Instance actor(host, module());
    const char* first = actor.info().mGetParameterString(host.parameters(), &actor.info());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first), std::string(kDefinitions));

    // One static string for every call and every instance.
    Instance second(host, module());
    // Both sides are const char*, so this compares the addresses and not the characters.
    EXPECT_EQ(second.info().mGetParameterString(host.parameters(), &second.info()), first);
}

TEST_F(DeclarationTest, DefinitionRecordsReadAsTheActorsProperties) {
    Instance actor(host, module());
    std::vector<simhost::PropertyDefinition> properties = simhost::ParsePropertyDefinitions(actor.parameterString());
    // The loop below uses i for both lists, so a sixth property would read past the end of
    // expected; ASSERT stops before that.
    ASSERT_EQ(properties.size(), 5u);

    struct Expected {
        uint8_t kind;
        uint16_t index;
        const char *name, *id, *type, *display, *min, *max, *defaultValue;
    };
    // The index starts again at 1 for the outputs, so kind and index together name a property. Row
    // order is the order of the records in the definition text.
    const Expected expected[] = {
        {kInputKind, 1, "srt_file", "fpat", "string", "text", "*", "*", ""},
        {kInputKind, 2, "time", "time", "timecode", "timecode", "*", "*", "00:00:00:00"},
        {kOutputKind, 1, "text", "text", "string", "text", "*", "*", ""},
        {kOutputKind, 2, "count", "coun", "int", "number", "0", "*", "0"},
        {kOutputKind, 3, "error", "erro", "int", "propdef", "0", "4", "0"},
    };
    for (size_t i = 0; i < properties.size(); ++i) {
        // Adds the property's name to each failure in this round, as the checks themselves show
        // only the values.
        SCOPED_TRACE(expected[i].name);
        const simhost::PropertyDefinition& p = properties[i];
        EXPECT_EQ(p.kind, expected[i].kind);
        EXPECT_EQ(p.index, expected[i].index);
        EXPECT_EQ(p.name, expected[i].name);
        EXPECT_EQ(p.id, expected[i].id);
        EXPECT_EQ(p.type, expected[i].type);
        EXPECT_EQ(p.display, expected[i].display);
        EXPECT_EQ(p.min, expected[i].min);
        EXPECT_EQ(p.max, expected[i].max);
        EXPECT_EQ(p.defaultValue, expected[i].defaultValue);
        // Only the time input, at position 1 of the list, has fields after its default value; for
        // the others the list must be empty.
        const std::vector<std::string> further =
            i == 1 ? std::vector<std::string>{"*", "*", "1"} : std::vector<std::string>();
        EXPECT_EQ(p.further, further);
    }
}

// --- Help texts ----------------------------------------------------------------

struct HelpCase {
    // One property as the host addresses it, with the help entry expected for it. Entry 0 is the
    // actor's own help and has no text in kPropertyHelp, so the test must treat it apart.
    const char* property;
    uint8_t kind;
    uint16_t index;
    int entry;
};

// GoogleTest finds this by its name and argument type and prints the property in place of the
// struct's raw bytes.
void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.property; }

class HelpForProperty : public DeclarationTest, public ::testing::WithParamInterface<HelpCase> {};

TEST_P(HelpForProperty, IsTheEntryTheHostNames) {
    const HelpCase& c = GetParam();
    Instance actor(host, module());
    std::string text = TextOf(actor.help(c.kind, c.index, kLargeBuffer));
    if (c.entry == 0) {
        // rfind with position 0 can match only at the very start, so this means "begins with".
        EXPECT_EQ(text.rfind(kActorHelpStart, 0), 0u) << text;
    } else {
        EXPECT_EQ(text, kPropertyHelp[c.entry]);
    }
    // The kind and index go to the host unchanged, with the instance's ref.
    ASSERT_EQ(host.helpIndexQueries().size(), 1u);
    // The size check above makes element 0 available and also shows that one help call asks the
    // host exactly once.
    EXPECT_EQ(host.helpIndexQueries()[0].actor, actor.ref());
    EXPECT_EQ(host.helpIndexQueries()[0].kind, c.kind);
    EXPECT_EQ(host.helpIndexQueries()[0].index, c.index);
}

// The entries run through the inputs and then the outputs, so output 1 has entry 3 after the two
// inputs. The last argument names each test after its property; GoogleTest allows only letters,
// digits and underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(Properties, HelpForProperty,
                         ::testing::Values(HelpCase{"actor", kActorKind, 0, 0},
                                           HelpCase{"srt_file", kInputKind, 1, 1},
                                           HelpCase{"time", kInputKind, 2, 2},
                                           HelpCase{"text", kOutputKind, 1, 3},
                                           HelpCase{"count", kOutputKind, 2, 4},
                                           HelpCase{"error", kOutputKind, 3, 5}),
                         [](const ::testing::TestParamInfo<HelpCase>& info) { return info.param.property; });

TEST_F(DeclarationTest, HelpFollowsTheHostsIndexNotThePropertyNumber) {
    Instance actor(host, module());
    // The new entries differ from the usual ones: input 1 normally has entry 1 and output 3 has
    // entry 5. A module that worked out the entry from the property number would return the wrong
    // text.
    host.setHelpIndex(kInputKind, 1, 5);
    host.setHelpIndex(kOutputKind, 3, 0);
    // No such property exists, so only the host can supply this entry. An index cut to eight bits
    // would arrive as 160 instead of 4000.
    host.setHelpIndex(200, 4000, 2);

    EXPECT_EQ(TextOf(actor.help(kInputKind, 1, kLargeBuffer)), kPropertyHelp[5]);
    EXPECT_EQ(TextOf(actor.help(kOutputKind, 3, kLargeBuffer)).rfind(kActorHelpStart, 0), 0u);
    // Kind and index are passed through with their full widths, unmapped.
    EXPECT_EQ(TextOf(actor.help(200, 4000, kLargeBuffer)), kPropertyHelp[2]);
    ASSERT_EQ(host.helpIndexQueries().size(), 3u);
    EXPECT_EQ(host.helpIndexQueries()[2].kind, 200);
    EXPECT_EQ(host.helpIndexQueries()[2].index, 4000);
}

TEST_F(DeclarationTest, ActorHelpHoldsALegalNoticesLine) {
    Instance actor(host, module());
    std::string text = TextOf(actor.help(kActorKind, 0, kLargeBuffer));
    EXPECT_NE(text.find("\nLEGAL NOTICES\n"), std::string::npos) << text;
    // sizeof counts the closing NUL of the literal, hence the minus one. The text must be longer
    // than the known beginning, or the heading would stand with nothing below it.
    EXPECT_GT(text.size(), sizeof(kActorHelpStart) - 1) << "no notice text after the line LEGAL NOTICES";
}

TEST_F(DeclarationTest, HelpBufferSizes) {
    Instance actor(host, module());
    const std::string entry = kPropertyHelp[2];  // input 'time'
    // Without the NUL, so a buffer needs length + 1 bytes to hold the whole entry.
    const uint32_t length = static_cast<uint32_t>(entry.size());

    struct SizeCase {
        uint32_t size;
        std::string expected;  // the whole buffer
    };
    // Text that does not fit is cut so that a NUL still ends it: 10 bytes hold 9 characters, and a
    // buffer of exactly length bytes loses the last one. Spare room is filled, so length + 40
    // bytes end in 40 NULs. These are built with std::string(n, '\0') because a literal would stop
    // at its first NUL.
    const SizeCase cases[] = {
        {0, ""},  // the host's guard bytes show that nothing was written
        {1, std::string(1, '\0')},
        {10, entry.substr(0, 9) + '\0'},
        {length, entry.substr(0, length - 1) + '\0'},
        {length + 1, entry + '\0'},
        {length + 40, entry + std::string(40, '\0')},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE("buffer of " + std::to_string(c.size) + " bytes");
        // Taken anew for each size, so that an error from an earlier size is not blamed on this
        // one.
        size_t errors = host.errors().size();
        EXPECT_EQ(actor.help(kInputKind, 2, c.size), c.expected);
        // The message is evaluated only when the check fails, so back() is not called on an empty
        // list in a passing run.
        EXPECT_EQ(host.errors().size(), errors) << host.errors().back();
    }
}

TEST_F(DeclarationTest, DescriptionNamesCodesPropertiesAndHelp) {
    // Takes the module itself and no Instance; the last check confirms that nothing was allocated
    // for it.
    std::string text = simhost::DeclarationText(host, module());
    // The line of input 2 is one part, in two literals.
    for (const char* part : {"Cuewright", "'cntl' (0x636E746C)", "'Cuew' (0x43756577)", "256", "128",
                             "input 2: time  id 'time'  type timecode  display timecode  min *  max *  default "  // NOLINT(bugprone-suspicious-missing-comma)
                             "00:00:00:00  further * * 1",
                             "output 3: error  id 'erro'  type int  display propdef  min 0  max 4  default 0",
                             "LEGAL NOTICES", "Displays any errors found when reading the SRT file"}) {
        // Each part is searched for on its own, so neither their order nor the text between them
        // is fixed by this test.
        EXPECT_NE(text.find(part), std::string::npos) << "missing \"" << part << "\" in:\n" << text;
    }
    EXPECT_EQ(host.memory().totalAllocations, 0u) << "describing the actor created an instance";
}

}  // namespace
}  // namespace actortest
