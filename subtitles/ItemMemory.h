// Where the items of a file and their texts live. While a Filling lives on
// a thread, the objects that thread makes come from slabs of 64 KiB, each
// filled from its start, one object after the other: a load makes its items
// and texts in file order, so they lie side by side without a heap block of
// their own. A slab counts the objects in it not yet freed (and the Filling
// that fills it), and is returned to the heap when the count drops to zero;
// freeing an object does nothing else. So once every object is freed and
// the Filling has ended, no slab is left, whichever thread frees them.
//
// Outside a Filling, what a thread makes fills a slab of that thread's own,
// which stays held until the thread needs a new one: at most one slab a
// thread is kept that way (the loads of the parsers all fill).
// Objects larger than kLargestInSlab come from the global operator new.
#pragma once

#include <cstddef>
#include <new>
#include <string>

namespace subtitles {

inline constexpr std::size_t kSlabBytes = std::size_t(64) << 10;
inline constexpr std::size_t kLargestInSlab = std::size_t(4) << 10;

struct Slab;

// Where a thread puts its next object.
struct Cursor {
    bool filling;
    Slab* slab;
    char* next;
    char* end;
};

// Objects made on this thread from its construction to its destruction fill
// slabs. Fillings nest; each is used on the thread that made it.
class Filling {
public:
    Filling();
    ~Filling();
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    Cursor saved;  // the thread's cursor before
};

// `bytes` at an address that is a multiple of `alignment` (at most 16).
// Throws std::bad_alloc when no memory is left.
void* Allocate(std::size_t bytes, std::size_t alignment);
// Frees what Allocate(bytes, alignment) returned, with the same `bytes`.
void Release(void* pointer, std::size_t bytes) noexcept;

// The standard allocator interface on Allocate and Release, for the texts.
template <typename T>
struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <typename U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(Allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { Release(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
    template <typename U>
    bool operator!=(const Allocator<U>&) const noexcept { return false; }
};

// A caption's bytes, as a string whose buffer, when it does not fit the
// string itself, is taken from the slabs.
using Text = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

}  // namespace subtitles
