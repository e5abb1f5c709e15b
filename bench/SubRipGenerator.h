// Deterministic SubRip files for the benchmarks: ordinary subtitles of any
// size, and hostile inputs that stress the loader and the clean-up.
//
// The same arguments always give the same bytes, on every machine, so the
// figures of two runs are comparable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "testing/Random.h"

namespace bench {

enum class LineEnd { LF, CRLF };

// "hh:mm:ss,mmm" for a time in milliseconds below 100 hours.
std::string Stamp(long ms);

// Ordinary subtitles of about `bytes` bytes (at least that many, less than
// one block more): numbered blocks of one to three caption lines of 20 to
// 80 bytes, UTF-8 text with accented letters, now and then an italic, bold
// or font tag, a blank line after each block, and start times that always
// increase. Durations are scaled down for large files so that the last stamp
// still has two-digit hours. `captions`, when given, receives the number of
// blocks and `lastEndMs` the end time of the last one.
std::string OrdinaryFile(std::size_t bytes, LineEnd lineEnd, uint64_t seed, std::size_t* captions = nullptr,
                         long* lastEndMs = nullptr);

// Caption lines only (no index or timing lines) of about `bytes` bytes, each
// line ended by LF: the raw text of one very long caption.
std::string OrdinaryCaptionText(std::size_t bytes, uint64_t seed);

// One line of `digits` decimal digits and its LF.
std::string DigitLine(std::size_t digits);

// The same line followed by a valid timing line and one caption line.
std::string DigitLineThenTiming(std::size_t digits);

// One block whose caption text is `payload` followed by LF.
std::string SingleBlock(const std::string& payload);

// `bytes` bytes from the generator, every value 0..255 equally likely.
std::string RandomBytes(std::size_t bytes, uint64_t seed);

// Files that once made `cuewright check` quadratic, of `n` blocks: "same",
// every caption at one time; "nearmiss", a good block followed by blocks
// whose timing lines have '.' before the milliseconds; "chain", each caption
// overlapping the next.
std::string CheckBoundsFile(const std::string& kind, std::size_t n);

}  // namespace bench
