// The floor of a whole process that loads a subtitle file: it reads the
// file into memory and counts its lines, and does nothing else. Only the C
// library is used, so that the process starts as cheaply as a process can.
//
//   cuewright_floor FILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2) return 64;
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) return 66;
    struct stat info;
    if (fstat(fd, &info) != 0) return 66;
    const size_t size = static_cast<size_t>(info.st_size);
    char* bytes = static_cast<char*>(std::malloc(size + 1));
    if (bytes == nullptr) return 71;
    size_t got = 0;
    while (got < size) {
        const ssize_t n = read(fd, bytes + got, size - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    size_t lines = 0;
    for (const char* p = bytes; const void* hit = std::memchr(p, '\n', got - static_cast<size_t>(p - bytes));) {
        ++lines;
        p = static_cast<const char*>(hit) + 1;
    }
    std::printf("%zu\n", lines);
    return 0;
}
