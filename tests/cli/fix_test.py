"""End-to-end runs of `cuewright fix` through the real module.

usage: fix_test.py CUEWRIGHT DATA_DIR

DATA_DIR holds one fixture per family of repair, NAME.srt, with the bytes
the repair must give, NAME.fixed.srt.
"""
import json
import os
import random
import sys
import tempfile
import unittest

import toolcheck
from toolcheck import FolderTest, check_json, run, srt

DATA = None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check(path):
    code, document, _ = check_json(path)
    return code, document


class FamilyTest(unittest.TestCase):
    """Each family of fault: the repaired bytes and the exit status."""

    E, W = "error", "warning"
    CASES = [
        # fixture, options, what check finds (kind, severity, line), fix's exit
        # status (1: written, a fault fix cannot repair remains)
        ("timing", [], [("near-miss-timing", E, 2), ("near-miss-timing", E, 6), ("near-miss-timing", E, 10),
                        ("near-miss-timing", E, 14), ("near-miss-timing", W, 18)], 0),
        ("index", [], [("near-miss-timing", E, 5), ("near-miss-timing", E, 9), ("digits-taken-as-index", W, 11)], 0),
        ("utf16", [], [("utf-16", E, 1), ("no-captions", E, None)], 0),
        ("cp1252", ["--encoding", "WINDOWS-1252"], [("invalid-utf-8", W, 3)], 0),
        ("stage", [], [("brace-code", W, 3), ("character-reference", W, 3), ("tag-shown", W, 4),
                       ("line-break-code", W, 8), ("whitespace-line", W, 9)], 0),
        ("unrepairable", [], [("near-miss-timing", E, 6), ("near-miss-timing", E, 10)], 1),
    ]

    def test_each_family_is_found_and_repaired(self):
        for name, options, found, status in self.CASES:
            with self.subTest(name):
                path = os.path.join(DATA, name + ".srt")
                _, document = check(path)
                self.assertEqual([(f["kind"], f["severity"], f["line"]) for f in document["findings"]], found)
                code, out, err = run("fix", path, *options)
                self.assertEqual(code, status, err)
                self.assertEqual(out, read(os.path.join(DATA, name + ".fixed.srt")))
                # What fix writes, check finds clean (but for what fix cannot repair).
                with tempfile.TemporaryDirectory() as folder:
                    repaired = os.path.join(folder, name + ".srt")
                    with open(repaired, "wb") as f:
                        f.write(out)
                    code, document = check(repaired)
                self.assertEqual(code, status, document["findings"])

    def test_check_names_the_repairs_fix_makes(self):
        # The fixes check prints are the edits fix applies: one source. The
        # blank line before "4" shows once block 3 is whole: fix finds it
        # in its second pass, as check does on the file repaired once.
        path = os.path.join(DATA, "index.srt")
        code, document = check(path)
        fixes = [(f["kind"], f["fix"]) for f in document["findings"] if f["edits"]]
        self.assertEqual(fixes, [
            ("near-miss-timing", 'insert the line "2" before line 5 (cuewright fix does this)'),
            ("near-miss-timing", 'write line 8 as "3" (cuewright fix does this)'),
        ])
        code, out, _ = run("fix", path, "--json")
        self.assertEqual([(a["kind"], a["line"], a["lines"]) for a in json.loads(out.decode())["applied"]], [
            ("near-miss-timing", 9, ["3"]),
            ("near-miss-timing", 5, ["2"]),
            ("missing-blank-line", 12, [""]),
        ])


class OptInTest(FolderTest):
    """--sort, --renumber and --merge-same-times, each only when asked."""

    INPUT = ("1\n00:00:05,000 --> 00:00:06,000\nThird.\n\n"
             "7\n00:00:01,000 --> 00:00:02,000\nFirst.\n\n"
             "9\n00:00:03,000 --> 00:00:04,000\nSecond.\n\n"
             "10\n00:00:03,000 --> 00:00:04,000\nSecond, again.\n")
    CASES = [
        ([], INPUT, 1),  # nothing asked: nothing changed; the order and overlap remain
        (["--renumber"], INPUT.replace("7\n", "2\n").replace("9\n", "3\n").replace("10\n", "4\n"), 1),
        # The merged caption keeps the blank line that followed it.
        (["--merge-same-times"], INPUT.replace("Second.\n\n10\n00:00:03,000 --> 00:00:04,000\n", "Second.\n") + "\n", 1),
        (["--sort", "--renumber", "--merge-same-times"],
         "1\n00:00:01,000 --> 00:00:02,000\nFirst.\n\n"
         "2\n00:00:03,000 --> 00:00:04,000\nSecond.\nSecond, again.\n\n"
         "3\n00:00:05,000 --> 00:00:06,000\nThird.\n\n", 0),
    ]

    def test_each_option(self):
        path = self.write("order.srt", self.INPUT)
        for options, expected, status in self.CASES:
            with self.subTest(options=options):
                code, out, err = run("fix", path, *options)
                self.assertEqual(code, status, err)
                self.assertEqual(out.decode(), expected)


