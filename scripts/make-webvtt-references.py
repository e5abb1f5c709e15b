#!/usr/bin/env python3
"""Writes subtitles/WebVttReferenceTable.inc: the named character references
of HTML (the standard library's html.entities.html5), sorted by name, each
with its one or two code points. Run it from the project root after a change
of the table; the output is committed."""
import html.entities
import sys

entries = sorted(html.entities.html5.items())
out = ["// Made by scripts/make-webvtt-references.py from the HTML named character",
       "// references: name (with its ';' where it has one), first and second code",
       "// point (0: none). Sorted by name, byte for byte. Do not edit.",
       ""]
for name, chars in entries:
    assert name.isascii() and 1 <= len(name) <= 32 and 1 <= len(chars) <= 2
    points = [ord(c) for c in chars] + [0]
    out.append('{"%s", %d, 0x%X, 0x%X},' % (name, len(name), points[0], points[1]))
path = sys.argv[1] if len(sys.argv) > 1 else "subtitles/WebVttReferenceTable.inc"
with open(path, "w", encoding="ascii") as f:
    f.write("\n".join(out) + "\n")
print(len(entries), "names")
