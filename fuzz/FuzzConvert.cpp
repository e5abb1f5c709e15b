// File text of any kind through every reader of `cuewright convert` and
// the SubRip writer: a reader either refuses the text (ReadError) or gives
// captions whose lines are not empty and hold no line end, a SubStation
// Alpha text's captions come ordered by start time, and the writer writes
// every caption whose times it can hold, one block each.
#include <string>
#include <string_view>
#include <vector>

#include "convert/Formats.h"
#include "convert/Readers.h"
#include "convert/Retiming.h"
#include "convert/SubRipWriter.h"
#include "fuzz/FuzzSupport.h"

namespace {

void CheckCaptions(const std::vector<convert::Caption>& captions, const char* reader) {
    for (const convert::Caption& c : captions) {
        for (const std::string& line : c.lines) {
            FUZZ_CHECK(!line.empty(), std::string(reader) + ": an empty caption line");
            FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, std::string(reader) + ": a line end in a line");
        }
    }
    std::vector<convert::Caption> writable;
    for (const convert::Caption& c : captions) {
        if (c.start >= 0 && c.end >= 0 && c.start <= convert::kMaxWritableMSec && c.end <= convert::kMaxWritableMSec) {
            writable.push_back(c);
        }
    }
    const std::string written = convert::WriteSubRip(writable);
    std::size_t arrows = 0;
    for (std::size_t at = written.find(" --> "); at != std::string::npos; at = written.find(" --> ", at + 1)) ++arrows;
    std::size_t inLines = 0;
    for (const convert::Caption& c : writable) {
        for (const std::string& line : c.lines) {
            for (std::size_t at = line.find(" --> "); at != std::string::npos; at = line.find(" --> ", at + 1)) ++inLines;
        }
    }
    FUZZ_CHECK(arrows == writable.size() + inLines, std::string(reader) + ": the writer's blocks are not the captions");
}

template <typename Read>
void Try(const char* reader, Read read) {
    try {
        CheckCaptions(read(), reader);
    } catch (const convert::ReadError&) {
        // Refused: what it cannot read for certain.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    convert::DetectFormat(text, "input.sub");
    Try("SubStation Alpha", [&] {
        std::vector<convert::Caption> captions = convert::ReadSubStation(text);
        for (std::size_t k = 1; k < captions.size(); ++k) {
            FUZZ_CHECK(captions[k - 1].start <= captions[k].start, "SubStation Alpha captions out of order");
        }
        return captions;
    });
    convert::Rational used;
    Try("MicroDVD", [&] { return convert::ReadMicroDvd(text, convert::Rational{25, 1}, used); });
    Try("MicroDVD, its own rate", [&] { return convert::ReadMicroDvd(text, std::nullopt, used); });
    Try("SubViewer", [&] { return convert::ReadSubViewer(text); });
    Try("sbv", [&] { return convert::ReadSbv(text); });
    Try("WebVTT", [&] { return convert::ReadWebVtt(text); });
    return 0;
}
