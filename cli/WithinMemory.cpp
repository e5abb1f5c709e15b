/*
 * Turns an allocation failure inside a given run into a message and an exit status and, with glibc
 * alone, asks malloc to return freed memory to the system.
 */
#include <iostream>
#include <new>
#include <stdexcept>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "cli/Commands.h"

namespace cli {

int WithinMemory(const std::function<int()>& run) {
    try {
        return run();
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    std::cout.flush();
    std::cerr << "cuewright: out of memory; the file is too large for this machine\n";
    return kExitNoMemory;
}

void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace cli
