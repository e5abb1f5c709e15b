"""End-to-end runs of `cuewright check` through the real module.

usage: check_test.py CUEWRIGHT DATA_DIR

DATA_DIR holds the fixtures (one per family of problem). Every run's JSON is
read with the json module, and the count and error code it reports are
compared with what `cuewright at` publishes for the same file.
"""
import json
import os
import random
import re
import shutil
import subprocess
import sys
import unittest

import toolcheck
from toolcheck import FolderTest, check_json, run, srt

DATA = None


def check_text(path, *options, cwd=None):
    code, out, err = run("check", path, *options, cwd=cwd)
    return code, out.decode("utf-8"), err


def published_by_at(path, *options, cwd=None):
    """(count, error) as `cuewright at` prints them after loading the file."""
    code, out, err = run("at", path, "0", *options, cwd=cwd)
    assert code == 0, err
    match = re.search(r"count (\d+), error (-?\d+)", out.decode("utf-8", "replace"))
    assert match, out
    return int(match.group(1)), int(match.group(2))


def shown_by_at(path, *times, options=()):
    """What `cuewright at` shows at each of the times, in the order asked."""
    code, out, err = run("at", path, *times, *options)
    assert code == 0, err
    return [line.split("  ", 1)[1] for line in out.decode().splitlines() if line.startswith("00:")]


def findings(document):
    """(kind, severity, line, caption positions) of each finding."""
    return [
        (f["kind"], f["severity"], f["line"], tuple(c["position"] for c in f["captions"]))
        for f in document["findings"]
    ]


