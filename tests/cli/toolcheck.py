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
