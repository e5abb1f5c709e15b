"""End-to-end runs of `cuewright fix` through the real module.

usage: fix_test.py CUEWRIGHT DATA_DIR CUEWRIGHT_TEST_SEAMS

DATA_DIR holds one fixture per family of repair, NAME.srt, with the bytes
the repair must give, NAME.fixed.srt.
"""
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

import toolcheck
from toolcheck import FolderTest, check_json, run, srt

DATA = None
SEAMED = None  # the tool built with the test seams of fix


def run_seamed(*args, env=None):
    """`run` on the test build of the tool, whose seams take faults from `env`."""
    saved = toolcheck.TOOL
    toolcheck.TOOL = SEAMED
    try:
        return run(*args, env=env)
    finally:
        toolcheck.TOOL = saved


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
        ("utf16", [], [("utf-16", E, 1)], 0),
        # The faults inside a wide file, in the lines of its text.
        ("utf16-faults", [], [("utf-16", E, 1), ("near-miss-timing", E, 6)], 0),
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
        # blank line before "4" shows once block 3 is whole: fix makes it in
        # its second pass, and check names it as the fix of the digits.
        path = os.path.join(DATA, "index.srt")
        code, document = check(path)
        fixes = [(f["kind"], f["fix"]) for f in document["findings"] if f["edits"]]
        self.assertEqual(fixes, [
            ("near-miss-timing", 'insert the line "2" before line 5 (cuewright fix does this)'),
            ("near-miss-timing", 'write line 8 as "3" (cuewright fix does this)'),
            ("digits-taken-as-index",
             "insert a blank line before line 11 (cuewright fix does this, once the other repairs are made)"),
        ])
        # Without -o the repaired text takes standard output, the JSON standard error.
        code, out, err = run("fix", path, "--json")
        self.assertEqual(out, read(os.path.join(DATA, "index.fixed.srt")))
        self.assertEqual([(a["kind"], a["line"], a["lines"]) for a in json.loads(err)["applied"]], [
            ("near-miss-timing", 9, ["3"]),
            ("near-miss-timing", 5, ["2"]),
            ("missing-blank-line", 12, [""]),
        ])


