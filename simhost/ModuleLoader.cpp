// dlopen/dlsym on the macOS-like systems, LoadLibrary/GetProcAddress on
// Windows. Nothing else in the stand-in host depends on the platform.
#include "simhost/ModuleLoader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace simhost {

#if defined(_WIN32)

namespace {

std::string LastErrorText() {
    DWORD code = GetLastError();
    char* text = nullptr;
    DWORD length =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length != 0 ? std::string(text, length) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ')) {
        result.pop_back();
    }
    return "error " + std::to_string(code) + (result.empty() ? "" : ": " + result);
}

std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
    return wide;
}

// LoadLibrary looks a relative name up along the DLL search path (the
// executable's folder first), so the name is made absolute first: the file
// loaded is the one named, relative to the current folder as with dlopen.
// The altered search path then finds the DLL's own dependencies next to it.
std::wstring FullPath(const std::wstring& path) {
    DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) return path;
    std::wstring full(length, L'\0');
    length = GetFullPathNameW(path.c_str(), length, &full[0], nullptr);
    if (length == 0 || length >= full.size()) return path;
    full.resize(length);
    return full;
}

}  // namespace

LoadedLibrary::LoadedLibrary(const std::string& path) : mPath(path) {
    mHandle = LoadLibraryExW(FullPath(Widen(path)).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (mHandle == nullptr) throw ModuleError("cannot load " + path + ": " + LastErrorText());
}

LoadedLibrary::~LoadedLibrary() { FreeLibrary(static_cast<HMODULE>(mHandle)); }

SymbolAddress LoadedLibrary::symbol(const char* name) const {
    FARPROC address = GetProcAddress(static_cast<HMODULE>(mHandle), name);
    if (address == nullptr) throw ModuleError(mPath + " has no " + name + ": " + LastErrorText());
    return reinterpret_cast<SymbolAddress>(address);
}

#else

LoadedLibrary::LoadedLibrary(const std::string& path) : mPath(path) {
    mHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mHandle == nullptr) {
        const char* text = dlerror();
        throw ModuleError("cannot load " + path + ": " + (text != nullptr ? text : "unknown error"));
    }
}

LoadedLibrary::~LoadedLibrary() { dlclose(mHandle); }

SymbolAddress LoadedLibrary::symbol(const char* name) const {
    dlerror();
    void* address = dlsym(mHandle, name);
    if (address == nullptr) {
        const char* text = dlerror();
        throw ModuleError(mPath + " has no " + name + ": " + (text != nullptr ? text : "null symbol"));
    }
    return reinterpret_cast<SymbolAddress>(address);
}

#endif

}  // namespace simhost
