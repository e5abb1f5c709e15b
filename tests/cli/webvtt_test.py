"""End-to-end runs of the tool on WebVTT files: play, at, cue and cues through
the modules, check's WebVTT diagnosis, and fix's WebVTT repairs.

usage: webvtt_test.py CUEWRIGHT EXAMPLES_DIR FIX_DATA_DIR CUEWRIGHT_TEST_SEAMS

FIX_DATA_DIR holds WebVTT fixtures NAME.vtt, with the bytes fix must give,
NAME.fixed.vtt (none where fix refuses).
"""
import glob
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
import unittest

import toolcheck
from toolcheck import run_text as run

EXAMPLES = None
FIX_DATA = None
SEAMED = None  # the tool built with the test seams of fix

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
        self.assertEqual(len(doc["captions"]), 2)
        kinds = [(f["kind"], f["line"]) for f in doc["findings"]]
        self.assertIn(("timing-rejected", 8), kinds)
        self.assertIn(("subrip-markup", 13), kinds)
        self.assertIn(("reference-not-decoded", 13), kinds)

    def test_check_shows_a_lines_bytes_as_the_srt_check_does(self):
        # The same line in both formats, with a finding on it: control bytes,
        # bytes that are not UTF-8 and a character that is.
        line = b"\x01\x7f \"q\" \\ \xff\xe2\x82 \xe2\x82\xac <font>x</font>"
        files = {"bytes.vtt": b"WEBVTT\n\n00:01.000 --> 00:02.000\n" + line + b"\n",
                 "bytes.srt": b"1\n00:00:01,000 --> 00:00:02,000\nA\n\n" + line + b"\n"}
        for name, content in files.items():
            with self.subTest(name=name):
                path = os.path.join(self.tmp.name, name)
                with open(path, "wb") as f:
                    f.write(content)
                _, out, err = toolcheck.run("check", path)
                self.assertIn(b"    line:   \\x01\\x7F \"q\" \\ \\xFF\\xE2\\x82 \xe2\x82\xac <font>x</font>\n", out, err)

    def test_check_names_bytes_that_are_not_utf8_and_what_the_cue_shows(self):
        # Windows-1252 in cue 2 and in a note, with CR LF line ends: the
        # loader shows U+FFFD for each, and fix converts nothing.
        content = (b"WEBVTT\r\n\r\nNOTE d\xe9j\xe0 vu\r\n\r\n00:01.000 --> 00:02.000\r\nPlain\r\n\r\n"
                   b"00:03.000 --> 00:04.000\r\nCaf\xe9 cr\xe8me,\r\nna\xefve fa\xe7ade\r\n")
        path = os.path.join(self.tmp.name, "latin.vtt")
        with open(path, "wb") as f:
            f.write(content)
        code, doc, err = toolcheck.check_json(path)
        self.assertEqual(code, 1, err)
        found = [f for f in doc["findings"] if f["kind"] == "invalid-utf-8"]
        self.assertEqual(len(found), 1, doc["findings"])
        f = found[0]
        self.assertEqual((f["severity"], f["line"], f["lastLine"], f["cue"]), ("warning", 3, 10, 2))
        self.assertEqual([c["position"] for c in f["captions"]], [2])
        self.assertIn("6 byte sequences that are not valid UTF-8, on lines 3, 9 and 10", f["message"])
        # What the cue module shows for cue 2, its lines joined by " / ".
        _, cues, err = run("cues", path, "--json")
        shown = json.loads(cues)["cues"][1]["text"]
        self.assertIn("\ufffd", shown)
        self.assertIn('cue 2 shows "' + shown + '"', f["effect"])
        # No encoding is taken for the user's: the choices, and how to name one.
        self.assertIn("cuewright fix does not convert", f["fix"])
        self.assertIn("--encoding NAME", f["fix"])
        self.assertRegex(f["fix"], r'(WINDOWS-1252|ISO-8859-1): line 3 reads "NOTE d\u00e9j\u00e0 vu"')
        self.assertEqual(f["edits"], [])
        # The text report shows the bytes as the SubRip check does.
        _, out, _ = toolcheck.run("check", path)
        self.assertIn(b"    line:   NOTE d\\xE9j\\xE0 vu\n", out)
        # fix leaves the bytes alone.
        fixed = os.path.join(self.tmp.name, "latin.fixed.vtt")
        code, _, err = toolcheck.run("fix", path, "-o", fixed)
        with open(fixed, "rb") as f:
            self.assertEqual(f.read(), content)

    def test_a_wide_files_captions_are_those_of_its_text_in_utf8(self):
        # The captions a check lists for a UTF-16 file are those of the text
        # it holds: each cue's text as the actor publishes it, line break
        # included, as for the same text stored as UTF-8.
        text = "WEBVTT\n\n1\n00:01.000 --> 00:02.000\nTwo lines\nof <i>text</i>\n"
        documents = []
        for name, data in (("utf8.vtt", text.encode("utf-8")), ("utf16.vtt", text.encode("utf-16"))):
            path = os.path.join(self.tmp.name, name)
            with open(path, "wb") as f:
                f.write(data)
            documents.append(toolcheck.check_json(path)[1])
        self.assertEqual(documents[1]["findings"][0]["kind"], "utf-16")
        self.assertEqual(len(documents[0]["captions"]), 1)
        self.assertNotIn(" / ", documents[0]["captions"][0]["text"])
        self.assertEqual(documents[1]["captions"], documents[0]["captions"])

    def test_the_convert_command_check_suggests_runs_as_pasted(self):
        # A name with a space and a quote, given as it is and through
        # --folder: the command in the fix runs in a shell as printed, with
        # only OUT.vtt and NAME filled in.
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        name = "it's act 1.vtt"
        with open(os.path.join(folder.name, name), "wb") as f:
            f.write(b"WEBVTT\n\n00:01.000 --> 00:02.000\nCaf\xe9 cr\xe8me\n")
        for where, args in ((folder.name, [name]), (self.tmp.name, ["--folder", folder.name, name])):
            with self.subTest(args=args):
                _, out, err = run("check", *args, cwd=where)
                fix = [l for l in out.splitlines() if l.startswith("    fix:    ") and "convert" in l]
                self.assertEqual(len(fix), 1, out + err)
                command = fix[0].split("convert it with ", 1)[1].split(", of the one", 1)[0]
                self.assertTrue(command.startswith("cuewright convert "), command)
                target = os.path.join(where, "out.vtt")
                command = command.replace("cuewright", shlex.quote(os.path.abspath(toolcheck.TOOL)), 1)
                command = command.replace(" OUT.vtt ", " out.vtt ").replace("NAME", "WINDOWS-1252")
                result = subprocess.run(["sh", "-c", command], cwd=where, capture_output=True)
                self.assertEqual(result.returncode, 0, (command, result.stderr))
                with open(target, "rb") as f:
                    self.assertIn("Café crème".encode("utf-8"), f.read())
                os.remove(target)

    def test_check_of_a_file_without_signature_exits_2(self):
        code, out, err = run("check", os.path.join(self.tmp.name, "plain.vtt"))
        self.assertEqual(code, 2, err)
        self.assertIn("error 3", out)
        self.assertIn("[no-signature]", out)

    def test_check_of_the_example_finds_the_overlap_the_srt_has(self):
        # The example's cues 3 and 4 share 8.0 to 8.5 s, as its SubRip twin's
        # captions do: the one finding of either.
        for path in (self.example(), os.path.join(EXAMPLES, "rehearsal.srt")):
            with self.subTest(os.path.basename(path)):
                code, doc, err = toolcheck.check_json(path)
                self.assertEqual(code, 1, err)
                self.assertEqual([(f["kind"], f["line"], [c["position"] for c in f["captions"]])
                                  for f in doc["findings"]],
                                 [("overlap", doc["captions"][2]["timingLine"], [3, 4])])


