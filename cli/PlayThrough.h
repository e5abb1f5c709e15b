// Plays a loaded file through the real module, forward and then backward,
// and records which caption the 'text' output shows at each moment. The
// check uses it to say what a show operator will see where captions are out
// of time order or overlap: the actor finds captions by stepping from the
// one it found last, so what shows there depends on the direction of play.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/SubRipDiagnostics.h"

namespace cli {

struct PlaybackPass {
    struct Sample {
        long ms;         // the time as the actor saw it
        uint32_t first;  // the captions whose text the output shows: none, one,
        uint32_t count;  // or several when they read the same; shownPool[first, first + count)
        bool settled;    // the last visit between two starts or ends
    };
    std::vector<Sample> samples;         // in the order played: by rising time, or falling when `downward`
    std::vector<std::size_t> shownPool;  // caption positions
    bool downward = false;
    // By position - 1: whether the caption was on screen at all, and the
    // times of the first and the last sample, in the order played, that
    // showed it.
    std::vector<bool> shown;
    std::vector<long> firstSeen;
    std::vector<long> lastSeen;
};

struct Playback {
    bool ran = false;   // false when the module's load did not match `captions`
    int64_t count = 0;  // the count the module published for this load
    PlaybackPass forward;
    PlaybackPass backward;
};

class Session;

// Steps the 'time' input of the session's instance, which has loaded the
// file of `captions`, through every start and end and the milliseconds
// just after each, first upward from 0 and then back down; a caption is
// known by the text it publishes (`shown`). Nothing is played when the
// module's count differs from the captions. `shown`: the text each caption
// publishes, where it is not its SubRip text (a WebVTT cue's); empty: each
// caption's own (Caption::shown).
Playback PlayThrough(Session& session, const std::vector<check::Caption>& captions,
                     std::vector<std::string> shown = {});

// What a pass showed at the times in [from, to) once the search had settled
// there: the captions in the order they appeared, and whether the output
// was empty at some of those times. Takes time in the number of samples in
// the range (and a search for it).
struct ShownDuring {
    std::vector<std::size_t> captions;
    bool nothing = false;
};
ShownDuring Shown(const PlaybackPass& pass, long from, long to);

}  // namespace cli
