"""End-to-end runs of `cuewright convert` and `cuewright shift` through the
real module.

usage: convert_test.py CUEWRIGHT DATA_DIR CUEWRIGHT_TEST_SEAMS

DATA_DIR holds one small file per format, NAME.EXT, with the SubRip bytes
it must convert to, NAME.converted.srt (or the WebVTT bytes,
NAME.converted.vtt). The second tool is built with the
test seams that spoil a result before it is verified.
"""
import json
import os
import stat
import sys
import unittest

import toolcheck
from toolcheck import FolderTest, check_json, run, srt

DATA = None
SEAMS = None


def read(path):
    with open(path, "rb") as f:
        return f.read()


def captions(path):
    """(start ms, end ms, published text) of each caption, as check reads them."""
    code, document, err = check_json(path)
    assert code in (0, 1), err
    return [(c["startMs"], c["endMs"], c["text"]) for c in document["captions"]]


class ConvertTest(FolderTest):
    FIXTURES = [
        # input, options
        ("comma.ass", []),     # commas in the text, a Comment: line, ties by start, every override kind
        ("order.ssa", []),     # v4, End named before Start in the Format: line
        ("rated.sub", []),     # MicroDVD with its {1}{1}23.976 rate line
        ("plain.sub", ["--fps", "25"]),  # MicroDVD without one
        ("viewer.sub", []),    # SubViewer 2, [br]
        ("export.sbv", []),    # a caption without the blank line after it
        ("cues.vtt", []),      # WebVTT: voices, classes and settings go, references are decoded
    ]

    def test_each_format_converts_to_the_file_it_means(self):
        for name, options in self.FIXTURES:
            with self.subTest(name):
                out = os.path.join(self.dir, name + ".srt")
                code, _, err = run("convert", os.path.join(DATA, name), "-o", out, *options)
                self.assertEqual(code, 0, err)
                expected = os.path.join(DATA, os.path.splitext(name)[0] + ".converted.srt")
                self.assertEqual(read(out), read(expected))
                # What it writes, the actor loads with nothing to fix.
                code, document, _ = check_json(out)
                self.assertEqual([f["kind"] for f in document["findings"] if f["severity"] != "note"],
                                 ["overlap"] if name == "comma.ass" else [])

    def test_the_content_decides_and_from_forces(self):
        # An .ass file named .txt is still read as one.
        path = self.write("show.txt", read(os.path.join(DATA, "order.ssa")))
        out = os.path.join(self.dir, "show.srt")
        code, _, err = run("convert", path, "-o", out)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(out), read(os.path.join(DATA, "order.converted.srt")))
        # Both .sub formats at once: refused, with the choices; --from settles it.
        both = self.write("both.sub", "{0}{25}Frames\n\n00:00:03.00,00:00:04.00\nClock\n")
        code, _, err = run("convert", both, "-o", out + "2.srt", "--fps", "25")
        self.assertEqual(code, 2)
        self.assertIn("could be microdvd or subviewer; name the format with --from", err)
        self.assertFalse(os.path.exists(out + "2.srt"))
        code, _, err = run("convert", both, "-o", out + "2.srt", "--from", "subviewer")
        self.assertEqual(code, 0, err)
        self.assertEqual(captions(out + "2.srt"), [(3000, 4000, "Clock")])

    def test_a_name_of_the_other_format(self):
        subrip = srt([(1000, 2000, ["One"]), (3000, 4000, ["Two"])])
        webvtt = "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\nOne\n\n00:00:03.000 --> 00:00:04.000\nTwo\n"
        # A SubRip caption's index line becomes the cue's identifier.
        numbered = "WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\nOne\n\n2\n00:00:03.000 --> 00:00:04.000\nTwo\n"
        # WebVTT's stamps and no "WEBVTT" line: SubRip with near misses, or
        # WebVTT that lost its first line.
        headless = webvtt[len("WEBVTT\n\n"):]
        cases = [
            # input name, its content, output name, what is written, what the name says
            ("subrip.vtt", subrip, "out.srt", subrip, "vtt"),
            ("subrip.vtt", subrip, "out.vtt", numbered, "vtt"),
            ("webvtt.srt", webvtt, "out.srt", subrip, "srt"),
            ("webvtt.srt", webvtt, "out.vtt", webvtt, "srt"),
            ("headless.srt", headless, "out.srt", subrip, None),  # the name settles it: fix's repair of the stamps
        ]
        for name, content, out_name, written, named in cases:
            with self.subTest(name=name, out=out_name):
                path, out = self.write(name, content), os.path.join(self.dir, out_name)
                code, _, err = run("convert", path, "-o", out)
                self.assertEqual(code, 0, err)
                self.assertEqual(read(out).decode(), written)
                if named:
                    self.assertIn(" by its content; its name says %s\n" % named, err)
                os.remove(out)
        # Named .vtt, the content does not settle it: refused, with both readings.
        misspelt = "WebVTT\n\n" + subrip
        for name, content, why in [
            ("headless.vtt", headless, "not every stamp has SubRip's ','"),
            ("misspelt.vtt", misspelt, "its first line begins as WebVTT's, but in other letters"),
        ]:
            with self.subTest(name=name):
                path, out = self.write(name, content), os.path.join(self.dir, "out.srt")
                code, _, err = run("convert", path, "-o", out)
                self.assertEqual(code, 2, err)
                self.assertIn(name + " may be SubRip, by its content, or WebVTT, by its name", err)
                self.assertIn(why, err)
                self.assertIn("name the format with --from srt", err)
                self.assertNotIn("cuewright fix:", err)
                self.assertFalse(os.path.exists(out))
        path = os.path.join(self.dir, "headless.vtt")
        code, _, err = run("convert", path, "-o", out, "--from", "srt")
        self.assertEqual(code, 0, err)
        self.assertEqual(read(out).decode(), subrip)

    def test_subrip_is_normalised_as_fix_does(self):
        spoilt = self.write("spoilt.srt", "1\n00:00:01.000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:04,000\nTwo\n")
        code, fixed, err = run("fix", spoilt)
        self.assertEqual(code, 0, err)
        out = os.path.join(self.dir, "out.srt")
        code, _, err = run("convert", spoilt, "-o", out)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(out), fixed)

    def test_refusals_write_nothing(self):
        micro = self.write("a.sub", "{25}{50}One\n")
        text = self.write("notes.txt", "Just some text\nand more of it\n")
        ass = os.path.join(DATA, "comma.ass")
        out = os.path.join(self.dir, "out.srt")
        cases = [
            # arguments, exit status, what the message says
            ((text, "-o", out), 2, "not one this tool reads"),
            ((micro, "-o", out), 2, "give one with --fps"),
            ((micro, "-o", out, "--fps", "0"), 64, "not above zero"),
            ((micro, "-o", out, "--fps", "-25"), 64, "cannot read the frame rate"),
            ((micro, "-o", out, "--fps", "25/0"), 64, "not above zero"),
            ((ass, "-o", out, "--fps", "25"), 64, "(MicroDVD) files only"),
            ((os.path.join(DATA, "rated.sub"), "-o", out, "--fps", "25"), 2,
             "line 1: the file's rate line {1}{1}23.976 says 24000/1001 frames a second and --fps says 25"),
            ((ass, "-o", os.path.join(self.dir, "out.txt")), 2, "must be named .srt or .vtt"),
            ((ass, "-o", out, "--from", "doc"), 64, "--from names no format"),
            ((ass,), 64, "needs -o"),
            ((self.write("bad.ass", "[Events]\nFormat: Layer, Start, End, Text\nDialogue: 0,0:00:01.0,0:00:02.00,x\n"),
              "-o", out), 2, "line 3: cannot read the time '0:00:01.0'"),
        ]
        for args, status, message in cases:
            with self.subTest(args=args):
                code, _, err = run("convert", *args)
                self.assertEqual(code, status, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(out))

    def test_a_caption_the_module_would_read_otherwise_is_refused_by_name(self):
        # Caption lines that spell a block of their own: the module would
        # load three captions, not two, so nothing is written.
        path = self.write("trap.ass", "[Events]\nFormat: Layer, Start, End, Text\n"
                                      "Dialogue: 0,0:00:01.00,0:00:02.00,Fine\n"
                                      "Dialogue: 0,0:00:03.00,0:00:09.00,Count:\\N12\\N00:00:05,000 --> 00:00:06,000\\Nboom\n")
        out = os.path.join(self.dir, "trap.srt")
        code, _, err = run("convert", path, "-o", out)
        self.assertEqual(code, 2, err)
        self.assertIn("caption 2 (line 4 of the input)", err)
        self.assertFalse(os.path.exists(out))

    def test_webvtt_text_subrip_would_show_otherwise_is_refused(self):
        # "&lt;b&gt;" is the text "<b>" in WebVTT; in SubRip it would be a tag.
        path = self.write("lt.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nFine\n\n00:03.000 --> 00:04.000\n&lt;b&gt; is shown\n")
        out = os.path.join(self.dir, "lt.srt")
        code, _, err = run("convert", path, "-o", out)
        self.assertEqual(code, 2, err)
        self.assertIn('cue 2 of the input shows "<b> is shown", but in SubRip, which has no escape for "<" or "{", '
                      'its text would be read as tags and show " is shown"', err)
        self.assertFalse(os.path.exists(out))
        # Escapes that SubRip shows as they are read convert.
        path = self.write("amp.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nTom &amp; Mara &lt;3 --&gt;\n")
        code, _, err = run("convert", path, "-o", out)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(out), b"1\n00:00:01,000 --> 00:00:02,000\nTom & Mara <3 -->\n")

    def test_json(self):
        out = os.path.join(self.dir, "rated.srt")
        code, text, err = run("convert", os.path.join(DATA, "rated.sub"), "-o", out, "--json")
        self.assertEqual(code, 0, err)
        document = json.loads(text.decode())
        self.assertEqual((document["format"], document["frameRate"], document["captions"], document["written"]),
                         ("microdvd", "24000/1001", 3, out))


