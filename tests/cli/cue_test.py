"""End-to-end runs of `cuewright cue` and `cuewright cues` through the cue module.

usage: cue_test.py CUEWRIGHT EXAMPLES_DIR
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

import toolcheck
from toolcheck import run_text as run

EXAMPLES = None

SKIPPING = (
    "10\n00:00:09,000 --> 00:00:10,000\n<i>Places.</i>\n\n"
    "20\n00:00:01,000 --> 00:00:02,000\nWho goes there?\nFriend.\n"
)


class CueTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.tmp.name, "skip.srt"), "w", newline="\n") as f:
            f.write(SKIPPING)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_cue_prints_each_cue_in_the_order_given(self):
        code, out, err = run("cue", "skip.srt", "2", "0", "3", "--folder", self.tmp.name)
        self.assertEqual(code, 0, err)
        self.assertIn("count 2, error 0 (ok)", out)
        self.assertIn("cue 2  number 20\n  text  Who goes there? / Friend.\n  next  (empty)\n", out)
        self.assertIn("cue 0  number 0\n  text  (empty)\n  next  Places.\n", out)
        self.assertIn("cue 3  number 0\n  text  (empty)\n", out)

    def test_cues_prints_the_sheet_of_the_example_as_text_and_json(self):
        code, out, err = run("cues", os.path.join(EXAMPLES, "rehearsal.srt"))
        self.assertEqual(code, 0, err)
        self.assertIn("1\t1\tPlaces, everyone. / The house is open.\n", out)
        self.assertIn("5\t5\tThen we are not alone. / Blackout.\n", out)
        code, out, err = run("cues", "skip.srt", "--json", "--folder", self.tmp.name)
        self.assertEqual(code, 0, err)
        sheet = json.loads(out)
        self.assertEqual(sheet["count"], 2)
        self.assertEqual([(c["cue"], c["number"], c["text"]) for c in sheet["cues"]],
                         [(1, 10, "Places."), (2, 20, "Who goes there? / Friend.")])

    def test_module_option_and_bad_numbers(self):
        code, _, err = run("cues", "skip.srt", "--module", os.path.join(self.tmp.name, "none.so"))
        self.assertEqual(code, 69, err)
        code, _, _ = run("cue", "skip.srt", "x1", "--folder", self.tmp.name)
        self.assertEqual(code, 64)

    def test_watch_prints_what_changes_while_the_file_is_edited(self):
        path = os.path.join(self.tmp.name, "edited.srt")
        with open(path, "w", newline="\n") as f:
            f.write(SKIPPING)
        watch = subprocess.Popen([toolcheck.TOOL, "cue", "edited.srt", "2", "--watch", "2.5",
                                  "--folder", self.tmp.name],
                                 stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        try:
            # Saved as editors save, once the watch has begun.
            before = [watch.stdout.readline() for _ in range(6)]
            self.assertIn("  text  Who goes there? / Friend.\n", before)
            self.assertEqual(before[-1], "watching for 2.5 s\n")
            with open(path + ".new", "w", newline="\n") as f:
                f.write(SKIPPING.replace("Who goes there?", "Who is there?"))
            os.replace(path + ".new", path)
            out, err = watch.communicate(timeout=60)
        finally:
            if watch.poll() is None:
                watch.kill()
                watch.communicate()
        self.assertEqual(watch.returncode, 0, err)
        changes = [line.split("  ", 1)[1] for line in out.splitlines()]
        self.assertEqual(sorted(changes), ["reloads  1", "text     Who is there? / Friend."])

    def test_watch_needs_a_number_of_seconds(self):
        for bad in ("0", "-1", "soon", "90000"):
            code, _, err = run("cue", "skip.srt", "1", "--watch", bad, "--folder", self.tmp.name)
            self.assertEqual(code, 64, bad)
            self.assertIn("--watch needs a positive number of seconds", err)


if __name__ == "__main__":
    toolcheck.TOOL, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]])
