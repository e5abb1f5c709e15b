// Windows only: the words of a command line, the tool's own and those it
// starts another program with, and running that program with its standard
// output read through a pipe, as `report` runs `check --json` for each file.
#pragma once

#if defined(_WIN32)

#include <string>
#include <vector>

namespace cli::windows {

// The command line that gives the program `words` back as its arguments,
// as the C runtime (and CommandLineToArgvW) splits a command line: a word
// with a blank or a quote, or an empty one, is quoted; inside quotes a
// quote is escaped with a backslash, and backslashes are doubled only
// where a quote follows them.
std::wstring CommandLine(const std::vector<std::wstring>& words);

// Text in the process's ANSI code page (UTF-8, where the system honours
// the tool's manifest) as UTF-16.
std::wstring Widened(const std::string& text);

// UTF-16 text in the process's ANSI code page; false when a character has
// no place there (it stands as '?', never as a look-alike of it, which
// would name another file: "Łódź.srt" is not "Lodz.srt").
bool Narrowed(const std::wstring& wide, std::string& narrow);

// The words of the tool's own command line, from the system's UTF-16 text
// of it, each Narrowed. False, with a sentence for the user in `problem`,
// when a word after the program's name has a character the code page
// lacks: the C runtime's own words would hold a look-alike in its place.
bool CommandLineWords(std::vector<std::string>& words, std::string& problem);

// The path of the running executable; empty when the system won't say.
std::wstring ExecutablePath();

struct Finished {
    bool started = false;      // false: the program could not be run
    unsigned long status = 0;  // its exit code (~0 when the system won't say)
    std::string output;        // what it wrote on its standard output
};

// Runs `program` with `words` (the first is its own name) and waits for
// it, reading its standard output whole while it runs; its standard input
// and error are this process's. Threads may call it at once: each child
// inherits its own pipe and nothing else of the others'.
Finished RunReadingOutput(const std::wstring& program, const std::vector<std::wstring>& words);

}  // namespace cli::windows

#endif
