// Marks the module's entry point, GetActorInfo, the one symbol the host looks
// up. Declare it extern "C" as well, so its name stays undecorated.
//
// On Windows it becomes the DLL's only export: once a symbol is marked
// dllexport, the mingw linker exports nothing else. The macOS bundle keeps
// default visibility for all its non-static symbols; the attribute keeps the
// entry point visible even in a build with -fvisibility=hidden.
#pragma once

#if defined(_WIN32)
#define CUEWRIGHT_EXPORT __declspec(dllexport)
#else
#define CUEWRIGHT_EXPORT __attribute__((visibility("default")))
#endif

// Marks what a module links in but keeps out of the symbols it leaves
// visible (a DLL exports only what is marked for export anyway).
#if defined(_WIN32)
#define CUEWRIGHT_INTERNAL
#else
#define CUEWRIGHT_INTERNAL __attribute__((visibility("hidden")))
#endif
