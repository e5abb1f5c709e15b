"""`cuewright report` at the command line: what it refuses, where the pages
go, their names, and its exit status. The pages' content is the browser
test's (report_test.js).

usage: report_cli_test.py CUEWRIGHT EXAMPLE [EMULATOR]

EMULATOR runs the tool where it is not native (wine, for the Windows build).
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

TOOL = None
EXAMPLE = None
EMULATOR = []


def run(*args, cwd=None):
    r = subprocess.run([*EMULATOR, TOOL, *args], capture_output=True, text=True, cwd=cwd)
    return r.returncode, r.stdout, r.stderr


def page_data(path, element="data"):
    """The JSON document a page holds."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    found = re.search(r'<script type="application/json" id="' + element + r'">(.*?)</script>', text, re.S)
    return json.loads(found.group(1))


class ReportCommandTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="cuewright-report-cli-")
        self.addCleanup(shutil.rmtree, self.dir)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, text):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "w", encoding="utf-8") as f:
            f.write(text)
        return self.path(name)

    def test_bad_command_lines_are_refused_and_write_nothing(self):
        clean = self.write("clean.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello.\n")
        os.makedirs(self.path("empty"))
        cases = [
            ((), "needs a FILE"),
            ((clean, clean), "needs --dir"),
            ((clean, "-o", self.path("a.html"), "--dir", self.path("out")), "not both"),
            ((clean, "--jobs", "0"), "--jobs"),
            ((clean, "-o"), "-o needs a value"),
            ((self.path("empty"), "--dir", self.path("out")), "no .srt or .vtt file"),
            ((clean, "-o", clean), "would overwrite"),
        ]
        for args, said in cases:
            with self.subTest(args=args):
                code, out, err = run("report", *args)
                self.assertEqual(code, 64, err)
                self.assertIn(said, err)
                self.assertEqual(out, "")
        self.assertEqual(sorted(os.listdir(self.dir)), ["clean.srt", "empty"])
        with open(clean, encoding="utf-8") as f:
            self.assertEqual(f.read(), "1\n00:00:01,000 --> 00:00:02,000\nHello.\n")

    def test_one_file_gives_its_page_here_by_default(self):
        shutil.copy(EXAMPLE, self.path("show.srt"))
        code, out, err = run("report", "show.srt", cwd=self.dir)
        self.assertEqual((code, out, err), (1, "", ""))  # the example's overlap is a warning
        data = page_data(self.path("show.html"))
        self.assertEqual(data["file"], "show.srt")
        self.assertEqual(data["actor"], {"count": 5, "error": 0, "errorName": "ok"})

    def test_many_files_get_unique_pages_an_index_and_the_worst_status(self):
        clean = self.write("a/show.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello.\n")
        other = self.write("b/show.srt", "1\n00:00:01,000 --> 00:00:02,000\nAgain.\n")
        index = self.write("index.srt", "1\n00:00:01,000 --> 00:00:02,000\nIndex.\n")
        missing = self.path("gone.srt")
        files = [clean, missing, other, index]
        code, _, err = run("report", *files, "--dir", self.path("out"), "--jobs", "3", cwd=self.dir)
        self.assertEqual(code, 2, err)  # the missing file: the actor's error code
        self.assertEqual(sorted(os.listdir(self.path("out"))),
                         ["gone.html", "index-2.html", "index.html", "show-2.html", "show.html"])
        rows = page_data(self.path("out", "index.html"))["files"]
        self.assertEqual([r["name"] for r in rows], files)
        for row in rows:
            with self.subTest(name=row["name"]):
                data = page_data(self.path("out", row["page"]))
                self.assertTrue(data["path"].endswith(os.path.basename(row["name"])), data["path"])
                self.assertEqual(row["count"], data["actor"]["count"])
        self.assertEqual([r["exitStatus"] for r in rows], [0, 2, 0, 0])
        self.assertEqual(rows[1]["errorName"], "file not found")

    def test_a_folder_gives_its_subtitle_files_linked_whatever_their_names(self):
        names = ["--dashed.srt", "50% off.srt", "plain.srt"]
        for name in names:
            self.write("in/" + name, "1\n00:00:01,000 --> 00:00:02,000\n" + name + "\n")
        self.write("in/notes.txt", "not subtitles\n")
        self.write("in/upper.SRT", "1\n00:00:01,000 --> 00:00:02,000\nUpper.\n")
        code, _, err = run("report", self.path("in"), "--dir", self.path("out"))
        self.assertEqual((code, err), (0, ""))
        rows = page_data(self.path("out", "index.html"))["files"]
        self.assertEqual([r["name"] for r in rows], names)  # the module takes ".srt" alone
        self.assertEqual([r["page"] for r in rows], ["--dashed.html", "50%25%20off.html", "plain.html"])
        for name in names:
            data = page_data(self.path("out", name[:-4] + ".html"))
            self.assertEqual(data["captions"]["text"], [name])

    def test_accented_names_link_and_title_their_pages(self):
        # Windows holds names in UTF-16 and gives programs the ANSI code page:
        # the pages, their links and titles are UTF-8 all the same.
        name = "\u00c9lodie \u2013 caf\u00e9.srt"
        page = name[:-4] + ".html"
        link = "%C3%89lodie%20%E2%80%93%20caf%C3%A9.html"
        self.write("in/" + name, "1\n00:00:01,000 --> 00:00:02,000\nBonjour.\n")
        self.write("in/plain.srt", "1\n00:00:01,000 --> 00:00:02,000\nPlain.\n")
        code, _, err = run("report", self.path("in"), "--dir", self.path("out"))
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(sorted(os.listdir(self.path("out"))), sorted([page, "index.html", "plain.html"]))
        rows = page_data(self.path("out", "index.html"))["files"]
        self.assertEqual([(r["name"], r["page"]) for r in rows], [("plain.srt", "plain.html"), (name, link)])
        data = page_data(self.path("out", page))
        self.assertEqual(data["captions"]["text"], ["Bonjour."])
        self.assertTrue(data["path"].endswith(name), data["path"])
        with open(self.path("out", page), encoding="utf-8") as f:
            self.assertIn("<title>" + data["file"] + " - cuewright report</title>", f.read())
        # One file, named on the command line, its page beside it by default.
        code, _, err = run("report", os.path.join("in", name), cwd=self.dir)
        self.assertEqual((code, err), (0, ""))
        data = page_data(self.path(page))
        self.assertEqual(data["file"], os.path.join("in", name))
        self.assertEqual(data["captions"]["text"], ["Bonjour."])

    def test_a_module_that_cannot_load_gives_no_page(self):
        shutil.copy(EXAMPLE, self.path("show.srt"))
        # check is told the module's path as one word, blanks and quotes kept.
        for module in ["nothing.so", 'no "such" module.so']:
            with self.subTest(module=module):
                code, _, err = run("report", self.path("show.srt"), "-o", self.path("show.html"),
                                   "--module", self.path(module))
                self.assertEqual(code, 69, err)
                self.assertIn("cannot load the module " + self.path(module) + ":", err)
                self.assertFalse(os.path.exists(self.path("show.html")))

    def test_names_with_blanks_and_a_long_report(self):
        # check's document of 3,600 captions is many times what a pipe holds
        # at once: it is read while check runs.
        long_file = "".join("%d\n00:%02d:%02d,000 --> 00:%02d:%02d,500\nLine %d.\n\n"
                            % (i + 1, i // 60 % 60, i % 60, i // 60 % 60, i % 60, i)
                            for i in range(3600))
        self.write("Act 1/long show.srt", long_file)
        self.write("Act 1/first night.srt", "1\n00:00:01,000 --> 00:00:02,000\nHello.\n")
        code, _, err = run("report", "Act 1/first night.srt", "-o", "first night.html", cwd=self.dir)
        self.assertEqual((code, err), (0, ""))
        self.assertEqual(page_data(self.path("first night.html"))["captions"]["text"], ["Hello."])
        code, _, err = run("report", self.path("Act 1"), "--dir", self.path("Act 1 pages"), "--jobs", "2")
        self.assertEqual((code, err), (0, ""))
        rows = page_data(self.path("Act 1 pages", "index.html"))["files"]
        self.assertEqual([(r["name"], r["count"]) for r in rows], [("first night.srt", 1), ("long show.srt", 3600)])
        self.assertEqual(len(page_data(self.path("Act 1 pages", "long show.html"))["captions"]["text"]), 3600)


if __name__ == "__main__":
    TOOL, EXAMPLE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    EMULATOR = sys.argv[3:4]
    unittest.main(argv=sys.argv[:1])
