// Marks the module's entry point, GetActorInfo, the one symbol the host looks
// up and the only one a module exports. Declare it extern "C" as well, so its
// name stays undecorated.
//
// On Windows it becomes the DLL's only export: once a symbol is marked
// dllexport, the mingw linker exports nothing else. The ELF module and the
// macOS bundle list it as their one export (platform/ModuleExports.map,
// platform/macos/ModuleExports.txt); the attribute keeps it visible in a
// build with -fvisibility=hidden as well.
#pragma once

#if defined(_WIN32)
#define CUEWRIGHT_EXPORT __declspec(dllexport)
#else
#define CUEWRIGHT_EXPORT __attribute__((visibility("default")))
#endif
