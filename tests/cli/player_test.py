"""End-to-end runs of `cuewright play` and `cuewright at` through the real module.

usage: player_test.py CUEWRIGHT EXAMPLES_DIR
"""
import os
import subprocess
import sys
import tempfile
import unittest

import toolcheck
from toolcheck import run_text as run

EXAMPLES = None

ABC = (
    "1\n00:00:01,000 --> 00:00:02,000\n<i>A</i>\n\n"
    "2\n00:00:02,000 --> 00:00:03,000\nB\n\n"
    "3\n00:00:04,000 --> 00:00:05,000\nC\n"
)


def at_texts(stdout):
    """The caption printed for each time, first line only, in order."""
    texts = []
    for line in stdout.splitlines():
        if line[:2].isdigit() and line[2:3] == ":" and "  " in line:
            texts.append(line.split("  ", 1)[1])
    return texts


class PlayerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.folder = cls.tmp.name
        with open(os.path.join(cls.folder, "abc.srt"), "w", newline="\n") as f:
            f.write(ABC)
        with open(os.path.join(cls.folder, "abc.sub"), "w", newline="\n") as f:
            f.write(ABC)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_at_follows_the_search_direction(self):
        # 2.0 s, where A ends and B starts, is B at once; 3.0 s, where B ends
        # before a gap, is empty. 2.5 s is reached backward from C.
        code, out, err = run("at", "abc.srt", "1.0", "2.0", "3.0", "4.5", "2.5", "0.5", "--folder", self.folder)
        self.assertEqual(code, 0, err)
        self.assertIn("count 3, error 0 (ok)", out)
        self.assertEqual(at_texts(out), ["A", "B", "(empty)", "C", "B", "(empty)"])

    def test_at_reads_stamps_and_seconds_alike(self):
        code, out, err = run("at", "abc.srt", "00:00:04,500", "00:00:01.250", "--folder", self.folder)
        self.assertEqual(code, 0, err)
        self.assertEqual(at_texts(out), ["C", "A"])

    def test_relative_file_without_folder_is_taken_from_the_working_directory(self):
        code, out, err = run("at", "abc.srt", "1.5", cwd=self.folder)
        self.assertEqual(code, 0, err)
        self.assertEqual(at_texts(out), ["A"])

    def test_play_prints_every_change_once_with_caption_lines_indented(self):
        code, out, err = run("play", os.path.join(EXAMPLES, "rehearsal.srt"))
        self.assertEqual(code, 0, err)
        lines = out.splitlines()
        self.assertIn("00:00:00.000  count  5", lines)
        self.assertIn("00:00:00.000  error  0 (ok)", lines)
        first = lines.index("00:00:01.000  text   Places, everyone.")
        self.assertEqual(lines[first + 1], " " * 21 + "The house is open.")
        # Tags are gone from what is published, and caption 3, which starts
        # where caption 2 ends, follows it with no empty text between.
        follow = lines.index("00:00:06.000  text   Who left the lantern burning?")
        self.assertEqual(lines[follow - 1], "00:00:04.000  text   (a door creaks somewhere off stage)")
        # Forward playback keeps caption 3 on screen through the overlap.
        self.assertIn("00:00:08.520  text   Not I.", lines)
        # It ends just past the last caption, which it cleared.
        self.assertEqual(lines[-1], "00:00:14.280  text   (empty)")
        self.assertEqual(sum("count" in line for line in lines), 1)

    def test_play_range_and_rate(self):
        code, out, err = run("play", "abc.srt", "--folder", self.folder, "--fps", "2", "--from", "1.5", "--to", "4")
        self.assertEqual(code, 0, err)
        stamps = [line.split("  ")[0] for line in out.splitlines() if "  text" in line]
        # A at 1.5 s, B from 2.0 s (where A ends), nothing from 3.0 s, C at 4.0 s.
        self.assertEqual(stamps, ["00:00:01.500", "00:00:02.000", "00:00:03.000", "00:00:04.000"])

    def test_actor_errors_are_named_and_exit_zero(self):
        code, out, err = run("at", "abc.sub", "1.0", "--folder", self.folder)
        self.assertEqual(code, 0, err)
        self.assertIn("error 4 (error reading srt)", out)
        self.assertIn("module printed: Error: Undefined subtitle format!", out)
        code, out, err = run("at", "missing.srt", "1.0", "--folder", self.folder)
        self.assertEqual(code, 0, err)
        self.assertIn("error 1 (file not found)", out)

    def test_command_line_errors(self):
        cases = [
            (("play",), 64, "play needs exactly one FILE"),
            (("play", "abc.srt", "--speed", "2"), 64, "unknown option --speed"),
            (("at", "abc.srt", "soon"), 64, "cannot read the time 'soon'"),
            (("at", "abc.srt", "1:2:3"), 64, "cannot read the time"),
            (("play", "abc.srt", "--fps", "0"), 64, "--fps needs a positive number"),
            (("at", "abc.srt", "1.0", "--module", os.path.join(self.folder, "none.so")), 69, "cannot load the module"),
        ]
        for args, expected_code, message in cases:
            with self.subTest(args=args):
                code, out, err = run(*args, cwd=self.folder)
                self.assertEqual(code, expected_code, out + err)
                self.assertIn(message, err)

    def test_play_refuses_rates_and_times_beyond_its_bounds(self):
        refused = [
            (("--fps", "1e300"), "--fps needs a positive number of frames per second, at most 1000"),
            (("--fps", "1000.5"), "--fps needs a positive number"),
            (("--fps", "1e-400"), "--fps needs a positive number"),
            (("--from", "-1e18", "--to", "1e18"), "--from needs a time the module can represent"),
            (("--to", "1e18"), "--to needs a time the module can represent"),
            (("--from", "inf"), "--from needs a time the module can represent"),
            (("--to", "-3"), "--to lies before 0, where play starts"),
            (("--from", "5", "--to", "3"), "--to lies before --from"),
        ]
        for args, message in refused:
            with self.subTest(args=args):
                code, out, err = run("play", "abc.srt", "--folder", self.folder, *args)
                self.assertEqual(code, 64, out + err)
                self.assertIn(message, err)
                self.assertNotIn("text", out)
        # At the bounds it plays: the highest rate, and a time far out that
        # the module can still represent, where nothing shows.
        accepted = [
            (("--fps", "1000", "--from", "1.9995", "--to", "2.0005"), "00:00:02.000  text   B"),
            (("--from", "9e15", "--to", "9e15"), "9e+15 s  count  3"),
            (("--from", "-5", "--to", "-3"), "-00:00:05.000  count  3"),
        ]
        for args, line in accepted:
            with self.subTest(args=args):
                code, out, err = run("play", "abc.srt", "--folder", self.folder, *args)
                self.assertEqual(code, 0, err)
                self.assertIn(line, out.splitlines())

    def test_at_reads_an_underflowing_time_as_zero(self):
        code, out, err = run("at", "abc.srt", "1e-310", "-1e-320", "1.5", "--folder", self.folder)
        self.assertEqual(code, 0, err)
        self.assertIn("00:00:00.000  (empty)", out.splitlines())
        self.assertEqual(at_texts(out), ["(empty)", "(empty)", "A"])
        code, out, err = run("at", "abc.srt", "1e400", "--folder", self.folder)
        self.assertEqual(code, 64, out)

    @unittest.skipUnless(hasattr(os, "wait4"), "needs the resource use of one child")
    def test_play_memory_stays_flat_over_a_long_file(self):
        # A 55-hour file played at the highest rate: ten times the frames must
        # not take more memory. Were the host's log of calls kept, 2.7 million
        # more frames would hold well over 100 MB.
        path = os.path.join(self.folder, "long.srt")
        with open(path, "w", newline="\n") as f:
            f.write("1\n00:00:00,500 --> 00:00:01,000\nFirst\n\n2\n54:59:59,000 --> 55:00:00,000\nLast\n\n")

        # Under the address sanitizer, freed blocks wait in its quarantine and
        # would count as growth.
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=0"

        def peak_bytes(to):
            child = subprocess.Popen([toolcheck.TOOL, "play", path, "--fps", "1000", "--to", to],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
            _, status, usage = os.wait4(child.pid, 0)
            child.returncode = os.waitstatus_to_exitcode(status)
            self.assertEqual(child.returncode, 0)
            return usage.ru_maxrss * (1 if sys.platform == "darwin" else 1024)  # bytes on macOS

        short, long = peak_bytes("300"), peak_bytes("3000")
        self.assertLess(long - short, 20 << 20, f"{short} bytes for 300 s, {long} bytes for 3000 s")

    def test_describe_shows_the_declaration(self):
        code, out, err = run("describe")
        self.assertEqual(code, 0, err)
        self.assertIn("Cuewright", out)
        self.assertIn("srt_file", out)
        self.assertIn("LEGAL NOTICES", out)


if __name__ == "__main__":
    toolcheck.TOOL, EXAMPLES = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
