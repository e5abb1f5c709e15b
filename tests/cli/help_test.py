"""The tool's help, its version and the README's command reference.

usage: help_test.py CUEWRIGHT PROJECT_DIR VERSION

Every command of the list has its own help (usage, options, exit statuses,
an example that is a valid command line); a bad command line shows that
command's usage alone; --version prints the project's version, which the
changelog's latest section names; and the README's command reference lists
exactly the synopses the tool prints.
"""

import os
import re
import sys
import unittest

import toolcheck
from toolcheck import run_text

PROJECT = None
VERSION = None


def commands():
    """The command names of `cuewright --help`, in order."""
    code, out, err = run_text("--help")
    assert code == 0, err
    section = out.split("\ncommands:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in section.splitlines()]


def synopsis(help_text):
    """The usage lines of a help text, after "usage: ", on one line."""
    return " ".join(help_text.split("\n\n", 1)[0].replace("usage: ", "", 1).split())


def section(help_text, title):
    """The lines of a titled section of a help text."""
    return help_text.split("\n" + title + ":\n", 1)[1].split("\n\n", 1)[0].splitlines()


def readme_synopses():
    """The command lines of the README's code blocks in its section on the
    tool, continuation lines joined."""
    with open(os.path.join(PROJECT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    text = text.split("\n## The `cuewright` tool\n", 1)[1].split("\n## ", 1)[0]
    found = []
    for line in text.splitlines():
        if line.startswith("    cuewright "):
            found.append(" ".join(line.split()[1:]))
        elif line.startswith("      ") and found and line.strip().startswith("["):
            found[-1] += " " + " ".join(line.split())
    return found


class CommandHelpTest(unittest.TestCase):
    def test_every_command_has_its_own_help(self):
        names = commands()
        self.assertIn("check", names)
        for name in names:
            with self.subTest(command=name):
                code, out, err = run_text("help", name)
                self.assertEqual(code, 0, err)
                self.assertEqual(run_text(name, "--help"), (0, out, ""))
                self.assertEqual(run_text(name, "FILE.srt", "--help")[1], out)
                self.assertTrue(synopsis(out).startswith("cuewright " + name), out)
                # Its own options, then those of every command.
                options = [line.split()[0] for line in section(out, "options") if line.startswith("  -")]
                self.assertIn("--module", options)
                own = options[:options.index("--folder")]
                for option in own:
                    self.assertRegex(synopsis(out), r"\[?" + re.escape(option) + r"\b", "missing from the usage")
                statuses = [int(line.split()[0]) for line in section(out, "exit status") if line[2:3].isdigit()]
                self.assertIn(0, statuses)
                self.assertEqual(statuses[-3:], [64, 69, 70])
                example = section(out, "example")
                self.assertEqual(len(example), 1)
                self.assertTrue(example[0].startswith("  cuewright " + name), example)

    def test_the_examples_are_valid_command_lines(self):
        for name in commands():
            _, out, _ = run_text("help", name)
            words = section(out, "example")[0].split()[1:]
            with self.subTest(example=words):
                code, _, err = run_text(*words, cwd=PROJECT)
                self.assertNotIn(code, (64, 69), err)

    def test_a_bad_command_line_shows_the_one_command_usage(self):
        code, out, err = run_text("play", "--fps", "2")
        self.assertEqual(code, 64)
        self.assertEqual(out, "")
        self.assertIn("cuewright: play needs exactly one FILE", err)
        self.assertIn("usage: cuewright play FILE.srt", err)
        self.assertNotIn("cuewright check", err)
        self.assertIn("cuewright help play", err)
        # Before a command is known: the list of all.
        for args in (("frobnicate",), (), ("help", "frobnicate"), ("help", "play", "at")):
            with self.subTest(args=args):
                code, out, err = run_text(*args)
                self.assertEqual(code, 64, out)
                self.assertIn("commands:\n  play ", err)

    def test_version_is_the_project_version(self):
        self.assertEqual(run_text("--version"), (0, "cuewright " + VERSION + "\n", ""))
        with open(os.path.join(PROJECT, "CHANGELOG.md"), encoding="utf-8") as f:
            latest = next(line for line in f if line.startswith("## "))
        self.assertRegex(latest, r"^## " + re.escape(VERSION) + r"\b")


class ReadmeReferenceTest(unittest.TestCase):
    def test_readme_lists_the_synopses_the_tool_prints(self):
        printed = set()
        for name in commands():
            _, out, _ = run_text("help", name)
            printed.add(synopsis(out)[len("cuewright "):])
        self.assertEqual(set(readme_synopses()), printed)


if __name__ == "__main__":
    toolcheck.TOOL, PROJECT, VERSION = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
