/*
 * Sends the replaceable forms of operator new through one Allocate, and those of operator delete
 * through Release or ReleaseAligned, so that the shared counters see both ends of a block's life.
 * A call first meets the planned failure, then gets its memory from the C heap, and is counted
 * only once it has that memory. Byte totals move only while tracking is on, and each release must
 * subtract the same measure that the allocation added. The functions of the header read or set
 * these counters and allocate nothing themselves.
 */
#include "testing/AllocationCounter.h"

#if defined(_WIN32)
#include <malloc.h>
#define CUEWRIGHT_USABLE_SIZE _msize
#else
#include <malloc.h>
#define CUEWRIGHT_USABLE_SIZE malloc_usable_size
#endif

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

// The programs that count run on one thread; plain loads and stores keep the
// count cheap enough not to disturb the benchmark's timings. Byte tracking (usable sizes) costs
// more and is switched on only where it is needed.
std::atomic<uint64_t> gAllocations{0};
std::atomic<int64_t> gLiveBlocks{0};
// Holds an absolute call number, not a countdown, so successful calls need no extra write.
std::atomic<uint64_t> gFailAt{0};  // gAllocations value whose call fails; 0: none
std::atomic<bool> gTrackBytes{false};
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

// An `alignment` of 0 marks the forms without an alignment argument. On failure `nothrow` chooses
// between null and std::bad_alloc; no new-handler is called.
void* Allocate(std::size_t size, std::size_t alignment, bool nothrow) {
    // malloc(0) may return null, which would be taken below for a lack of memory; operator new
    // must give a real address even for size 0.
    if (size == 0) size = 1;
    const uint64_t failAt = gFailAt.load(std::memory_order_relaxed);
    if (failAt != 0 && gAllocations.load(std::memory_order_relaxed) + 1 == failAt) {
        // Disarmed before leaving, so the failure happens once and a retry can succeed. The failed
        // call is not counted.
        gFailAt.store(0, std::memory_order_relaxed);
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
#if defined(_WIN32)
    // The C runtime has no aligned allocation that free() releases: an
    // over-aligned block is cut from a larger one, with the larger one's
    // address and the size asked for just before it (ReleaseAligned).
    void* p = nullptr;
    if (alignment == 0) {
        p = std::malloc(size);
    } else if (void* raw = std::malloc(size + alignment + 2 * sizeof(void*)); raw != nullptr) {
        // Leaves room for the two words before the block. With 8-byte pointers, raw 0x1000 and
        // alignment 64, start is 0x1010 and p becomes 0x1040; the words lie at 0x1038 and 0x1030,
        // still inside the larger block.
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(raw) + 2 * sizeof(void*);
        p = reinterpret_cast<void*>((start + alignment - 1) & ~(std::uintptr_t(alignment) - 1));
        static_cast<void**>(p)[-1] = raw;
        static_cast<std::size_t*>(p)[-2] = size;
    }
#else
    // malloc already meets alignments up to max_align_t, 0 included. For larger ones the size is
    // rounded up to a multiple of the alignment, as aligned_alloc asks: 100 bytes at 64 become
    // 128.
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
    if (p == nullptr) {
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    gAllocations.store(gAllocations.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    gLiveBlocks.store(gLiveBlocks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    if (gTrackBytes.load(std::memory_order_relaxed)) {
#if defined(_WIN32)
        // _msize takes only an address that malloc returned, so an over-aligned block is measured
        // by its stored size.
        const std::size_t usable = alignment == 0 ? _msize(p) : static_cast<std::size_t*>(p)[-2];
#else
        const std::size_t usable = CUEWRIGHT_USABLE_SIZE(p);
#endif
        const int64_t live = gLive.load(std::memory_order_relaxed) + static_cast<int64_t>(usable);
        gLive.store(live, std::memory_order_relaxed);
        if (live > gPeak.load(std::memory_order_relaxed)) gPeak.store(live, std::memory_order_relaxed);
    }
    return p;
}

void Release(void* p) {
    // Deleting null is allowed and matches no counted allocation, so the counters must stay as
    // they are.
    if (p == nullptr) return;
    gLiveBlocks.store(gLiveBlocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    if (gTrackBytes.load(std::memory_order_relaxed)) {
        // The size has to be read before free, while the block still exists.
        gLive.store(gLive.load(std::memory_order_relaxed) - static_cast<int64_t>(CUEWRIGHT_USABLE_SIZE(p)),
                    std::memory_order_relaxed);
    }
    std::free(p);
}

// What the over-aligned forms of operator new made.
void ReleaseAligned(void* p, std::size_t alignment) {
#if defined(_WIN32)
    (void)alignment;
    if (p == nullptr) return;
    gLiveBlocks.store(gLiveBlocks.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    if (gTrackBytes.load(std::memory_order_relaxed)) {
        gLive.store(gLive.load(std::memory_order_relaxed) - static_cast<int64_t>(static_cast<std::size_t*>(p)[-2]),
                    std::memory_order_relaxed);
    }
    // The heap knows the block by its raw address, not by p.
    std::free(static_cast<void**>(p)[-1]);
#else
    (void)alignment;
    Release(p);
#endif
}

}  // namespace

namespace testsupport::alloccount {

uint64_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }
int64_t LiveBlocks() { return gLiveBlocks.load(std::memory_order_relaxed); }
void FailAllocation(uint64_t n) {
    // With 10 calls counted and n = 3 this stores 13: two calls succeed, and the third finds 12 +
    // 1 == 13 and fails.
    gFailAt.store(n == 0 ? 0 : gAllocations.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
}
int64_t LiveBytes() { return gLive.load(std::memory_order_relaxed); }
int64_t PeakBytes() { return gPeak.load(std::memory_order_relaxed); }
void TrackBytes(bool on) { gTrackBytes.store(on, std::memory_order_relaxed); }
// The peak restarts at the current live bytes, not at 0, so a later peak minus the live bytes at
// the reset gives the extra memory used.
void ResetPeak() { gPeak.store(gLive.load(std::memory_order_relaxed), std::memory_order_relaxed); }

}  // namespace testsupport::alloccount

void* operator new(std::size_t size) { return Allocate(size, 0, false); }
void* operator new[](std::size_t size) { return Allocate(size, 0, false); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
// The sized forms ignore the size, as the heap can tell it from the block.
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a), false); }
void* operator new[](std::size_t size, std::align_val_t a) {
    return Allocate(size, static_cast<std::size_t>(a), false);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a), true);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a), true);
}

// Kept apart from the plain forms because on Windows p is not the address that free needs.
void operator delete(void* p, std::align_val_t a) noexcept { ReleaseAligned(p, static_cast<std::size_t>(a)); }
void operator delete[](void* p, std::align_val_t a) noexcept { ReleaseAligned(p, static_cast<std::size_t>(a)); }
void operator delete(void* p, std::size_t, std::align_val_t a) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::size_t, std::align_val_t a) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(a));
}
void operator delete(void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(a));
}
void operator delete[](void* p, std::align_val_t a, const std::nothrow_t&) noexcept {
    ReleaseAligned(p, static_cast<std::size_t>(a));
}