class PromiseTest(FolderTest):
    """What check says fix does, fix does; what neither can know is named
    and left alone."""

    TWO = "00:00:03,000 --> 00:00:04,000\nWorld\n"
    A = b"1\n00:00:01,000 --> 00:00:02,000\nA\n\n"
    C = b"00:00:05,000 --> 00:00:06,000\nC\n"
    CASES = [
        # name, input, (kind, severity, line) check finds, fix's exit status, the bytes fix gives (None: the input)
        ("mark-no-index", b"\xef\xbb\xbf00:00:01,000 --> 00:00:02,000\nHello\n\n2\n" + TWO.encode(),
         ("near-miss-timing", "error", 1), 0, b"\xef\xbb\xbf1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n" + TWO.encode()),
        ("spaced-colons", b"1\n00: 00: 01,000 -> 00: 00: 02,000\nHello\n\n2\n00: 00: 03,000 -> 00: 00: 04,000\nWorld\n",
         ("near-miss-timing", "error", 2), 0, b"1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n" + TWO.encode()),
        ("timing-after-timing", b"1\n00:00:01,000 --> 00:00:02,000\n00:00:05,000 --> 00:00:06,000\nHello\n\n2\n" +
         TWO.replace("03", "07").replace("04", "08").encode(), ("near-miss-timing", "error", 3), 1, None),
        ("timing-before-timing", b"00:00:01,000 --> 00:00:02,000\n00:00:05,000 --> 00:00:06,000\nHello\n\n2\n" +
         TWO.replace("03", "07").replace("04", "08").encode(), ("near-miss-timing", "error", 1), 1, None),
        ("sixty-seconds", b"1\n00:00:99,000 --> 00:01:70,000\nHello\n", ("near-miss-timing", "warning", 2), 1, None),
        # A time before zero: the actor shows no such block, and whether it
        # was meant from the start, without its sign or never is not known.
        ("negative-start", b"1\n-00:00:03,000 --> 00:00:05,000\nHello\n\n2\n" + TWO.encode(),
         ("near-miss-timing", "error", 2), 1, None),
        ("negative-both", b"1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n-00:00:04,000 --> -00:00:03,000\nGone\n",
         ("near-miss-timing", "error", 6), 1, None),
        # A block without an index line gets the number between its
        # neighbours', and only one that no other index line writes: the cue
        # actor shows it as the caption's number.
        ("index-between", A + b"00:00:03,000 --> 00:00:04,000\nB\n\n3\n" + C, ("near-miss-timing", "error", 5), 0,
         A + b"2\n00:00:03,000 --> 00:00:04,000\nB\n\n3\n" + C),
        ("index-from-101", A.replace(b"1\n", b"101\n", 1) + b"00:00:03,000 --> 00:00:04,000\nB\n\n103\n" + C,
         ("near-miss-timing", "error", 5), 0,
         A.replace(b"1\n", b"101\n", 1) + b"102\n00:00:03,000 --> 00:00:04,000\nB\n\n103\n" + C),
        ("index-two-missing", A + b"00:00:03,000 --> 00:00:04,000\nB\n\n00:00:04,500 --> 00:00:04,800\nB2\n\n4\n" + C,
         ("near-miss-timing", "error", 5), 0,
         A + b"2\n00:00:03,000 --> 00:00:04,000\nB\n\n3\n00:00:04,500 --> 00:00:04,800\nB2\n\n4\n" + C),
        # A line of text that ends in digits is no index line: it stays text.
        ("text-ending-in-digits", b"1\n00:00:01,000 --> 00:00:02,000\nCall 911\n00:00:03.000 --> 00:00:04,000\nB\n\n3\n" + C,
         ("near-miss-timing", "error", 4), 0,
         b"1\n00:00:01,000 --> 00:00:02,000\nCall 911\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n\n3\n" + C),
        ("index-clash", A + b"2\n00:00:02,500 --> 00:00:02,800\nA2\n\n00:00:03,000 --> 00:00:04,000\nB\n\n3\n" + C,
         ("near-miss-timing", "error", 9), 1, None),
        ("index-gap", A + b"00:00:03,000 --> 00:00:04,000\nB\n\n5\n" + C, ("near-miss-timing", "error", 5), 1, None),
        ("index-written-later", A + b"00:00:03,000 --> 00:00:04,000\nB\n\n3\n" + C + b"\n2\n00:00:07,000 --> 00:00:08,000\nD\n",
         ("near-miss-timing", "error", 5), 1, None),
        # A line of white space shows as a gap on stage: below the text it is
        # emptied; above or between lines of text the gap may be meant.
        ("whitespace-between", b"1\n00:00:01,000 --> 00:00:02,000\nTop\n \nBottom\n", ("whitespace-line", "note", 4),
         0, None),
        ("whitespace-above", b"1\n00:00:01,000 --> 00:00:02,000\n\t\nBottom\n", ("whitespace-line", "note", 3), 0, None),
        ("whitespace-below", b"1\n00:00:01,000 --> 00:00:02,000\nTop\n \t\n\n2\n" + TWO.encode(),
         ("whitespace-line", "warning", 4), 0, b"1\n00:00:01,000 --> 00:00:02,000\nTop\n\n\n2\n" + TWO.encode()),
        # A reference is decoded only where the actor then shows what it
        # means: "<i>" decoded would be a tag it removes, and "&amp;amp;"
        # decoded is "&amp;" again ("&amp;" or "&"? not known).
        ("reference-to-tag", b"1\n00:00:01,000 --> 00:00:02,000\nPress &lt;i&gt; now\n",
         ("character-reference", "warning", 3), 1, None),
        ("reference-twice", b"1\n00:00:01,000 --> 00:00:02,000\nTom &amp;amp; Jerry\n",
         ("character-reference", "warning", 3), 1, None),
        ("reference-to-text", b"1\n00:00:01,000 --> 00:00:02,000\nx &lt; y &gt; z\n", ("character-reference", "warning", 3),
         0, b"1\n00:00:01,000 --> 00:00:02,000\nx < y > z\n"),
        # A stray NUL makes no binary file: the rest is repaired.
        ("stray-nul", b"1\n00:00:01.000 --> 00:00:02,000\nTw\0o.\n", ("nul-bytes", "warning", 3), 1,
         b"1\n00:00:01,000 --> 00:00:02,000\nTw\0o.\n"),
        ("overlap-3ms", srt([(1000, 2003, ["A"]), (2000, 3000, ["B"])]).encode(), ("overlap", "note", 2), 0, None),
        ("overlap-100ms", srt([(1000, 2100, ["A"]), (2000, 3000, ["B"])]).encode(), ("overlap", "warning", 2), 1, None),
    ]

    def test_each_case(self):
        for name, data, finding, status, fixed in self.CASES:
            with self.subTest(name):
                path = self.write(name + ".srt", data)
                _, document, _ = check_json(path)
                found = [f for f in document["findings"] if (f["kind"], f["severity"], f["line"]) == finding]
                self.assertEqual(len(found), 1, document["findings"])
                promised = "cuewright fix does this" in found[0]["fix"]
                self.assertEqual(promised, fixed is not None and status == 0, found[0])
                code, out, err = run("fix", path)
                self.assertEqual((code, out), (status, data if fixed is None else fixed), err)
        # The time the actor reads is named.
        _, document, _ = check_json(self.write("sixty.srt", self.CASES[4][1]))
        self.assertIn("reads the stamp as 00:01:39,000", " ".join(document["findings"][0]["details"]))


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

    # --merge-same-times: a caption written twice shows once, and stays once;
    # different texts are all kept, one below the other (the blank lines
    # after the first caption stay, as above).
    SAME = "1\n00:00:01,000 --> 00:00:02,000\nSame.\n\n2\n00:00:01,000 --> 00:00:02,000\nSame.\n"
    MERGES = [
        ("twice", SAME, "1\n00:00:01,000 --> 00:00:02,000\nSame.\n\n"),
        ("twice, then another", SAME + "\n3\n00:00:01,000 --> 00:00:02,000\nOther.\n",
         "1\n00:00:01,000 --> 00:00:02,000\nSame.\nOther.\n\n"),
        ("blank lines aside", SAME.replace("Same.\n", "Same.\n\n\n", 1),
         "1\n00:00:01,000 --> 00:00:02,000\nSame.\n\n\n\n"),
        ("one line more", SAME + "Again.\n", "1\n00:00:01,000 --> 00:00:02,000\nSame.\nSame.\nAgain.\n\n"),
    ]

    def test_merging_leaves_a_caption_whose_block_begins_inside_the_one_before(self):
        # The digits at the end of line 3 are caption 2's index: caption 1's
        # text and caption 2's block share that line, so neither is moved or
        # merged by lines (it ran out of memory), and the overlap remains.
        data = "1\n00:00:00,500 --> 00:00:07,000\n00:00:00,500 --> 00:00:07,000\n00:00:00,500 --> 00:00:07,000\nText\n"
        code, out, err = run("fix", self.write("shared.srt", data), "--merge-same-times")
        self.assertEqual((code, out.decode()), (1, data), err)
        self.assertIn("overlap", err)

    def test_merging_writes_each_text_once(self):
        for name, data, expected in self.MERGES:
            with self.subTest(name):
                code, out, err = run("fix", self.write("same.srt", data), "--merge-same-times")
                self.assertEqual((code, out.decode()), (0, expected), err)

    def test_renumbering_a_block_the_timing_repair_made_whole(self):
        # The near miss's block absorbs "2" into caption 2's text; repaired,
        # "2" is its index line again, and renumbering writes it anew: no
        # caption text is lost, and none is refused as lost.
        data = ("0\n00:00:01,000 --> 00:00:02,000\nA\n\n1\n00:00:03,000 --> 00:00:04,000\nB\n\n"
                "2\n00:00:5,000 --> 00:00:06,000\nC\n")
        code, out, err = run("fix", self.write("zero.srt", data), "--renumber")
        self.assertEqual((code, out.decode()), (0, "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n00:00:03,000 --> "
                                                  "00:00:04,000\nB\n\n3\n00:00:05,000 --> 00:00:06,000\nC\n"), err)
        # A line of text that merely looks like an index stays text.
        data = "1\n00:00:01,000 --> 00:00:02,000\nA\n\n7\n00:00:03,000 --> 00:00:04,000\nB\n2\n"
        code, out, err = run("fix", self.write("digits.srt", data), "--renumber")
        self.assertEqual((code, out.decode()), (0, data.replace("7\n", "2\n", 1)), err)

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

    def test_what_is_not_repaired_is_named_by_the_line_check_names(self):
        # The inserted index line moves what follows down by one: the list
        # names the input's line, as check of the input and the diff do, and
        # the result's too, where that is another.
        path = self.write("moved.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n00:00:03,000 --> 00:00:04,000\nTwo\n\n"
                                       "3\n00:00:05,000 --> 00:00:06,000\n\n4\n00:00:07,000 --> 00:00:06,500\nFour\n")
        _, document, _ = check_json(path)
        self.assertEqual([(f["kind"], f["line"]) for f in document["findings"]],
                         [("near-miss-timing", 5), ("empty-caption", 9), ("end-not-after-start", 12)])
        code, _, err = run("fix", path, "--dry-run")
        self.assertEqual(code, 1, err)
        self.assertEqual([line for line in err.splitlines() if line.startswith("  not repaired")], [
            "  not repaired: line 9 (line 10 of the result), empty-caption (see cuewright check)",
            "  not repaired: line 12 (line 13 of the result), end-not-after-start (see cuewright check)"])
        code, out, _ = run("fix", path, "--dry-run", "--json")
        self.assertEqual([(r["kind"], r["line"], r["inputLine"]) for r in json.loads(out.decode())["remaining"]],
                         [("empty-caption", 10, 9), ("end-not-after-start", 13, 12)])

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
        # Caption text of caption 1, named with its input line and text; the
        # timing line of caption 2, which loses the caption.
        for line, reason in (("3", 'the repair would take line 3 ("Short arrow.") out of the captions'),
                             ("6", "the module loads 4 captions from the repaired file; the repairs should give 5")):
            with self.subTest(line=line):
                code, stdout, err = run_seamed("fix", self.input, "-o", out, env={"CUEWRIGHT_FIX_TEST_DROP_LINE": line})
                self.assertEqual(code, 2, err)
                self.assertEqual(stdout, b"")
                self.assertIn(reason + "; nothing written", err)
                self.assertEqual(read(self.input), self.original)
                self.assertEqual(self.leftovers(), [])

    def test_a_file_two_code_pages_read_as_words_is_refused(self):
        # "crème" and "naïve" in Windows-1252 are "crčme" and "naďve" in
        # Windows-1250: letters of French and of Czech, each a language's own.
        # The bytes do not tell which was meant, so nothing is written and
        # both readings are offered, each with its line.
        code, out, err = run("fix", os.path.join(DATA, "cp1252.srt"))
        self.assertEqual((code, out), (2, b""), err)
        self.assertIn("no encoding is clearly right", err)
        self.assertIn('  --encoding WINDOWS-1252: line 3 reads "Café “crème” – naïve."', err)
        self.assertIn('  --encoding WINDOWS-1250: line 3 reads "Café “crčme” – naďve."', err)

    def test_an_8_bit_file_is_converted_only_when_its_encoding_is_sure(self):
        # Unnamed, an 8-bit file converts to the exact text or is refused
        # with the right page among the three choices, each with its line.
        greek = os.path.join(self.dir, "greek.srt")
        with open(greek, "wb") as f:
            f.write(("1\n00:00:01,000 --> 00:00:02,000\nΚαλημέρα σας, αυτή είναι μια δοκιμή.\n").encode("cp1253"))
        for path, page, fixed in [(os.path.join(DATA, "cp1252.srt"), "WINDOWS-1252",
                                   read(os.path.join(DATA, "cp1252.fixed.srt"))),
                                  (greek, "WINDOWS-1253", None)]:
            with self.subTest(page):
                code, out, err = run("fix", path)
                if code == 0:
                    self.assertEqual(out, fixed if fixed else read(path).decode("cp1253").encode())
                    continue
                self.assertEqual((code, out), (2, b""))
                self.assertIn("name the one whose line reads right with --encoding", err)
                choices = [line.split()[1].rstrip(":") for line in err.splitlines() if line.startswith("  --encoding ")]
                self.assertIn(page, choices[:3], err)
                code, out, err = run("fix", path, "--encoding", page)
                self.assertEqual(code, 0, err)
                self.assertIn("Café".encode() if fixed else "Καλημέρα".encode(), out)

    def test_dry_run_prints_a_diff_and_writes_nothing(self):
        code, out, err = run("fix", self.input, "--dry-run")
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode().splitlines()[2:6], [
            "@@ -2,1 +2,1 @@",
            "-00:00:00,500 -> 00:00:00,800",
            "+00:00:00,500 --> 00:00:00,800",
            "@@ -6,1 +6,1 @@",
        ])
        self.assertEqual(read(self.input), self.original)
        self.assertEqual(self.leftovers(), [])

    def test_json_lists_applied_and_remaining(self):
        code, out, _ = run("fix", os.path.join(DATA, "unrepairable.srt"), "--json", "--dry-run")
        document = json.loads(out.decode())
        self.assertEqual(code, 1)
        self.assertEqual([(a["kind"], a["line"], a["lines"]) for a in document["applied"]],
                         [("near-miss-timing", 10, ["00:00:05,000 --> 00:00:06,000"])])
        self.assertEqual([(r["kind"], r["line"]) for r in document["remaining"]], [("near-miss-timing", 6)])
        self.assertIsNone(document["written"])


