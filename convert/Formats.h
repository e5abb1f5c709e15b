// The subtitle formats the tool reads, and which one a file is in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

enum class Format { SubRip, SubStation, MicroDvd, SubViewer, Sbv, WebVtt };

// The name --from takes for a format: "srt", "ass", "microdvd",
// "subviewer", "sbv", "vtt".
const char* FormatName(Format format);
// The format a --from name names ("ssa" and "ass" are one, "subrip" and
// "webvtt" are accepted too); empty for any other name.
std::optional<Format> FormatNamed(std::string_view name);
// Every name FormatName gives, for a message: "srt, ass, ...".
std::string FormatNames();

// Why a file named .vtt without its "WEBVTT" line, whose timing lines are
// SubRip's, may still be WebVTT.
enum class NameDoubt {
    None,
    FirstLine,  // its first line begins as WebVTT's does, in other letters ("WebVTT")
    Stamps,     // not every stamp has SubRip's ',' before the milliseconds (WebVTT's is '.')
};

struct Detection {
    std::optional<Format> format;    // the one the file is in, when certain
    std::vector<Format> candidates;  // what its content looks like (several: ambiguous; none: unknown)
    std::vector<Format> named;       // what the file's name says (the end of it), when it says one
    // The content fits `candidates` alone, and yet does not rule out the
    // name's format: then the format is left empty.
    NameDoubt nameDoubt = NameDoubt::None;
};

// Which format the text is in, by its content: the signature lines each
// format has (a section header, the shape of its timing lines). Where the
// content fits more than one, the extension of `fileName` decides among
// them; where it fits none, or the extension does not settle it, or the
// content does not rule out the extension's own format, the format is left
// empty.
Detection DetectFormat(std::string_view text, std::string_view fileName);

}  // namespace convert
