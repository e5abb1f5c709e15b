// The path of a built module for a program that loads it: the environment
// variable's value when it is set and not empty, else the path the build
// baked in.
#pragma once

#include <cstdlib>
#include <string>

namespace testsupport {

inline std::string BuiltModulePath(const char* environmentVariable, const char* builtPath) {
    if (const char* path = std::getenv(environmentVariable); path != nullptr && path[0] != '\0') return path;
    std::string path = builtPath;
#if defined(_WIN32)
    // A cross build bakes in the Unix path of the DLL; wine shows the Unix
    // root as drive Z:.
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
#endif
    return path;
}

}  // namespace testsupport
