#include "cli/Help.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace cli {

namespace {

constexpr std::size_t kWidth = 79;
// Where an option's text starts, and an exit status's.
constexpr std::size_t kOptionColumn = 20;
constexpr std::size_t kExitColumn = 8;

// The words of `text`: runs between spaces, where a bracketed group of a
// synopsis ("[--encoding NAME]", "(--by TIME | --sync A=TIME)") counts as
// one word.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    int depth = 0;
    for (char c : text) {
        if (c == '[' || c == '(') ++depth;
        if ((c == ']' || c == ')') && depth > 0) --depth;
        if (c == ' ' && depth == 0) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// `text` wrapped at spaces into lines of at most kWidth columns, each after
// `indent` spaces; the first line starts after `first` columns already
// written when `first` is given.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t first = std::string::npos) {
    std::string out;
    std::size_t column = first;
    if (column == std::string::npos) {
        out.append(indent, ' ');
        column = indent;
    }
    bool lineEmpty = true;
    for (const std::string& word : Words(text)) {
        if (!lineEmpty && column + 1 + word.size() > kWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineEmpty = false;
    }
    return out + '\n';
}

// "  --fps N" and its text in a column, or below when the name is longer.
std::string Entry(const std::string& head, const char* text, std::size_t column = kOptionColumn) {
    std::string out = "  " + head;
    if (out.size() + 2 > column) return out + '\n' + Wrap(text, column);
    out.append(column - out.size(), ' ');
    return out + Wrap(text, column, column);
}

std::string OptionHead(const Option& option) {
    return option.value == nullptr ? std::string(option.name) : std::string(option.name) + " " + option.value;
}

std::string CommonOptionsText() {
    std::string out;
    for (const Option& option : CommonOptionTable()) out += Entry(OptionHead(option), option.text);
    return out;
}

// The statuses every command shares, after its own.
const ExitCode kSharedExits[] = {
    {kExitUsage, "a bad command line: an unknown option, a missing argument, a value it cannot read"},
    {kExitModuleMissing, "the module cannot be loaded"},
    {kExitNoMemory, "memory ran out"},
};

}  // namespace

std::string CommandListText() {
    std::string out = "usage: cuewright COMMAND [options]\n\ncommands:\n";
    std::size_t width = 0;
    for (const Command& command : CommandTable()) width = std::max(width, std::strlen(command.name));
    for (const Command& command : CommandTable()) {
        std::string head = "  " + std::string(command.name);
        head.append(2 + width + 3 - head.size(), ' ');
        out += head + command.summary + '\n';
    }
    out += "\noptions for every command:\n" + CommonOptionsText();
    out +=
        "\n"
        "cuewright help COMMAND (or cuewright COMMAND --help) tells more of one\n"
        "command; cuewright --version prints the version.\n";
    return out;
}

std::string CommandUsageText(const Command& command) {
    std::string out = "usage: " + Wrap(std::string("cuewright ") + command.synopsis, 10, 7);
    out += "run 'cuewright help " + std::string(command.name) + "' for what it does and its options\n";
    return out;
}

std::string CommandHelpText(const Command& command) {
    std::string out = "usage: " + Wrap(std::string("cuewright ") + command.synopsis, 10, 7);
    out += '\n' + Wrap(command.description, 0);
    out += "\noptions:\n";
    for (const Option& option : command.options) out += Entry(OptionHead(option), option.text);
    out += CommonOptionsText();
    out += "\nexit status:\n";
    for (const ExitCode& exit : command.exits) out += Entry(std::to_string(exit.status), exit.meaning, kExitColumn);
    for (const ExitCode& exit : kSharedExits) out += Entry(std::to_string(exit.status), exit.meaning, kExitColumn);
    out += "\nexample:\n  cuewright " + std::string(command.example) + '\n';
    return out;
}

std::string VersionText() { return std::string("cuewright ") + CUEWRIGHT_VERSION + '\n'; }

}  // namespace cli
