"""check and fix agree on what fix does: each finding that check marks
"(cuewright fix does this" carries the edits fix makes for it, fix makes no
other, and where fix refuses the file check marks nothing.

usage: agreement_test.py CUEWRIGHT SOURCE_DIR

Runs `check --json` and `fix --dry-run --json` on every subtitle file of the
tests' data folders, the examples and the fuzz corpora, and on small
generated files, one for each way the two were found to differ.
"""
import glob
import os
import sys
import unittest

import toolcheck
from toolcheck import FolderTest, disagreement

SOURCE = None

PAIR = b"1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n"

# name, bytes: each a file on which check once named as fix's what fix did
# not do, or left unnamed what it did.
GENERATED = [
    # The block made whole shows its missing blank line: fix's second pass.
    ("blank-line-after-a-repair", PAIR + b"00:00:03,000 --> 00:00:04,000\nB\n\n00:00:05,000 --> 00:00:06,000\nC\n"
     b"4\n00:00:07,000 --> 00:00:08,000\nD\n"),
    # A code in a block that was not recognised: repaired once it is.
    ("code-in-an-unrecognised-block", PAIR + b"00:00:003,000 --> 00:00:04,000\n{\\an8}B\n"),
    # Two repairs of one line: the second is made on the line the first wrote.
    ("two-repairs-of-one-line", b"1\n00:00:01,000 --> 00:00:02,000\n{\\an8}Tom &amp; Jerry\n"),
    # fix refuses: no caption once converted, an encoding not certain, no text.
    ("utf-16-without-captions", "\ufeffno captions here\nnone at all\n".encode("utf-16-le")),
    ("encoding-not-certain", PAIR + b"00:00:01.500 --> 00:00:03,000\nB\xe9\xe8\n"),
    ("binary-data", b"1\n00:00:01,000 --> 00:00:02,000\nA" + b"\0" * 10 + b"\n\n2\n00:00:01.500 --> 00:00:03,000\nB\n"),
    # WebVTT: the signature repaired shows a cue whose timing line fix repairs too.
    ("signature-then-timing.vtt", b"WebVTT\n\n00:00:01.000 --> 00:00:02.000\nA\n\n00:00:03,000 --> 00:00:04,000\nB\n"),
    # Four times written with hundredths tell how the file writes them: fix
    # repairs them, and the cues then show.
    ("hundredths.vtt", b"WEBVTT\n\n00:00:01.50 --> 00:00:02.05\nA\n\n00:00:03.25 --> 00:00:04.75\nB\n"),
]


def fixtures():
    """The subtitle files the project holds for its tests, but for the
    results fix and convert must give."""
    patterns = ["tests/**/data/**/*.srt", "tests/**/data/**/*.vtt", "examples/*.srt", "examples/*.vtt"]
    paths = set()
    for pattern in patterns:
        paths.update(glob.glob(os.path.join(SOURCE, pattern), recursive=True))
    return sorted(p for p in paths if not p.endswith((".fixed.srt", ".fixed.vtt", ".converted.srt", ".converted.vtt")))


def corpora():
    """The fuzz corpora of the loaders, each file with the ending its loader's
    format takes."""
    out = []
    for folder, ending in [("load", ".srt"), ("load_differential", ".srt"), ("webvtt", ".vtt")]:
        for kind in ("corpus", "regressions"):
            out += [(p, ending) for p in sorted(glob.glob(os.path.join(SOURCE, "fuzz", kind, folder, "*")))]
    return out


class AgreementTest(FolderTest):
    def assert_agree(self, path, label):
        with self.subTest(label):
            self.assertIsNone(disagreement(path))

    def test_generated_files(self):
        for name, data in GENERATED:
            self.assert_agree(self.write(name if "." in name else name + ".srt", data), name)

    def test_fixtures_and_examples(self):
        paths = fixtures()
        self.assertIn(os.path.join(SOURCE, "tests", "cli", "data", "fix", "index.srt"), paths)
        for path in paths:
            self.assert_agree(path, os.path.relpath(path, SOURCE))

    def test_fuzz_corpora(self):
        files = corpora()
        self.assertTrue(files)
        for n, (path, ending) in enumerate(files):
            with open(path, "rb") as f:
                copy = self.write("%d%s" % (n, ending), f.read())
            self.assert_agree(copy, os.path.relpath(path, SOURCE))

    def test_the_marks_say_what_fix_does(self):
        # The wording the agreement rests on, on the files that showed the
        # faults: a repair of a later pass is named as one, a refusal as one,
        # and a file without cues names the repairs that make them show.
        fix = lambda name: [(f["kind"], f["fix"]) for f in toolcheck.check_json(
            self.write(name if "." in name else name + ".srt", dict(GENERATED)[name]))[1]["findings"]]
        self.assertIn(("digits-taken-as-index",
                       "insert a blank line before line 11 (cuewright fix does this, once the other repairs are made)"),
                      fix("blank-line-after-a-repair"))
        self.assertIn(("utf-16", "convert it to UTF-8 (cuewright fix would do this); but cuewright fix refuses the "
                       "file: no caption block found: no line of digits followed by a timing line "
                       "\"hh:mm:ss,mmm --> hh:mm:ss,mmm\""), fix("utf-16-without-captions"))
        no_cues = [text for kind, text in fix("hundredths.vtt") if kind == "no-cues"]
        self.assertEqual(no_cues, ["repair the timing lines the findings below name: with those repairs (cuewright "
                                   "fix makes them) the file shows 2 cues"])


if __name__ == "__main__":
    toolcheck.TOOL = sys.argv[1]
    SOURCE = sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
