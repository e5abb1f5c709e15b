// Diagnosis of a WebVTT file: what makes it show less than its author meant.
//
// It reads the loader's text (the file's bytes with every line end made one
// LF, as the parser reads them) with the parser's own block walk
// (subtitles::webvtt::ForEachBlock), so it never disagrees with the loader about which
// lines make a cue. Lines are numbered from 1 as that text ends them: LF,
// CR LF and a lone CR each end one line.
//
// The families:
//   no-signature        the file does not start with the signature: it shows nothing
//   no-cues             the signature is there, but no cue
//   timing-rejected     a timing line the rules reject, with the reason; its cue is lost
//   no-arrow            a line that starts with a time but has no "-->": its cue is lost
//   end-not-after-start, start-before-previous, overlap
//                       the times, as SubRip's times pass finds them (DiagnoseTimes)
//   lines-before-timing two lines before a timing line: both are lost
//   text-after-blank    lines after a blank line inside a cue's text: lost
//   arrow-in-text       a line holding "-->" inside a cue's text: it ends the cue
//   style-after-cue     a STYLE or REGION block after the first cue: ignored
//   subrip-markup       SubRip-only markup ({\an8}, <font>, <br>): shown or dropped
//   reference-not-decoded  a character reference that shows literally, or
//                       decodes otherwise than its author meant
//
// A finding whose repair is certain carries it as edits (check::Edit, the
// one form of a repair): `cuewright check` words them and `cuewright fix`
// applies them, so the two cannot differ. Certain are: a timing line whose
// only faults are a comma before the milliseconds, a missing or misshapen
// arrow, or two digits of milliseconds in a file that writes every time so
// (then hundredths); a signature in the wrong case, with a second
// byte-order mark, or run into the title; and a missing "WEBVTT" before a
// file whose first block is a cue as it stands. Anything else is named and
// left alone, with the reason.
//
// No host type is used here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/SubRipDiagnostics.h"

namespace check::webvtt {

enum class Severity { Note, Warning, Error };

struct CheckedCue {
    std::size_t position = 0;  // 1-based, in file order
    std::string identifier;
    long start = 0;  // milliseconds
    long end = 0;
    std::size_t timingLine = 0;
    std::string shown;  // what the actor publishes, lines joined by " / "
    // The file's cues (not the cues a repair promises) also carry what the
    // load made of them: the text as the actor publishes it, its lines apart
    // by the platform's separator, and the lines the cue takes, from its
    // identifier to its last line of text.
    std::string published;
    std::size_t firstLine = 0, lastLine = 0;
};

struct CheckFinding {
    std::string kind;
    Severity severity = Severity::Note;
    std::size_t line = 0;  // 1-based; 0 for the file as a whole
    std::size_t lastLine = 0;
    std::size_t cue = 0;  // the cue concerned (1-based), 0 none
    std::string excerpt;  // the line concerned, as written
    std::string message;  // what was found
    std::string effect;   // what the actor does with it
    std::string fix;      // how to mend the file
    // The repair, when it is certain; empty otherwise. Lines as LineMap
    // numbers the file's bytes (LF, CR LF and a lone CR each end one).
    std::vector<check::Edit> edits;
    // The cues the edits make show, that the file did not show before.
    std::vector<CheckedCue> promised;
    // The other cues concerned, after `cue`: the cue above one out of
    // order, the rest of a run that overlaps.
    std::vector<std::size_t> otherCues;
};

struct CheckResult {
    bool signature = false;
    std::vector<CheckedCue> cues;
    std::vector<CheckFinding> findings;  // by line
};

// `text`: the loader's text of the file; `bytes`: the file as stored (for
// what the signature line holds before line ends were made uniform).
CheckResult Diagnose(std::string_view text, std::string_view bytes);

const char* SeverityName(Severity severity);

// The times of the cues of `result`, diagnosed from `text`: a cue that ends
// at or before its start, one that starts before the cue above it, cues
// that overlap. The cues are made the captions of a check::Diagnosis and
// SubRip's times pass runs over them, so the two formats' findings of the
// times are one rule (the actor searches WebVTT cues as it searches SubRip
// captions). A caption's `index` is the cue's identifier and its stamps are
// the cue's as written; they and its text view `text`, which must outlive
// the diagnosis. What a caption shows is its cue's `published` text, not
// Caption::shown (SubRip's rule).
check::Diagnosis DiagnoseTimes(std::string_view text, const CheckResult& result);

}  // namespace check::webvtt
