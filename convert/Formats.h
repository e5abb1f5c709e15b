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

struct Detection {
    std::optional<Format> format;    // the one the file is in, when certain
    std::vector<Format> candidates;  // what its content looks like (several: ambiguous; none: unknown)
};

// Which format the text is in, by its content: the signature lines each
// format has (a section header, the shape of its timing lines). Where the
// content fits more than one, the extension of `fileName` decides among
// them; where it fits none, or the extension does not settle it, the
// format is left empty.
Detection DetectFormat(std::string_view text, std::string_view fileName);

}  // namespace convert