class FixtureTest(unittest.TestCase):
    """One fixture per family of problem, with the findings it must give."""

    CASES = {
        "clean.srt": (0, 3, 0, []),
        "near-miss.srt": (1, 2, 0, [
            ("near-miss-timing", "error", 2, ()),
            ("near-miss-timing", "error", 10, (1,)),
            ("near-miss-timing", "error", 14, (1,)),
            ("near-miss-timing", "error", 22, (2,)),
            ("near-miss-timing", "error", 26, (2,)),
            ("near-miss-timing", "error", 29, (2,)),
        ]),
        "digits-index.srt": (1, 6, 0, [
            ("digits-taken-as-index", "warning", 4, (1, 2)),
            ("empty-caption", "warning", 9, (3,)),
            ("digits-taken-as-index", "warning", 10, (3, 4)),
            ("missing-blank-line", "note", 17, (5, 6)),
        ]),
        "timing.srt": (1, 6, 0, [
            ("overlap", "warning", 2, (1, 2)),
            ("end-not-after-start", "error", 10, (3,)),
            ("start-before-previous", "warning", 18, (5, 4)),
            ("end-not-after-start", "error", 22, (6,)),
        ]),
        "empty-caption.srt": (1, 3, 0, [
            ("empty-caption", "warning", 2, (1,)),
            ("text-on-timing-line", "warning", 6, (2,)),
            ("empty-caption", "warning", 6, (2,)),
            ("text-after-blank-line", "note", 12, (3,)),
        ]),
        "utf16.srt": (2, 0, 3, [
            ("utf-16", "error", 1, ()),
        ]),
        "latin1.srt": (1, 2, 0, [("invalid-utf-8", "warning", 3, (1, 2))]),
        "bom.srt": (0, 2, 0, [("utf-8-bom", "note", 1, ())]),
    }

    def test_fixtures(self):
        for name, (exit_status, count, error, expected) in self.CASES.items():
            with self.subTest(fixture=name):
                code, document, err = check_json(name, "--folder", DATA)
                self.assertEqual(code, exit_status, err)
                self.assertEqual(document["exitStatus"], exit_status)
                self.assertEqual((document["actor"]["count"], document["actor"]["error"]), (count, error))
                self.assertEqual(published_by_at(name, "--folder", DATA), (count, error))
                self.assertEqual(findings(document), expected)
                # Text and JSON tell the same.
                code, text, err = check_text(name, "--folder", DATA)
                self.assertEqual(code, exit_status, err)
                self.assertIn("count %d, error %d" % (count, error), text)
                for kind, severity, line, _ in expected:
                    prefix = "%s:%s %s: " % (name, "%d:" % line if line else "", severity)
                    self.assertTrue(any(l.startswith(prefix) and l.endswith("[%s]" % kind) for l in text.splitlines()),
                                    (prefix, kind, text))

    def test_effects_name_the_caption_by_position_index_and_start(self):
        _, text, _ = check_text("near-miss.srt", "--folder", DATA)
        self.assertIn('lines 9-11, this timing line included, are shown inside caption 1 (index 2, from 00:00:01,000)', text)
        self.assertIn("lines 1-3 are dropped and never shown (the block was meant to start at 00:00:00,500)", text)
        self.assertIn("and not at 00:00:05,000 where the block was meant to start", text)
        self.assertIn('write line 10 as "00:00:03,000 --> 00:00:04,000"', text)
        self.assertIn('the start stamp has a one-digit hour ("0")', text)
        self.assertIn("there is no end stamp after the arrow", text)
        self.assertIn("there is no index line", text)
        _, text, _ = check_text("digits-index.srt", "--folder", DATA)
        self.assertIn('the whole line "Call 911" disappears from caption 3 (index 3, from 00:00:06,000)', text)

    def test_playback_effects_come_from_the_module(self):
        # Forward, the earlier caption keeps the screen through the overlap;
        # backward, the later one does. Confirmed with `at` through the module.
        _, text, _ = check_text("timing.srt", "--folder", DATA)
        self.assertIn("playing forward, caption 1 is shown there and caption 2 shows only from 00:00:04,000", text)
        self.assertIn("playing backward, caption 2 is shown there and caption 1 shows only from 00:00:02,999 down to 00:00:01,000", text)
        self.assertIn("caption 5 is shown only when playing backward", text)
        self.assertIn("caption 4 is shown only when playing forward", text)
        shown = shown_by_at("timing.srt", "3.5", "10.5", "12.5", "13.5", "12.5", "10.5", options=("--folder", DATA))
        self.assertEqual(shown, ["Long first caption.", "(empty)", "Twelve.", "(empty)", "(empty)", "Ten, out of order."])

    def test_overlap_in_the_example_show(self):
        examples = os.path.join(os.path.dirname(DATA), "..", "..", "..", "examples", "rehearsal.srt")
        code, document, _ = check_json(os.path.abspath(examples))
        self.assertEqual(code, 1)
        self.assertEqual(findings(document), [("overlap", "warning", 11, (3, 4))])
        self.assertIn("caption 4 shows only from 00:00:08,500", document["findings"][0]["effect"])


