"""Every command that takes a file opens, writes and names a file whose name
no single-byte code page holds: Greek and CJK letters together.

usage: file_names_test.py CUEWRIGHT [EMULATOR]

EMULATOR runs the tool where it is not native (wine, for the Windows build).
There the system hands a program its command line in UTF-16, and a program
that reads it through a Western code page gets '?' or a look-alike letter
in place of each of these characters: the file named is then another, or
none. `report` passes each name on once more, to the `check` it runs.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None
EMULATOR = []

NAME = "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac \u5b57\u5e55"  # "Ελληνικά 字幕"

# A near-miss timing line (a full stop before the milliseconds) that fix
# repairs; check warns of it, and every other command reads the file as it is.
SUBRIP = "1\n00:00:01.000 --> 00:00:02,000\nKal\u03b7m\u03adra.\n\n2\n00:00:03,000 --> 00:00:04,000\n\u5b57\u5e55.\n"
FIRST, SECOND = "Kal\u03b7m\u03adra.", "\u5b57\u5e55."


def run(*args, cwd):
    """(exit status, standard output, standard error), output decoded strictly."""
    r = subprocess.run([*EMULATOR, TOOL, *args], capture_output=True, cwd=cwd, timeout=300)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8", "replace")


class FileNamesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cuewright-names-")
        self.addCleanup(shutil.rmtree, self.dir)
        # The file sits in a folder of such a name too, for --folder.
        self.folder = os.path.join(self.dir, NAME)
        os.mkdir(self.folder)
        self.file = NAME + ".srt"
        with open(os.path.join(self.folder, self.file), "w", encoding="utf-8", newline="\n") as f:
            f.write(SUBRIP)

    def ok(self, *args, cwd=None):
        code, out, err = run(*args, cwd=cwd or self.folder)
        self.assertEqual(code, 0, "%s: %s" % (args[0], err))
        return out

    def read(self, name):
        with open(os.path.join(self.folder, name), encoding="utf-8") as f:
            return f.read()

    def test_the_commands_that_read_a_file_find_it(self):
        # The module drops the block of the near-miss line: one caption.
        code, out, err = run("check", self.file, "--json", cwd=self.folder)
        check = json.loads(out)
        self.assertEqual((code, check["file"], check["actor"]["errorName"]), (1, self.file, "ok"), err)
        self.assertEqual([c["text"] for c in check["captions"]], [SECOND])
        # The name relative to a --folder of such a name, from elsewhere.
        self.assertIn(SECOND, self.ok("at", self.file, "3.5", "--folder", self.folder, cwd=self.dir))
        self.assertIn(SECOND, self.ok("play", self.file))
        self.assertIn(SECOND, self.ok("cue", self.file, "1"))
        cues = json.loads(self.ok("cues", self.file, "--json"))
        self.assertEqual((cues["file"], cues["count"]), (self.file, 1))

    def test_the_commands_that_write_a_file_write_it_under_its_name(self):
        # Each step reads the file the one before wrote.
        fixed = json.loads(self.ok("fix", self.file, "-o", NAME + ".fixed.srt", "--json"))
        self.assertEqual(fixed["written"], NAME + ".fixed.srt")
        self.assertIn("00:00:01,000 --> 00:00:02,000\n" + FIRST, self.read(NAME + ".fixed.srt"))
        self.ok("convert", NAME + ".fixed.srt", "-o", NAME + ".vtt")
        self.assertTrue(self.read(NAME + ".vtt").startswith("WEBVTT"))
        self.ok("shift", NAME + ".fixed.srt", "--by", "1", "-o", NAME + ".later.srt")
        self.assertIn("00:00:04,000 --> 00:00:05,000", self.read(NAME + ".later.srt"))
        self.ok("fix", self.file, "--in-place")
        self.assertEqual(self.read(self.file + ".orig"), SUBRIP)
        self.assertEqual(self.read(self.file), self.read(NAME + ".fixed.srt"))

    def test_report_checks_each_file_under_its_name(self):
        code, _, err = run("report", self.file, "-o", NAME + ".html", cwd=self.folder)
        if "no report command" in err:
            self.skipTest("this build has no report command")
        # check warns of the timing line: 1.
        self.assertEqual(code, 1, err)
        page = self.read(NAME + ".html")
        self.assertTrue(SECOND in page and NAME in page, page)
        # A folder's files are found by the report itself and named to check
        # as the system holds them.
        pages = os.path.join(self.dir, "pages")
        code, _, err = run("report", self.folder, "--dir", pages, cwd=self.dir)
        self.assertEqual(code, 1, err)
        with open(os.path.join(pages, NAME + ".html"), encoding="utf-8") as f:
            self.assertIn(SECOND, f.read())
        with open(os.path.join(pages, "index.html"), encoding="utf-8") as f:
            self.assertNotIn("no report", f.read())

    def test_a_module_in_a_folder_of_such_a_name_loads(self):
        module = os.path.join(os.path.dirname(TOOL), "Cuewright.dll" if EMULATOR else "Cuewright.so")
        if not os.path.exists(module):
            self.skipTest("no module at " + module)
        copy = os.path.join(self.folder, os.path.basename(module))
        shutil.copy(module, copy)
        self.assertIn(SECOND, self.ok("at", self.file, "3.5", "--module", copy))


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv[1])
    EMULATOR = sys.argv[2:3]
    unittest.main(argv=sys.argv[:1])
