// The search of a run of text for the first of two bytes, sixteen bytes at a
// time where the machine has SSE2: the one the WebVTT caption walk and the
// cue text reader both skip their plain runs with. Inline: both are hot
// loops.
#pragma once

#include <cstddef>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define CUEWRIGHT_BYTE_SEARCH_SSE2 1
#endif

namespace subtitles::webvtt {

// The first `first` or `second` at or after `from` in data[0..size), or
// `size`.
template <char first, char second>
inline std::size_t FindEitherByte(const char* data, std::size_t from, std::size_t size) {
    std::size_t p = from;
#if defined(CUEWRIGHT_BYTE_SEARCH_SSE2)
    const __m128i one = _mm_set1_epi8(first);
    const __m128i other = _mm_set1_epi8(second);
    while (p + 16 <= size) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, one), _mm_cmpeq_epi8(chunk, other))));
        if (mask != 0) return p + static_cast<std::size_t>(__builtin_ctz(mask));
        p += 16;
    }
#endif
    while (p < size && data[p] != first && data[p] != second) ++p;
    return p;
}

}  // namespace subtitles::webvtt
