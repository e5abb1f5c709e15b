// What the host's user interface learns about the actor: its properties and
// their help texts.
#include "actor/ActorCallbacks.h"
#include "actor/common/HelpText.h"
#include "actor/common/InstanceRecord.h"

const char kActorName[] = "Cuewright";

namespace {

// One record per property, each ended by a carriage return; fields are
// separated by runs of tabs. Inputs: 1 'srt file', 2 'time'. Outputs:
// 1 'text', 2 'count', 3 'error' (its display comes from the actor's own
// PropertyValueToString / PropertyStringToValue).
char sPropertyDefinitions[] =
    "INPROP \tsrt_file\tfpat\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
    "INPROP \ttime\t\ttime\ttimecode\ttimecode\t\t\t*\t\t*\t\t00:00:00:00\t\t*\t*\t1\r"
    "OUTPROP\ttext\t\ttext\tstring\t\ttext\t\t\t\t*\t\t*\t\t\r"
    "OUTPROP\tcount\t\tcoun\tint\t\t\tnumber\t\t\t\t0\t\t*\t\t0\r"
    "OUTPROP\terror\t\terro\tint\t\t\tpropdef\t\t\t\t0\t\t4\t\t0\r";

}  // namespace

// Entry 0 describes the actor; entries 1 to 5 the properties in the order of
// the definition string.
const char* sHelpStrings[cuewright::kHelpEntryTotal] = {
    "Plays a subtitle/caption file in the SRT format. Whenever a new timecode value is received at the 'time' "
    "input, this actor will send the subtitle/caption for that timecode location to the text output. Usually the "
    "source for the timcode would be the 'position' output of a Movie Player.\n" CUEWRIGHT_LEGAL_NOTICES,

    "The full or partial path name to the SRT file on disk, stored as a UTF-8 file. The simplest way to specifiy a "
    "file name is to use a partial path name: place file in the same location as your Tolvane (.tvn) file and "
    "simply givce the name of the file. You can also use a partial path name, given relative to your Tolvane file. "
    "For example, if you have a folder called 'MyFolder' at the same level as the Tolvane (.tvn) file, you could "
    "write MyFolder/MyFile.srt (macOS) or MyFolder\\MyFile.srt (Windows). Finally, you can also use a full path "
    "name. On macOS a full path name will begin with a '/', on Windows it will begin with 'X:' where 'X' is a drive "
    "letter.",

    "Whenever a new timecode value is received at this input, Cuewright will find the subtitle/caption and send it "
    "to the 'text' output. If the specified timecode falls between two captions, then an empty string will be sent "
    "to the output.",

    "Outputs the subtitle/caption for the timecode value last recieved at the 'time' input. Note that this text is "
    "stripped of any tags, like <b> or <i>, etc.",

    "The number of subtitles in the SRT file. If this if you have provided a valid SRT file and this shows zero, it "
    "may be because the file may have a formatting or encoding error.",

    "Displays any errors found when reading the SRT file specified at the 'srt file' input.",
};

char* GetParameterString(TolvaneParameters* /*ioParams*/, ActorInfo* /*ioActorInfo*/) { return sPropertyDefinitions; }

void GetHelpString(TolvaneParameters* ioParams, ActorInfo* ioActorInfo, uint8_t inPropertyType,
                   uint16_t inPropertyIndex, char* outHelpString, uint32_t inMaxCharacters) {
    cuewright::CopyHelpText(Host(ioParams), ioActorInfo, inPropertyType, inPropertyIndex, outHelpString,
                            inMaxCharacters, sHelpStrings, cuewright::kHelpEntryTotal);
}
