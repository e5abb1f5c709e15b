"""End-to-end runs of the tool on WebVTT files: play, at, cue and cues through
the modules, and check's WebVTT diagnosis.

usage: webvtt_test.py CUEWRIGHT EXAMPLES_DIR
"""
import os
import sys
import tempfile
import unittest

import toolcheck
from toolcheck import run_text as run

EXAMPLES = None

BROKEN = (
    "WEBVTT\n\n"
    "1\n00:00:01.000 --> 00:00:02.000\nFirst\n\n"
    "2\n00:00:03,000 --> 00:00:04.000\nLost to a comma\n\n"
    "3\n00:00:05.000 --> 00:00:06.000\n{\\an8}Top &hellip\n"
)


class WebVttTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.tmp.name, "broken.vtt"), "w", newline="\n") as f:
            f.write(BROKEN)
        with open(os.path.join(cls.tmp.name, "plain.vtt"), "w", newline="\n") as f:
            f.write("webvtt\n\n00:01.000 --> 00:02.000\nA\n")

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def example(self):
        return os.path.join(EXAMPLES, "rehearsal.vtt")

    def test_at_shows_the_display_text_through_the_module(self):
        code, out, err = run("at", self.example(), "2", "5", "7", "9", "13")
        self.assertEqual(code, 0, err)
        self.assertIn("count 5, error 0", out)
        for shown in ("Places, everyone.", "(a door creaks somewhere off stage)", "Who left the lantern burning?",
                      "Not I & not her.", "Then we are not alone.", "Blackout."):
            self.assertIn(shown, out)
        self.assertNotIn("<", out)
        self.assertNotIn("Mara", out)

    def test_play_runs_to_the_last_cue(self):
        code, out, err = run("play", self.example(), "--fps", "4")
        self.assertEqual(code, 0, err)
        self.assertIn("Blackout.", out)

    def test_cues_numbers_are_identifiers_or_positions(self):
        code, out, err = run("cues", self.example())
        self.assertEqual(code, 0, err)
        self.assertIn("3\t3\tWho left the lantern burning?\n", out)
        self.assertIn("4\t4\tNot I & not her.\n", out)

    def test_check_names_the_webvtt_families(self):
        code, doc, err = toolcheck.check_json(os.path.join(self.tmp.name, "broken.vtt"))
        self.assertEqual(code, 1, err)
        self.assertEqual(doc["actor"]["count"], 2)
        self.assertEqual(len(doc["cues"]), 2)
        kinds = [(f["kind"], f["line"]) for f in doc["findings"]]
        self.assertIn(("timing-rejected", 8), kinds)
        self.assertIn(("subrip-markup", 13), kinds)
        self.assertIn(("reference-not-decoded", 13), kinds)

    def test_check_of_a_file_without_signature_exits_2(self):
        code, out, err = run("check", os.path.join(self.tmp.name, "plain.vtt"))
        self.assertEqual(code, 2, err)
        self.assertIn("error 3", out)
        self.assertIn("[no-signature]", out)

    def test_fix_refuses_webvtt_and_writes_nothing(self):
        out_path = os.path.join(self.tmp.name, "out.vtt")
        code, _, err = run("fix", os.path.join(self.tmp.name, "broken.vtt"), "-o", out_path)
        self.assertEqual(code, 2, err)
        self.assertIn("does not repair WebVTT files yet", err)
        self.assertFalse(os.path.exists(out_path))

    def test_check_of_the_example_is_clean(self):
        code, out, err = run("check", self.example())
        self.assertEqual(code, 0, out + err)


if __name__ == "__main__":
    toolcheck.TOOL, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]])