class InputTest(FolderTest):
    """Input that is no subtitle file: a true reason, the same from check and fix."""

    def make(self, name, kind):
        path = os.path.join(self.dir, name)
        if kind == "folder":
            os.mkdir(path)
        elif kind == "fifo":
            os.mkfifo(path)
        else:
            self.write(name, kind)
        return path

    CASES = [
        ("x.srt", "folder", '"%s" is a folder, not a file'),
        ("empty.srt", b"", "the file is empty (0 bytes)"),
        ("mark.srt", b"\xef\xbb\xbf", "the file holds only a byte-order mark"),
        ("mark16.srt", b"\xff\xfe", "the file holds only a byte-order mark"),
        ("blank.srt", b"\r\n\n  \n", "the file holds only blank lines"),
        ("binary.srt", bytes(range(256)) * 8, "the file is not a subtitle file: it holds binary data"),
        ("text.srt", b"just words\n", "no caption block found"),
    ]

    def test_each_input_is_named_for_what_it_is(self):
        cases = list(self.CASES)
        if hasattr(os, "mkfifo"):
            # A pipe with no writer: opened without waiting, and refused.
            cases.append(("pipe.srt", "fifo", '"%s" is a named pipe or a device, not a file'))
        for name, kind, said in cases:
            with self.subTest(name):
                path = self.make(name, kind)
                said = said % path if "%s" in said else said
                code, out, err = run("fix", path, "-o", os.path.join(self.dir, "out.srt"), timeout=20)
                self.assertEqual((code, out), (2, b""), err)
                self.assertIn("cuewright fix: " + said, err)
                self.assertIn("; nothing written", err)
                self.assertNotIn("verification", err)
                self.assertNotIn("GiB", err)
                code, document, _ = check_json(path)
                self.assertEqual(code, 2)
                self.assertTrue(any(said in f["message"] for f in document["findings"]), document["findings"])
                self.assertFalse(os.path.exists(os.path.join(self.dir, "out.srt")))

    def test_a_name_the_actor_refuses_is_refused(self):
        path = self.write("typical.txt", read(os.path.join(DATA, "timing.srt")))
        code, _, err = run("fix", path)
        self.assertEqual(code, 2)
        self.assertIn('the actor loads only names that end in ".srt" (lower case)', err)

    @unittest.skipIf(not hasattr(os, "geteuid") or os.geteuid() == 0, "needs a user whom permissions bind")
    def test_a_file_without_read_permission_is_not_called_missing(self):
        path = self.write("locked.srt", read(os.path.join(DATA, "timing.srt")))
        os.chmod(path, 0)
        code, _, err = run("fix", path)
        self.assertEqual(code, 2)
        self.assertIn("cannot be read: permission denied", err)
        code, document, _ = check_json(path)
        messages = " ".join(f["message"] + f["fix"] for f in document["findings"])
        self.assertIn("permission denied", messages)
        self.assertNotIn("--folder", messages)

    def test_an_unwritable_output_folder_is_named_with_the_reason(self):
        folder = os.path.join(self.dir, "gone")
        code, _, err = run("fix", os.path.join(DATA, "timing.srt"), "-o", os.path.join(folder, "out.srt"))
        self.assertEqual(code, 2)
        self.assertIn('cannot write in the folder "%s": no such file or directory' % folder, err)
        self.assertNotIn(".fix-", err)