class FileTest(FolderTest):
    """Names, paths and encodings, with files written here."""

    def kinds(self, document):
        return [f["kind"] for f in document["findings"]]

    def test_a_caption_inside_another_shows_only_when_playing_backward(self):
        path = self.write("nested.srt", srt([(1000, 10000, ["A"]), (2000, 3000, ["B"]), (11000, 12000, ["C"])]))
        code, document, _ = check_json(path)
        self.assertEqual(code, 1)
        self.assertEqual(findings(document), [("overlap", "warning", 2, (1, 2))])
        effect = document["findings"][0]["effect"]
        self.assertIn("playing forward, caption 1 is shown there and caption 2 is never shown", effect)
        self.assertIn("playing backward, caption 2 is shown there and caption 1 shows only from 00:00:01,999 down to 00:00:01,000", effect)
        # The module agrees: forward A covers B's time; backward A is gone until B is passed.
        self.assertEqual(shown_by_at(path, "2.5", "12.5", "9.9", "2.5", "1.5"), ["A", "(empty)", "(empty)", "B", "A"])

    def test_captions_that_share_a_text_are_told_apart_by_their_times(self):
        # Both publish "la la": which one showed is read from the time, and
        # caption 2 starts first though it comes second in the file.
        path = self.write("shared.srt", srt([(5000, 6000, ["la la"]), (1000, 2000, ["la la"]), (7000, 8000, ["B"])]))
        code, document, _ = check_json(path)
        self.assertEqual(code, 1)
        self.assertEqual(findings(document), [("start-before-previous", "warning", 6, (2, 1))])
        effect = document["findings"][0]["effect"]
        self.assertIn("caption 2 is shown only when playing backward (from 00:00:01,999 down)", effect)
        self.assertIn("caption 1 is shown only when playing forward (from 00:00:05,000)", effect)
        # The module agrees: forward the search passes caption 2 by; backward
        # it misses caption 1 and finds caption 2.
        self.assertEqual(shown_by_at(path, "1.5", "5.5", "7.5", "5.5", "1.5"), ["(empty)", "la la", "B", "(empty)", "la la"])

    def test_name_refused_still_tells_how_the_file_would_load(self):
        shutil.copy(os.path.join(DATA, "clean.srt"), os.path.join(self.dir, "Show.SRT"))
        code, document, _ = check_json("Show.SRT", "--folder", self.dir)
        self.assertEqual(code, 2)
        self.assertEqual((document["actor"]["count"], document["actor"]["error"]), (0, 4))
        self.assertEqual(document["actor"]["printed"], "Error: Undefined subtitle format!")
        self.assertEqual(self.kinds(document), ["name-refused"])
        self.assertIn("it would load 3 captions", document["findings"][0]["effect"])
        self.assertIn('".srt" in lower case', document["findings"][0]["fix"])

    def test_missing_file_and_the_folder_hint(self):
        code, document, _ = check_json("absent.srt", cwd=self.dir)
        self.assertEqual(code, 2)
        self.assertEqual(self.kinds(document), ["file-not-found"])
        self.assertEqual(document["actor"]["error"], 1)
        self.assertIn("--folder", document["findings"][0]["fix"])
        # With the folder, the path that was tried is the joined one.
        code, document, _ = check_json("absent.srt", "--folder", self.dir)
        self.assertEqual(document["path"], os.path.join(self.dir, "absent.srt"))

    def test_path_longer_than_the_input_keeps(self):
        # The input keeps 511 bytes: the file at the cut path is the one loaded.
        deep = "/".join(["x" * 100] * 4) + "/"
        cut = deep + "y" * (511 - len(deep) - 4) + ".srt"
        self.assertEqual(len(cut), 511)
        self.write(cut, srt([(1000, 2000, ["Cut."])]))
        longer = cut + "-old.srt"
        code, document, _ = check_json(longer, "--folder", self.dir)
        self.assertEqual(document["path"], os.path.join(self.dir, cut))
        self.assertEqual(self.kinds(document), ["path-cut"])
        self.assertEqual((document["actor"]["count"], document["actor"]["error"]), (1, 0))
        self.assertEqual(document["captions"][0]["text"], "Cut.")
        self.assertEqual(code, 1)  # loads, with a warning

    def test_joined_path_is_cut_to_1023_bytes(self):
        folder = os.path.join(self.dir, *(["f" * 200] * 4))
        os.makedirs(folder)
        code, document, _ = check_json("g" * 300 + ".srt", "--folder", folder)
        self.assertEqual(code, 2)
        self.assertEqual(len(document["path"]), 1023)
        self.assertEqual(self.kinds(document), ["joined-path-cut", "file-not-found", "name-refused"])

    def test_encodings(self):
        text = srt([(1000, 2000, ["Caf\u00e9."]), (3000, 4000, ["Two."])])
        cases = [
            # A wide file is diagnosed as the text it holds: clean inside.
            ("utf16be.srt", b"\xfe\xff" + text.encode("utf-16-be"), 2, ["utf-16"]),
            ("utf16-nobom.srt", text.encode("utf-16-le"), 2, ["utf-16"]),
            ("utf32.srt", text.encode("utf-32"), 2, ["utf-32"]),
            # The faults inside, in the lines of the converted text.
            ("utf16-faults.srt", text.replace("00:00:03,000 --> ", "00:00:03.000 --> ").encode("utf-16"), 2,
             ["utf-16", "near-miss-timing"]),
            ("nul.srt", text.replace("Two.", "Tw\0o.").encode(), 1, ["nul-bytes", "nul-in-caption"]),
            ("crlf-cp1252.srt", text.replace("\n", "\r\n").encode("cp1252"), 1, ["invalid-utf-8"]),
            ("empty.srt", b"", 2, ["no-captions"]),
        ]
        for name, data, exit_status, kinds in cases:
            with self.subTest(name=name):
                path = self.write(name, data)
                code, document, err = check_json(path)
                self.assertEqual(code, exit_status, err)
                self.assertEqual(self.kinds(document), kinds)
                self.assertEqual(
                    (document["actor"]["count"], document["actor"]["error"]), published_by_at(path))
                if name == "utf16-faults.srt":
                    self.assertEqual(document["findings"][1]["line"], 6)
                    self.assertIn("cuewright fix does this", document["findings"][1]["fix"])

    def test_json_escapes_control_bytes_and_invalid_utf8(self):
        path = self.write("bytes.srt", b"1\n00:00:01,000 --> 00:00:02,000\nA\n\n\x01\x7f \"q\" \\ \xff\xe2\x82 \xe2\x82\xac\n")
        code, out, _ = run("check", path, "--json")
        self.assertEqual(code, 1)
        raw = out.decode("utf-8")  # strict: no invalid byte in the document
        self.assertIn("\\u0001\\u007f \\\"q\\\" \\\\ \\ufffd\\ufffd \u20ac", raw)
        document = json.loads(raw)
        excerpts = [f["excerpt"] for f in document["findings"] if f["kind"] == "text-after-blank-line"]
        self.assertEqual(excerpts, ["\x01\x7f \"q\" \\ \ufffd\ufffd \u20ac"])
        # The terminal gets the bytes as \xNN.
        _, text, _ = check_text(path)
        self.assertIn("\\x01\\x7F \"q\" \\ \\xFF\\xE2\\x82 \u20ac", text)

    def test_clean_files_load_with_the_count_the_check_reports(self):
        rng = random.Random(1222)
        words = ["<i>Hush</i>", "the", "house", "{b}is{/b}", "open", "caf\u00e9", "<font color=red>now</font>", "42 steps"]
        for round_ in range(25):
            blocks, t = [], rng.randrange(0, 5000)
            for _ in range(rng.randrange(1, 30)):
                length = rng.randrange(1, 4000)
                lines = [" ".join(rng.choice(words) for _ in range(rng.randrange(1, 6)))
                         for _ in range(rng.randrange(1, 3))]
                blocks.append((t, t + length, lines))
                t += length + rng.randrange(0, 2000)
            line_end = rng.choice(["\n", "\r\n", "\r"])
            data = (b"\xef\xbb\xbf" if rng.random() < 0.3 else b"") + srt(blocks, line_end).encode()
            path = self.write("clean%d.srt" % round_, data)
            with self.subTest(round=round_):
                code, document, err = check_json(path)
                self.assertEqual(code, 0, (err, findings(document)))
                self.assertTrue(all(f["severity"] == "note" for f in document["findings"]))
                self.assertEqual(document["actor"]["count"], len(blocks))
                self.assertEqual(published_by_at(path), (len(blocks), 0))
                self.assertEqual([(c["startMs"], c["endMs"]) for c in document["captions"]],
                                 [(b[0], b[1]) for b in blocks])

    def test_spoilt_files_report_the_module_count(self):
        rng = random.Random(77)
        for round_ in range(20):
            blocks = [(i * 2000, i * 2000 + rng.randrange(500, 4000), ["Line %d" % i]) for i in range(rng.randrange(1, 12))]
            text = srt(blocks)
            lines = text.split("\n")
            for _ in range(rng.randrange(0, 4)):
                k = rng.randrange(len(lines))
                lines[k] = rng.choice([lines[k].replace(",", ".", 1), lines[k].replace(" --> ", "->"), "", "7",
                                       lines[k][1:], lines[k] + " 99"])
            path = self.write("spoilt%d.srt" % round_, "\n".join(lines))
            with self.subTest(round=round_):
                code, document, err = check_json(path)
                count, error = published_by_at(path)
                self.assertEqual((document["actor"]["count"], document["actor"]["error"]), (count, error))
                self.assertEqual(len(document["captions"]), count)
                self.assertNotIn("count-mismatch", [f["kind"] for f in document["findings"]])
                if error:
                    self.assertEqual(code, 2)
                else:
                    serious = any(f["severity"] != "note" for f in document["findings"])
                    self.assertEqual(code, 1 if serious else 0, err)


