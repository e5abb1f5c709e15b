// `cuewright shift`: moves the captions of a SubRip file in time (an
// offset, a change of frame rate, or the line through two captions whose
// right times are known) and bakes that into the file. Only the stamps of
// the timing lines change, and with --clip the blocks of captions moved
// wholly before zero go; every other byte stays. The result is proven
// before it is written: the module's reading of it must hold every caption
// at its new times with its text unchanged, and the module itself must
// load it and show those texts.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "check/LineMap.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ExpectedCaptions.h"
#include "cli/InputDecoding.h"
#include "cli/InputReading.h"
#include "cli/JsonWriter.h"
#include "cli/ModuleVerification.h"
#include "cli/PathText.h"
#include "cli/Session.h"
#include "cli/VerifiedWrite.h"
#include "convert/Retiming.h"
#include "subtitles/ClockStamp.h"
#include "subtitles/SubRipParser.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace cli {
namespace {

// "00:00:01,000 --> 00:00:02,000": the stamps the block rule reads.
constexpr std::size_t kStampsLength = 29;

int Refuse(const std::string& reason) {
    std::cerr << "cuewright shift: " << reason << "; nothing written\n";
    return kExitShiftRefused;
}

// One change to the file, for --dry-run: line `line` of the input (1-based)
// replaced by `with`, or lines [line, last] removed.
struct Change {
    std::size_t line = 0;
    std::size_t last = 0;
    std::string with;  // the new timing line; unused for a removal
    bool removal = false;
};

std::string Diff(const std::string& name, const check::LineMap& map, const std::vector<Change>& changes) {
    std::string out = "--- " + name + "\n+++ " + name + " (shifted)\n";
    std::size_t removedSoFar = 0;
    for (const Change& c : changes) {
        if (c.removal) {
            const std::size_t count = c.last - c.line + 1;
            out += "@@ -" + std::to_string(c.line) + "," + std::to_string(count) + " +" +
                   std::to_string(c.line - 1 - removedSoFar) + ",0 @@\n";
            for (std::size_t k = c.line; k <= c.last; ++k) out += "-" + std::string(map.lineText(k)) + "\n";
            removedSoFar += count;
        } else {
            out += "@@ -" + std::to_string(c.line) + ",1 +" + std::to_string(c.line - removedSoFar) + ",1 @@\n";
            out += "-" + std::string(map.lineText(c.line)) + "\n+" + c.with + "\n";
        }
    }
    return out;
}

}  // namespace

