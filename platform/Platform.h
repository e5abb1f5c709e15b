// Everything that differs between the two deliverables, in one place.
//
// The macOS bundle (and the Linux build that stands in for it) and the
// Windows DLL differ in three behaviours: the separator between caption
// lines, the test for an absolute path, and the width of a millisecond value
// (the platform's `long`: 64-bit on macOS, 32-bit on Windows). Opening a
// file for reading without waiting, and telling a file from a pipe or a
// device, take each system's own calls (OpenForReading.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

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

// Whether `milliseconds`, truncated toward zero, fits MSec: exactly when
// min - 1 < milliseconds < max + 1. For 64 bits, min - 1 rounds to min
// itself, which leaves out -2^63 alone, a value whose truncation does fit.
inline bool TruncatesToMSec(double milliseconds) {
    const double lowerBound = static_cast<double>(std::numeric_limits<MSec>::min()) - 1.0;
    const double upperBound = -static_cast<double>(std::numeric_limits<MSec>::min());
    return milliseconds > lowerBound && milliseconds < upperBound;
}

// Seconds, as the host hands them over (a float), to whole milliseconds of
// the platform's width: the product in double precision, truncated toward
// zero. NaN, and products whose truncated value does not fit, give the
// smallest value.
inline MSec SecondsToMSec(float seconds) {
    const double product = static_cast<double>(seconds) * 1000.0;
    if (!TruncatesToMSec(product)) return std::numeric_limits<MSec>::min();
    return static_cast<MSec>(product);
}

// What a path opens as, when opened for reading.
enum class FileKind {
    Unopenable,      // it does not open: missing, unreadable, or (on Windows) a folder
    Regular,         // a file
    Folder,          // a folder, which opens on POSIX systems; its first read fails
    StreamOrDevice,  // a named pipe, a socket, a terminal or another device
};

enum class OpenMode {
    Binary,
    Text,  // the C runtime's text mode: on Windows CR LF is read as LF and 0x1A ends the text
};

struct OpenedFile {
    FileKind kind = FileKind::Unopenable;
    // Open, and the caller's to close, for a Regular file or a Folder only.
    std::FILE* file = nullptr;
    // Bytes, as the system tells them for the open file (64-bit on every
    // platform); 0 when it does not know, as for some files that a kernel
    // makes up as they are read.
    std::uint64_t size = 0;
};

// Opens `path` for reading without ever waiting: a named pipe opened the
// usual way waits for a writer. The kind is told from the descriptor that
// was opened, so a path that is swapped for a pipe or a device after an
// earlier look is still seen for what it is. A pipe or a device is closed
// again and never read: reading one can wait for ever (a pipe without a
// writer, a terminal) or never end (an endless device).
//
// On Windows the path is first given to the C runtime as it is, which reads
// it in the ANSI code page; when that fails and the path is valid UTF-8 with
// a byte above 127, it is tried once more as UTF-16 with the wide-character
// open. A path that opened before opens the same file.
OpenedFile OpenForReading(const char* path, OpenMode mode);

// Makes a file opened in text mode, and not read yet, read its bytes as they
// are (on Windows; elsewhere the two modes are the same).
void ReadAsBinary(std::FILE* file);

}  // namespace platform