class WordingTest(FolderTest):
    """Faults that check once named wrongly: (file, kind, line, words the finding must hold)."""

    GOOD = "1\n00:00:01,000 --> 00:00:02,000\nFirst.\n\n"
    CASES = [
        ("empty", "", "no-captions", None, ["the file is empty"]),
        ("four-ms-digits", GOOD + "2\n00:02:03,000 --> 00:02:03,4560\nB.\n", "near-miss-timing", 6,
         ['4 millisecond digits ("4560")', 'reads the first three, "456"', '"00:02:03,000 --> 00:02:03,456"']),
        ("negative", GOOD + "2\n-00:00:06,843 --> 00:00:08,000\nB.\n", "near-miss-timing", 6,
         ["negative", "00:00:00,000 (shown from the start) or as 00:00:06,843 (the minus sign stray)",
          "never meant to show", "cuewright fix leaves it"]),
        ("index-unknown", GOOD + "2\n00:00:02,500 --> 00:00:02,800\nA.\n\n00:00:03,000 --> 00:00:04,000\nB.\n\n"
         "3\n00:00:05,000 --> 00:00:06,000\nC.\n", "near-miss-timing", 9,
         ["the blocks around it are numbered 2 and 3", "which number it takes is not known",
          "cuewright fix leaves it"]),
        ("no-start", GOOD + "2\n             --> 02:00:10,901\nB.\n", "near-miss-timing", 6,
         ["there is no start stamp before the arrow", "add the start stamp"]),
        ("same-times", GOOD + "2\n00:00:01,000 --> 00:00:02,000\nAgain.\n", "overlap", 2,
         ["all with the same times", "merge the captions into one", "(cuewright fix --merge-same-times does this)"]),
        # The options of fix that make the repair are named where they apply.
        ("out-of-order", GOOD + "2\n00:00:00,200 --> 00:00:00,500\nEarlier.\n", "start-before-previous", 6,
         ["put the blocks in order of their start times", "cuewright fix --sort does this)"]),
        ("one-late", "1\n00:00:09,000 --> 00:00:09,500\nLate.\n\n" + GOOD.replace("1\n", "2\n", 1) +
         "3\n00:00:03,000 --> 00:00:04,000\nC.\n", "start-before-previous", 2,
         ["correct the start stamp on line 2", "or move the block to its place in time order "
          "(cuewright fix --sort moves it)"]),
        ("same-text", GOOD + "2\n00:00:01,000 --> 00:00:02,000\nFirst.\n", "overlap", 2,
         ["all with the same times", "keep one of them", "the same caption written again"]),
    ]

    def test_each_fault_is_named(self):
        for name, text, kind, line, words in self.CASES:
            with self.subTest(name):
                _, document, _ = check_json(self.write(name + ".srt", text))
                found = [f for f in document["findings"] if f["kind"] == kind]
                self.assertEqual(len(found), 1, document["findings"])
                self.assertEqual(found[0]["line"], line)
                said = " ".join([found[0]["message"], *found[0]["details"], found[0]["effect"], found[0]["fix"]])
                for word in words:
                    self.assertIn(word, said)

    def test_a_blank_line_inside_a_caption_is_a_note_unless_a_block_starts_after_it(self):
        # A line of spaces looks blank to its author, but the actor drops
        # only empty lines: the effect says it shows that one, as the
        # whitespace-line finding of the same line does.
        dropped = "the actor drops the blank line and shows the lines as one caption"
        shown = "the line of only spaces or tabs before it is a line of the caption to the actor"
        for lines, severity, says in ((["First line", "", "Second line"], "note", dropped),
                                      (["First line", "", "2", "No timing line"], "error", dropped),
                                      (["First line", "  ", "Second line"], "note", shown),
                                      (["First line", "\t", "2", "No timing line"], "error", shown)):
            with self.subTest(lines=lines):
                _, document, _ = check_json(self.write("blank.srt", srt([(1000, 2000, lines)])))
                [finding] = [f for f in document["findings"] if f["kind"] == "text-after-blank-line"]
                self.assertEqual(finding["severity"], severity)
                # What shows, as the module publishes it.
                self.assertEqual(document["captions"][0]["text"], "\r".join(l for l in lines if l))
                self.assertIn(says, finding["effect"])
                self.assertNotIn(dropped if says == shown else shown, finding["effect"])

    def test_a_fix_that_repairs_some_lines_of_a_finding_names_those_it_leaves(self):
        # <s> is a tag fix removes, <wwww> one it leaves: the finding names
        # both lines, and its fix must not read as a repair of both.
        path = self.write("tags.srt", srt([(1000, 2000, ["<s>Struck</s>", "<wwww>Kept</wwww>"])]))
        _, document, _ = check_json(path)
        [finding] = [f for f in document["findings"] if f["kind"] == "tag-shown"]
        self.assertEqual((finding["line"], finding["lastLine"]), (3, 4))
        self.assertEqual(finding["fix"], 'write line 3 as "Struck" (cuewright fix does this; it leaves line 4 as it '
                                         'stands: a tag players do not know may be meant as text)')
        code, out, err = run("fix", path)
        self.assertEqual(code, 0, err)
        self.assertIn(b"\nStruck\n<wwww>Kept</wwww>\n", out)

    def test_one_wrong_start_stamp_is_one_finding(self):
        blocks = [(190790, 191000, ["Too late."])] + [(21526 + 2000 * k, 22500 + 2000 * k, ["Line %d" % k]) for k in range(30)]
        _, document, _ = check_json(self.write("late.srt", srt(blocks)))
        self.assertEqual([(f["kind"], f["line"]) for f in document["findings"]], [("start-before-previous", 2)])
        finding = document["findings"][0]
        self.assertIn("the 30 captions after it (captions 2 to 31) start earlier", finding["message"])
        self.assertIn("of the captions after it, 30 are never shown playing forward and all are shown playing "
                      "backward", finding["effect"])
        self.assertIn("correct the start stamp on line 2 (00:03:10,790)", finding["fix"])

    def test_hours_above_99_are_advised_once(self):
        _, document, _ = check_json(self.write("hours.srt", self.GOOD + "2\n100:00:03,000 --> 100:00:04,000\nB.\n"))
        fix = [f for f in document["findings"] if f["kind"] == "near-miss-timing"][0]["fix"]
        self.assertEqual(fix.count("hours above 99"), 1)


