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

}  // namespace cli
