#include "platform/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/WindowsFiles.h"
#else
#include <unistd.h>
#endif

namespace platform {

#if defined(_WIN32)

namespace windows {

namespace {

bool HasByteAbove127(const char* text) {
    for (; *text != '\0'; ++text) {
        if (static_cast<unsigned char>(*text) > 127) return true;
    }
    return false;
}

// The path as UTF-16; empty when it is not valid UTF-8.
std::wstring WidePath(const char* path) {
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, &wide[0], length) != length) {
        return std::wstring();
    }
    wide.resize(static_cast<std::size_t>(length) - 1);
    return wide;
}

}  // namespace

HANDLE OpenShared(const char* path, DWORD access, DWORD flags) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE handle = CreateFileA(path, access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE && HasByteAbove127(path)) {
        const std::wstring wide = WidePath(path);
        if (!wide.empty())
            handle = CreateFileW(wide.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
    }
    return handle;
}

}  // namespace windows

OpenedFile OpenForReading(const char* path, OpenMode mode) {
    OpenedFile opened;
    // Unlike the runtime's own open, which denies deleting, the file is
    // shared for everything, so an editor may replace it while it is read.
    // A folder does not open, as it does not with fopen either.
    const HANDLE handle = windows::OpenShared(path, GENERIC_READ, FILE_ATTRIBUTE_NORMAL);
    if (handle == INVALID_HANDLE_VALUE) return opened;
    // The console ("CON", also as "con.srt" on older systems), pipes and
    // serial ports are not files on a disk.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
        CloseHandle(handle);
        opened.kind = FileKind::StreamOrDevice;
        return opened;
    }
    LARGE_INTEGER size{};
    if (GetFileSizeEx(handle, &size) && size.QuadPart > 0) opened.size = static_cast<std::uint64_t>(size.QuadPart);
    const int flags = _O_RDONLY | (mode == OpenMode::Text ? _O_TEXT : _O_BINARY);
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags);
    if (descriptor < 0) {
        CloseHandle(handle);
        return opened;
    }
    opened.file = _fdopen(descriptor, mode == OpenMode::Text ? "r" : "rb");
    if (opened.file == nullptr) {
        _close(descriptor);  // closes the handle too
        return opened;
    }
    opened.kind = FileKind::Regular;
    return opened;
}

void ReadAsBinary(std::FILE* file) { _setmode(_fileno(file), _O_BINARY); }

#else

OpenedFile OpenForReading(const char* path, OpenMode /*mode*/) {
    OpenedFile opened;
    // O_NONBLOCK keeps the open of a named pipe from waiting for a writer.
    // It changes nothing for the reads of a file or a folder, the only kinds
    // that are read.
    const int descriptor = open(path, O_RDONLY | O_NONBLOCK);
    if (descriptor < 0) return opened;
    struct stat status;
    if (fstat(descriptor, &status) != 0) {
        close(descriptor);
        return opened;
    }
    if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
        close(descriptor);
        opened.kind = FileKind::StreamOrDevice;
        return opened;
    }
    opened.file = fdopen(descriptor, "r");
    if (opened.file == nullptr) {
        close(descriptor);
        return opened;
    }
    opened.kind = S_ISREG(status.st_mode) ? FileKind::Regular : FileKind::Folder;
    if (opened.kind == FileKind::Regular && status.st_size > 0)
        opened.size = static_cast<std::uint64_t>(status.st_size);
    return opened;
}

void ReadAsBinary(std::FILE* /*file*/) {}

#endif

}  // namespace platform