class BoundsTest(FolderTest):
    """Generated files that once made `check` abort or print without end."""

    def test_thousands_of_captions_at_one_time_are_one_run(self):
        path = self.write("same.srt", srt([(5000, 6000, ["Line %d" % k]) for k in range(2000)]))
        code, document, _ = check_json(path)
        self.assertEqual(code, 1)
        self.assertEqual([f["kind"] for f in document["findings"]], ["overlap"])
        run_finding = document["findings"][0]
        self.assertEqual([c["position"] for c in run_finding["captions"]], list(range(1, 2001)))
        self.assertIn("2000 captions overlap between 00:00:05,000 and 00:00:06,000", run_finding["message"])
        self.assertIn("merge the captions", run_finding["fix"])
        # The module shows one of them; the others are named as never shown.
        self.assertIn("1999 captions of the run are never shown", run_finding["effect"])

    def test_a_chain_of_overlaps_names_each_caption_shown_once(self):
        # Each caption overlaps the next. Forward, a caption keeps the screen
        # to its end and the next follows; caption 30 comes only after the
        # run. Backward the same from the top, caption 1 coming after it.
        # Each caption shows at many settled times: it is named once.
        path = self.write("chain.srt", srt([(k * 1000, k * 1000 + 2000, ["Line %d" % (k + 1)]) for k in range(30)]))
        code, document, _ = check_json(path)
        self.assertEqual(code, 1)
        self.assertEqual(findings(document), [("overlap", "warning", 2, tuple(range(1, 31)))])
        effect = document["findings"][0]["effect"]
        self.assertIn("playing forward, captions 1, 2, 3, 4, 5, 6, 7, 8, ... (29 in all) are shown there in turn", effect)
        self.assertIn("playing backward, captions 30, 29, 28, 27, 26, 25, 24, 23, ... (29 in all) are shown there in turn",
                      effect)

    def test_findings_beyond_the_printed_ones_are_counted(self):
        blocks = "".join("%d\n00:00:%02d.000 --> 00:00:%02d,500\nMissed.\n\n" % (k + 2, k % 60, k % 60)
                         for k in range(3000))
        path = self.write("misses.srt", "1\n00:00:00,000 --> 00:00:00,500\nFirst.\n\n" + blocks)
        code, text, _ = check_text(path)
        self.assertEqual(code, 1)
        self.assertEqual(text.count("[near-miss-timing]\n"), 20)
        self.assertIn("... and 2980 more [near-miss-timing] findings (--json lists them all)", text)
        self.assertIn("3000 errors, 0 warnings", text)
        _, document, _ = check_json(path)
        self.assertEqual(len(document["findings"]), 3000)
        self.assertEqual(document["summary"]["errors"], 3000)

    @unittest.skipUnless(sys.platform.startswith("linux") and "ASAN_OPTIONS" not in os.environ,
                         "needs an address-space limit (the address sanitizer reserves more)")
    def test_running_out_of_memory_is_exit_70_with_a_message(self):
        import resource
        # 45 MB: the module's load, the bytes with the loader's text and the
        # captions do not fit in 150 MB of address space.
        text = "".join("%d\n%02d:%02d:%02d,000 --> %02d:%02d:%02d,500\nCaption number %d with some text\n\n"
                       % ((k + 1,) + (k // 3600, k // 60 % 60, k % 60) * 2 + (k,)) for k in range(600000))
        path = self.write("big.srt", text)

        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (150 << 20, 150 << 20))

        result = subprocess.run([toolcheck.TOOL, "check", path], capture_output=True, timeout=120, preexec_fn=limit)
        self.assertEqual(result.returncode, 70, result.stderr)
        self.assertIn(b"out of memory", result.stderr)

    def test_a_file_above_the_size_limit_is_refused_unread(self):
        path = self.write("huge.srt", "1\n00:00:01,000 --> 00:00:02,000\nA.\n")
        os.truncate(path, (1 << 30) + 1)
        code, document, _ = check_json(path)
        self.assertIn("file-too-large", [f["kind"] for f in document["findings"]])
        self.assertIsNone(document["captions"])
        self.assertNotEqual(code, 0)


class CommandLineTest(unittest.TestCase):
    def test_usage_errors_and_missing_module(self):
        cases = [
            (("check",), 64, "check needs exactly one FILE"),
            (("check", "a.srt", "b.srt"), 64, "check needs exactly one FILE"),
            (("check", "a.srt", "--fps", "2"), 64, "--fps applies to play only"),
            (("at", "a.srt", "1", "--json"), 64, "--json applies to check only"),
            (("check", "a.srt", "--module", os.path.join(DATA, "none.so")), 69, "cannot load the module"),
        ]
        for args, expected, message in cases:
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, expected, out)
                self.assertIn(message, err)

    def test_help_lists_check(self):
        code, out, _ = run("help", "check")
        self.assertEqual(code, 0)
        self.assertIn(b"check FILE.srt|FILE.vtt [--json]", out)


if __name__ == "__main__":
    toolcheck.TOOL, DATA = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=sys.argv[:1], verbosity=2)
