/*
 * Takes a snapshot of a path's metadata: its size, its write and change times, and the device and
 * file numbers that identify it. One StampOf is built for Windows and another for other systems,
 * filling the same fields. Each returns a default-constructed stamp if a query fails.
 */
#include "platform/FileStamp.h"

#if defined(_WIN32)
#include <windows.h>

#include "platform/WindowsFiles.h"
#else
#include <sys/stat.h>
#endif

namespace platform {

#if defined(_WIN32)

FileStamp StampOf(const char* path) {
    FileStamp stamp;
    // Opened for its attributes alone (which reads nothing and takes no
    // lock); a folder opens only with backup semantics.
    const HANDLE handle = windows::OpenShared(path, FILE_READ_ATTRIBUTES, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) return stamp;
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO times{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0 &&
                       GetFileInformationByHandleEx(handle, FileBasicInfo, &times, sizeof(times)) != 0;
    CloseHandle(handle);
    if (!known) return stamp;
    stamp.exists = true;
    // The cast must come before the shift, since shifting a 32-bit DWORD by 32 is undefined. High
    // 1 and low 5 give 4294967301.
    stamp.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // Counts 100-nanosecond ticks since 1601, where the other branch counts nanoseconds since
    // 1970.
    stamp.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                               info.ftLastWriteTime.dwLowDateTime);
    stamp.changed = times.ChangeTime.QuadPart;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return stamp;
}

#else

namespace {

std::int64_t Nanoseconds(const struct timespec& time) {
    // Widened before multiplying, so a 32-bit tv_sec cannot overflow: 2 s and 5 ns give
    // 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

FileStamp StampOf(const char* path) {
    FileStamp stamp;
    struct stat status;
    // Follows symbolic links, so the stamp describes the target and a dangling link yields the
    // default stamp.
    if (stat(path, &status) != 0) return stamp;
    stamp.exists = true;
    stamp.size = static_cast<std::uint64_t>(status.st_size);
#if defined(__APPLE__)
    const struct timespec& modified = status.st_mtimespec;
    const struct timespec& changed = status.st_ctimespec;
#else
    const struct timespec& modified = status.st_mtim;
    const struct timespec& changed = status.st_ctim;
#endif
    stamp.modified = Nanoseconds(modified);
    stamp.changed = Nanoseconds(changed);
    stamp.device = static_cast<std::uint64_t>(status.st_dev);
    stamp.file = static_cast<std::uint64_t>(status.st_ino);
    return stamp;
}

#endif

}  // namespace platform
