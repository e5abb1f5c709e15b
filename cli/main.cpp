// cuewright: watch the Cuewright actor play a subtitle file, through the
// real module in the stand-in host. Each command is one entry of the table
// below and parses its own options.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/ModuleLocation.h"
#include "cli/TimeText.h"

namespace cli {

const std::vector<Command>& CommandTable() {
    static const std::vector<Command> table = {
        {"play",
         "  play FILE.srt [--fps N] [--from TIME] [--to TIME] [--realtime]\n"
         "        drive the 'time' input frame by frame (25 fps, from 0 to just past\n"
         "        the last caption) and print every change at the outputs; N is at\n"
         "        most 1000, and --to lies at or after --from (0 unless given)\n",
         {"--fps", "--from", "--to"},
         {"--realtime"},
         PlayCommand},
        {"at",
         "  at FILE.srt TIME...\n"
         "        print the text published for each time, in the order given\n",
         {},
         {},
         AtCommand},
        {"check",
         "  check FILE.srt [--json]\n"
         "        load the file as the actor does and print its count and error code,\n"
         "        then every problem that changes what the show displays (encoding,\n"
         "        timing lines the actor does not recognise, captions never shown,\n"
         "        overlaps, ...), each with its line, what the actor does with it and\n"
         "        how to fix it; --json prints the same as one JSON document\n",
         {},
         {"--json"},
         CheckCommand},
        {"cue",
         "  cue FILE.srt N...\n"
         "        load the file into the cue actor and print its outputs for each cue\n"
         "        number, in the order given (0 shows nothing)\n",
         {},
         {},
         CueCommand,
         cli::Module::Cue},
        {"cues",
         "  cues FILE.srt [--json]\n"
         "        print the cue sheet: each cue's number, the file's index number and\n"
         "        its text on one line; --json prints the same as one JSON document\n",
         {},
         {"--json"},
         CuesCommand,
         cli::Module::Cue},
        {"fix",
         "  fix FILE.srt [-o OUT | --in-place] [--dry-run] [--encoding NAME] [--json]\n"
         "        [--renumber] [--sort] [--merge-same-times]\n"
         "        repair what check finds and can repair for certain (encoding to UTF-8,\n"
         "        near-miss timing lines, missing index and blank lines); verifies the\n"
         "        result through the module before writing it, to standard output\n"
         "        unless -o or --in-place (which keeps FILE.orig) is given; --dry-run\n"
         "        prints the changes as a diff; on request it also renumbers the\n"
         "        blocks, sorts them by start time and merges captions with the same times\n",
         {"--encoding"},
         {"--in-place", "--dry-run", "--json", "--renumber", "--sort", "--merge-same-times"},
         FixCommand},
        {"report",
         "  report FILE... | DIR [-o OUT.html | --dir OUTDIR] [--jobs N]\n"
         "        write a page to look at in a browser: the timeline, findings and cue\n"
         "        sheet of a file; for many files or a folder, a page each and an index\n",
         {"--dir", "--jobs"},
         {},
         ReportCommand},
        {"describe",
         "  describe\n"
         "        print the actor's declaration: codes, properties, help texts\n",
         {},
         {},
         DescribeCommand},
    };
    return table;
}

namespace {

std::string Usage() {
    std::string usage = "usage: cuewright COMMAND [options]\n\ncommands:\n";
    for (const Command& command : CommandTable()) usage += command.usage;
    usage +=
        "\n"
        "options for every command:\n"
        "  --folder DIR    the document folder a relative FILE is resolved against\n"
        "                  (default: none, so the working directory)\n"
        "  --module PATH   the module to load (default: the one built next to cuewright)\n"
        "\n"
        "TIME is seconds (12.5) or HH:MM:SS,mmm (00:00:12,500).\n"
        "exit status: 0 when the command ran (the actor's own error codes are shown\n"
        "by name), 64 for a bad command line, 69 when the module cannot be loaded.\n"
        "check exits with 0 when the file loads and at most notes were found, 1 when\n"
        "it loads with warnings or errors found, 2 when the actor publishes an error\n"
        "code for it.\n";
    return usage;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Options start with "--"; anything else, "-0.5" included, is positional.
// An option another command takes is named as such.
bool Split(const Command& command, int argc, char** argv, Invocation& out, std::string& problem) {
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        const bool common = word == "--folder" || word == "--module";
        if (word.rfind("--", 0) != 0) {
            out.positional.push_back(word);
        } else if (Contains(command.flags, word)) {
            out.flags.push_back(word);
        } else if (common || Contains(command.valued, word)) {
            if (i + 1 >= argc) {
                problem = word + " needs a value";
                return false;
            }
            const std::string value = argv[++i];
            if (word == "--folder") {
                out.common.folder = value;
            } else if (word == "--module") {
                out.common.modulePath = value;
            } else {
                out.valued.emplace_back(word, value);
            }
        } else {
            problem = "unknown option " + word;
            for (const Command& other : CommandTable()) {
                if (Contains(other.valued, word) || Contains(other.flags, word)) {
                    problem = word + " applies to " + other.name + " only";
                    break;
                }
            }
            return false;
        }
    }
    return true;
}

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || (i == 1 && (word == "-h" || word == "help"))) return true;
    }
    return false;
}

}  // namespace

bool Invocation::has(const std::string& flag) const { return Contains(flags, flag); }

int UsageError(const std::string& message) {
    std::cerr << "cuewright: " << message << "\n\n" << Usage();
    return kExitUsage;
}

bool ReadTime(const std::string& text, double& seconds, std::string& problem) {
    std::optional<double> parsed = ParseTime(text);
    if (!parsed) {
        problem = "cannot read the time '" + text + "' (use seconds, 12.5, or HH:MM:SS,mmm)";
        return false;
    }
    seconds = *parsed;
    return true;
}

}  // namespace cli

int main(int argc, char** argv) {
    if (cli::AsksForHelp(argc, argv)) {
        std::cout << cli::Usage();
        return cli::kExitOk;
    }
    if (argc < 2) return cli::UsageError("no command given");
    const std::string name = argv[1];
    const auto& table = cli::CommandTable();
    const auto command = std::find_if(table.begin(), table.end(), [&](const cli::Command& c) { return name == c.name; });
    if (command == table.end()) return cli::UsageError("unknown command " + name);

    cli::Invocation invocation;
    invocation.common.modulePath = cli::DefaultModulePath(argv[0], command->module);
    std::string problem;
    if (!cli::Split(*command, argc, argv, invocation, problem)) return cli::UsageError(problem);
    // Every command stops with a message, not an abort, when memory runs out.
    return cli::WithinMemory([&] { return command->run(invocation); });
}
