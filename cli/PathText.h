// A path's text at the tool's borders. The command line gives a path in the
// system's narrow encoding: the bytes as they stand on Linux and macOS, the
// process's ANSI code page on Windows, where the system holds names in
// UTF-16 (and the standard library's own narrow reading of them is
// neither). The tool's manifest (cli/Tool.manifest) asks Windows for UTF-8
// as that code page, so that every name passes: those of the command line
// (read from its UTF-16 text, cli/WindowsProcess.h), those the C runtime
// and the module open, and those `report` hands the `check` it runs. Pages
// and JSON documents name a path in UTF-8.
#pragma once

#include <filesystem>
#include <string>

namespace cli {

// A path given on the command line (or made from words given there).
std::filesystem::path PathOfArgument(const std::string& argument);

// The path in UTF-8, for a document or a page.
inline std::string Utf8Of(const std::filesystem::path& path) { return path.u8string(); }

// The path as the command line and the module name it: the system's narrow
// encoding (the ANSI code page on Windows, where a character it lacks
// stands as '?').
std::string ArgumentOf(const std::filesystem::path& path);

// An argument as it must stand in a command the tool prints for the user to
// paste: as it is where it holds only ASCII letters, digits and "_-./:+,=@%"
// (on Windows "_-./:\+@"), else quoted for the system's shell (a POSIX
// shell: in single quotes, each quote in it as '\''; Windows: in double
// quotes, which a name there cannot hold). A name that starts with '-' gets
// "./" before it, so that it is not read as an option.
std::string ShellWord(const std::string& argument);

// A path given on the command line, in UTF-8.
inline std::string Utf8OfArgument(const std::string& argument) { return Utf8Of(PathOfArgument(argument)); }

}  // namespace cli
