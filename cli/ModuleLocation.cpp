#include "cli/ModuleLocation.h"

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#include <cstdint>
#else
#include <unistd.h>
#endif

#include <cstdio>
#include <vector>

namespace cli {

namespace {

// The path of the running executable, or argv[0] when the system won't say.
std::string ExecutablePath(const char* argv0) {
#if defined(_WIN32)
    std::vector<char> buffer(32768);
    DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length > 0 && length < buffer.size()) return std::string(buffer.data(), length);
#elif defined(__APPLE__)
    uint32_t size = 0;
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1);
    if (_NSGetExecutablePath(buffer.data(), &size) == 0) return std::string(buffer.data());
#else
    std::vector<char> buffer(4096);
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length > 0) return std::string(buffer.data(), static_cast<size_t>(length));
#endif
    return argv0 != nullptr ? argv0 : "";
}

bool Exists(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

std::string ModulePathFor(const char* argv0, const std::string& fileName) {
    std::string executable = ExecutablePath(argv0);
    size_t slash = executable.find_last_of("/\\");
    std::string folder = slash == std::string::npos ? std::string(".") : executable.substr(0, slash);
    // In the build tree the module is next to the tool; once installed, the
    // tool is in bin/ and the module in plugins/.
    const std::string besideTool = folder + "/" + fileName;
    const std::string installed = folder + "/../plugins/" + fileName;
    if (Exists(besideTool) || !Exists(installed)) return besideTool;
    return installed;
}

}  // namespace

std::string DefaultModulePath(const char* argv0, Module module) {
    return ModulePathFor(argv0, module == Module::Cue ? CUEWRIGHT_CUE_MODULE_FILE_NAME : CUEWRIGHT_MODULE_FILE_NAME);
}

}  // namespace cli
