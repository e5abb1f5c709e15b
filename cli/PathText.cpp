/*
 * Turns command-line arguments into filesystem paths and back, through wide text on Windows and
 * unchanged elsewhere, and quotes an argument for a pasted command.
 */
#include "cli/PathText.h"

#if defined(_WIN32)
#include "cli/WindowsProcess.h"
#endif

namespace cli {

std::filesystem::path PathOfArgument(const std::string& argument) {
#if defined(_WIN32)
    return std::filesystem::path(windows::Widened(argument));
#else
    return std::filesystem::path(argument);
#endif
}

std::string ArgumentOf(const std::filesystem::path& path) {
#if defined(_WIN32)
    std::string narrow;
    windows::Narrowed(path.native(), narrow);
    return narrow;
#else
    return path.string();
#endif
}

std::string ShellWord(const std::string& argument) {
    std::string word = argument.rfind('-', 0) == 0 ? "./" + argument : argument;
#if defined(_WIN32)
    const char* const kPlain = "_-./:\\+@";
#else
    const char* const kPlain = "_-./:+,=@%";
#endif
    // An empty word does not count as plain: it comes out as a pair of quotes, so it still stands
    // as an argument in the pasted command.
    const bool plain = !word.empty() && word.find_first_not_of(std::string("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN"
                                                                           "OPQRSTUVWXYZ0123456789") +
                                                               kPlain) == std::string::npos;
    if (plain) return word;
#if defined(_WIN32)
    return "\"" + word + "\"";
#else
    std::string quoted = "'";
    // A POSIX shell knows no escape inside single quotes, so each quote closes the string, adds an
    // escaped one and opens it again: it's becomes 'it'\''s'.
    for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
#endif
}

}  // namespace cli