class WebVttOutputTest(FolderTest):
    def convert(self, source, out, *options, tool=None, env=None):
        toolcheck.TOOL, saved = tool or toolcheck.TOOL, toolcheck.TOOL
        try:
            return run("convert", source, "-o", out, *options, env=env)
        finally:
            toolcheck.TOOL = saved

    def test_text_of_a_format_without_escapes_shows_the_same_in_webvtt(self):
        # SBV text is shown as SubRip shows it: "&amp;" and "<v Bob>" are
        # characters there, so WebVTT must escape them to show them; its
        # own tags <i>, <b>, <u> stay tags, which the module does not show.
        cases = [
            # SBV text, written cue text, shown through the module
            ("a &amp; b", "a &amp;amp; b", "a &amp; b"),
            ("a &lt; b", "a &amp;lt; b", "a &lt; b"),
            ("<v Bob>hi", "&lt;v Bob&gt;hi", "<v Bob>hi"),
            ("<c.x>hi</c>", "&lt;c.x&gt;hi&lt;/c&gt;", "<c.x>hi</c>"),
            ("<ruby>a<rt>b</rt></ruby>", "&lt;ruby&gt;a&lt;rt&gt;b&lt;/rt&gt;&lt;/ruby&gt;",
             "<ruby>a<rt>b</rt></ruby>"),
            ("<i>it</i> & x > y", "<i>it</i> &amp; x &gt; y", "it & x > y"),
            ("one\ntwo", "one\ntwo", "one\n              two"),
        ]
        for text, written, shown in cases:
            with self.subTest(text):
                source = self.write("in.sbv", "0:00:01.000,0:00:02.000\n" + text + "\n")
                out = os.path.join(self.dir, "out.vtt")
                if os.path.exists(out):
                    os.remove(out)
                code, _, err = self.convert(source, out)
                self.assertEqual(code, 0, err)
                self.assertEqual(read(out).decode(), "WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n" + written + "\n")
                code, at, err = run("at", out, "1.5")
                self.assertEqual(code, 0, err)
                self.assertIn("00:00:01.500  " + shown + "\n", at.decode())

    def test_subrip_to_webvtt_and_back_gives_what_fix_gives(self):
        # &, <, > and "-->" in the text, tags kept, a brace that is only text.
        source = os.path.join(DATA, "marks.srt")
        vtt = os.path.join(self.dir, "marks.vtt")
        code, _, err = self.convert(source, vtt)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(vtt), read(os.path.join(DATA, "marks.converted.vtt")))
        code, document, _ = check_json(vtt)
        self.assertEqual((code, [f["kind"] for f in document["findings"]]), (0, []))
        # Shown through the module as the SubRip source shows it.
        code, shown, err = run("at", vtt, "1.5", "3.5", "3724")
        self.assertEqual(code, 0, err)
        code, expected, err = run("at", source, "1.5", "3.5", "3724")
        self.assertEqual(shown.decode().split("\n")[2:], expected.decode().split("\n")[2:])
        self.assertIn("if a < b then a --> b", shown.decode())
        back = os.path.join(self.dir, "back.srt")
        code, _, err = self.convert(vtt, back)
        self.assertEqual(code, 0, err)
        code, fixed, err = run("fix", source)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(back), fixed)

    def test_subrip_index_numbers_stay_the_cue_actors_numbers(self):
        # The cue actor shows a SubRip caption's index line and a WebVTT
        # cue's identifier of digits at 'number': converted either way, the
        # file keeps them; a cue without one is numbered by its place.
        def numbers(path):
            code, out, err = run("cues", path, "--json")
            self.assertEqual(code, 0, err)
            return [(c["cue"], c["number"], c["text"]) for c in json.loads(out.decode())["cues"]]

        source = self.write("numbered.srt", "311\n00:00:01,000 --> 00:00:02,000\nOne\n\n"
                                            "0312\n00:00:03,000 --> 00:00:04,000\nTwo\n")
        vtt = os.path.join(self.dir, "numbered.vtt")
        code, _, err = self.convert(source, vtt)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(vtt), b"WEBVTT\n\n311\n00:00:01.000 --> 00:00:02.000\nOne\n\n"
                                    b"0312\n00:00:03.000 --> 00:00:04.000\nTwo\n")
        self.assertEqual(numbers(vtt), [(1, 311, "One"), (2, 312, "Two")])
        self.assertEqual(numbers(vtt), numbers(source))
        back = os.path.join(self.dir, "back.srt")
        code, _, err = self.convert(vtt, back)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(back), read(source))
        # Identifiers of words, or none, are numbered by the cue's place, as
        # the cue actor numbers them.
        named = self.write("named.vtt", "WEBVTT\n\nintro\n00:01.000 --> 00:02.000\nOne\n\n"
                                        "00:03.000 --> 00:04.000\nTwo\n\n7\n00:05.000 --> 00:06.000\nThree\n")
        code, _, err = self.convert(named, back)
        self.assertEqual(code, 0, err)
        self.assertEqual(numbers(back), numbers(named))
        self.assertEqual(numbers(back), [(1, 1, "One"), (2, 2, "Two"), (3, 7, "Three")])

    def test_a_caption_without_text_stays_between_subrip_and_webvtt(self):
        # Both actors load it: it counts, it holds its cue number, and while
        # it is current it shows nothing, even over a caption it overlaps.
        source = self.write("gap.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03,000 --> 00:00:10,000\n\n"
                                       "3\n00:00:04,000 --> 00:00:05,000\nHidden\n\n4\n00:00:11,000 --> 00:00:12,000\nFour\n")
        vtt = os.path.join(self.dir, "gap.vtt")
        code, _, err = self.convert(source, vtt)
        self.assertEqual(code, 0, err)
        self.assertNotIn("left out", err)
        self.assertIn(b"\n2\n00:00:03.000 --> 00:00:10.000\n\n3\n", read(vtt))
        for command in (["cues"], ["at", "1.5", "4.5", "11.5"]):
            with self.subTest(command[0]):
                code, expected, err = run(command[0], source, *command[1:])
                self.assertEqual(code, 0, err)
                code, shown, err = run(command[0], vtt, *command[1:])
                self.assertEqual(code, 0, err)
                self.assertEqual(shown.decode().split("\n")[1:], expected.decode().split("\n")[1:])
                self.assertIn("count 4" if command[0] == "cues" else "00:00:04.500  (empty)", shown.decode())
        back = os.path.join(self.dir, "back.srt")
        code, _, err = self.convert(vtt, back)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(back), read(source))

    def test_every_format_through_webvtt_gives_its_subrip(self):
        for name, options in ConvertTest.FIXTURES:
            with self.subTest(name):
                vtt = os.path.join(self.dir, name + ".vtt")
                code, _, err = self.convert(os.path.join(DATA, name), vtt, *options)
                self.assertEqual(code, 0, err)
                self.assertTrue(read(vtt).startswith(b"WEBVTT\n\n"))
                srt_out = os.path.join(self.dir, name + ".srt")
                code, _, err = self.convert(vtt, srt_out)
                self.assertEqual(code, 0, err)
                expected = os.path.join(DATA, os.path.splitext(name)[0] + ".converted.srt")
                self.assertEqual(read(srt_out), read(expected))

    def test_what_webvtt_would_show_otherwise_is_refused_by_name(self):
        cases = [
            # source, what the message says
            # SubRip drops a <font> tag; WebVTT has none, and would show it.
            (self.write("font.srt", srt([(1000, 2000, ["Fine"]), (3000, 4000, ['<font color="red">Red</font>'])])),
             'caption 2 (caption 2 of the input) would show "<font color=\"red\">Red</font>"'),
        ]
        out = os.path.join(self.dir, "out.vtt")
        for source, message in cases:
            with self.subTest(source):
                code, _, err = self.convert(source, out)
                self.assertEqual(code, 2, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(out))
                self.assertEqual([n for n in os.listdir(self.dir) if n.startswith(".")], [])

    def test_subrip_is_repaired_as_fix_repairs_it(self):
        # A near miss of the timing line: converted, it is what fix's result converts to.
        spoilt = self.write("spoilt.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n00:00:03.000 --> 00:00:04,000\nTwo\n"
                                          "3\n00:00:05,000 --> 00:00:06,000\nThree\n")
        fixed = os.path.join(self.dir, "fixed.srt")
        code, _, err = run("fix", spoilt, "-o", fixed)
        self.assertEqual(code, 0, err)
        out, expected = os.path.join(self.dir, "out.vtt"), os.path.join(self.dir, "expected.vtt")
        code, _, err = self.convert(spoilt, out)
        self.assertEqual(code, 0, err)
        code, _, err = self.convert(fixed, expected)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(out), read(expected))
        self.assertEqual(read(out).count(b" --> "), 3)
        # Text after the end stamp, which the actor never shows, is not a line of the cue.
        source = self.write("rest.srt", "1\n00:00:01,000 --> 00:00:02,000 never shown\nShown\n")
        code, _, err = self.convert(source, out)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(out), b"WEBVTT\n\n1\n00:00:01.000 --> 00:00:02.000\nShown\n")

    def test_what_fix_refuses_or_leaves_is_refused(self):
        cases = [
            # source, options, what fix says (None: fix writes, but leaves an error), what convert says
            (self.write("none.srt", "hello\nworld\n"), ["--from", "srt"], "no caption block found",
             "no caption block found: no line of digits"),
            (self.write("back.srt", srt([(5000, 2000, ["One"]), (6000, 7000, ["Two"])])), [], None,
             "holds what fix cannot repair (line 2 of fix's result, end-not-after-start: see cuewright check)"),
        ]
        out = os.path.join(self.dir, "out.vtt")
        for source, options, fix_says, message in cases:
            with self.subTest(source):
                code, _, err = run("fix", source, "-o", os.path.join(self.dir, "fixed.srt"))
                if fix_says:
                    self.assertEqual(code, 2, err)
                    self.assertIn(fix_says, err)
                else:
                    self.assertEqual(code, 1, err)
                code, _, err = self.convert(source, out, *options)
                self.assertEqual(code, 2, err)
                self.assertIn(message, err)
                self.assertFalse(os.path.exists(out))

    def test_escaped_markup_stays_text(self):
        # "&lt;i&gt;" is text in WebVTT: it stays escaped, and the cue shows "<i>".
        source = self.write("lt.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\n&lt;i&gt;Fine&lt;/i&gt; &amp; <i>well</i>\n")
        out = os.path.join(self.dir, "out.vtt")
        code, _, err = self.convert(source, out)
        self.assertEqual(code, 0, err)
        self.assertEqual(read(out), b"WEBVTT\n\n00:00:01.000 --> 00:00:02.000\n&lt;i&gt;Fine&lt;/i&gt; &amp; <i>well</i>\n")
        code, shown, err = run("at", out, "1.5")
        self.assertEqual(code, 0, err)
        self.assertIn("<i>Fine</i> & well", shown.decode())

    def test_a_blank_line_inside_a_cue_fails_verification(self):
        # The test build writes a blank line after the first timing line:
        # the cue would end there and its text be lost.
        out = os.path.join(self.dir, "out.vtt")
        code, _, err = self.convert(os.path.join(DATA, "marks.srt"), out, tool=SEAMS,
                                    env={"CUEWRIGHT_CONVERT_TEST_SPOIL": "1"})
        self.assertEqual(code, 2, err)
        self.assertIn("caption 1 (caption 1 of the input) would show", err)
        self.assertFalse(os.path.exists(out))


