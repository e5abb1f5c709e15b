// cuewright: watch the Cuewright actor play a subtitle file, through the
// real module in the stand-in host. Each command is one entry of the table
// below, which the parser, the help and the README's command reference all
// follow; each command parses its own options.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include "cli/Help.h"
#include "cli/ModuleLocation.h"
#include "cli/TimeText.h"

#if defined(_WIN32)
#include "cli/WindowsProcess.h"
#endif

namespace cli {

// An entry's values are told apart by their place alone, so a new one must keep the order: name,
// usage, summary, description, options, exit statuses, example, function to run. The cue and cues
// entries add the module they need, which main hands to DefaultModulePath. In an option, a null
// second value means that it takes none, and Split relies on that to decide whether the next word
// belongs to it.
const std::vector<Command>& CommandTable() {
    // Built at the first call and unchanged until the program ends. That is what lets FindCommand
    // and FindOption return plain pointers into it, and lets gCommand keep one while the command
    // runs.
    static const std::vector<Command> table = {
        {"play",
         "play FILE.srt|FILE.vtt [--fps N] [--from TIME] [--to TIME] [--realtime]",
         "play a file through the actor and print every change at its outputs",
         "Loads the file into the actor, moves its 'time' input frame by frame, from 0 (or --from) to just "
         "past the last caption (or --to), and prints every change at the outputs as it happens. The "
         "actor's own error codes are shown by name.",
         {{"--fps", "N", "frames per second, above 0 and at most 1000 (default 25)"},
          {"--from", "TIME", "the first time played (default 0)"},
          {"--to", "TIME", "the last time played, not before --from (default: just past the last caption)"},
          {"--realtime", nullptr, "pace the frames to the clock"}},
         {{kExitOk, "it played (whatever the actor published)"}},
         "play examples/rehearsal.srt --fps 10 --to 12",
         PlayCommand},
        {"at",
         "at FILE.srt|FILE.vtt TIME...",
         "print the text the actor shows at given times",
         "Loads the file into the actor and prints the text it publishes for each time, in the order "
         "given, so the effect of the search direction shows: in the example, 8.2 s shows caption 3 when "
         "reached from before and caption 4 when reached from after.",
         {},
         {{kExitOk, "it ran (whatever the actor published)"}},
         "at examples/rehearsal.srt 8.2 9 8.2",
         AtCommand},
        {"check",
         "check FILE.srt|FILE.vtt [--json]",
         "tell why a file shows no captions, or the wrong ones",
         "Loads the file as the actor does and prints the count and error code it publishes, then one "
         "finding per problem that changes what the show displays, each with its line, a severity, what the "
         "actor does with it and how to fix the file: byte-order marks and encodings, timing lines that just "
         "miss the block rule, caption lines taken as a block's index, times out of order, overlaps, captions "
         "that clean up to nothing, names and paths the actor refuses, and what the actor shows literally "
         "though its author meant otherwise. In text, at most 20 findings of a kind are worded and the rest "
         "counted.",
         {{"--json", nullptr, "print the same, every finding, as one JSON document"}},
         {{kExitOk, "the file loads, with notes at most"},
          {kExitCheckWarnings, "the file loads, with warnings or errors"},
          {kExitCheckActorError, "the actor publishes an error code for the file"}},
         "check examples/rehearsal.srt",
         CheckCommand},
        {"fix",
         "fix FILE.srt|FILE.vtt [-o OUT | --in-place] [--dry-run] [--encoding NAME] [--renumber] [--sort] "
         "[--merge-same-times] [--json]",
         "repair what check finds and can repair for certain",
         "Makes the repairs that check names with \"(cuewright fix does this)\": UTF-16 and UTF-32 to UTF-8 "
         "(an 8-bit file needs --encoding), near-miss timing lines in the strict form, index lines trimmed to "
         "their digits, missing index lines and blank lines before a block, brace codes and tags the actor "
         "does not remove taken out, character references decoded, <br> and \\N made line breaks and \\h a "
         "space. Before anything is written, the result is loaded through the module and must keep every "
         "caption; otherwise nothing is written. The result goes to standard output unless -o or --in-place "
         "is given; it is written to a temporary file in the target folder and renamed into place. A .vtt "
         "file gets the WebVTT repairs check names the same way (timing lines and the signature), proven by "
         "playing each cue through the module, and one in UTF-16 or UTF-32, which WebVTT's rules do not allow, is "
         "made UTF-8 first; the options of order, numbers and encoding are for SubRip.",
         {{"-o", "OUT", "write the result to OUT (never the input itself)"},
          {"--in-place", nullptr, "write over FILE, keeping the original as FILE.orig"},
          {"--dry-run", nullptr, "print the changes as a diff in the input's line numbers; write nothing"},
          {"--encoding", "NAME", "the encoding of an 8-bit file, such as WINDOWS-1252"},
          {"--renumber", nullptr, "number the blocks 1, 2, 3 in file order"},
          {"--sort", nullptr,
           "put the blocks in order of their start times (those that start together keep their order)"},
          {"--merge-same-times", nullptr,
           "make captions with identical times one caption, their texts one below the other"},
          {"--json", nullptr, "print what was repaired and what remains as one JSON document"}},
         {{kExitOk, "the file is repaired, or needed nothing"},
          {kExitFixRemaining, "written, but findings remain that fix cannot repair (it lists them)"},
          {kExitFixRefused, "nothing written: refused, or the result failed its check through the module"}},
         "fix examples/rehearsal.srt --dry-run",
         FixCommand},
        {"convert",
         "convert IN -o OUT [--from NAME] [--fps RATE] [--encoding NAME] [--dry-run] [--json]",
         "write a file of another subtitle format as SubRip or WebVTT",
         "Reads SubStation Alpha (.ssa, .ass), MicroDVD (.sub, frame numbers), SubViewer 2 (.sub), the "
         ".sbv caption export or WebVTT (.vtt), chosen by the content (the extension decides where it is "
         "ambiguous), and writes SubRip, or WebVTT when OUT ends in .vtt. A SubRip input is repaired as fix repairs "
         "it; to WebVTT it is refused where fix refuses or leaves an error. Before anything is written, the result is "
         "loaded through the module and every caption must show its source's text at its times; "
         "otherwise nothing is written.",
         {{"-o", "OUT", "the file to write, named .srt or .vtt (never the input itself)"},
          {"--from", "NAME", "the input's format: ass, microdvd, subviewer, sbv, vtt, srt"},
          {"--fps", "RATE",
           "the frame rate of a MicroDVD file without a rate line (or the same as it): 25, 23.976, 24000/1001"},
          {"--encoding", "NAME", "the encoding of an 8-bit file, such as WINDOWS-1252"},
          {"--dry-run", nullptr, "convert and verify, but write nothing"},
          {"--json", nullptr, "print what was converted as one JSON document"}},
         {{kExitOk, "converted (or, with --dry-run, would be)"},
          {kExitConvertRefused,
           "nothing written: a format, a line or a time it cannot read for certain, or "
           "a result that fails its check through the module"}},
         "convert examples/rehearsal.ass -o rehearsal.srt --dry-run",
         ConvertCommand},
        {"shift",
         "shift FILE.srt (--by TIME | --fps FROM:TO | --sync A=TIME [B=TIME]) [--captions N-M] [--clip] "
         "[-o OUT | --in-place] [--dry-run] [--encoding NAME] [--json]",
         "move a file's captions in time",
         "Moves every start and end by an offset (--by -1.5, --by +00:00:02,250), scales them by FROM/TO "
         "for a file timed against another frame rate (--fps 25:23.976), or puts caption A at one time and "
         "caption B at another, the times between on the straight line through the two (--sync). Times are "
         "exact, rounded to the nearest millisecond. Only the timing lines change. A time before zero is "
         "refused, with the captions named. Before anything is written, the result is loaded through the "
         "module and every caption must show its text at its new times; it is written as fix writes.",
         {{"--by", "TIME", "add TIME (seconds or HH:MM:SS,mmm, with a sign) to every time"},
          {"--fps", "FROM:TO", "scale every time by FROM/TO: 25, 23.976 (24000/1001), 29.97, 24000/1001"},
          {"--sync", "A=TIME",
           "caption A (its number in the file) starts at TIME; a second point B=TIME "
           "follows it"},
          {"--captions", "N-M", "move only captions N to M; overlaps this makes are reported"},
          {"--clip", nullptr, "remove captions moved wholly before zero, and cut the others at zero"},
          {"-o", "OUT", "write the result to OUT (never the input itself)"},
          {"--in-place", nullptr, "write over FILE, keeping the original as FILE.orig"},
          {"--dry-run", nullptr, "print the changes as a diff; write nothing"},
          {"--encoding", "NAME", "the encoding of an 8-bit file, such as WINDOWS-1252"},
          {"--json", nullptr, "print what was moved as one JSON document"}},
         {{kExitOk, "shifted (to standard output unless -o or --in-place)"},
          {kExitShiftRefused,
           "nothing written: a time before zero, points it cannot use, or a result that "
           "fails its check through the module"}},
         "shift examples/rehearsal.srt --by +2 --dry-run",
         ShiftCommand},
        {"describe",
         "describe",
         "print the actor's declaration",
         "Prints the actor's declaration as the host reads it: its codes, its properties and their help "
         "texts.",
         {},
         {{kExitOk, "it ran"}},
         "describe",
         DescribeCommand},
        {"cue",
         "cue FILE.srt|FILE.vtt N... [--watch SECONDS]",
         "print the cue actor's outputs for given cue numbers",
         "Loads the file into the cue actor (CuewrightCue) and prints its 'text', 'next text' and 'number' "
         "for each cue number, in the order given; cue N is the file's Nth caption, and 0 shows nothing. "
         "With --watch the actor keeps running after the last cue, as in a rehearsal: it follows the file, "
         "reloading each save once the file has held still for a quarter of a second, and each output that "
         "changes is printed with the seconds since the watch began.",
         {{"--watch", "SECONDS",
           "keep running for SECONDS (at most 86400) and print what changes as the file is edited"}},
         {{kExitOk, "it ran (whatever the actor published)"}},
         "cue examples/rehearsal.srt 1 2 5",
         CueCommand,
         cli::Module::Cue},
        {"cues",
         "cues FILE.srt|FILE.vtt [--json]",
         "print a file's cue sheet",
         "Loads the file into the cue actor (CuewrightCue) and prints the cue sheet: one line a caption, with "
         "its cue number, the file's index number and its lines joined by \" / \".",
         {{"--json", nullptr, "print the same as one JSON document"}},
         {{kExitOk, "it ran (whatever the actor published)"}},
         "cues examples/rehearsal.srt",
         CuesCommand,
         cli::Module::Cue},
        {"report",
         "report FILE... | DIR [-o OUT.html | --dir OUTDIR] [--jobs N]",
         "write pages to look at a file, or a folder of them, in a browser",
         "Writes one self-contained HTML page for a file (no network, no install): the captions the module "
         "loaded on a timeline, coloured by the severity of check's findings, with a cursor that tells what "
         "the actor shows at each time, the findings with their lines and fixes, and a cue sheet that prints "
         "alone. For several files or a folder (its .srt and .vtt files), a page each and an index.html, checked "
         "in parallel.",
         {{"-o", "OUT.html", "the page of one file (default: the file's name with .html, here)"},
          {"--dir", "OUTDIR", "the folder for the pages and index.html of several files"},
          {"--jobs", "N", "files checked at a time (default: the number of processors)"}},
         {{kExitOk, "the pages are written; every file loads, with notes at most"},
          {kExitCheckWarnings, "written; a file loads with warnings or errors"},
          {kExitCheckActorError, "written; the actor publishes an error code for a file"},
          {kExitCannotWrite, "a page could not be written"}},
         "report examples/rehearsal.srt -o /tmp/rehearsal.html",
         ReportCommand},
    };
    return table;
}

// The options accepted after any command's name. Split searches them after the command's own, and
// stores the values of --folder and --module in the invocation's common part. The --help entry
// does not get as far as Split, because main looks for the help words first.
const std::vector<Option>& CommonOptionTable() {
    static const std::vector<Option> table = {
        {"--folder", "DIR", "the document folder a relative FILE is resolved against (default: the working directory)"},
        {"--module", "PATH", "the module to load (default: the one built or installed beside cuewright)"},
        {"--help", nullptr, "print the command's help"},
    };
    return table;
}

namespace {

// The command being run, once it is known: a bad command line shows its
// usage alone.
const Command* gCommand = nullptr;

// The name must match whole and in the same case: "play" is found, "Play" and "pla" are not. Null
// means that no entry has it, and each caller tests for that before using the result.
const Command* FindCommand(const std::string& name) {
    const auto& table = CommandTable();
    const auto found = std::find_if(table.begin(), table.end(), [&](const Command& c) { return name == c.name; });
    // The end iterator is ruled out first, since it refers to no element and must not be
    // dereferenced. `&*` then turns the iterator into a pointer to the entry in the table itself,
    // not to a copy.
    return found == table.end() ? nullptr : &*found;
}

// The pointer returned points into `options`, so that vector has to outlive it. The callers pass
// the lists held by the static tables, which do. Null means that the list has no such option.
const Option* FindOption(const std::vector<Option>& options, const std::string& name) {
    const auto found = std::find_if(options.begin(), options.end(), [&](const Option& o) { return name == o.name; });
    return found == options.end() ? nullptr : &*found;
}

// Options start with "--"; anything else, "-0.5" and -o included, is
// positional. An option another command takes is named as such.
bool Split(const Command& command, int argc, char** argv, Invocation& out, std::string& problem) {
    // Starts at 2, past the program's name and the command's. For "play a.srt --fps 10 --realtime"
    // the loop leaves a.srt in `positional`, the pair --fps and 10 in `valued`, and --realtime in
    // `flags`. On failure `out` keeps what was read so far, and main then reports `problem`
    // without running the command.
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        // Searching backwards from position 0 can match only at the very start, so this is a test
        // for the prefix: "--fps" gives 0, while "-0.5" and "a--b" give npos. A bare "--" counts
        // as an option as well and is refused as unknown, so a file whose name starts with two
        // dashes has to be given as "./--name".
        if (word.rfind("--", 0) != 0) {
            // The order of the words is kept. For "-o out.srt" both words land here side by side,
            // and it is left to the command to pick them out again.
            out.positional.push_back(word);
            continue;
        }
        // The whole word is looked up, so "--fps=25" is not taken apart and counts as unknown; the
        // value has to be the next word.
        const Option* option = FindOption(command.options, word);
        if (option == nullptr) option = FindOption(CommonOptionTable(), word);
        if (option == nullptr) {
            // This wording stands when no command has the option. The search below changes only
            // the message, not the outcome: "check a.srt --watch 5" fails with "--watch applies to
            // cue only", "check a.srt --wach 5" with "unknown option --wach".
            problem = "unknown option " + word;
            for (const Command& other : CommandTable()) {
                if (FindOption(other.options, word) != nullptr) {
                    problem = word + " applies to " + other.name + " only";
                    break;
                }
            }
            return false;
        }
        // A flag must not consume the word after it: in "check --json a.srt" the file still
        // reaches `positional`.
        if (option->value == nullptr) {
            out.flags.push_back(word);
            continue;
        }
        // Only a missing word is an error here. A following word that starts with a dash is taken
        // as the value, which is what makes "--by -1.5" work.
        if (i + 1 >= argc) {
            problem = word + " needs a value";
            return false;
        }
        // Advancing `i` here keeps the value from being read a second time as a word of its own on
        // the next turn of the loop.
        const std::string value = argv[++i];
        if (word == "--folder") {
            out.common.folder = value;
        } else if (word == "--module") {
            // Replaces the default path that main stored before calling Split. When the option is
            // repeated the last one wins, as with --folder.
            out.common.modulePath = value;
        } else {
            // Repeated options are all kept, in the order given, with their names as typed. Just
            // one word is taken for each, so in "shift a.srt --sync 1=2 9=30" the pair holds 1=2,
            // while 9=30 goes to `positional` after the file.
            out.valued.emplace_back(word, value);
        }
    }
    return true;
}

// The short form "-h" is in neither option table. It works because main tests for it before Split,
// which would otherwise store it as a positional word.
bool IsHelpWord(const std::string& word) { return word == "--help" || word == "-h"; }

}  // namespace

