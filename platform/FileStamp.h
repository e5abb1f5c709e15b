// What a watcher compares to tell that a file has changed, taken with one
// status call on the path and without reading it: its size, its last
// modification time, its last status change time and its identity (device
// and inode on POSIX systems, the volume serial number and file index on
// Windows). A rewrite in place changes the size or the times; a new file
// renamed over the old one, as editors save, changes the identity.
//
// The modification time alone can be set back: a copy that keeps the
// source's time (cp -p, rsync -t --inplace, touch -r, a file manager's copy)
// may write other text of the same size into the same file under the time
// it had. The status change time is the system's own: every write and every
// setting of the times moves it, and no program can set it.
#pragma once

#include <cstdint>

namespace platform {

struct FileStamp {
    bool exists = false;        // false: nothing is there, or it cannot be looked at
    std::uint64_t size = 0;     // bytes
    std::int64_t modified = 0;  // the system's own units (ns on POSIX, 100 ns on Windows); only compared
    std::int64_t changed = 0;   // status change time (ctime, or ChangeTime), in the same units
    std::uint64_t device = 0;   // device, or volume serial number
    std::uint64_t file = 0;     // inode, or file index
};

inline bool operator==(const FileStamp& a, const FileStamp& b) {
    return a.exists == b.exists && a.size == b.size && a.modified == b.modified && a.changed == b.changed &&
           a.device == b.device && a.file == b.file;
}
inline bool operator!=(const FileStamp& a, const FileStamp& b) { return !(a == b); }

// The stamp of what `path` names now; a missing or unreachable path gives
// the stamp with `exists` false (all of whose other fields are 0). On
// Windows the path is tried as OpenForReading tries it (the ANSI code page,
// then UTF-16 for a UTF-8 path), and the look neither locks the file nor
// keeps an editor from deleting, renaming or replacing it.
FileStamp StampOf(const char* path);

}  // namespace platform
