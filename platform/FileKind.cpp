#include "platform/Platform.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)

bool NamesStreamOrDevice(const char* path) {
    // Opened as the C runtime opens a file for reading; a folder does not
    // open this way, as it does not with the runtime either.
    HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    // The console ("CON", also as "con.srt" on older systems), pipes and
    // serial ports are not files on a disk.
    return type != FILE_TYPE_DISK;
}

#else

bool NamesStreamOrDevice(const char* path) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK);
    if (descriptor < 0) return false;
    struct stat status;
    const bool known = fstat(descriptor, &status) == 0;
    close(descriptor);
    return known && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
}

#endif

}  // namespace platform
