"""What the tests of the tool share: running it, reading its JSON, and
writing SubRip files.

Each script sets TOOL to the tool's path (its first argument) before its
tests run.
"""

import json
import os
import subprocess
import tempfile
import unittest

TOOL = None


def run(*args, cwd=None, env=None, timeout=120):
    """(exit status, standard output as bytes, standard error as text)."""
    result = subprocess.run([TOOL, *args], capture_output=True, cwd=cwd, timeout=timeout,
                            env=None if env is None else {**os.environ, **env})
    return result.returncode, result.stdout, result.stderr.decode("utf-8", "replace")


def run_text(*args, cwd=None, timeout=120):
    """The same with standard output as text."""
    code, out, err = run(*args, cwd=cwd, timeout=timeout)
    return code, out.decode("utf-8", "replace"), err


def check_json(path, *options, cwd=None):
    """(exit status, document, standard error) of `check --json`."""
    code, out, err = run("check", path, "--json", *options, cwd=cwd)
    # Strict UTF-8: the writer must never let an invalid byte through.
    return code, json.loads(out.decode("utf-8")), err


def stamp(ms):
    """A SubRip time stamp for a time in milliseconds."""
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def srt(blocks, line_end="\n"):
    """A SubRip file from (start ms, end ms, [lines]) triples, numbered from 1."""
    parts = []
    for number, (start, end, lines) in enumerate(blocks, 1):
        parts.append(line_end.join([str(number), stamp(start) + " --> " + stamp(end), *lines]) + line_end)
    return line_end.join(parts)


class FolderTest(unittest.TestCase):
    """A test with a temporary folder of its own, `dir`, removed afterwards."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def write(self, name, data):
        """Writes text (as UTF-8) or bytes as they are; returns the path."""
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode("utf-8"))
        return path


# What check says of a fix that `cuewright fix` makes it.
FIX_MARK = "(cuewright fix does this"
# The kinds whose fix is a conversion of the encoding, which fix makes
# before any edit (its pass 0).
CONVERSIONS = ("utf-16", "utf-32", "invalid-utf-8", "iso-2022-jp")


def placed_repairs(applied, lines):
    """The edits fix applied (its `applied`, pass 1 on), each in the input's
    line numbers, sorted: fix lists each pass's edits from the bottom up, in
    the lines of the text as the passes before left it; a line an edit wrote
    stands where the lines it replaced stood, an inserted one before the
    line after it. `lines`: at least the input's line count."""
    places = list(range(1, lines + 1))
    out = []
    for a in applied:
        if a["pass"] == 0:
            continue
        first, last, new = a["firstLine"], a["lastLine"], a["lines"]
        at = places[first - 1]
        if last + 1 == first:
            out.append((at, at - 1, new))
            places[first - 1:first - 1] = [at] * len(new)
        else:
            out.append((at, places[last - 1], new))
            if len(new) != last - first + 1:
                places[first - 1:last] = [at] * len(new)
    return sorted(out)


def disagreement(path):
    """How check's marks and the repairs of `fix --dry-run` differ on the
    file: None when each finding check marks as fix's carries exactly the
    edits fix makes for it (all of them, in the input's lines) and no other
    finding carries any, the conversion is marked exactly when fix converts,
    and nothing is marked where fix refuses the file."""
    with open(path, "rb") as f:
        data = f.read()
    _, document, _ = check_json(path)
    findings = document["findings"]
    marked = [f for f in findings if FIX_MARK in f["fix"]]
    _, out, err = run("fix", path, "--json", "--dry-run")
    report = json.loads(out)
    if "refused" in report:
        if marked or any(f["edits"] for f in findings):
            return "fix refuses (%s), check marks %s" % (report["refused"], [(f["kind"], f["line"]) for f in marked])
        return None
    for f in findings:
        if f["kind"] not in CONVERSIONS and bool(f["edits"]) != (FIX_MARK in f["fix"]):
            return "the mark and the edits of %s at line %s differ: %r" % (f["kind"], f["line"], f["fix"])
    converts = any(a["pass"] == 0 for a in report["applied"])
    if converts != any(f["kind"] in CONVERSIONS for f in marked):
        return "fix %s the encoding; check %s" % ("converts" if converts else "keeps",
                                                  "marks no conversion" if converts else "marks one")
    listed = sorted((e["firstLine"], e["lastLine"], e["lines"]) for f in marked for e in f["edits"])
    made = placed_repairs(report["applied"], data.count(b"\n") + data.count(b"\r") + 2)
    if listed != made:
        return "check marks the edits %s; fix makes %s" % (listed, made)
    return None
