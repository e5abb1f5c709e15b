// The wording of `check`: each family of findings is worded in a file of its
// own beside the others (cli/EncodingWording.cpp, BlocksWording.cpp,
// TimesWording.cpp, StageWording.cpp), as the diagnosis finds each family in
// a pass of its own (check/*Pass.cpp); this is what they all draw on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "check/SubRipDiagnostics.h"
#include "cli/CheckReport.h"
#include "cli/PlayThrough.h"
#include "subtitles/ClockStamp.h"

namespace cli::wording {

using check::Caption;
using check::Deviation;
using check::Diagnosis;
using check::Finding;
using check::Kind;
using check::Severity;

inline constexpr size_t kExcerptBytes = 100;

// At most `limit` bytes, cut before a UTF-8 continuation byte, with "..."
// after a cut.
std::string Clip(const std::string& text, size_t limit = kExcerptBytes);
std::string Quote(const std::string& text);
// A long path keeps its end, where the file's name is.
std::string QuotePath(const std::string& path);
// "line 5" or "lines 5-9".
std::string Lines(size_t first, size_t last);
std::string Plural(size_t n, const char* one, const char* many);
// "5, 9 and 12", or "5, 9, 12, ... (40 in all)" for long lists.
std::string NumberList(const std::vector<size_t>& numbers, size_t shown = 8);
// "line 5" or "lines 5, 9 and 12".
std::string LineList(const std::vector<size_t>& lines);
// An edit of the diagnosis in words: what `cuewright fix` does.
std::string EditText(const check::Edit& e);

// What a file in a wide encoding is, for SubRip and WebVTT alike: "the
// file is UTF-16 little-endian (it starts with that byte-order mark)".
std::string WideEncodingText(check::Encoding encoding, bool byteOrderMark);

// What an invalid-utf-8 finding says it found: "3 byte sequences that are
// not valid UTF-8, on lines 4 and 7", SubRip or WebVTT.
std::string InvalidUtf8Text(size_t occurrences, const std::vector<size_t>& lines);

// What the wording of a finding draws on: the load, the diagnosis and the
// playback, and the names of captions and places in them.
class Words {
public:
    // `webVtt`: the captions are a WebVTT file's cues, named "cue 3 (from
    // 00:00:05.000)" and their times written with a full stop.
    Words(const LoadFacts& load, const Diagnosis* diagnosis, const Playback* playback, bool webVtt = false)
        : mLoad(load),
          mDiagnosis(diagnosis),
          mPlayback(playback && playback->ran ? playback : nullptr),
          mProbe(playback),
          mWebVtt(webVtt) {}

    bool webVtt() const { return mWebVtt; }
    // "caption" or "cue", and their plurals.
    const char* unit() const { return mWebVtt ? "cue" : "caption"; }
    const char* units() const { return mWebVtt ? "cues" : "captions"; }
    // A time as the file's format writes it.
    std::string stamp(long ms) const { return subtitles::ClockStamp(ms, mWebVtt ? '.' : ','); }

    const Caption& caption(size_t position) const { return mDiagnosis->captions.at(position - 1); }

    CaptionRef ref(size_t position) const {
        const Caption& c = caption(position);
        return CaptionRef{c.position, std::string(c.index), std::string(c.startStamp), std::string(c.endStamp), c.start,
                          c.end,      c.timingLine};
    }

    // "caption 3 (index 3, from 00:00:05,000)", and for WebVTT "cue 3 (from 00:00:05.000)", "cue 3 (identifier \"intro\", from 00:00:05.000)"
    std::string name(size_t position) const {
        const Caption& c = caption(position);
        if (mWebVtt) {
            return "cue " + std::to_string(c.position) + " (" +
                   (c.index.empty() ? std::string() : "identifier " + Quote(Clip(std::string(c.index), 20)) + ", ") +
                   "from " + std::string(c.startStamp) + ")";
        }
        return "caption " + std::to_string(c.position) + " (index " + Clip(std::string(c.index), 20) + ", from " +
               std::string(c.startStamp) + ")";
    }

    std::string shortName(size_t position) const { return unit() + (" " + std::to_string(position)); }

    // The load as the actor published it, for effects that depend on it.
    std::string nothingLoads() const {
        return "the actor loads no captions (error " + std::to_string(mLoad.error) + ", \"" + mLoad.errorName + "\")";
    }

