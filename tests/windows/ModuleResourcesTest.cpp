// The version resource and the manifest of a module DLL (Cuewright.dll,
// CuewrightCue.dll), read through the same Windows functions that a file's
// properties page and the loader use.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::wstring Widen(const std::string& text) {
    // With -1 the first call returns the size including the terminating NUL: "1.2" gives 4, so the
    // string gets 3 characters. A result of 0 means failure and 1 an empty text; both leave an
    // empty string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, &wide[0], length);
    return wide;
}

// RT_VERSION and RT_MANIFEST as wide resource types, whatever UNICODE says.
const LPCWSTR kVersionType = MAKEINTRESOURCEW(16);
const LPCWSTR kManifestType = MAKEINTRESOURCEW(24);

const std::wstring kModuleFile = Widen(CUEWRIGHT_MODULE_FILE);
const std::wstring kVersion = Widen(CUEWRIGHT_VERSION);

// One node of a version resource: a header of three WORDs (total length,
// value length, type), a NUL-terminated UTF-16 key, the value, then the
// children, each part starting on a 4-byte boundary of the resource.
struct VersionBlock {
    std::wstring key;
    std::vector<VersionBlock> children;
};

// Rounds up to a multiple of 4: 70 becomes 72, and 72 stays 72.
size_t AlignTo4(size_t offset) { return (offset + 3) & ~size_t(3); }

// Parses the block at `offset` of `data`; false if it runs past `end`.
bool ParseBlock(const unsigned char* data, size_t offset, size_t end, VersionBlock& block) {
    WORD header[3];
    // The first test keeps the subtraction from wrapping, as size_t has no negative values.
    if (end < offset || end - offset < sizeof(header)) return false;
    std::memcpy(header, data + offset, sizeof(header));
    const size_t blockEnd = offset + header[0];
    // The length counts the header itself. Refusing less than 6 bytes also makes each child move
    // the loop below forward, so a zero length cannot keep it running for ever.
    if (header[0] < sizeof(header) || blockEnd > end) return false;

    size_t at = offset + sizeof(header);
    for (;; at += 2) {
        // A key without its NUL inside the block is refused. wchar_t has two bytes on Windows, so
        // each step takes one UTF-16 unit.
        if (at + 2 > blockEnd) return false;
        wchar_t c;
        std::memcpy(&c, data + at, 2);
        if (c == L'\0') break;
        block.key.push_back(c);
    }
    at = AlignTo4(at + 2);
    // For text the value length counts 2-byte units, otherwise bytes: a text length of 6 skips 12
    // bytes.
    const size_t valueBytes = header[2] == 1 ? size_t(header[1]) * 2 : header[1];  // type 1: text
    at = AlignTo4(at + valueBytes);
    while (at < blockEnd) {
        VersionBlock child;
        // A child may reach only to its parent's end. Its length is read again below because
        // VersionBlock does not keep it, and the sum is aligned to step over the padding: a child
        // of 30 bytes at offset 40 is followed by one at 72.
        if (!ParseBlock(data, at, blockEnd, child)) return false;
        WORD childLength;
        std::memcpy(&childLength, data + at, sizeof(childLength));
        block.children.push_back(child);
        at = AlignTo4(at + childLength);
    }
    return true;
}

class VersionResource : public ::testing::Test {
protected:
    void SetUp() override {
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(kModuleFile.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version resource, error " << GetLastError();
        data.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(kModuleFile.c_str(), 0, size, data.data()));
    }

    // The string of `name` in the U.S. English Unicode table, or nullptr.
    const wchar_t* stringValue(const std::wstring& name) {
        // 040904B0 is the language 0x0409 and the code page 1200 (0x04B0) in hex. The pointer
        // returned leads into data, so it holds only while that buffer is unchanged.
        const std::wstring path = L"\\StringFileInfo\\040904B0\\" + name;
        void* value = nullptr;
        UINT length = 0;
        if (!VerQueryValueW(data.data(), path.c_str(), &value, &length) || value == nullptr) return nullptr;
        return static_cast<const wchar_t*>(value);
    }

    std::vector<unsigned char> data;
};

TEST_F(VersionResource, FixedPartHoldsTheVersionWithZeroBuild) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", &value, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const VS_FIXEDFILEINFO* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);

    // MAKELONG takes the low word first, so version 1.2.3 gives 0x00010002 here and 0x00030000
    // below.
    const DWORD high = MAKELONG(CUEWRIGHT_VERSION_MINOR, CUEWRIGHT_VERSION_MAJOR);
    const DWORD low = MAKELONG(0, CUEWRIGHT_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, high);
    EXPECT_EQ(fixed->dwFileVersionLS, low);
    EXPECT_EQ(fixed->dwProductVersionMS, high);
    EXPECT_EQ(fixed->dwProductVersionLS, low);
    EXPECT_EQ(fixed->dwFileType, DWORD(VFT_DLL));
}

