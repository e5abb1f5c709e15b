// Everything that differs between the two deliverables, in one place.
//
// The macOS bundle (and the Linux build that stands in for it) and the
// Windows DLL differ in three behaviours: the separator between caption
// lines, the test for an absolute path, and the width of a millisecond value
// (the platform's `long`: 64-bit on macOS, 32-bit on Windows). Telling a
// file from a pipe or a device takes each system's own calls
// (FileKind.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

// Milliseconds as the platform's long integer.
using MSec = long;

#if defined(_WIN32)
static_assert(sizeof(MSec) == 4, "Windows milliseconds are 32-bit");
inline constexpr char kLineSeparator[] = "\r\n";
#else
static_assert(sizeof(MSec) == 8, "macOS milliseconds are 64-bit");
inline constexpr char kLineSeparator[] = "\r";
#endif
inline constexpr size_t kLineSeparatorLength = sizeof(kLineSeparator) - 1;

// A path is absolute when it has at least two characters and, on macOS,
// begins with '/', or, on Windows, has a drive colon as its second character
// ("C:..."). A lone "/" and, on Windows, "\Subs\a.srt" count as relative.
inline bool IsAbsolutePath(const char* path) {
    if (path[0] == '\0' || path[1] == '\0') return false;
#if defined(_WIN32)
    return path[1] == ':';
#else
    return path[0] == '/';
#endif
}

// True when the path opens as something other than a file or a folder: a
// named pipe, a socket, a terminal or another device. Reading one can wait
// for ever (a pipe without a writer, a terminal) or never end (an endless
// device), so such a path is refused as one that cannot be opened. False
// when the path does not open at all; the caller's own open then fails.
bool NamesStreamOrDevice(const char* path);

}  // namespace platform
