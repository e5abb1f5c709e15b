// Timing lines read leniently: what a line that looks like a timing line
// holds, how it differs from the strict form, and the strict form of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "check/SubRipDiagnostics.h"

namespace check {

// h...h:m...m:s...s[,ddd] with any number of digits per field, or m:s[,ddd];
// the byte before the fraction may be ',', '.', ';' or ':'; a '-' before it
// makes it negative.
struct LooseStamp {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool hasHours = false;
    std::string_view hours, minutes, seconds, fraction;
    char separator = 0;  // 0 when there is no fraction
    bool negative = false;
    bool spacedColons = false;  // white space after a colon ("00: 00: 01,000")
};

struct LooseTiming {
    std::string_view indent;
    bool hasStart = true;  // false: the line begins with the arrow
    LooseStamp start;
    std::string_view between;  // from the end of the start stamp to the end stamp (or the line's end)
    std::string_view arrow;    // empty when there is none
    bool hasEnd = false;
    LooseStamp end;
    std::string_view rest;  // after the end stamp
};

// A line that looks like a timing line: a stamp at its start (after white
// space), then an arrow with a '>' in it, or a second full stamp; or an
// arrow with a '>' and an end stamp.
bool ParseLooseTiming(std::string_view line, LooseTiming& timing);

// Where a stamp (1 start, 2 end) differs from "dd:dd:dd,ddd".
void StampDeviations(const LooseStamp& stamp, int which, std::vector<DeviationFound>& out);

// The stamp in the strict form; false when a field is above 99, when the
// fraction has one or two digits, and for a negative stamp (which time was
// meant is not known). Minutes or seconds of 60 or more are carried over as
// the actor adds them up, so that the time stays what it reads.
bool ExactStamp(const LooseStamp& stamp, std::string& out);

// hh:mm:ss,mmm for a time in milliseconds (hours may have more digits; a
// time below zero is written as zero): subtitles::ClockStamp's SubRip form.
std::string FormatStamp(long ms);

// The milliseconds the stamp stands for (0 when negative); -1 when too large.
long LooseMSec(const LooseStamp& stamp);

}  // namespace check