# Cue 2 starts before cue 1 and both share 0.5 to 2.3 s: the actor shows one
# of them in each direction of play, as it does for the same captions in
# SubRip. The voices and references show as WebVTT shows them ("A & a"),
# which is how the playback must know the cues.
TIMES_VTT = ("WEBVTT\n\n00:00:00.500 --> 00:00:02.500\n<v Ann>A &amp; a\n\n"
             "00:00:00.250 --> 00:00:02.300\n<v Bo>B &amp; b\n")
TIMES_SRT = "1\n00:00:00,500 --> 00:00:02,500\nA & a\n\n2\n00:00:00,250 --> 00:00:02,300\nB & b\n"


class WebVttTimesTest(toolcheck.FolderTest):
    def findings(self, out):
        # (kind, message, effect, fix) of each finding of check's text.
        found = re.findall(r": (?:warning|error|note): (.*) \[([a-z-]+)\]\n(?:    line:   .*\n)?"
                           r"    effect: (.*)\n    fix:    (.*)\n", out)
        return [(kind, message, effect, fix) for message, kind, effect, fix in found]

    def test_check_words_the_times_as_the_srt_check_does(self):
        vtt = self.write("times.vtt", TIMES_VTT)
        srt = self.write("times.srt", TIMES_SRT)
        code, out, err = run("check", vtt)
        self.assertEqual(code, 1, err)
        code, srt_out, err = run("check", srt)
        self.assertEqual(code, 1, err)
        found, expected = self.findings(out), self.findings(srt_out)
        self.assertEqual([f[0] for f in found], ["overlap", "start-before-previous"], out)

        # The SubRip wording in WebVTT's names: "cue 2 (from 00:00:00.250)".
        def as_webvtt(text):
            text = re.sub(r"caption (\d+) \(index \d+, ", r"cue \1 (", text)
            text = re.sub(r"(\d\d:\d\d:\d\d),(\d\d\d)", r"\1.\2", text)
            return text.replace("captions", "cues").replace("caption", "cue")
        for (kind, message, effect, fix), (_, srt_message, srt_effect, srt_fix) in zip(found, expected):
            with self.subTest(kind):
                self.assertEqual(message, as_webvtt(srt_message))
                self.assertEqual(effect, as_webvtt(srt_effect))
                # fix sorts and merges SubRip files only: the advice names
                # neither, where the SubRip advice does.
                self.assertNotIn("cuewright fix", fix)
        self.assertIn("cuewright fix --sort", srt_out)
        code, _, err = run("fix", vtt, "--sort", "--dry-run")
        self.assertEqual(code, 2, err)

    def test_the_claims_of_the_effect_hold_through_the_module(self):
        # check: "cue 2 is shown only when playing backward (from
        # 00:00:02.299 down); cue 1 is shown only when playing forward (from
        # 00:00:00.500)".
        vtt = self.write("times.vtt", TIMES_VTT)
        _, out, _ = run("check", vtt)
        self.assertIn("cue 2 is shown only when playing backward (from 00:00:02.299 down); "
                      "cue 1 is shown only when playing forward (from 00:00:00.500)", out)
        code, forward, err = run("at", vtt, "0.2", "0.5", "1", "2.299")
        self.assertEqual(code, 0, err)
        self.assertEqual(re.findall(r"^\d\d:\d\d:\d\d\.\d+  (.*)$", forward, re.M), ["(empty)", "A & a", "A & a", "A & a"])
        code, backward, err = run("at", vtt, "3", "2.299", "1", "0.25")
        self.assertEqual(code, 0, err)
        self.assertEqual(re.findall(r"^\d\d:\d\d:\d\d\.\d+  (.*)$", backward, re.M), ["(empty)", "B & b", "B & b", "B & b"])

    def test_json_names_every_cue_concerned_and_fix_leaves_them(self):
        vtt = self.write("times.vtt", TIMES_VTT)
        code, doc, err = toolcheck.check_json(vtt)
        self.assertEqual(code, 1, err)
        self.assertEqual([(f["kind"], f["severity"], f["line"], f["cue"], [c["position"] for c in f["captions"]])
                          for f in doc["findings"]],
                         [("overlap", "warning", 3, 1, [1, 2]), ("start-before-previous", "warning", 6, 2, [2, 1])])
        code, out, err = toolcheck.run("fix", vtt, "--json", "--dry-run")
        self.assertEqual(code, 1, err)
        self.assertEqual([(r["kind"], r["line"]) for r in json.loads(out)["remaining"]],
                         [("overlap", 3), ("start-before-previous", 6)])

    def test_end_not_after_start_is_worded_as_for_srt(self):
        vtt = self.write("end.vtt", "WEBVTT\n\nintro\n00:05.000 --> 00:01.000\nX\n\n00:06.000 --> 00:07.000\nY\n")
        code, out, err = run("check", vtt)
        self.assertEqual(code, 1, err)
        self.assertEqual(self.findings(out), [(
            "end-not-after-start", 'cue 1 (identifier "intro", from 00:05.000) ends at 00:01.000, before its start',
            "never shown: a cue shows from its start up to, not including, its end",
            "correct the end stamp; it must be later than 00:05.000")])
        self.assertIn(":4: error:", out)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def fixtures():
    names = sorted(glob.glob(os.path.join(FIX_DATA, "*.vtt")))
    return [n for n in names if not n.endswith(".fixed.vtt")]


