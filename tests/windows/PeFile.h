// A reader for the PE file of a DLL, as the loader sees it on disk: headers,
// sections, and the export and import tables. Every read is checked against
// the file's size, so a damaged image fails a test instead of crashing it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class PeFile {
public:
    // Reads and checks the headers; error() says what went wrong, if anything.
    explicit PeFile(const std::string& path);

    const std::string& error() const { return mError; }
    const IMAGE_FILE_HEADER& fileHeader() const { return mFileHeader; }
    const IMAGE_OPTIONAL_HEADER64& optionalHeader() const { return mOptionalHeader; }

    struct Export {
        std::string name;
        uint32_t rva;  // of the function; a forwarder's RVA points into the export table
    };
    struct ExportTable {
        uint32_t functionCount = 0;  // entries of the address table, named or not
        std::vector<Export> named;
    };
    // The export directory, or an empty table with error() set.
    ExportTable exports();

    // Names of the DLLs the import directory lists, in its order.
    std::vector<std::string> importedDlls();

    // The section holding an RVA, or null.
    const IMAGE_SECTION_HEADER* sectionOf(uint32_t rva) const;

private:
    bool Fail(const std::string& what);
    size_t offsetOf(uint32_t rva) const;  // npos when outside every section
    template <class T>
    bool readAt(size_t offset, T& out) const {
        if (offset > mBytes.size() || mBytes.size() - offset < sizeof(T)) return false;
        std::memcpy(&out, mBytes.data() + offset, sizeof(T));
        return true;
    }
    template <class T>
    bool readRva(uint32_t rva, T& out) const {
        size_t offset = offsetOf(rva);
        return offset != npos && readAt(offset, out);
    }
    bool readStringRva(uint32_t rva, std::string& out) const;

    static constexpr size_t npos = static_cast<size_t>(-1);
    std::vector<unsigned char> mBytes;
    std::string mError;
    IMAGE_FILE_HEADER mFileHeader{};
    IMAGE_OPTIONAL_HEADER64 mOptionalHeader{};
    std::vector<IMAGE_SECTION_HEADER> mSections;
};