    // Where the lines of a block that was not recognised end up.
    std::string fate(const Finding& f) const {
        const check::NearMiss& miss = f.as<check::NearMiss>();
        const std::string lines = Lines(miss.blockLine, f.lastLine);
        std::string meant = miss.meantStart >= 0 ? Stamp(miss.meantStart) : std::string();
        switch (miss.fate) {
            case check::Fate::ShownInCaption:
                return "the block is not recognised: " + lines + ", this timing line included, are shown inside " +
                       name(f.caption) + ", after its own lines" +
                       (meant.empty() ? std::string()
                                      : ", and not at " + meant + " where the block was meant to start");
            case check::Fate::DroppedBeforeFirst:
                return "the block is not recognised and stands before the first caption: " + lines +
                       " are dropped and never shown" +
                       (meant.empty() ? std::string() : " (the block was meant to start at " + meant + ")");
            case check::Fate::LoadsAsRead:
                return name(f.caption) + " loads, ending at " + std::string(caption(f.caption).endStamp);
            case check::Fate::NothingLoads:
                return "the block is not recognised; no block of the file is, so " + nothingLoads();
        }
        return "";
    }

    std::string visibility(size_t position) const {
        const bool forward = mPlayback->forward.shown[position - 1];
        const bool backward = mPlayback->backward.shown[position - 1];
        const std::string who = shortName(position);
        if (forward && backward) return who + " is shown playing forward and backward";
        if (forward)
            return who + " is shown only when playing forward (from " +
                   stamp(mPlayback->forward.firstSeen[position - 1]) + ")";
        if (backward)
            return who + " is shown only when playing backward (from " +
                   stamp(mPlayback->backward.firstSeen[position - 1]) + " down)";
        return who + " is never shown";
    }

    // Where a pass showed the caption. Playing forward it shows from the
    // first time seen; playing backward from the first time seen down to
    // the last (the lowest time is a start or an end, which is played).
    std::string seenDuring(const PlaybackPass& pass, size_t position) const {
        const long first = pass.firstSeen[position - 1];
        const long last = pass.lastSeen[position - 1];
        if (!pass.downward || first == last) return "only from " + stamp(first);
        return "only from " + stamp(first) + " down to " + stamp(last);
    }

    std::string overlapPass(const PlaybackPass& pass, const std::string& direction, const Finding& f) const {
        const check::OverlapRun& run = f.as<check::OverlapRun>();
        const ShownDuring during = Shown(pass, run.from, run.to);
        if (during.captions.empty()) return direction + ", nothing is shown there";
        if (during.captions.size() == 1) {
            const size_t x = during.captions.front();
            std::string text =
                direction + ", " + shortName(x) + " is shown there" + (during.nothing ? " (with gaps)" : "");
            if (f.captions.size() == 2 && (x == f.caption || x == f.other)) {
                const size_t y = x == f.caption ? f.other : f.caption;
                text += " and " + shortName(y) +
                        (pass.shown[y - 1] ? " shows " + seenDuring(pass, y) : std::string(" is never shown"));
            } else if (f.captions.size() > 2) {
                size_t never = 0;
                for (size_t position : f.captions) never += pass.shown[position - 1] ? 0 : 1;
                if (never > 0)
                    text += "; " + Plural(never, unit(), units()) + " of the run " + (never == 1 ? "is" : "are") +
                            " never shown";
            }
            return text;
        }
        return direction + ", " + units() + " " + NumberList(during.captions) + " are shown there in turn";
    }

protected:
    const LoadFacts& mLoad;
    const Diagnosis* mDiagnosis;
    const Playback* mPlayback;  // null unless the playback ran
    const Playback* mProbe;     // as given
    bool mWebVtt;
};

// Each family words the findings of its kinds into `item` (message,
// details, effect and fix); false for a kind of another family.
bool WordEncoding(const Words& words, const Finding& f, ReportItem& item);
// Each family's names of its kinds, as CheckReport.h lists them; null for
// a kind of another family.
const char* EncodingKindName(Kind kind);
const char* BlocksKindName(Kind kind);
const char* TimesKindName(Kind kind);
const char* StageKindName(Kind kind);
bool WordBlocks(const Words& words, const Finding& f, ReportItem& item);
bool WordTimes(const Words& words, const Finding& f, ReportItem& item);
bool WordStage(const Words& words, const Finding& f, ReportItem& item);

}  // namespace cli::wording
