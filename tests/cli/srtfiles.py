"""SubRip files written by the tests of the tool."""


def stamp(ms):
    """A SubRip time stamp for a time in milliseconds."""
    return "%02d:%02d:%02d,%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000)


def srt(blocks, line_end="\n"):
    """A SubRip file from (start ms, end ms, [lines]) triples, numbered from 1."""
    parts = []
    for number, (start, end, lines) in enumerate(blocks, 1):
        parts.append(line_end.join([str(number), stamp(start) + " --> " + stamp(end), *lines]) + line_end)
    return line_end.join(parts)