int Shift(const CommonOptions& common, const ShiftOptions& given) {
    if (given.output && given.inPlace) return UsageError("shift takes -o or --in-place, not both");
    const int ways = (given.by ? 1 : 0) + (given.fps ? 1 : 0) + (given.sync.empty() ? 0 : 1);
    if (ways != 1) return UsageError("shift needs one of --by TIME, --fps FROM:TO and --sync A=TIME [B=TIME]");
    ShiftOptions options = given;
    const std::optional<std::string> file = ResolveThroughModule(common, given.file);
    if (!file) return kExitModuleMissing;
    options.file = *file;

    if (options.output && SameFile(*options.output, options.file)) {
        return Refuse("-o names the input file; use --in-place to replace it");
    }
    if (options.output) {
        const std::string named = TargetFormatProblem(*options.output, ".srt");
        if (!named.empty()) return Refuse(named);
    }
    // The move, read before the file is.
    std::optional<convert::LinearMap> map;
    if (options.by) {
        const auto offset = convert::ParseOffset(*options.by);
        if (!offset) return UsageError("cannot read the offset '" + *options.by + "' (use -1.5 or +00:00:02,250)");
        map = convert::Offset(*offset);
    } else if (options.fps) {
        const std::size_t colon = options.fps->find(':');
        if (colon == std::string::npos) return UsageError("--fps takes FROM:TO, such as 25:23.976");
        std::string problem;
        const auto from = convert::ParseFrameRate(options.fps->substr(0, colon), problem);
        if (!from) return UsageError(problem);
        const auto to = convert::ParseFrameRate(options.fps->substr(colon + 1), problem);
        if (!to) return UsageError(problem);
        map = convert::RateChange(*from, *to);
    }
    std::vector<convert::SyncPoint> points;
    for (const std::string& point : options.sync) {
        const std::size_t equals = point.find('=');
        const std::string number = point.substr(0, equals);
        const auto time =
            equals == std::string::npos ? std::nullopt : convert::ParseTimePoint(point.substr(equals + 1));
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos || number.size() > 9 ||
            !time) {
            return UsageError("cannot read the --sync point '" + point +
                              "' (use CAPTION=TIME, such as 12=00:01:03,400)");
        }
        points.push_back({static_cast<std::size_t>(std::stoul(number)), *time});
    }
    if (points.size() > 2) return UsageError("--sync takes one or two points");

    // SubRip only: the other formats become SubRip first.
    if (options.file.size() < 4 || options.file.compare(options.file.size() - 4, 4, ".srt") != 0) {
        return Refuse("shift moves the captions of a SubRip file (.srt); make one with cuewright convert first");
    }
    // Read and decode as fix does.
    std::string bytes;
    std::string problem;
    if (!ReadInput(options.file, bytes, problem)) return Refuse(problem);
    Decoded decoded;
    if (!DecodeInput(bytes, options.encoding, decoded, problem)) return Refuse(problem);
    // Room for the line ends the loader's text adds. Bytes that are UTF-8
    // already were copied as they are: the bytes read have that room, and
    // stand in for the copy. Otherwise the text moves once into room of its
    // exact size (a string asked for a little more room may double it).
    if (!options.inPlace && decoded.from.empty() && decoded.utf8 == bytes) decoded.utf8.swap(bytes);
    if (!options.inPlace) std::string().swap(bytes);
    if (decoded.utf8.capacity() < decoded.utf8.size() + 2) {
        std::string roomy;
        roomy.reserve(decoded.utf8.size() + 2);
        roomy = decoded.utf8;
        decoded.utf8.swap(roomy);
    }

    // The loader's text, sharing the decoded text where the two are the
    // same bytes (no CR): the offsets of the diagnosis are then those of the
    // decoded text, and no map of its lines is needed but for a diff.
    std::string loaderCopy;
    const check::FileTexts texts = check::ShareLoaderText(decoded.utf8, loaderCopy, check::ReadingRules::native());
    const std::string_view text = texts.bytes;
    const bool shared = texts.text.data() == decoded.utf8.data();
    std::optional<check::LineMap> lines;  // made for a diff

    // What the new file needs of each caption: where its block's first line
    // and its timing line start in the decoded text (their numbers, for a
    // diff, are the map's), and what it must show once moved, in `expected`.
    struct Place {
        std::size_t from = 0;  // the start of its index line
        std::size_t at = 0;    // the start of its timing line
    };
    std::vector<Place> places;
    std::vector<convert::Span> spans;
    std::vector<ExpectedCaption> expected;  // with its times as they are, until moved
    {
        check::DiagnosisInput input;
        input.text = texts.text;
        input.bytes = text;
        // A timing line the module does not read belongs to no caption: it
        // would keep its old time. Repair first.
        for (const check::MissedTimingLine& missed : check::MissedTimingLines(input)) {
            if (missed.fate != check::Fate::LoadsAsRead) {
                // Fix repairs the line only where the diagnosis has its edit.
                return Refuse("line " + std::to_string(missed.line) +
                              " is a timing line the actor does not read, so it would not move; " +
                              (missed.repaired ? "run cuewright fix on the file first"
                                               : "which time is meant is not known, so cuewright fix leaves it: "
                                                 "correct it as cuewright check says"));
            }
        }
    }
    ReturnFreedMemory();  // the scan's
    if (options.dryRun) lines = check::LineMap::ofBytes(text, check::ReadingRules::native());
    check::ByteLineWalk lineStarts(text, check::ReadingRules::native());
    // The captions, by the parser's own walk of the loader's text (the walk
    // its load is made of). Where that text is the decoded text its offsets
    // are the decoded text's; otherwise (CR line ends) each caption is found
    // by its lines, which the two texts number alike.
    std::size_t lineOfOffset = 1;  // the line of `countedTo` in the loader's text
    std::size_t countedTo = 0;
    std::optional<std::string> misplaced;
    subtitles::ForEachCaption(texts.text, [&](const subtitles::CaptionSpan& span) {
        if (misplaced) return;
        spans.push_back({span.start, span.end});
        expected.push_back(
            {span.start, span.end,
             ShownHash(PublishedText(std::string(texts.text.substr(span.block.end, span.textEnd - span.block.end)))),
             spans.size()});
        Place place;
        if (shared) {
            // The timing line follows the index line's LF; the index line
            // starts after the LF before it.
            place.at = span.block.startStamp;
            const std::size_t lineFeed =
                span.block.begin == 0 ? std::string_view::npos : text.rfind('\n', span.block.begin - 1);
            place.from = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
        } else {
            lineOfOffset += static_cast<std::size_t>(
                std::count(texts.text.begin() + static_cast<std::ptrdiff_t>(countedTo),
                           texts.text.begin() + static_cast<std::ptrdiff_t>(span.block.begin), '\n'));
            countedTo = span.block.begin;
            place.from = lineStarts.startOf(lineOfOffset);
            place.at = lineStarts.startOf(lineOfOffset + 1);
            const std::string_view stamps = texts.text.substr(span.block.startStamp, kStampsLength);
            if (text.compare(place.at, kStampsLength, stamps) != 0) {
                misplaced = "the timing line of caption " + std::to_string(spans.size()) + " (line " +
                            std::to_string(lineOfOffset + 1) + ") is not where the module reads it";
                return;
            }
        }
        places.push_back(place);
    });
    if (misplaced) return Refuse(*misplaced);
    if (spans.empty()) return Refuse("the file holds no caption the actor loads");
    std::string().swap(loaderCopy);  // the walk's, where it is not the decoded text

    std::vector<Change> changes;
    std::string shifted;
    convert::RetimeResult result;
    {
        std::optional<std::pair<std::size_t, std::size_t>> range;
        try {
            if (!points.empty()) map = convert::Sync(spans, points);
            if (options.captions) range = convert::ParseCaptionRange(*options.captions, spans.size());
            result = convert::Retime(spans, *map, range, options.clip);
        } catch (const convert::RetimeError& e) {
            return Refuse(e.what());
        }
        std::vector<convert::Span>().swap(spans);

        // The new file: the input's bytes, with new stamps on the timing
        // lines and the removed blocks left out.
        shifted.reserve(text.size());
        std::size_t copied = 0;  // bytes of the input copied so far
        std::size_t kept = 0;    // captions kept so far, at the front of `expected`
        for (std::size_t k = 0; k < places.size(); ++k) {
            const Place& c = places[k];
            if (result.removed[k]) {
                const std::size_t to = k + 1 < places.size() ? places[k + 1].from : text.size();
                shifted.append(text, copied, c.from - copied);
                copied = to;
                if (options.dryRun) {
                    const std::size_t nextLine =
                        k + 1 < places.size() ? lines->line(places[k + 1].from) : lines->lineCount() + 1;
                    changes.push_back({lines->line(c.from), nextLine - 1, "", true});
                }
                continue;
            }
            const convert::Span& s = result.spans[k];
            ExpectedCaption& moved = expected[kept++];
            moved = expected[k];
            moved.start = s.start;
            moved.end = s.end;
            const platform::MSec oldStart = subtitles::TimingStampMSec(text.data() + c.at);
            const platform::MSec oldEnd = subtitles::TimingStampMSec(text.data() + c.at + subtitles::kEndStampOffset);
            if (s.start == oldStart && s.end == oldEnd) continue;
            const std::string stamps =
                subtitles::ClockStamp(s.start, ',') + " --> " + subtitles::ClockStamp(s.end, ',');
            shifted.append(text, copied, c.at - copied);
            shifted += stamps;
            copied = c.at + kStampsLength;
            if (options.dryRun) {
                const std::size_t timingLine = lines->line(c.at);
                const std::string_view rest = lines->lineText(timingLine).substr(kStampsLength);
                changes.push_back({timingLine, timingLine, stamps + std::string(rest), false});
            }
        }
        shifted.append(text, copied, std::string::npos);
        expected.resize(kept);
        if (options.dryRun) {
            if (!options.json) std::cout << Diff(options.file, *lines, changes);
        }
    }
    // Only the counts and the overlaps are told from here on.
    std::vector<convert::Span>().swap(result.spans);
    std::vector<bool>().swap(result.removed);
    std::vector<Place>().swap(places);
    lines.reset();
    std::string().swap(decoded.utf8);
    ReturnFreedMemory();