// Compares the whole word with its dashes, so ask for "--json", not "json". An option that takes a
// value is stored in `valued` and is not found here.
bool Invocation::has(const std::string& flag) const {
    return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// Writes to standard error, so that a command's redirected output stays free of it, and returns
// the status so that a caller can end with `return UsageError(...)`. Until main has set gCommand
// there is no usage to show, and the list of commands is printed instead, as for "help nosuch".
int UsageError(const std::string& message) {
    std::cerr << "cuewright: " << message << "\n\n" << (gCommand ? CommandUsageText(*gCommand) : CommandListText());
    return kExitUsage;
}

// On failure `seconds` is left untouched, so a default that the caller put there survives, and
// `problem` gets a sentence quoting the text. On success `problem` is left as it was. Nothing is
// printed here, and no range is checked beyond what ParseTime accepts.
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

// Settles the cases from the general to the particular: the version, the help, an unknown command,
// that command's help, then its options. The first that applies ends the program. Only a command
// line that passes them all reaches the command's function, whose result becomes the exit status.
int main(int argc, char** argv) {
#if defined(_WIN32)
    // The words as the system holds them, each in the process's code page
    // or refused, not the C runtime's narrowing of them.
    std::vector<std::string> words;
    std::string unreadable;
    // Has to come before any use of argc and argv, which are replaced below. The message is
    // printed without the list of commands, since the trouble lies in a character and not in the
    // usage.
    if (!cli::windows::CommandLineWords(words, unreadable)) {
        std::cerr << "cuewright: " << unreadable << '\n';
        return cli::kExitUsage;
    }
    // These pointers lead into the buffers of `words`, so `words` must not be changed from here
    // on. Both vectors stand in main's own scope, not in an inner block, because argv refers to
    // them until the program ends.
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(word.data());
    // Keeps the rule of C that argv[argc] is null. The count below is taken from `words`, so it
    // leaves this extra entry out.
    pointers.push_back(nullptr);
    argc = static_cast<int>(words.size());
    argv = pointers.data();
#endif
    // Must precede the read of argv[1], which is null when no word was given; making a std::string
    // from a null pointer is undefined.
    if (argc < 2) return cli::UsageError("no command given");
    const std::string first = argv[1];
    // Recognised as the first word only, and whatever follows it is ignored. After a command's
    // name it goes to Split, which refuses it because no table lists it.
    if (first == "--version") {
        std::cout << cli::VersionText();
        return cli::kExitOk;
    }
    // cuewright --help, cuewright help [COMMAND]
    if (cli::IsHelpWord(first) || first == "help") {
        // With this case gone, at least three words are left, so argv[2] below exists.
        if (argc == 2) {
            std::cout << cli::CommandListText();
            return cli::kExitOk;
        }
        // "help play" and "--help play" both get here. "help help" ends in the usage error, since
        // help is handled by main and has no entry in the table.
        const cli::Command* command = cli::FindCommand(argv[2]);
        if (argc > 3 || command == nullptr) return cli::UsageError("help takes the name of one command");
        std::cout << cli::CommandHelpText(*command);
        return cli::kExitOk;
    }
    const cli::Command* command = cli::FindCommand(first);
    if (command == nullptr) return cli::UsageError("unknown command " + first);
    // Set only once the name is known to be valid, and before Split and the command run, so that
    // their usage errors show this command's usage and not the whole list.
    cli::gCommand = command;
    // cuewright COMMAND ... --help
    for (int i = 2; i < argc; ++i) {
        // A help word anywhere after the command wins over every mistake in the line: "play
        // --bogus --help" prints the help and succeeds. That holds even where the word stands in
        // the place of an option's value, because this scan does not know which options take one.
        if (cli::IsHelpWord(argv[i])) {
            std::cout << cli::CommandHelpText(*command);
            return cli::kExitOk;
        }
    }

    // The command's function gets this by reference from the lambda below. That is sound because
    // WithinMemory calls the lambda before it returns, while main's variables still exist.
    cli::Invocation invocation;
    // Filled in before Split, so that --module can overwrite it; in the other order the default
    // would replace the user's choice.
    invocation.common.modulePath = cli::DefaultModulePath(argv[0], command->module);
    std::string problem;
    if (!cli::Split(*command, argc, argv, invocation, problem)) return cli::UsageError(problem);
    // Every command stops with a message, not an abort, when memory runs out.
    return cli::WithinMemory([&] { return command->run(invocation); });
}
