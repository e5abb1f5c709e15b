/*
 * Reads a 64-bit PE image from disk as plain bytes and tells which names it exports and which DLLs
 * it imports, without loading it. The constructor checks the headers in file order, each giving
 * the offset of the next, and ends with the section table. The export and import queries depend on
 * that table, because the image's directories hold addresses in memory that must be turned into
 * file offsets. Failures are recorded as text and the first one stays, so callers check the error
 * after construction and after each query.
 */
#include "PeFile.h"

#include <fstream>
#include <iterator>

PeFile::PeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Fail("cannot open " + path);
        return;
    }
    mBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    IMAGE_DOS_HEADER dos;
    if (!readAt(0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE) {
        Fail("no MZ header");
        return;
    }
    const size_t nt = static_cast<size_t>(dos.e_lfanew);
    DWORD signature = 0;
    if (!readAt(nt, signature) || signature != IMAGE_NT_SIGNATURE) {
        Fail("no PE signature");
        return;
    }
    const size_t fileHeaderAt = nt + sizeof(signature);
    if (!readAt(fileHeaderAt, mFileHeader)) {
        Fail("truncated file header");
        return;
    }
    const size_t optionalAt = fileHeaderAt + sizeof(IMAGE_FILE_HEADER);
    WORD magic = 0;
    // The magic is read first because a 32-bit image lays out this header differently, and the
    // structure used next fits PE32+ only.
    if (!readAt(optionalAt, magic) || magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) {
        Fail("not a PE32+ image");
        return;
    }
    if (mFileHeader.SizeOfOptionalHeader < sizeof(IMAGE_OPTIONAL_HEADER64) || !readAt(optionalAt, mOptionalHeader)) {
        Fail("truncated optional header");
        return;
    }
    // The section table starts where the file header says the optional header ends, which need not
    // be the size of the structure.
    const size_t sectionsAt = optionalAt + mFileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < mFileHeader.NumberOfSections; ++i) {
        IMAGE_SECTION_HEADER section;
        if (!readAt(sectionsAt + i * sizeof(section), section)) {
            Fail("truncated section table");
            return;
        }
        mSections.push_back(section);
    }
}

bool PeFile::Fail(const std::string& what) {
    if (mError.empty()) mError = what;
    return false;
}

const IMAGE_SECTION_HEADER* PeFile::sectionOf(uint32_t rva) const {
    for (const IMAGE_SECTION_HEADER& section : mSections) {
        // A virtual size of 0 falls back to the raw size. Testing the lower bound first keeps the
        // subtraction below from wrapping.
        const uint32_t size = section.Misc.VirtualSize ? section.Misc.VirtualSize : section.SizeOfRawData;
        if (rva >= section.VirtualAddress && rva - section.VirtualAddress < size) return &section;
    }
    return nullptr;
}

size_t PeFile::offsetOf(uint32_t rva) const {
    const IMAGE_SECTION_HEADER* section = sectionOf(rva);
    // A section can be larger in memory than in the file: with VirtualAddress 0x1000, a virtual
    // size of 0x500 and 0x400 raw bytes, 0x1450 lies in the section but has no file offset.
    if (section == nullptr || rva - section->VirtualAddress >= section->SizeOfRawData) return npos;
    return size_t(section->PointerToRawData) + (rva - section->VirtualAddress);
}

bool PeFile::readStringRva(uint32_t rva, std::string& out) const {
    size_t offset = offsetOf(rva);
    if (offset == npos) return false;
    out.clear();
    // Without a NUL before the end of the file the result is false, and out then holds the bytes
    // read so far.
    for (; offset < mBytes.size(); ++offset) {
        if (mBytes[offset] == 0) return true;
        out.push_back(static_cast<char>(mBytes[offset]));
    }
    return false;
}

PeFile::ExportTable PeFile::exports() {
    ExportTable table;
    const IMAGE_DATA_DIRECTORY& directory = mOptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0) return table;  // exports nothing

    IMAGE_EXPORT_DIRECTORY exportDirectory;
    if (!readRva(directory.VirtualAddress, exportDirectory)) {
        Fail("export directory outside the sections");
        return table;
    }
    table.functionCount = exportDirectory.NumberOfFunctions;
    // Names and ordinals are parallel tables with entries of 4 and 2 bytes. An ordinal entry is an
    // index into the address table, without the ordinal base, hence the check against
    // NumberOfFunctions.
    for (DWORD i = 0; i < exportDirectory.NumberOfNames; ++i) {
        DWORD nameRva = 0;
        WORD ordinalIndex = 0;
        if (!readRva(exportDirectory.AddressOfNames + 4 * i, nameRva) ||
            !readRva(exportDirectory.AddressOfNameOrdinals + 2 * i, ordinalIndex) ||
            ordinalIndex >= exportDirectory.NumberOfFunctions) {
            Fail("damaged export name table");
            return {};
        }
        Export entry;
        DWORD functionRva = 0;
        if (!readStringRva(nameRva, entry.name) ||
            !readRva(exportDirectory.AddressOfFunctions + 4 * ordinalIndex, functionRva)) {
            Fail("damaged export address table");
            return {};
        }
        entry.rva = functionRva;
        table.named.push_back(entry);
    }
    return table;
}

std::vector<std::string> PeFile::importedDlls() {
    std::vector<std::string> names;
    const IMAGE_DATA_DIRECTORY& directory = mOptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return names;
    for (uint32_t rva = directory.VirtualAddress;; rva += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        if (!readRva(rva, descriptor)) {
            Fail("import directory outside the sections");
            return {};
        }
        if (descriptor.Name == 0) break;  // the all-zero entry ends the list
        std::string name;
        if (!readStringRva(descriptor.Name, name)) {
            Fail("damaged import name");
            return {};
        }
        names.push_back(name);
    }
    return names;
}