#if defined(CUEWRIGHT_FIX_TEST_SEAM)
    // The test build's seam: spoil the result before it is verified, as a
    // faulty retiming would, to show that verification refuses it: the
    // first timing line's start a millisecond later.
    if (std::getenv("CUEWRIGHT_SHIFT_TEST_SPOIL") != nullptr) {
        const std::size_t arrow = shifted.find(" --> ");
        if (arrow != std::string::npos && arrow >= 1 && shifted[arrow - 1] < '9') ++shifted[arrow - 1];
    }
#endif

    const auto verify = [&](const std::string& path, std::string& why) {
        return VerifyExpectedThroughModule(common, path, expected, "caption", why);
    };
    WriteRequest request;
    request.target = options.inPlace ? options.file : options.output.value_or("");
    request.inPlace = options.inPlace;
    request.originalBytes = bytes;
    request.dryRun = options.dryRun;
    std::string target;
    // Written to a file, the result is needed no more once it is in the
    // temporary file; to standard output it is, and is kept apart.
    const bool toFile = !request.target.empty() || options.dryRun;
    std::string toStandardOutput;
    if (!toFile) toStandardOutput.swap(shifted);
    if (!(toFile ? WriteVerified(request, std::move(shifted), verify, target, problem)
                 : WriteVerified(request, toStandardOutput, verify, target, problem))) {
        return Refuse("the shifted file fails verification: " + problem);
    }

    if (options.json) {
        std::string out;
        JsonWriter json(out);
        json.beginObject();
        json.key("file");
        json.value(Utf8OfArgument(options.file));
        WrittenJson(json, target);
        json.key("captions");
        json.value(expected.size());
        json.key("removed");
        json.value(result.removedCount);
        json.key("cutAtZero");
        json.value(result.cutCount);
        json.key("overlaps");
        json.beginArray();
        for (const auto& [a, b] : result.overlaps) {
            json.beginObject();
            json.key("caption");
            json.value(a);
            json.key("other");
            json.value(b);
            json.endObject();
        }
        json.endArray();
        json.key("exitStatus");
        json.value(static_cast<int>(kExitOk));
        json.endObject();
        std::cout << out;
    } else if (!options.dryRun && request.target.empty()) {
#if defined(_WIN32)
        std::cout.flush();
        _setmode(_fileno(stdout), _O_BINARY);
#endif
        std::cout << toStandardOutput;
    }
    std::cout.flush();
    if (!options.json) {
        std::cerr << "cuewright shift: " << Count(expected.size(), "caption");
        if (!decoded.from.empty()) std::cerr << " (from " << decoded.from << " to UTF-8)";
        if (!target.empty()) std::cerr << ", written to " << target;
        std::cerr << '\n';
        if (result.removedCount > 0) {
            std::cerr << "  " << Count(result.removedCount, "caption")
                      << " removed: they would end at or before zero\n";
        }
        if (result.cutCount > 0) std::cerr << "  " << Count(result.cutCount, "caption") << " cut to start at zero\n";
        for (const auto& [a, b] : result.overlaps) {
            std::cerr << "  captions " << a << " and " << b << " now overlap: the actor shows one at a time\n";
        }
    }
    return kExitOk;
}

