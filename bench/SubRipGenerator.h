// Deterministic SubRip files for the benchmarks: ordinary subtitles of any
// size, and hostile inputs that stress the loader and the clean-up.
//
// The same arguments always give the same bytes, on every machine, so the
// figures of two runs are comparable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace benchgen {

// splitmix64: small, fast and the same everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : mState(seed) {}
    uint64_t next() {
        uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n); n > 0.
    uint32_t below(uint32_t n) { return static_cast<uint32_t>((next() >> 32) * n >> 32); }
    // Uniform in [lo, hi].
    uint32_t between(uint32_t lo, uint32_t hi) { return lo + below(hi - lo + 1); }

private:
    uint64_t mState;
};

enum class LineEnd { LF, CRLF };

// "hh:mm:ss,mmm" for a time in milliseconds below 100 hours.
std::string stamp(long ms);

// Ordinary subtitles of about `bytes` bytes (at least that many, less than
// one block more): numbered blocks of one to three caption lines of 20 to
// 80 bytes, UTF-8 text with accented letters, now and then an italic, bold
// or font tag, a blank line after each block, and start times that always
// increase. Durations are scaled down for large files so that the last stamp
// still has two-digit hours. `captions`, when given, receives the number of
// blocks and `lastEndMs` the end time of the last one.
std::string ordinaryFile(std::size_t bytes, LineEnd lineEnd, uint64_t seed, std::size_t* captions = nullptr,
                         long* lastEndMs = nullptr);

// Caption lines only (no index or timing lines) of about `bytes` bytes, each
// line ended by LF: the raw text of one very long caption.
std::string ordinaryCaptionText(std::size_t bytes, uint64_t seed);

// One line of `digits` decimal digits and its LF.
std::string digitLine(std::size_t digits);

// The same line followed by a valid timing line and one caption line.
std::string digitLineThenTiming(std::size_t digits);

// One block whose caption text is `payload` followed by LF.
std::string singleBlock(const std::string& payload);

// `bytes` bytes from the generator, every value 0..255 equally likely.
std::string randomBytes(std::size_t bytes, uint64_t seed);

}  // namespace benchgen