class SafetyTest(FolderTest):
    def setUp(self):
        super().setUp()
        self.original = read(os.path.join(DATA, "timing.srt"))
        self.input = self.write("show.srt", self.original)

    def leftovers(self):
        return sorted(n for n in os.listdir(self.dir) if n != "show.srt")

    def test_output_and_in_place(self):
        out = os.path.join(self.dir, "out.srt")
        code, stdout, err = run("fix", self.input, "-o", out)
        self.assertEqual((code, stdout), (0, b""), err)
        self.assertEqual(read(out), read(os.path.join(DATA, "timing.fixed.srt")))
        self.assertEqual(read(self.input), self.original)
        # -o never overwrites the input, by any name for it.
        code, _, err = run("fix", self.input, "-o", os.path.join(self.dir, ".", "show.srt"))
        self.assertEqual(code, 2, err)
        self.assertEqual(read(self.input), self.original)
        os.remove(out)
        # --in-place keeps the original, and refuses once FILE.orig exists.
        code, _, err = run("fix", self.input, "--in-place")
        self.assertEqual(code, 0, err)
        self.assertEqual(read(self.input + ".orig"), self.original)
        self.assertEqual(read(self.input), read(os.path.join(DATA, "timing.fixed.srt")))
        code, _, err = run("fix", self.input, "--in-place")
        self.assertEqual(code, 2, err)
        self.assertIn("exists already", err)
        self.assertEqual(self.leftovers(), ["show.srt.orig"])

    def test_a_relative_file_is_found_against_the_folder(self):
        # As check finds it: --folder is the document's folder.
        code, stdout, err = run("fix", "show.srt", "--folder", self.dir + os.sep)
        self.assertEqual((code, stdout), (0, read(os.path.join(DATA, "timing.fixed.srt"))), err)

    def test_what_is_not_repaired_is_listed_as_check_lists_it(self):
        # Twenty of a kind by line, the rest counted.
        path = self.write("inverted.srt", srt([(n * 1000 + 500, n * 1000, ["A"]) for n in range(1, 26)]))
        code, _, err = run("fix", path, "-o", os.path.join(self.dir, "out.srt"))
        self.assertEqual(code, 1, err)
        listed = [line for line in err.splitlines() if line.startswith("  not repaired: line")]
        self.assertEqual(len(listed), 20, err)
        self.assertIn("  not repaired: 5 more end-not-after-start", err.splitlines())

    @unittest.skipIf(os.name != "posix", "POSIX permissions")
    def test_in_place_keeps_the_permissions(self):
        os.chmod(self.input, 0o640)
        code, _, err = run("fix", self.input, "--in-place")
        self.assertEqual(code, 0, err)
        self.assertEqual(os.stat(self.input).st_mode & 0o777, 0o640)

    def test_a_repair_that_loses_a_caption_is_refused(self):
        # The seam drops a line of the repaired text before verification,
        # as a faulty repair would: caption text taken out, or a caption lost.
        out = os.path.join(self.dir, "out.srt")
        for line in ("3", "6"):  # caption text of caption 1; the timing line of caption 2
            with self.subTest(line=line):
                code, stdout, err = run("fix", self.input, "-o", out, env={"CUEWRIGHT_FIX_TEST_DROP_LINE": line})
                self.assertEqual(code, 2, err)
                self.assertEqual(stdout, b"")
                self.assertIn("nothing written", err)
                self.assertEqual(read(self.input), self.original)
                self.assertEqual(self.leftovers(), [])

    def test_an_8_bit_file_is_converted_only_when_its_encoding_is_sure(self):
        # Detected, Windows-1252 converts as if it had been named.
        code, out, err = run("fix", os.path.join(DATA, "cp1252.srt"))
        self.assertEqual((code, out), (0, read(os.path.join(DATA, "cp1252.fixed.srt"))), err)
        # Greek is told from Cyrillic by the detector alone: not sure enough.
        greek = os.path.join(self.dir, "greek.srt")
        with open(greek, "wb") as f:
            f.write(("1\n00:00:01,000 --> 00:00:02,000\nΚαλημέρα σας, αυτή είναι μια δοκιμή.\n").encode("cp1253"))
        code, out, err = run("fix", greek)
        self.assertEqual((code, out), (2, b""))
        self.assertIn("name its encoding with --encoding", err)
        code, out, err = run("fix", greek, "--encoding", "WINDOWS-1253")
        self.assertEqual(code, 0, err)
        self.assertIn("Καλημέρα".encode(), out)

    def test_dry_run_prints_a_diff_and_writes_nothing(self):
        code, out, err = run("fix", self.input, "--dry-run")
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines()[2:6], [
            "@@ -2,1 +2,1 @@",
            "--00:00:00,500 --> 00:00:00,800",
            "+00:00:00,000 --> 00:00:00,800",
            "@@ -6,1 +6,1 @@",
        ])
        self.assertEqual(read(self.input), self.original)
        self.assertEqual(self.leftovers(), [])

    def test_json_lists_applied_and_remaining(self):
        code, out, _ = run("fix", os.path.join(DATA, "unrepairable.srt"), "--json")
        document = json.loads(out.decode())
        self.assertEqual(code, 1)
        self.assertEqual([(a["kind"], a["line"], a["lines"]) for a in document["applied"]],
                         [("near-miss-timing", 10, ["00:00:05,000 --> 00:00:06,000"])])
        self.assertEqual([(r["kind"], r["line"]) for r in document["remaining"]], [("near-miss-timing", 6)])
        self.assertIsNone(document["written"])