// A --sync point: CAPTION=TIME.
bool IsSyncPoint(const std::string& word) {
    const std::size_t equals = word.find('=');
    return equals != std::string::npos && equals > 0 && word.find_first_not_of("0123456789") == equals;
}

int ShiftCommand(const Invocation& invocation) {
    ShiftOptions shift;
    std::vector<std::string> files;
    std::vector<std::string> laterPoints;  // --sync A=TIME B=TIME: B stands on its own
    for (std::size_t i = 0; i < invocation.positional.size(); ++i) {
        const std::string& word = invocation.positional[i];
        if (word == "-o") {
            if (i + 1 >= invocation.positional.size()) return UsageError("-o needs a value");
            shift.output = invocation.positional[++i];
        } else if (IsSyncPoint(word)) {
            laterPoints.push_back(word);
        } else {
            files.push_back(word);
        }
    }
    for (const auto& [name, value] : invocation.valued) {
        if (name == "--by") shift.by = value;
        if (name == "--fps") shift.fps = value;
        if (name == "--sync") shift.sync.push_back(value);
        if (name == "--captions") shift.captions = value;
        if (name == "--encoding") shift.encoding = value;
    }
    if (!laterPoints.empty() && shift.sync.empty()) return UsageError("a CAPTION=TIME point follows --sync");
    shift.sync.insert(shift.sync.end(), laterPoints.begin(), laterPoints.end());
    if (files.size() != 1) return UsageError("shift needs exactly one FILE");
    shift.file = files[0];
    shift.clip = invocation.has("--clip");
    shift.inPlace = invocation.has("--in-place");
    shift.dryRun = invocation.has("--dry-run");
    shift.json = invocation.has("--json");
    return Shift(invocation.common, shift);
}

}  // namespace cli