class WriteTest(FolderTest):
    """--in-place, symbolic links, --json and --dry-run."""

    def test_an_output_named_for_the_other_format_is_refused_by_name(self):
        # The module reads a file by its name: SubRip named .vtt, or WebVTT
        # named .srt, would load as the other format and show nothing.
        subrip = self.write("show.srt", srt([(1000, 2000, ["Hello"])]))
        webvtt = self.write("show.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nHello\n")
        cases = [
            (["fix", subrip, "-o"], "out.vtt", "-o names a .vtt file, which the actor reads as WebVTT, but the "
                                               "file written is SubRip; name it .srt, or make WebVTT with "
                                               "cuewright convert"),
            (["fix", webvtt, "-o"], "out.srt", "-o names a .srt file, which the actor reads as SubRip, but the "
                                               "file written is WebVTT; name it .vtt, or make SubRip with "
                                               "cuewright convert"),
            (["shift", subrip, "--by", "1", "-o"], "out.vtt", "-o names a .vtt file, which the actor reads as "
                                                              "WebVTT, but the file written is SubRip"),
        ]
        for command, name, message in cases:
            with self.subTest(command[0], name=name):
                code, out, err = run(*command, os.path.join(self.dir, name))
                self.assertEqual((code, out), (2, b""), err)
                self.assertIn(message, err)
                self.assertNotIn("fails verification", err)
                self.assertFalse(os.path.exists(os.path.join(self.dir, name)))
        # A name the module reads as neither is the file's own format, WebVTT as SubRip.
        for source in (subrip, webvtt):
            with self.subTest(source):
                target = os.path.join(self.dir, "kept.txt")
                code, _, err = run("fix", source, "-o", target)
                self.assertEqual(code, 0, err)
                self.assertEqual(read(target), read(source))
                os.remove(target)

    def test_in_place_on_a_clean_file_writes_nothing(self):
        path = self.write("clean.srt", srt([(1000, 2000, ["Hello"])]))
        before = os.stat(path)
        code, _, err = run("fix", path, "--in-place")
        self.assertEqual(code, 0, err)
        self.assertIn("0 repairs; the file needs none, nothing written", err)
        self.assertEqual(sorted(os.listdir(self.dir)), ["clean.srt"])
        self.assertEqual(os.stat(path).st_mtime_ns, before.st_mtime_ns)
        self.assertEqual(os.stat(path).st_ino, before.st_ino)
        # A file with a fault fix cannot repair needs a repair all the same.
        path = self.write("clean.srt", srt([(2000, 1000, ["Hello"])]))
        code, _, err = run("fix", path, "--in-place")
        self.assertEqual(code, 1, err)
        self.assertIn("0 repairs; none that fix can make, nothing written", err)
        self.assertNotIn("needs none", err)
        self.assertEqual(sorted(os.listdir(self.dir)), ["clean.srt"])

    @unittest.skipIf(os.name != "posix", "symbolic links")
    def test_in_place_through_a_link_repairs_the_target_and_keeps_the_link(self):
        target = self.write("shows/real.srt", read(os.path.join(DATA, "timing.srt")))
        link = os.path.join(self.dir, "link.srt")
        os.symlink(target, link)
        code, _, err = run("fix", link, "--in-place")
        self.assertEqual(code, 0, err)
        self.assertTrue(os.path.islink(link))
        self.assertEqual(read(target), read(os.path.join(DATA, "timing.fixed.srt")))
        self.assertEqual(read(link + ".orig"), read(os.path.join(DATA, "timing.srt")))
        self.assertEqual(sorted(os.listdir(os.path.dirname(target))), ["real.srt"])

    def test_a_refusal_with_json_is_json(self):
        path = self.write("text.srt", "no captions here\n")
        code, out, _ = run("fix", path, "--json")
        self.assertEqual(code, 2)
        document = json.loads(out.decode())
        self.assertIn("no caption block found", document["refused"])
        self.assertIsNone(document["written"])

    def test_dry_run_diff_keeps_cr_bytes_and_applies(self):
        original = read(os.path.join(DATA, "timing.srt")).replace(b"\r\n", b"\n").replace(b"\n", b"\r\n")
        path = self.write("crlf.srt", original)
        code, repaired, err = run("fix", path)
        self.assertEqual(code, 0, err)
        code, out, err = run("fix", path, "--dry-run", "--json")
        self.assertEqual(code, 0, err)
        diff = json.loads(out.decode())["diff"].encode()
        changed = [l for l in diff.split(b"\n") if l[:1] in (b"-", b"+") and not l.startswith((b"---", b"+++"))]
        self.assertTrue(changed and all(l.endswith(b"\r") for l in changed), diff)
        code, text, _ = run("fix", path, "--dry-run")
        self.assertEqual(text, diff)
        if shutil.which("patch"):
            result = subprocess.run(["patch", "-s", "-o", os.path.join(self.dir, "patched.srt"), path],
                                    input=diff, capture_output=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(read(os.path.join(self.dir, "patched.srt")), repaired)

    def test_no_caption_left_names_the_timing_lines_it_cannot_repair(self):
        # Every timing line is a near miss that fix cannot repair for certain
        # ("04" may be hundredths, a minus sign stray or meant): the refusal
        # names those lines, as convert's does, and check tells the choices.
        path = self.write("hundredths.srt", "1\n00:00:01,04 --> 00:00:02,000\nOne\n\n"
                                            "2\n00:00:03.000 --> 00:00:04,00\nTwo\n\n"
                                            "3\n-00:00:05,000 --> 00:00:06,000\nThree\n")
        for command in (["fix", path], ["convert", path, "-o", os.path.join(self.dir, "out.vtt")]):
            with self.subTest(command[0]):
                code, out, err = run(*command)
                self.assertEqual((code, out), (2, b""), err)
                self.assertIn("no caption block found", err)
                self.assertIn("fix cannot repair for certain the timing lines on lines 2, 6 and 10; cuewright "
                              "check tells what each needs", err)
        code, out, _ = run("check", path)
        self.assertIn('"04" may be hundredths or milliseconds', out.decode())

    def test_dry_run_diff_of_lines_ending_in_cr_alone_reads_line_by_line(self):
        # A CR alone would send a terminal back over the line it ends, and
        # the diff would read as one line: each line ends in LF there, as said.
        path = self.write("cr.srt", b"1\r00:00:01.000 --> 00:00:02,000\rOne\r\r2\r00:00:03,000 --> 00:00:04,000\rTwo\r")
        code, out, err = run("fix", path, "--dry-run")
        self.assertEqual(code, 0, err)
        self.assertNotIn(b"\r", out)
        self.assertEqual(out.decode().split("\n")[:5], [
            "# lines that end in a CR alone are shown ending in a line feed",
            "--- " + path, "+++ " + path + " (repaired)", "@@ -2,1 +2,1 @@",
            "-00:00:01.000 --> 00:00:02,000"])
        self.assertIn("\n+00:00:01,000 --> 00:00:02,000\n", out.decode())
        # The file written keeps its line ends.
        code, repaired, err = run("fix", path)
        self.assertEqual(code, 0, err)
        self.assertEqual(repaired, read(path).replace(b"01.000", b"01,000"))

    def test_dry_run_states_an_encoding_change(self):
        code, out, err = run("fix", os.path.join(DATA, "utf16.srt"), "--dry-run")
        self.assertEqual(code, 0, err)
        self.assertTrue(out.decode().startswith("# whole file re-encoded from UTF-16LE to UTF-8\n"), out)


def iconv(text, page):
    """The UTF-8 text in `page`, as the system's iconv writes it."""
    return subprocess.run(["iconv", "-f", "UTF-8", "-t", page], input=text.encode(), capture_output=True,
                          check=True).stdout


class CodePageTest(FolderTest):
    """Clean files in each code page: named, fix gives back the exact UTF-8;
    unnamed, the exact UTF-8 or a refusal, never a wrong letter."""

    TEXTS = [
        ("WINDOWS-1250", ["Příliš žluťoučký kůň úpěl ďábelské ódy.", "Zażółć gęślą jaźń, „cytat” – koniec…"]),
        # Short Central European texts, which the detector alone names wrong.
        ("WINDOWS-1250", ["Dobrý den, jak se máte?"]),
        ("WINDOWS-1250", ["Dobrý den, jak se máte?", "Děkuji, mám se dobře.", "Cześć, jak się masz?"]),
        ("WINDOWS-1251", ["Привет, как дела? Это проверка файла.", "«Съешь же ещё этих мягких булок» — сказал он."]),
        ("WINDOWS-1252", ["You’re late… “Again”, she said – twice.", "Café crème, naïve façade; où est l’hôtel?"]),
        ("WINDOWS-1253", ["Καλημέρα σας, αυτή είναι μια δοκιμή.", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία."]),
        ("WINDOWS-1254", ["Günaydın, nasılsınız? Şimdi çıkıyoruz.", "Pijamalı hasta yağız şoföre çabucak güvendi."]),
        # Curly quotes, which ISO-8859-9 reads as C1 controls: the quotes vanish on stage.
        ("WINDOWS-1254", ["Günüşığı gördün mü? “Evet”, dedi Şule.", "Işık yakıldı… Çok güzel."]),
        ("WINDOWS-1255", ["שלום, מה שלומך? זו בדיקה של הקובץ.", "דג סקרן שט בים מאוכזב ולפתע מצא חברה."]),
        ("WINDOWS-1256", ["مرحبا، كيف حالك؟ هذا اختبار للملف.", "اللغة العربية جميلة جدا."]),
        ("WINDOWS-1257", ["Laba diena, kaip sekasi? Čia bandymas.", "Įlinkdama fechtuotojo špaga sublykčiojusi."]),
        ("WINDOWS-1258", ["Xin chào, đây là bản thử.", "Ăn ở như ơn, đời ưa người."]),
        ("KOI8-R", ["Привет, как дела? Это проверка файла.", "Съешь же ещё этих мягких булок."]),
        ("SHIFT_JIS", ["こんにちは、これはテストです。", "東京で会いましょう。"]),
        ("GBK", ["你好，这是一个测试文件。", "我们明天在北京见面。"]),
        ("BIG5", ["你好，這是一個測試檔案。", "我們明天在臺北見面。"]),
        ("EUC-KR", ["안녕하세요, 이것은 시험입니다.", "내일 서울에서 만나요."]),
        ("ISO-2022-JP", ["こんにちは、これはテストです。", "東京で会いましょう。"]),
    ]

    def test_named_exact_unnamed_exact_or_refused(self):
        converted = []
        for page, lines in self.TEXTS:
            text = srt([(n * 2000 + 1000, n * 2000 + 2000, [line]) for n, line in enumerate(lines)], "\r\n")
            path = self.write("%s-%d.srt" % (page.lower(), len(lines)), iconv(text, page))
            with self.subTest(page, lines=len(lines)):
                code, out, err = run("fix", path, "--encoding", page)
                self.assertEqual((code, out.decode("utf-8", "replace")), (0, text), err)
                code, out, err = run("fix", path)
                if code == 0:
                    self.assertEqual(out.decode("utf-8", "replace"), text, err)
                    converted.append(page)
                else:
                    self.assertEqual((code, out), (2, b""), err)
                    fix_choices = [l[len("  --encoding "):] for l in err.splitlines() if l.startswith("  --encoding ")]
                    self.assertTrue(fix_choices, err)
                    # check names the same candidates with the same lines.
                    _, document, _ = check_json(path)
                    found = [f for f in document["findings"] if f["kind"] in ("invalid-utf-8", "iso-2022-jp")]
                    self.assertEqual(len(found), 1, document["findings"])
                    self.assertEqual(found[0]["details"], fix_choices)
                    self.assertNotIn("cuewright fix does this", found[0]["fix"])
        # The escape sequences name ISO-2022-JP: it is never left to a choice.
        self.assertIn("ISO-2022-JP", converted)
        print("\nconverted unasked:", ", ".join(converted), file=sys.stderr)

    def test_an_8_bit_encoding_named_for_a_file_of_utf_8_is_refused(self):
        # Read as WINDOWS-1252, "Café" in UTF-8 would show "CafÃ©": every
        # command that decodes refuses, with both readings, and writes nothing.
        text = srt([(1000, 2000, ["Plain"]), (3000, 4000, ["Café crème"])])
        path = self.write("utf8.srt", text.encode())
        out_path = os.path.join(self.dir, "out.srt")
        for command in (["fix", path], ["fix", path, "-o", out_path], ["convert", path, "-o", out_path],
                        ["shift", path, "--by", "1"]):
            with self.subTest(command[0]):
                code, out, err = run(*command, "--encoding", "WINDOWS-1252")
                self.assertEqual((code, out), (2, b""), err)
                self.assertIn('the file is UTF-8 already: line 7 reads "Café crème"; read in WINDOWS-1252 it would '
                              'read "CafÃ© crÃ¨me"; leave out --encoding', err)
                self.assertFalse(os.path.exists(out_path))
        # ASCII alone reads alike in both: named, it is converted as asked.
        code, out, err = run("fix", self.write("ascii.srt", srt([(1000, 2000, ["Plain"])])), "--encoding", "WINDOWS-1252")
        self.assertEqual(code, 0, err)

    def test_a_file_of_utf_8_and_another_encoding_is_converted_only_where_it_is_not_utf_8(self):
        text = srt([(1000, 2000, ["Voilà, déjà vu — l’été"]), (3000, 4000, ["Café crème"])])
        data = text.replace("Café crème\n", "").encode() + iconv("Café crème\n", "WINDOWS-1252")
        path = self.write("mixed.srt", data)
        # Unnamed: refused, the lines of UTF-8 named, each choice read on the other lines.
        code, out, err = run("fix", path)
        self.assertEqual((code, out), (2, b""), err)
        self.assertIn("the file mixes UTF-8 (line 3) with lines that are not UTF-8", err)
        fix_choices = [l[len("  --encoding "):] for l in err.splitlines() if l.startswith("  --encoding ")]
        self.assertIn('ISO-8859-1: line 7 reads "Café crème"', fix_choices)
        _, document, _ = check_json(path)
        found = [f for f in document["findings"] if f["kind"] == "invalid-utf-8"]
        self.assertEqual(found[0]["details"], fix_choices)
        # Named: the UTF-8 line stays as it is.
        code, out, err = run("fix", path, "--encoding", "WINDOWS-1252")
        self.assertEqual((code, out.decode()), (0, text), err)
        self.assertIn("the file but for its UTF-8 line 3 re-encoded from WINDOWS-1252", err)

    def test_the_lead_of_a_sole_candidate_is_a_sentence(self):
        text = srt([(1000, 2000, ["مرحبا، كيف حالك؟ هذا اختبار للملف."])])
        _, document, _ = check_json(self.write("arabic.srt", iconv(text, "WINDOWS-1256")))
        self.assertIn("from WINDOWS-1256, which is the only candidate that reads the file",
                      document["findings"][0]["fix"])

    def test_iso_2022_jp_is_seen(self):
        text = srt([(1000, 2000, ["こんにちは、これはテストです。"])])
        path = self.write("jis.srt", iconv(text, "ISO-2022-JP"))
        code, document, _ = check_json(path)
        self.assertEqual(code, 1)
        self.assertEqual([(f["kind"], f["severity"], f["line"]) for f in document["findings"]],
                         [("iso-2022-jp", "error", 3)])
        self.assertIn("cuewright fix does this, from ISO-2022-JP", document["findings"][0]["fix"])


class WideMarkTest(FolderTest):
    """FF FE 00 00 begins a UTF-32LE file and a UTF-16LE file whose first
    character is U+0000: the reading that holds captions is taken, and where
    neither does, both are offered."""

    TEXT = "1\n00:00:01,000 --> 00:00:02,000\nHello\n"
    CASES = [
        # name, bytes, options, fix's exit status, what it writes (None: nothing)
        ("utf-32le", b"\xff\xfe\0\0" + TEXT.encode("utf-32-le"), [], 0, TEXT.encode()),
        # The U+0000 stays, and is named (nul-bytes).
        ("utf-16le, U+0000 first", b"\xff\xfe" + ("\0" + TEXT).encode("utf-16-le"), [], 1, b"\0" + TEXT.encode()),
        ("named utf-16le", b"\xff\xfe" + ("\0" + TEXT).encode("utf-16-le"), ["--encoding", "utf-16le"], 1,
         b"\0" + TEXT.encode()),
        ("neither", b"\xff\xfe\0\0" + "Hello there\n".encode("utf-32-le"), [], 2, None),
    ]

    def test_each_reading(self):
        for name, data, options, status, fixed in self.CASES:
            with self.subTest(name):
                path = self.write("wide.srt", data)
                code, out, err = run("fix", path, *options)
                self.assertEqual((code, out), (status, fixed or b""), err)
                if fixed is None:
                    self.assertIn("\n  --encoding UTF-32LE: line 1 reads \"Hello there\", with no caption block", err)
                    self.assertIn("\n  --encoding UTF-16LE: line 1 reads", err)
                    _, document, _ = check_json(path)
                    self.assertIn("--encoding UTF-32LE, or --encoding UTF-16LE", document["findings"][0]["fix"])
                    self.assertNotIn("cuewright fix does this", document["findings"][0]["fix"])

    def test_a_refusal_writes_nothing_however_asked_and_says_why_each_reading_fails(self):
        # No file holds a caption block in both readings: every second unit
        # of the UTF-16LE reading is the high half of a UTF-32LE unit, at
        # most 0x10 where that reading is valid, so no timing line runs
        # unbroken there. The nearest is this: a UTF-32LE block and then a
        # unit above U+10FFFF, which the UTF-16LE reading takes as U+0000
        # U+0011 among its NULs.
        data = b"\xff\xfe\0\0" + self.TEXT.encode("utf-32-le") + b"\0\0\x11\0"
        path = self.write("wide.srt", data)
        out = os.path.join(self.dir, "out.srt")
        unit = 4 * (1 + len(self.TEXT))
        choices = ["\n  --encoding UTF-32LE: the file has a unit at byte %d that is no character" % unit,
                   "\n  --encoding UTF-16LE: line 1 reads \"1\\0\", with no caption block"]
        for options in (["-o", out], ["--in-place"], ["--in-place", "--json"]):
            with self.subTest(options):
                code, stdout, err = run("fix", path, *options)
                self.assertEqual(code, 2, err)
                shown = json.loads(stdout.decode())["refused"] if "--json" in options else err
                for choice in choices:
                    self.assertIn(choice, shown)
                self.assertEqual(sorted(os.listdir(self.dir)), ["wide.srt"])
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), data)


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

    def test_no_character_goes_but_known_tags_codes_and_references(self):
        # Each token and what fix may leave of it.
        tokens = [("Press", "Press"), ("<Enter>", "<Enter>"), ("<Speaker 1>", "<Speaker 1>"),
                  ("<john@example.com>", "<john@example.com>"), ("C:\\new\\notes", "C:\\new\\notes"),
                  ("a < b > c", "a < b > c"), ("{\\an8}", ""), ("<s>", ""), ("</S>", ""), ("<U>", ""),
                  ("&amp;", "&"), ("caf\u00e9", "caf\u00e9"), ("{not a code}", "{not a code}")]
        rng = random.Random(11)
        for round_ in range(30):
            picked = [rng.choice(tokens) for _ in range(rng.randrange(1, 7))]
            line = " ".join(t for t, _ in picked)
            kept = "".join("".join(k for _, k in picked).split())
            path = self.write("text%d.srt" % round_, srt([(1000, 2000, [line])]))
            with self.subTest(line=line):
                code, out, err = run("fix", path)
                self.assertIn(code, (0, 1), err)
                lines = out.decode().split("\n")[2:]
                self.assertEqual("".join("".join(lines).split()), kept)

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
    SEAMED = sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
