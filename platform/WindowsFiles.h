// Windows only: opening a path the way every look at a file on Windows
// opens it here, for OpenForReading and StampOf alike.
#pragma once

#if defined(_WIN32)

#include <windows.h>

namespace platform::windows {

// Opens an existing `path` with CreateFile for `access`, sharing reading,
// writing and deleting with everyone else: an editor that saves by writing
// over the file, by deleting it or by renaming a new one over it is never
// stopped by the plug-in's look. The path is first taken as the ANSI code
// page reads it; when that fails and it is valid UTF-8 with a byte above
// 127, once more as UTF-16. INVALID_HANDLE_VALUE when it does not open.
HANDLE OpenShared(const char* path, DWORD access, DWORD flags);

}  // namespace platform::windows

#endif