class WebVttFixTest(toolcheck.FolderTest):
    """fix FILE.vtt: the repairs check lists as certain, proven through the
    module, and nothing else."""

    E, W = "error", "warning"
    CASES = [
        # fixture, what check finds (kind, severity, line, repaired by fix), fix's exit status
        ("timing", [("timing-rejected", E, 4, True), ("no-arrow", E, 8, True), ("no-arrow", E, 11, True),
                    ("timing-rejected", E, 14, True)], 0),
        # The cue whose comma shows once the signature is repaired is found by fix's second pass.
        ("signature", [("no-signature", E, 1, True)], 0),
        ("no-signature", [("no-signature", E, 1, True)], 0),
        ("hundredths", [("no-cues", E, None, False), ("timing-rejected", E, 3, True),
                        ("timing-rejected", E, 6, True)], 0),
        ("unrepairable", [("timing-rejected", E, 3, True), ("timing-rejected", E, 6, False),
                          ("subrip-markup", W, 10, False), ("text-after-blank", W, 13, False),
                          ("timing-rejected", E, 15, False), ("reference-not-decoded", W, 19, False),
                          ("subrip-markup", W, 19, False), ("subrip-markup", W, 19, False)], 1),
        ("subrip-named", [("no-signature", E, 1, False)], 2),
    ]

    def test_each_fixture_is_found_and_repaired(self):
        self.assertEqual(sorted(os.path.basename(n)[:-4] for n in fixtures()), sorted(c[0] for c in self.CASES))
        for name, found, status in self.CASES:
            with self.subTest(name):
                path = os.path.join(FIX_DATA, name + ".vtt")
                _, document, _ = toolcheck.check_json(path)
                self.assertEqual([(f["kind"], f["severity"], f["line"], "cuewright fix does this" in f["fix"])
                                  for f in document["findings"]], found)
                code, out, err = toolcheck.run("fix", path)
                self.assertEqual(code, status, err)
                if status == 2:
                    self.assertEqual(out, b"")
                    self.assertIn("nothing written", err)
                    continue
                self.assertEqual(out, read(os.path.join(FIX_DATA, name + ".fixed.vtt")))
                # What fix writes, check finds with no repair left to make.
                repaired = self.write(name + ".vtt", out)
                code, document, _ = toolcheck.check_json(repaired)
                self.assertEqual(code, status, document["findings"])
                self.assertEqual([f for f in document["findings"] if f["edits"]], [])

    def test_remaining_lists_what_check_finds_in_the_result(self):
        # fix --json lists what it leaves as SubRip's does (kind, line and
        # severity of each warning and error), and that is what check finds
        # in the file it wrote: bytes that are not UTF-8 included.
        latin = self.write("latin.vtt", b"WEBVTT\n\n1\n00:01,000 --> 00:02.000\nCaf\xe9\n\n"
                                        b"2\n00:03.000 --> 00:04.000\n{\\an8}Top\n")
        for path in fixtures() + [latin]:
            with self.subTest(os.path.basename(path)):
                target = os.path.join(self.dir, "out.vtt")
                code, out, err = toolcheck.run("fix", path, "-o", target, "--json")
                if code == 2:
                    continue
                report = json.loads(out)
                _, document, _ = toolcheck.check_json(target)
                found = [{"kind": f["kind"], "line": f["line"], "severity": f["severity"]}
                         for f in document["findings"] if f["severity"] != "note"]
                self.assertEqual([{k: r[k] for k in ("kind", "line", "severity")} for r in report["remaining"]], found)
                self.assertEqual(code, 1 if found else 0, err)
        self.assertEqual([(r["kind"], r["line"]) for r in report["remaining"]],
                         [("invalid-utf-8", 5), ("subrip-markup", 9)])

    def test_a_wide_file_is_named_and_fix_makes_it_utf8_as_for_srt(self):
        # WebVTT is UTF-8 only: the module shows nothing of these. check names
        # the encoding, then the findings of the text as UTF-8; fix converts
        # it and makes the same repairs, giving the bytes of the UTF-8 file's.
        text = read(os.path.join(FIX_DATA, "timing.vtt")).decode("utf-8")
        found = [(f[0], f[1], f[2], f[3]) for f in self.CASES[0][1]]
        variants = [
            ("utf-16", "UTF-16 little-endian (it starts", b"\xff\xfe" + text.encode("utf-16-le")),
            ("utf-16", "UTF-16 big-endian (it starts", b"\xfe\xff" + text.encode("utf-16-be")),
            ("utf-16", "looks like UTF-16 little-endian", text.encode("utf-16-le")),
            ("utf-32", "UTF-32 little-endian (it starts", b"\xff\xfe\x00\x00" + text.encode("utf-32-le")),
        ]
        for kind, said, data in variants:
            with self.subTest(said):
                path = self.write("wide.vtt", data)
                code, document, _ = toolcheck.check_json(path)
                self.assertEqual(code, 2)
                self.assertEqual(document["actor"]["error"], 3)
                self.assertEqual([(f["kind"], f["severity"], f["line"], "cuewright fix does this" in f["fix"])
                                  for f in document["findings"]], [(kind, self.E, 1, True)] + found)
                self.assertIn(said, document["findings"][0]["message"])
                self.assertIn("WebVTT is UTF-8 only", document["findings"][0]["message"])
                code, out, err = toolcheck.run("fix", path)
                self.assertEqual(code, 0, err)
                self.assertEqual(out, read(os.path.join(FIX_DATA, "timing.fixed.vtt")))
                self.assertIn("re-encoded from UTF-", err)
        # A unit that is no character: nothing is written.
        broken = self.write("broken.vtt", b"\xff\xfe" + "WEBVTT\n\n00:01.000 --> 00:02.000\nA".encode("utf-16-le")
                            + b"\x00\xd8\n\x00")
        target = os.path.join(self.dir, "out.vtt")
        code, out, err = toolcheck.run("fix", broken, "-o", target)
        self.assertEqual((code, out), (2, b""), err)
        self.assertIn("nothing written", err)
        self.assertFalse(os.path.exists(target))

    def test_writing_is_the_write_step_of_srt(self):
        source = os.path.join(FIX_DATA, "timing.vtt")
        original = read(source)
        show = self.write("show.vtt", original)
        # --dry-run: the diff in the input's line numbers, CR bytes kept; nothing written.
        code, out, err = toolcheck.run("fix", show, "--dry-run")
        self.assertEqual(code, 0, err)
        self.assertIn(b"@@ -4,1 +4,1 @@\n-00:00:01,000 --> 00:00:02,500\r\n+00:00:01.000 --> 00:00:02.500\r\n", out)
        self.assertEqual(sorted(os.listdir(self.dir)), ["show.vtt"])
        # -o, then --in-place with the original kept.
        target = os.path.join(self.dir, "out.vtt")
        code, out, err = toolcheck.run("fix", show, "-o", target)
        self.assertEqual((code, out), (0, b""), err)
        self.assertEqual(read(target), read(os.path.join(FIX_DATA, "timing.fixed.vtt")))
        code, _, err = toolcheck.run("fix", show, "--in-place")
        self.assertEqual(code, 0, err)
        self.assertEqual(read(show + ".orig"), original)
        self.assertEqual(read(show), read(target))
        self.assertEqual(sorted(os.listdir(self.dir)), ["out.vtt", "show.vtt", "show.vtt.orig"])
        # A refusal writes nothing, and says why in JSON too.
        refused = os.path.join(self.dir, "refused.vtt")
        code, out, err = toolcheck.run("fix", os.path.join(FIX_DATA, "subrip-named.vtt"), "-o", refused, "--json")
        self.assertEqual(code, 2, err)
        self.assertIn("no WebVTT cue", json.loads(out)["refused"])
        self.assertFalse(os.path.exists(refused))
        code, _, err = toolcheck.run("fix", show, "--sort")
        self.assertEqual(code, 2, err)

    def test_a_repair_the_written_file_does_not_show_is_refused(self):
        # The seam drops line 5, the text of cue 1, after the repairs made
        # their promise: the module's reading of the file then gives the cue
        # empty.
        saved, toolcheck.TOOL = toolcheck.TOOL, SEAMED
        try:
            target = os.path.join(self.dir, "out.vtt")
            code, _, err = toolcheck.run("fix", os.path.join(FIX_DATA, "timing.vtt"), "-o", target,
                                         env=dict(os.environ, CUEWRIGHT_FIX_TEST_DROP_LINE="5"))
        finally:
            toolcheck.TOOL = saved
        self.assertEqual(code, 2, err)
        self.assertIn("fails verification: caption 1 (cue 1 of the repair) would show \"\", not its text in the repair",
                      err)
        self.assertEqual(os.listdir(self.dir), [])

    def test_two_digit_fractions_need_the_whole_file_to_agree(self):
        cue = "\n\n00:00:{0} --> 00:00:{1}\nText\n"
        cases = [
            # fractions of the file, whether fix reads two digits as hundredths, its exit status
            ([("01.50", "02.00"), ("03.25", "04.75")], True, 0),
            ([("01.50", "02.00")], False, 2),  # two times: too few to tell, and no cue left to show
            ([("01.50", "02.00"), ("03.250", "04.750")], False, 1),  # three digits elsewhere
        ]
        for times, repaired, status in cases:
            with self.subTest(times):
                path = self.write("f.vtt", "WEBVTT" + "".join(cue.format(*t) for t in times))
                code, out, err = toolcheck.run("fix", path)
                self.assertEqual(b"01.500 --> 00:00:02.000" in out, repaired, err)
                self.assertEqual(code, status, err)


if __name__ == "__main__":
    toolcheck.TOOL, EXAMPLES, FIX_DATA, SEAMED = sys.argv[1:5]
    unittest.main(argv=[sys.argv[0]])
