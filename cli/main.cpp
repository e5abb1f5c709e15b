// cuewright: watch the Cuewright actor play a subtitle file, through the
// real module in the stand-in host.
#include <cmath>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ModuleLocation.h"
#include "cli/TimeText.h"

namespace {

const char kUsage[] =
    "usage: cuewright COMMAND [options]\n"
    "\n"
    "commands:\n"
    "  play FILE.srt [--fps N] [--from TIME] [--to TIME] [--realtime]\n"
    "        drive the 'time' input frame by frame (25 fps, from 0 to just past\n"
    "        the last caption) and print every change at the outputs; N is at\n"
    "        most 1000, and --to lies at or after --from (0 unless given)\n"
    "  at FILE.srt TIME...\n"
    "        print the text published for each time, in the order given\n"
    "  check FILE.srt [--json]\n"
    "        load the file as the actor does and print its count and error code,\n"
    "        then every problem that changes what the show displays (encoding,\n"
    "        timing lines the actor does not recognise, captions never shown,\n"
    "        overlaps, ...), each with its line, what the actor does with it and\n"
    "        how to fix it; --json prints the same as one JSON document\n"
    "  describe\n"
    "        print the actor's declaration: codes, properties, help texts\n"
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

int UsageError(const std::string& message) {
    std::cerr << "cuewright: " << message << "\n\n" << kUsage;
    return cli::kExitUsage;
}

struct Arguments {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> valued;  // --name value
    std::vector<std::string> flags;                            // --name
};

bool IsValued(const std::string& name) {
    return name == "--fps" || name == "--from" || name == "--to" || name == "--folder" || name == "--module";
}
bool IsFlag(const std::string& name) { return name == "--realtime" || name == "--help" || name == "--json"; }

// Options start with "--"; anything else, "-0.5" included, is positional.
bool Split(int argc, char** argv, Arguments& out, std::string& problem) {
    for (int i = 2; i < argc; ++i) {
        std::string word = argv[i];
        if (word.rfind("--", 0) != 0) {
            out.positional.push_back(word);
        } else if (IsFlag(word)) {
            out.flags.push_back(word);
        } else if (IsValued(word)) {
            if (i + 1 >= argc) {
                problem = word + " needs a value";
                return false;
            }
            out.valued.emplace_back(word, argv[++i]);
        } else {
            problem = "unknown option " + word;
            return false;
        }
    }
    return true;
}

bool ReadTime(const std::string& text, double& seconds, std::string& problem) {
    std::optional<double> parsed = cli::ParseTime(text);
    if (!parsed) {
        problem = "cannot read the time '" + text + "' (use seconds, 12.5, or HH:MM:SS,mmm)";
        return false;
    }
    seconds = *parsed;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return UsageError("no command given");
    const std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::cout << kUsage;
        return cli::kExitOk;
    }

    Arguments args;
    std::string problem;
    if (!Split(argc, argv, args, problem)) return UsageError(problem);
    for (const std::string& flag : args.flags) {
        if (flag == "--help") {
            std::cout << kUsage;
            return cli::kExitOk;
        }
    }

    cli::CommonOptions common;
    common.modulePath = cli::DefaultModulePath(argv[0]);
    cli::PlayOptions play;
    cli::CheckOptions check;
    for (const auto& [name, value] : args.valued) {
        if (name == "--module") {
            common.modulePath = value;
        } else if (name == "--folder") {
            common.folder = value;
        } else if (command != "play") {
            return UsageError(name + " applies to play only");
        } else if (name == "--fps") {
            char* end = nullptr;
            play.fps = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(play.fps > 0 && play.fps <= cli::kMaxFps)) {
                return UsageError("--fps needs a positive number of frames per second, at most 1000");
            }
        } else {
            double seconds = 0;
            if (!ReadTime(value, seconds, problem)) return UsageError(problem);
            if (!cli::IsRepresentableTime(seconds)) {
                return UsageError(name + " needs a time the module can represent (about " +
                                  cli::FormatTime(cli::LargestRepresentableTime()) + " at most, either way)");
            }
            (name == "--from" ? play.from : play.to) = seconds;
        }
    }
    for (const std::string& flag : args.flags) {
        if (flag == "--realtime") {
            if (command != "play") return UsageError("--realtime applies to play only");
            play.realtime = true;
        } else if (flag == "--json") {
            if (command != "check") return UsageError("--json applies to check only");
            check.json = true;
        }
    }

    if (command == "describe") {
        if (!args.positional.empty()) return UsageError("describe takes no file");
        return cli::Describe(common);
    }
    if (command == "play") {
        if (args.positional.size() != 1) return UsageError("play needs exactly one FILE");
        play.file = args.positional[0];
        if (play.to && *play.to < play.from.value_or(0.0)) {
            return UsageError(play.from ? "--to lies before --from" : "--to lies before 0, where play starts");
        }
        return cli::Play(common, play);
    }
    if (command == "check") {
        if (args.positional.size() != 1) return UsageError("check needs exactly one FILE");
        check.file = args.positional[0];
        return cli::Check(common, check);
    }
    if (command == "at") {
        if (args.positional.size() < 2) return UsageError("at needs a FILE and at least one TIME");
        std::vector<double> times;
        for (size_t i = 1; i < args.positional.size(); ++i) {
            double seconds = 0;
            if (!ReadTime(args.positional[i], seconds, problem)) return UsageError(problem);
            times.push_back(seconds);
        }
        return cli::At(common, args.positional[0], times);
    }
    return UsageError("unknown command " + command);
}
