// A small deterministic random source for generated test and benchmark
// inputs: splitmix64, so the same seed gives the same sequence on every
// machine and flavour.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testsupport {

class Random {
public:
    explicit Random(uint64_t seed) : mState(seed) {}
    uint64_t next() {
        uint64_t z = (mState += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform enough in [0, n); n > 0.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
    // In [lo, hi], over the whole range of int64_t as well.
    int64_t between(int64_t lo, int64_t hi) {
        const uint64_t span = static_cast<uint64_t>(hi) - static_cast<uint64_t>(lo);
        const uint64_t offset = span == UINT64_MAX ? next() : next() % (span + 1);
        return static_cast<int64_t>(static_cast<uint64_t>(lo) + offset);
    }
    bool chance(unsigned percent) { return below(100) < percent; }

private:
    uint64_t mState;
};

}  // namespace testsupport
