"""End-to-end runs of `cuewright cue` and `cuewright cues` through the cue module.

usage: cue_test.py CUEWRIGHT EXAMPLES_DIR
"""
import json
import os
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


if __name__ == "__main__":
    toolcheck.TOOL, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]])
