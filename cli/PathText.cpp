#include "cli/PathText.h"

#if defined(_WIN32)
#include "cli/WindowsProcess.h"
#endif

namespace cli {

std::filesystem::path PathOfArgument(const std::string& argument) {
#if defined(_WIN32)
    return std::filesystem::path(windows::Widened(argument));
#else
    return std::filesystem::path(argument);
#endif
}

std::string ArgumentOf(const std::filesystem::path& path) {
#if defined(_WIN32)
    std::string narrow;
    windows::Narrowed(path.native(), narrow);
    return narrow;
#else
    return path.string();
#endif
}

}  // namespace cli