class PropertyTest(FolderTest):
    def test_a_clean_file_comes_back_byte_for_byte(self):
        rng = random.Random(5)
        for round_ in range(8):
            # The last rounds play five hours into a show, where float
            # seconds no longer tell every millisecond apart.
            late = round_ >= 6
            blocks = []
            for i in range(rng.randrange(20, 30) if late else rng.randrange(1, 30)):
                start = (5 * 3600 * 1000 + rng.randrange(1000) if late else 0) + i * 3000
                length = rng.randrange(500, 1900 if late else 2500)  # no overlap with the next
                blocks.append((start, start + length, ["Line %d" % i, "<i>more</i>"][: rng.randrange(1, 3)]))
            text = srt(blocks, "\r\n" if round_ % 2 else "\n")
            path = self.write("clean%d.srt" % round_, text)
            with self.subTest(round=round_):
                code, out, err = run("fix", path)
                self.assertEqual(code, 0, err)
                self.assertEqual(out, text.encode())

    def test_a_spoilt_file_repaired_checks_clean_with_the_original_captions(self):
        rng = random.Random(21)
        spoils = [
            lambda b: b.replace(",", ".", 1) if "-->" in b else b,   # '.' before the milliseconds
            lambda b: b.replace(" --> ", "-->"),                     # no spaces around the arrow
            lambda b: b.split("\n", 1)[1] if b[0].isdigit() else b,  # no index line
        ]
        for round_ in range(12):
            blocks = [(i * 2000, i * 2000 + rng.randrange(500, 1900), ["Line %d" % i]) for i in range(rng.randrange(2, 15))]
            original = self.write("original%d.srt" % round_, srt(blocks))
            parts = srt(blocks).split("\n\n")
            for k in range(len(parts)):
                if rng.random() < 0.4:
                    parts[k] = rng.choice(spoils)(parts[k])
            spoilt = self.write("spoilt%d.srt" % round_, "\n\n".join(parts))
            repaired = os.path.join(self.tmp.name, "repaired%d.srt" % round_)
            with self.subTest(round=round_):
                code, _, err = run("fix", spoilt, "-o", repaired)
                self.assertEqual(code, 0, err)
                code, document = check(repaired)
                self.assertEqual(code, 0, document["findings"])
                _, expected = check(original)
                shown = lambda d: [(c["startMs"], c["endMs"], c["text"]) for c in d["captions"]]
                self.assertEqual(shown(document), shown(expected))


if __name__ == "__main__":
    toolcheck.TOOL = sys.argv[1]
    DATA = sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