class ShiftTest(FolderTest):
    BLOCKS = [(1000, 2000, ["One"]), (3000, 4000, ["Two"]), (5000, 6000, ["Three"]), (480, 960, ["Four"])]

    def shifted(self, *options, blocks=None, text=None):
        path = self.write("show.srt", text if text is not None else srt(blocks or self.BLOCKS))
        code, out, err = run("shift", path, *options)
        self.assertEqual(code, 0, err)
        result = self.write("result.srt", out)
        return [(s, e) for s, e, _ in captions(result)], out, err

    def test_arithmetic_table(self):
        cases = [
            (("--by", "-0.4"), [(600, 1600), (2600, 3600), (4600, 5600), (80, 560)]),
            (("--by", "+00:00:02,250"), [(3250, 4250), (5250, 6250), (7250, 8250), (2730, 3210)]),
            (("--by", "0.0005"), [(1001, 2001), (3001, 4001), (5001, 6001), (481, 961)]),
            # 25 to 23.976 fps: times 25025/24000, so 480 is 500.5 and goes up.
            (("--fps", "25:23.976"), [(1043, 2085), (3128, 4171), (5214, 6256), (501, 1001)]),
            (("--fps", "25:24000/1001"), [(1043, 2085), (3128, 4171), (5214, 6256), (501, 1001)]),
            (("--fps", "23.976:25"), [(959, 1918), (2877, 3836), (4795, 5754), (460, 921)]),
            # Caption 1 at 1,000 to 2,000 and caption 3 at 5,000 to 9,001:
            # slope 7001/4000, so 3000 goes to 5500.5 and up, 2000 to 3750.25
            # and down.
            (("--sync", "1=2", "3=00:00:09,001"), [(2000, 3750), (5501, 7251), (9001, 10751), (1090, 1930)]),
            (("--sync", "2=10"), [(8000, 9000), (10000, 11000), (12000, 13000), (7480, 7960)]),
        ]
        for options, expected in cases:
            with self.subTest(options=options):
                self.assertEqual(self.shifted(*options)[0], expected)

    def test_only_the_stamps_change(self):
        text = "\ufeff1\r\n00:00:01,000 --> 00:00:02,000 X1:10 X2:20\r\n<i>One</i>\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,000\r\nTwo\r\n"
        _, out, _ = self.shifted("--by", "1", text=text)
        self.assertEqual(out.decode("utf-8"), text.replace("00:00:04,000", "00:00:05,000")
                         .replace("00:00:03,000", "00:00:04,000").replace("00:00:02,000", "00:00:03,000")
                         .replace("00:00:01,000", "00:00:02,000"))

    def test_captions_range_moves_only_those_and_reports_overlaps(self):
        times, _, err = self.shifted("--by", "1.5", "--captions", "1-2")
        self.assertEqual(times, [(2500, 3500), (4500, 5500), (5000, 6000), (480, 960)])
        self.assertIn("captions 2 and 3 now overlap", err)
        path = self.write("show.srt", srt(self.BLOCKS))
        code, out, err = run("shift", path, "--by", "1.5", "--captions", "1-2", "--json")
        self.assertEqual(code, 0, err)
        self.assertEqual(json.loads(out.decode())["overlaps"], [{"caption": 2, "other": 3}])

    def test_below_zero_is_refused_or_clipped(self):
        path = self.write("show.srt", srt(self.BLOCKS))
        code, out, err = run("shift", path, "--by", "-1.2")
        self.assertEqual(code, 2)
        self.assertIn("captions 1, 4 would begin before zero", err)
        self.assertEqual(out, b"")
        times, out, err = self.shifted("--by", "-1.2", "--clip", "--captions", "1-4")
        self.assertEqual(times, [(0, 800), (1800, 2800), (3800, 4800)])
        self.assertIn("1 caption removed", err)
        self.assertIn("1 caption cut to start at zero", err)
        self.assertNotIn(b"Four", out)

    def test_bad_requests(self):
        path = self.write("show.srt", srt(self.BLOCKS))
        cases = [
            (("--sync", "3=5", "1=2"), 2, "wrong order"),
            (("--sync", "2=5", "2=9"), 2, "the same caption"),
            (("--sync", "9=5"), 2, "names caption 9; the file has 4"),
            (("--sync", "1=5", "4=9"), 2, "starts before caption 1"),
            (("--sync", "1=9", "2=5"), 2, "times are in the wrong order"),
            (("--sync", "x=5"), 64, "cannot read the --sync point"),
            (("--by", "1", "--captions", "3-9"), 2, "past the last caption, 4"),
            (("--by", "1", "--captions", "3-2"), 2, "no range of captions"),
            (("--by", "soon"), 64, "cannot read the offset"),
            (("--fps", "25"), 64, "FROM:TO"),
            (("--fps", "25:0"), 64, "not above zero"),
            ((), 64, "needs one of"),
            (("--by", "1", "--fps", "25:24"), 64, "needs one of"),
            (("--by", "1", "-o", path), 2, "use --in-place"),
            (("--by", "1", "-o", path + ".out", "--in-place"), 64, "not both"),
        ]
        vtt = self.write("show.vtt", "WEBVTT\n\n00:01.000 --> 00:02.000\nOne\n")
        code, _, err = run("shift", vtt, "--by", "1")
        self.assertEqual(code, 2)
        self.assertIn("make one with cuewright convert first", err)
        for options, status, message in cases:
            with self.subTest(options=options):
                code, _, err = run("shift", path, *options)
                self.assertEqual(code, status, err)
                self.assertIn(message, err)
        self.assertEqual(read(path), srt(self.BLOCKS).encode())

    def test_untouched_timing_lines_the_module_skips_are_refused(self):
        # The advice names fix only where fix repairs the line; a time fix
        # cannot know is left to the author, as check says.
        cases = [
            ("00:00:03.000 --> 00:00:04,000", "run cuewright fix on the file first", "fix leaves it"),
            ("-00:00:03,000 --> 00:00:04,000", "which time is meant is not known, so cuewright fix leaves it: "
                                               "correct it as cuewright check says", "run cuewright fix"),
            ("00:00:03,00 --> 00:00:04,000", "correct it as cuewright check says", "run cuewright fix"),
        ]
        for timing, says, not_says in cases:
            with self.subTest(timing):
                path = self.write("near.srt", "1\n00:00:01,000 --> 00:00:02,000\nOne\n\n2\n" + timing + "\nTwo\n")
                code, _, err = run("shift", path, "--by", "1")
                self.assertEqual(code, 2)
                self.assertIn("line 6 is a timing line the actor does not read", err)
                self.assertIn(says, err)
                self.assertNotIn(not_says, err)

    def test_written_as_fix_writes(self):
        path = self.write("show.srt", srt(self.BLOCKS))
        original = read(path)
        os.chmod(path, 0o640)
        # --dry-run: a diff, nothing written.
        code, out, err = run("shift", path, "--by", "1", "--captions", "2-2", "--dry-run", "--in-place")
        self.assertEqual(code, 0, err)
        self.assertEqual(out.decode(), "--- %s\n+++ %s (shifted)\n@@ -6,1 +6,1 @@\n"
                         "-00:00:03,000 --> 00:00:04,000\n+00:00:04,000 --> 00:00:05,000\n" % (path, path))
        self.assertEqual(read(path), original)
        self.assertFalse(os.path.exists(path + ".orig"))
        # -o OUT.
        target = os.path.join(self.dir, "later.srt")
        code, out, err = run("shift", path, "--by", "1", "-o", target)
        self.assertEqual((code, out), (0, b""), err)
        self.assertEqual(captions(target)[0][:2], (2000, 3000))
        # --in-place keeps the original and the permissions.
        code, _, err = run("shift", path, "--by", "1", "--in-place")
        self.assertEqual(code, 0, err)
        self.assertEqual(read(path + ".orig"), original)
        self.assertEqual(read(path), read(target))
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o640)

    def test_a_result_that_fails_verification_is_not_written(self):
        path = self.write("show.srt", srt(self.BLOCKS))
        target = os.path.join(self.dir, "later.srt")
        toolcheck.TOOL, tool = SEAMS, toolcheck.TOOL
        try:
            code, _, err = run("shift", path, "--by", "1", "-o", target, env={"CUEWRIGHT_SHIFT_TEST_SPOIL": "1"})
        finally:
            toolcheck.TOOL = tool
        self.assertEqual(code, 2)
        self.assertIn("caption 1 (caption 1 of the input) would play from 00:00:02,001", err)
        self.assertFalse(os.path.exists(target))


if __name__ == "__main__":
    toolcheck.TOOL = sys.argv[1]
    DATA = sys.argv[2]
    SEAMS = sys.argv[3]
    unittest.main(argv=sys.argv[:1], verbosity=2)
