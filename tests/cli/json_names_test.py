"""The file names in the JSON of fix, cues, convert and shift are UTF-8.

usage: json_names_test.py CUEWRIGHT [EMULATOR]

EMULATOR runs the tool where it is not native (wine, for the Windows build),
where the command line reaches the tool in the ANSI code page and the
documents must name the files in UTF-8 all the same.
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

# Every character of it is in the Western code page, which the tool is given
# it in under wine; none is ASCII.
NAME = "\u00c9lodie \u2013 caf\u00e9"


def run(*args, cwd):
    """(exit status, standard output, standard error), both decoded strictly."""
    r = subprocess.run([*EMULATOR, TOOL, *args], capture_output=True, cwd=cwd, timeout=120)
    return r.returncode, r.stdout.decode("utf-8"), r.stderr.decode("utf-8", "replace")


class JsonNamesTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cuewright-json-names-")
        self.addCleanup(shutil.rmtree, self.dir)
        # A near-miss timing line (a full stop before the milliseconds) that fix repairs.
        with open(os.path.join(self.dir, NAME + ".srt"), "w", encoding="utf-8", newline="\n") as f:
            f.write("1\n00:00:01.000 --> 00:00:02,000\nBonjour.\n\n2\n00:00:03,000 --> 00:00:04,000\nCaf\u00e9.\n")

    def document(self, *args):
        code, out, err = run(*args, cwd=self.dir)
        self.assertEqual(code, 0, err)
        return json.loads(out)

    def test_each_command_names_its_files_in_utf8(self):
        # Each step reads the file the one before wrote, so each name was
        # also the one the system was asked for.
        fixed = self.document("fix", NAME + ".srt", "-o", NAME + ".fixed.srt", "--json")
        self.assertEqual((fixed["file"], fixed["written"]), (NAME + ".srt", NAME + ".fixed.srt"))
        cues = self.document("cues", NAME + ".fixed.srt", "--json")
        self.assertEqual((cues["file"], cues["count"]), (NAME + ".fixed.srt", 2))
        converted = self.document("convert", NAME + ".fixed.srt", "-o", NAME + ".vtt", "--json")
        self.assertEqual((converted["file"], converted["written"]), (NAME + ".fixed.srt", NAME + ".vtt"))
        shifted = self.document("shift", NAME + ".fixed.srt", "--by", "1", "-o", NAME + ".later.srt", "--json")
        self.assertEqual((shifted["file"], shifted["written"]), (NAME + ".fixed.srt", NAME + ".later.srt"))
        self.assertTrue(
            set(os.listdir(self.dir)) >= {NAME + ".fixed.srt", NAME + ".vtt", NAME + ".later.srt"},
            os.listdir(self.dir))

    def test_in_place_keeps_the_original_beside_it(self):
        fixed = self.document("fix", NAME + ".srt", "--in-place", "--json")
        self.assertEqual((fixed["file"], fixed["written"]), (NAME + ".srt", NAME + ".srt"))
        with open(os.path.join(self.dir, NAME + ".srt"), encoding="utf-8") as f:
            self.assertIn("00:00:01,000 --> 00:00:02,000", f.read())
        with open(os.path.join(self.dir, NAME + ".srt.orig"), encoding="utf-8") as f:
            self.assertIn("00:00:01.000 --> 00:00:02,000", f.read())

    def test_a_refusal_names_the_file_in_utf8(self):
        # fix refuses a WebVTT file that holds SubRip blocks only.
        with open(os.path.join(self.dir, NAME + ".vtt"), "w", encoding="utf-8") as f:
            f.write("1\n00:00:01,000 --> 00:00:02,000\nBonjour.\n")
        code, out, err = run("fix", NAME + ".vtt", "-o", NAME + ".fixed.vtt", "--json", cwd=self.dir)
        refused = json.loads(out)
        self.assertEqual((code, refused["file"]), (2, NAME + ".vtt"), err)
        self.assertIsNone(refused["written"])


if __name__ == "__main__":
    TOOL = os.path.abspath(sys.argv[1])
    EMULATOR = sys.argv[2:3]
    unittest.main(argv=sys.argv[:1])
