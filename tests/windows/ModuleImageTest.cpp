// A module DLL (Cuewright.dll, CuewrightCue.dll) as the host's loader meets it: an x86-64 DLL whose one
// export is GetActorInfo and which needs no DLL beyond those of Windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "PeFile.h"

namespace {

std::string LowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

class ModuleImage : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(image.error(), ""); }
    PeFile image{CUEWRIGHT_MODULE_FILE};
};

TEST_F(ModuleImage, IsAnX8664Dll) {
    EXPECT_EQ(image.fileHeader().Machine, IMAGE_FILE_MACHINE_AMD64);
    EXPECT_TRUE(image.fileHeader().Characteristics & IMAGE_FILE_DLL);
}

TEST_F(ModuleImage, ExportsGetActorInfoAlone) {
    const PeFile::ExportTable table = image.exports();
    ASSERT_EQ(image.error(), "");
    // One slot in the address table: nothing is exported by ordinal only.
    EXPECT_EQ(table.functionCount, 1u);
    ASSERT_EQ(table.named.size(), 1u);
    EXPECT_EQ(table.named[0].name, "GetActorInfo");  // undecorated
    // Code inside the DLL, not a forwarder to another one.
    const IMAGE_SECTION_HEADER* section = image.sectionOf(table.named[0].rva);
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->Characteristics & IMAGE_SCN_MEM_EXECUTE);
}

// The compiler's runtime (libgcc, libstdc++, winpthread) is inside the DLL;
// what it imports comes with Windows, the C runtime among it.
TEST_F(ModuleImage, ImportsWindowsDllsOnly) {
    const std::vector<std::string> imports = image.importedDlls();
    ASSERT_EQ(image.error(), "");
    static const char* const kWindowsDlls[] = {
        "kernel32.dll", "msvcrt.dll", "ucrtbase.dll", "ntdll.dll", "user32.dll", "advapi32.dll",
        "shell32.dll",  "ole32.dll",  "oleaut32.dll", "gdi32.dll", "ws2_32.dll",
    };
    bool hasCRuntime = false;
    for (const std::string& import : imports) {
        SCOPED_TRACE(import);
        const std::string name = LowerCase(import);
        const bool apiSet = name.rfind("api-ms-win-", 0) == 0;
        EXPECT_TRUE(apiSet ||
                    std::find(std::begin(kWindowsDlls), std::end(kWindowsDlls), name) != std::end(kWindowsDlls));
        hasCRuntime |= name == "msvcrt.dll" || name == "ucrtbase.dll" || name.rfind("api-ms-win-crt-", 0) == 0;
    }
    EXPECT_TRUE(hasCRuntime) << "the C runtime should be linked dynamically";
}

// The loader resolves the DLL's imports, runs its initialisation and finds
// the entry point where the export table says it is.
TEST(ModuleLoading, LoaderFindsGetActorInfo) {
    PeFile image(CUEWRIGHT_MODULE_FILE);
    const PeFile::ExportTable table = image.exports();
    ASSERT_EQ(image.error(), "");
    ASSERT_EQ(table.named.size(), 1u);

    HMODULE module = LoadLibraryA(CUEWRIGHT_MODULE_FILE);
    ASSERT_NE(module, nullptr) << "LoadLibrary failed, error " << GetLastError();
    FARPROC entry = GetProcAddress(module, "GetActorInfo");
    EXPECT_NE(entry, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(entry) - reinterpret_cast<uintptr_t>(module), table.named[0].rva);
    FreeLibrary(module);
}

}  // namespace
