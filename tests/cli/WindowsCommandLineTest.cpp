// The command line `report` starts `check` with on Windows: the system's
// own splitting of it gives back every word as it was.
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

}  // namespace
