// The operating system's loader: open a shared library by path and look up
// one exported symbol. The only file of the stand-in host that differs by
// platform is ModuleLoader.cpp.
#pragma once

#include <stdexcept>
#include <string>

namespace simhost {

// A library that could not be opened or lacks a symbol; what() carries the
// loader's own error text.
class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An exported function, as the loader hands it out; cast it to its real type.
using SymbolAddress = void (*)();

// An open shared library, closed again when the object goes.
class LoadedLibrary {
public:
    // Throws ModuleError with the loader's text when the library cannot be
    // opened.
    explicit LoadedLibrary(const std::string& path);
    ~LoadedLibrary();

    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Throws ModuleError with the loader's text when the library does not
    // export `name`.
    SymbolAddress symbol(const char* name) const;

    const std::string& path() const { return mPath; }

private:
    std::string mPath;
    void* mHandle = nullptr;
};

}  // namespace simhost
