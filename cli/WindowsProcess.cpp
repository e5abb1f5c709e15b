#include "cli/WindowsProcess.h"

#if defined(_WIN32)

#include <windows.h>
// <shellapi.h> needs what <windows.h> declares.
#include <shellapi.h>

#include <mutex>

namespace cli::windows {

namespace {

// Child processes are made one at a time. A handle is inheritable only
// between its making and the child's start, under this lock, so a child
// started by another thread meanwhile cannot take the write end of a pipe
// that is not its own (which would keep that pipe open, and its reader
// waiting, until the wrong child ended).
std::mutex gStarting;

// `handle` as an inheritable copy, or `handle` itself when it is no handle
// (no console, a closed standard stream).
HANDLE InheritableCopy(HANDLE handle, bool& copied) {
    copied = false;
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return handle;
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
        return handle;
    }
    copied = true;
    return copy;
}

}  // namespace

std::wstring CommandLine(const std::vector<std::wstring>& words) {
    std::wstring line;
    for (const std::wstring& word : words) {
        if (!line.empty()) line += L' ';
        if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            line += word;
            continue;
        }
        line += L'"';
        size_t backslashes = 0;
        for (wchar_t c : word) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, L'\\');
        line += L'"';
    }
    return line;
}

std::wstring Widened(const std::string& text) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
    return wide;
}

bool Narrowed(const std::wstring& wide, std::string& narrow) {
    narrow.clear();
    if (wide.empty()) return true;
    const int size = static_cast<int>(wide.size());
    // UTF-8 holds every character; a lone surrogate alone fails it, and is
    // then written as U+FFFD. Another code page writes what it lacks as
    // its default character, without looking for a look-alike.
    const bool utf8 = GetACP() == CP_UTF8;
    DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    BOOL* usedDefault = utf8 ? nullptr : &defaulted;
    int length = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, usedDefault);
    bool exact = length > 0;
    if (!exact) {
        flags = 0;
        length = WideCharToMultiByte(CP_ACP, flags, wide.data(), size, nullptr, 0, nullptr, nullptr);
        if (length <= 0) return false;
    }
    narrow.resize(static_cast<size_t>(length));
    WideCharToMultiByte(CP_ACP, flags, wide.data(), size, narrow.data(), length, nullptr,
                        exact ? usedDefault : nullptr);
    return exact && !defaulted;
}

bool CommandLineWords(std::vector<std::string>& words, std::string& problem) {
    words.clear();
    problem.clear();
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        problem = "cannot read the command line";
        return false;
    }
    for (int i = 0; i < count; ++i) {
        std::string word;
        // The program's own name is not a word the tool reads.
        if (!Narrowed(wide[i], word) && i > 0 && problem.empty()) {
            problem = "\"" + word + "\" has characters that this system's code page (" + std::to_string(GetACP()) +
                      ") cannot hold ('?' stands for each); Windows 10 version 1903 and later give the tool UTF-8, "
                      "which holds every name";
        }
        words.push_back(std::move(word));
    }
    LocalFree(wide);
    return problem.empty();
}

std::wstring ExecutablePath() {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0 || length >= buffer.size()) return std::wstring();
    buffer.resize(length);
    return buffer;
}

Finished RunReadingOutput(const std::wstring& program, const std::vector<std::wstring>& words) {
    Finished finished;
    std::wstring line = CommandLine(words);  // CreateProcessW may write into it
    PROCESS_INFORMATION process{};
    HANDLE reading = nullptr;
    {
        std::lock_guard<std::mutex> lock(gStarting);
        SECURITY_ATTRIBUTES inherit{};
        inherit.nLength = sizeof inherit;
        inherit.bInheritHandle = TRUE;
        HANDLE writing = nullptr;
        if (!CreatePipe(&reading, &writing, &inherit, 0)) return finished;
        SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
        bool inputCopied = false, errorCopied = false;
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = InheritableCopy(GetStdHandle(STD_INPUT_HANDLE), inputCopied);
        startup.hStdOutput = writing;
        startup.hStdError = InheritableCopy(GetStdHandle(STD_ERROR_HANDLE), errorCopied);
        finished.started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &process) != 0;
        // Only the child holds the write end now: the pipe ends when it does.
        CloseHandle(writing);
        if (inputCopied) CloseHandle(startup.hStdInput);
        if (errorCopied) CloseHandle(startup.hStdError);
    }
    if (!finished.started) {
        CloseHandle(reading);
        return finished;
    }
    CloseHandle(process.hThread);
    // Read to the end (the child's end of the pipe closed) before waiting: a
    // child whose output fills the pipe waits for it to be read.
    char buffer[1 << 16];
    DWORD got = 0;
    while (ReadFile(reading, buffer, sizeof buffer, &got, nullptr)) finished.output.append(buffer, got);
    CloseHandle(reading);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    finished.status = GetExitCodeProcess(process.hProcess, &status) ? status : ~0ul;
    CloseHandle(process.hProcess);
    return finished;
}

}  // namespace cli::windows

#endif
