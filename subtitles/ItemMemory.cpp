#include "subtitles/ItemMemory.h"

#include <atomic>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define CUEWRIGHT_ITEM_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CUEWRIGHT_ITEM_MEMORY_ASAN 1
#endif
#endif
#if defined(CUEWRIGHT_ITEM_MEMORY_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace subtitles {
namespace {

}  // namespace

// The start of a slab. `live` counts the objects in it not yet freed, plus
// one while it is the slab a Filling fills.
struct alignas(16) Slab {
    std::atomic<std::size_t> live;
};

namespace {
constexpr std::size_t kFirstObject = sizeof(Slab);
static_assert(kSlabBytes % alignof(Slab) == 0 && (kSlabBytes & (kSlabBytes - 1)) == 0, "slab size");
static_assert(kLargestInSlab <= kSlabBytes / 8, "objects that fit a slab many times over");

// Plain pointers, so that nothing is registered to run when the thread ends.
thread_local Cursor tCursor{false, nullptr, nullptr, nullptr};
// Where a thread puts what it makes outside a Filling. Its slab stays held
// until the thread needs another: at most one slab a thread.
thread_local Cursor tLoose{false, nullptr, nullptr, nullptr};

Slab* SlabOf(void* pointer) {
    return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(pointer) & ~(std::uintptr_t(kSlabBytes) - 1));
}

// Checked builds mark the room no object holds, so that a read of a freed
// text or item is caught as it is on the heap. Objects then start on the
// sanitizer's 8-byte granules, so that each is marked exactly.
#if defined(CUEWRIGHT_ITEM_MEMORY_ASAN)
constexpr std::size_t kLeastAlignment = 8;
void MarkFree(void* p, std::size_t bytes) { ASAN_POISON_MEMORY_REGION(p, bytes); }
void MarkUsed(void* p, std::size_t bytes) { ASAN_UNPOISON_MEMORY_REGION(p, bytes); }
#else
constexpr std::size_t kLeastAlignment = 1;
void MarkFree(void*, std::size_t) {}
void MarkUsed(void*, std::size_t) {}
#endif

void FreeSlab(Slab* slab) {
    MarkUsed(slab, kSlabBytes);
    slab->~Slab();
    ::operator delete(static_cast<void*>(slab), std::align_val_t(kSlabBytes));
}

// One hold or one object less; the last one frees the slab.
void Drop(Slab* slab) {
    if (slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1) FreeSlab(slab);
}

// A fresh slab becomes the one the thread fills; the one it filled before
// is no longer held.
void TakeNewSlab(Cursor& cursor) {
    char* raw = static_cast<char*>(::operator new(kSlabBytes, std::align_val_t(kSlabBytes)));
    Slab* slab = new (raw) Slab{{1}};
    MarkFree(raw + kFirstObject, kSlabBytes - kFirstObject);
    Slab* previous = cursor.slab;
    cursor = Cursor{cursor.filling, slab, raw + kFirstObject, raw + kSlabBytes};
    if (previous != nullptr) Drop(previous);
}

}  // namespace

Filling::Filling() : saved(tCursor) { tCursor = Cursor{true, nullptr, nullptr, nullptr}; }

Filling::~Filling() {
    if (tCursor.slab != nullptr) Drop(tCursor.slab);
    tCursor = saved;
}

void* Allocate(std::size_t bytes, std::size_t alignment) {
    if (bytes > kLargestInSlab) return ::operator new(bytes);
    if (bytes == 0) bytes = 1;
    if (alignment < kLeastAlignment) alignment = kLeastAlignment;
    Cursor& cursor = tCursor.filling ? tCursor : tLoose;
    const auto alignUp = [alignment](char* p) {
        const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(p);
        return reinterpret_cast<char*>((at + alignment - 1) & ~(std::uintptr_t(alignment) - 1));
    };
    char* p = cursor.slab == nullptr ? nullptr : alignUp(cursor.next);
    if (p == nullptr || static_cast<std::size_t>(cursor.end - p) < bytes) {
        TakeNewSlab(cursor);
        p = alignUp(cursor.next);
    }
    cursor.next = p + bytes;
    cursor.slab->live.fetch_add(1, std::memory_order_relaxed);
    MarkUsed(p, bytes);
    return p;
}

void Release(void* pointer, std::size_t bytes) noexcept {
    if (pointer == nullptr) return;
    if (bytes > kLargestInSlab) {
        ::operator delete(pointer);
        return;
    }
    MarkFree(pointer, bytes == 0 ? 1 : bytes);
    Drop(SlabOf(pointer));
}

}  // namespace subtitles
