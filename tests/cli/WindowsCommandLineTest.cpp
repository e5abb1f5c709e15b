// The command line `report` starts `check` with on Windows: the system's
// own splitting of it gives back every word as it was; and a word's
// narrowing into the code page.
#include "cli/WindowsProcess.h"

#include <gtest/gtest.h>
// <shellapi.h> needs what <windows.h> declares.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> SplitBySystem(const std::wstring& line) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(line.c_str(), &count);
    std::vector<std::wstring> split;
    for (int i = 0; i < count; ++i) split.emplace_back(words[i]);
    LocalFree(words);
    return split;
}

TEST(WindowsCommandLine, TheSystemSplitsOutEveryWordAsItWas) {
    const std::wstring tool = L"C:\\Program Files\\Cuewright\\cuewright.exe";
    const std::vector<std::wstring> words = {
        L"check",
        L"Act 1.srt",                 // a blank
        L"",                          // nothing
        L"say \"hi\".srt",            // quotes
        L"C:\\Shows\\Act 2\\",        // a backslash last, inside quotes
        L"C:\\Shows\\",               // the same with no blank
        L"a\\\\\"b",                  // backslashes before a quote
        L"\\\\server\\share\\x.srt",  // backslashes followed by no quote
        L"tab\there",
        L"trailing\\\\ space \\\\",
    };
    for (const std::wstring& word : words) {
        const std::wstring line = cli::windows::CommandLine({tool, word, L"last"});
        const std::vector<std::wstring> split = SplitBySystem(line);
        ASSERT_EQ(split.size(), 3u) << std::string(line.begin(), line.end());
        EXPECT_EQ(split[0], tool);
        EXPECT_EQ(split[1], word) << std::string(line.begin(), line.end());
        EXPECT_EQ(split[2], L"last");
    }
}

TEST(WindowsCommandLine, PlainWordsStayUnquoted) {
    EXPECT_EQ(cli::windows::CommandLine({L"C:\\bin\\cuewright.exe", L"check", L"--json", L"a\\b.srt"}),
              L"C:\\bin\\cuewright.exe check --json a\\b.srt");
}

// This program has no manifest of its own: its code page is the system's,
// Western under wine as on most Windows systems.
TEST(WindowsCommandLine, ALetterTheCodePageLacksStandsAsAQuestionMarkNotALookAlike) {
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are those of code page 1252, not " << GetACP();
    std::string narrow;
    EXPECT_TRUE(cli::windows::Narrowed(L"caf\u00e9 \u2013 1.srt", narrow));
    EXPECT_EQ(narrow, "caf\xe9 \x96 1.srt");
    // A look-alike would make it "Lodz.srt", another file.
    EXPECT_FALSE(cli::windows::Narrowed(L"\u0141\u00f3d\u017a.srt", narrow));
    EXPECT_EQ(narrow,
              "?\xf3"
              "d?.srt");
    EXPECT_FALSE(cli::windows::Narrowed(L"\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u5b57\u5e55.srt", narrow));
    EXPECT_TRUE(cli::windows::Narrowed(L"", narrow));
    EXPECT_EQ(narrow, "");
}

}  // namespace
