// What the host's user interface learns about the cue actor: its properties,
// their help texts, and the display of its 'error' output.
#include "actor/common/HelpText.h"
#include "actor/cue/CueActorData.h"
#include "actor/cue/CueCallbacks.h"

namespace cuewright::cue {

// The cue files share this one definition: the module entry passes it to FillActorInfo, and the
// input and lifecycle code hands it to the shared helpers. A const array at namespace scope has
// internal linkage unless an extern declaration is already visible, so the header that declares it
// must stay included here or the other files no longer link.
const char kActorName[] = "Cuewright Cue";

namespace {

// One record per property, each ended by a carriage return; fields are
// separated by runs of tabs. Inputs: 1 'srt file', 2 'cue'. Outputs:
// 1 'text', 2 'next text', 3 'number', 4 'count', 5 'error' (its display
// comes from PropertyValueToString / PropertyStringToValue below),
// 6 'reloads'.
char sPropertyDefinitions[] =
    "INPROP \tsrt_file\tfpat\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
    "INPROP \tcue\t\tcueq\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r"
    "OUTPROP\ttext\t\ttext\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
    "OUTPROP\tnext_text\tnext\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
    "OUTPROP\tnumber\t\tnumb\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r"
    "OUTPROP\tcount\t\tcoun\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r"
    "OUTPROP\terror\t\terro\tint\t\t\tpropdef\t\t\t\t0\t\t4\t\t0\r"
    "OUTPROP\treloads\t\trelo\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r";

// Entry 0 describes the actor; entries 1 to 8 the properties in the order of
// the definition string.
const char* const sCueHelpStrings[kHelpEntryTotal] = {
    "Shows the captions of a subtitle/caption file in the SRT format one at a time, when the operator says so: "
    "theatre, opera and dance surtitles, where the lines follow the performance rather than a clock. The times "
    "in the file are ignored; the captions are counted by their position in the file. Whenever a new number is "
    "received at the 'cue' input, this actor will send that caption to the 'text' output and the caption after "
    "it to the 'next text' output. To step through the file, drive the 'cue' input with a counter: the host's "
    "own counter actor, stepped by keyboard actors for next and previous, or any other actor that sends a "
    "number. While a rehearsal edits the file, the actor follows it: about four times a second it looks whether "
    "the file has changed (a save in place, or a new file put in its place, as editors save), and once the new "
    "version has held still for a quarter of a second it loads it. The cue stays where it is and shows its new "
    "text. A save that is still being written is never read, and a version that does not load (an empty or "
    "broken file, or the file deleted) leaves the old captions on stage and shows its error at 'error' until "
    "a good version comes; a deleted file is loaded again when it comes back. The 'reloads' output counts the "
    "new versions loaded.\n" CUEWRIGHT_LEGAL_NOTICES,

    "The full or partial path name to the SRT file on disk, stored as a UTF-8 file. The simplest way to specify a "
    "file name is to use a partial path name: place the file in the same location as your Tolvane (.tvn) file and "
    "simply give the name of the file. You can also use a partial path name, given relative to your Tolvane file. "
    "For example, if you have a folder called 'MyFolder' at the same level as the Tolvane (.tvn) file, you could "
    "write MyFolder/MyFile.srt (macOS) or MyFolder\\MyFile.srt (Windows). Finally, you can also use a full path "
    "name. On macOS a full path name will begin with a '/', on Windows it will begin with 'X:' where 'X' is a drive "
    "letter. Loading a corrected file keeps the cue that is showing. The file is watched: when it is saved "
    "again, the new version is loaded by itself, without setting the path again.",

    "The number of the caption to show, counted from 1 by its position in the SRT file; the times in the file "
    "play no part. 0 shows nothing, and so does a number above the number of captions. Connect the host's "
    "counter here and step it with keyboard actors to go to the next or the previous caption, or send any "
    "number to jump to that caption.",

    "Outputs the caption chosen at the 'cue' input, or an empty string when the cue shows nothing. Note that "
    "this text is stripped of any tags, like <b> or <i>, etc.",

    "Outputs the caption after the one chosen at the 'cue' input, as a preview for the operator: caption 1 while "
    "the cue is 0, and an empty string after the last caption. Stripped of tags like the 'text' output.",

    "The number the SRT file gives the caption that is showing, as written on its index line (these are the "
    "numbers in an operator's script), or 0 when nothing shows.",

    "The number of captions in the SRT file. If you have provided a valid SRT file and this shows zero, it may be "
    "because the file has a formatting or encoding error.",

    "Displays any errors found when reading the SRT file specified at the 'srt file' input. When a new version "
    "of the file does not load, the captions of the last good one stay on stage and this shows why; the next "
    "good version clears it.",

    "The number of times the SRT file was loaded again because it changed on disk, since the path was set at "
    "the 'srt file' input. A new path starts again from 0; a version that did not load is not counted.",
};

// Both the kind and the index are needed, because inputs and outputs are each numbered from 1:
// index 2 is 'cue' among the inputs and 'next text' among the outputs. Only the output kind with
// index 5 gives true; output 4, 'count', gives false.
bool IsErrorOutput(uint8_t kind, uint16_t index) { return kind == kOutputKind && index == kOutputError; }

}  // namespace

// Returns the static array itself, not a copy, so every instance shares the same text and the
// caller must not free it. The rows have to keep the order of the Input and Output enums in
// CueProperties.h: a new output goes after 'reloads', together with its enum value, a higher
// kOutputTotal and a help entry at the end.
char* GetParameterString(TolvaneParameters* /*ioParams*/, ActorInfo* /*ioActorInfo*/) { return sPropertyDefinitions; }

// The help table holds one run of entries for both kinds, while the property index restarts at 1
// for the outputs. With two inputs, the outputs begin at entry 3, so output 5, 'error', has its
// text at entry 7.
void GetHelpString(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                   uint16_t inPropertyIndex, char* outHelpString, uint32_t inMaxCharacters) {
    // The total is 1 + 2 + 6 = 9, entries 0 to 8, and it also sizes the table. A surplus text
    // therefore fails to compile, but a forgotten one compiles and leaves a null pointer in the
    // last entry.
    CopyHelpText(Host(ioParams), ioActorInfo, inPropertyType, inPropertyIndex, outHelpString, inMaxCharacters,
                 sCueHelpStrings, kHelpEntryTotal);
}

// Turns the number at 'error' into the name to display, written to outString. For every other
// property it returns false and leaves outString untouched.
bool PropertyValueToString(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                           uint16_t inPropertyIndex, Value* inValue, char* outString) {
    // The record is only tested for existence, since it is null when its allocation failed;
    // nothing in it is read.
    if (CueData(ioActorInfo) == nullptr || !IsErrorOutput(inPropertyType, inPropertyIndex)) return false;
    // The code comes from inValue and not from the record's mError, which can already be newer
    // than what was last written to the output.
    return ErrorCodeToName(Host(ioParams), kActorName, inValue, outString);
}

// The reverse of PropertyValueToString: a name for 'error' becomes a value in outValue.
bool PropertyStringToValue(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                           uint16_t inPropertyIndex, const char* inString, Value* outValue) {
    // This condition must stay the same as in PropertyValueToString, or 'error' would convert in
    // one direction only. On this early return outValue is not written.
    if (CueData(ioActorInfo) == nullptr || !IsErrorOutput(inPropertyType, inPropertyIndex)) return false;
    // The result is passed on unchanged, so the caller learns from it whether the conversion
    // succeeded.
    return ErrorNameToCode(Host(ioParams), inString, outValue);
}

}  // namespace cuewright::cue