TEST_F(VersionResource, StringTableValues) {
    const struct {
        const wchar_t* name;
        std::wstring expected;
    } kCases[] = {
        {L"FileVersion", kVersion},
        {L"ProductVersion", kVersion},
        {L"FileDescription", Widen(CUEWRIGHT_MODULE_DESCRIPTION)},
        {L"InternalName", Widen(CUEWRIGHT_MODULE_PRODUCT)},
        {L"ProductName", Widen(CUEWRIGHT_MODULE_PRODUCT)},
        {L"OriginalFilename", Widen(CUEWRIGHT_MODULE_ORIGINAL_NAME)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        const wchar_t* value = stringValue(c.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(std::wstring(value), c.expected);
    }
}

TEST_F(VersionResource, CompanyAndCopyrightNameTheProject) {
    for (const wchar_t* name : {L"CompanyName", L"LegalCopyright"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        const wchar_t* value = stringValue(name);
        ASSERT_NE(value, nullptr);
        // Only the name is searched for, so the rest of both strings may change.
        EXPECT_NE(std::wstring(value).find(L"Cuewright"), std::wstring::npos)
            << testing::PrintToString(std::wstring(value));
    }
}

// The only language is U.S. English (0x0409) with code page 1200, announced
// once in VarFileInfo and present as the one string table.
TEST_F(VersionResource, OneStringTableForUsEnglishUnicode) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // One pair of language and code page is 4 bytes; a second pair would make it 8 and fail.
    ASSERT_EQ(length, 2 * sizeof(WORD));
    const WORD* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1200);

    // VerQueryValueW looks up paths that are already known, so showing that there is no further
    // table takes the raw resource. As a data file the DLL is mapped without running its entry
    // point.
    HMODULE module = LoadLibraryExW(kModuleFile.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), kVersionType);
    ASSERT_NE(resource, nullptr);
    const unsigned char* raw = static_cast<const unsigned char*>(LockResource(LoadResource(module, resource)));
    ASSERT_NE(raw, nullptr);
    VersionBlock root;
    const bool parsed = ParseBlock(raw, 0, SizeofResource(module, resource), root);
    // raw points into the mapped module, so parsing has to be over by now; root owns copies of the
    // keys and stays usable. Freeing before the assertion releases the module when parsing failed
    // too.
    FreeLibrary(module);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(root.key, L"VS_VERSION_INFO");

    std::vector<std::wstring> tables;
    for (const VersionBlock& child : root.children)
        if (child.key == L"StringFileInfo")
            for (const VersionBlock& table : child.children) tables.push_back(table.key);
    EXPECT_EQ(tables, std::vector<std::wstring>{L"040904B0"});
}

BOOL CALLBACK CollectId(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
    auto* ids = reinterpret_cast<std::vector<ULONG_PTR>*>(param);
    // A resource named by a string is stored as -1, so it shows up as a mismatch instead of being
    // lost. Returning TRUE keeps the enumeration going.
    ids->push_back(IS_INTRESOURCE(name) ? reinterpret_cast<ULONG_PTR>(name) : ULONG_PTR(-1));
    return TRUE;
}

class ManifestResource : public ::testing::Test {
protected:
    void SetUp() override {
        module = LoadLibraryExW(kModuleFile.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(module, nullptr) << "error " << GetLastError();
    }
    void TearDown() override {
        // TearDown runs even when the assertion in SetUp failed, and module is then null.
        if (module != nullptr) FreeLibrary(module);
    }
    HMODULE module = nullptr;
};

// A DLL's own manifest is resource 2 (1 would be an executable's).
TEST_F(ManifestResource, IsResourceTwoAlone) {
    std::vector<ULONG_PTR> ids;
    EnumResourceNamesW(module, kManifestType, CollectId, reinterpret_cast<LONG_PTR>(&ids));
    EXPECT_EQ(ids, std::vector<ULONG_PTR>{2});
}

TEST_F(ManifestResource, RequestsAsInvokerWithoutUiAccess) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(2), kManifestType);
    ASSERT_NE(resource, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, resource)));
    ASSERT_NE(bytes, nullptr);
    // The data need not end in a NUL, so the length comes from SizeofResource.
    const std::string manifest(bytes, SizeofResource(module, resource));

    const size_t start = manifest.find("<requestedExecutionLevel");
    ASSERT_NE(start, std::string::npos) << manifest;
    const size_t end = manifest.find('>', start);
    ASSERT_NE(end, std::string::npos);
    // The text is narrowed to this one element, so that attributes elsewhere in the manifest
    // cannot satisfy the checks.
    const std::string element = manifest.substr(start, end - start);
    EXPECT_NE(element.find("level=\"asInvoker\""), std::string::npos) << element;
    EXPECT_NE(element.find("uiAccess=\"false\""), std::string::npos) << element;
}

}  // namespace
