"""`cuewright convert` and `cuewright shift` against `cuewright check` on the
same captions: time at most 3 times check's, peak memory at most 4 times
the file. `fix` of the same file, and `shift` of it with CR LF line ends,
are measured alongside, against no target.

usage: python3 bench/convert_shift.py [--skip-100mb] [TOOL]

TOOL is the cuewright tool to measure (default: build/bench/cuewright, built
with the bench preset when missing). The script writes a SubRip file and a
SubStation Alpha file of the same captions, of about 10 MB and 100 MB, in a
temporary folder, runs each command three times and keeps the fastest run,
and reads each process's peak resident set from the system (through GNU
time, /usr/bin/time, where there is one: without it the figures hold this
script's own memory, see measure). It ends with a summary of the figures
against the targets.
"""
import os
import random
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORDS = ("the", "house", "is", "open", "places", "everyone", "lantern", "créaks", "déjà", "vu", "off", "stage",
         "who", "left", "burning", "not", "alone", "blackout", "curtain", "à", "bientôt", "night")
RUNS = 3


def stamp(ms, comma=True):
    return "%02d:%02d:%02d%s%03d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, "," if comma else ".", ms % 1000)


def ass_stamp(ms):
    return "%d:%02d:%02d.%02d" % (ms // 3600000, ms // 60000 % 60, ms // 1000 % 60, ms % 1000 // 10)


def captions(size, seed):
    """(start, end, lines) of about `size` bytes of SubRip, times in hundredths
    so that both formats hold them exactly, always increasing, and spread
    over at most 90 hours (a SubRip stamp holds two digits of hours)."""
    rng = random.Random(seed)
    # About 75 bytes a caption: the time each may take.
    slot = max(20, 90 * 3600 * 100 * 75 // size)  # hundredths
    out, total, t = [], 0, 100
    while total < size:
        lines = [" ".join(rng.choice(WORDS) for _ in range(rng.randrange(2, 8))) for _ in range(rng.randrange(1, 3))]
        if rng.random() < 0.1:
            lines[0] = "<i>" + lines[0] + "</i>"
        duration = rng.randrange(slot // 2, slot * 3 // 4)
        out.append((t * 10, (t + duration) * 10, lines))
        total += 34 + len(str(len(out))) + sum(len(l.encode()) + 1 for l in lines)
        t += duration + rng.randrange(1, slot // 4)
    return out


def write_files(folder, name, size):
    caps = captions(size, size)
    srt = os.path.join(folder, name + ".srt")
    crlf = os.path.join(folder, name + "-crlf.srt")
    for path, newline in ((srt, "\n"), (crlf, "\r\n")):
        with open(path, "w", encoding="utf-8", newline=newline) as f:
            for n, (s, e, lines) in enumerate(caps, 1):
                f.write("%d\n%s --> %s\n%s\n\n" % (n, stamp(s), stamp(e), "\n".join(lines)))
    ass = os.path.join(folder, name + ".ass")
    with open(ass, "w", encoding="utf-8", newline="\n") as f:
        f.write("[Script Info]\nScriptType: v4.00+\n\n[Events]\n"
                "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n")
        for s, e, lines in caps:
            text = "\\N".join(lines).replace("<i>", "{\\i1}").replace("</i>", "{\\i0}")
            f.write("Dialogue: 0,%s,%s,Default,,0,0,0,,%s\n" % (ass_stamp(s), ass_stamp(e), text))
    return srt, ass, crlf


# The peak resident set of a process started from this one counts this
# one's too: Linux keeps the peak of the memory a process replaces when it
# starts another program, and a child started from Python replaces a copy
# of Python's, tens of megabytes once the captions are made. GNU time
# starts the command from a process of its own, a few hundred kilobytes,
# and reports the command's peak alone.
GNU_TIME = "/usr/bin/time"


def measure(tool, *args):
    """(fastest seconds, largest peak resident bytes, exit status) of RUNS runs."""
    best, peak, status = float("inf"), 0, None
    for _ in range(RUNS):
        with tempfile.NamedTemporaryFile("r") as report:
            command = [tool, *args]
            if os.path.exists(GNU_TIME):
                command = [GNU_TIME, "-f", "%M", "-o", report.name, *command]
            start = time.perf_counter()
            process = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            _, code, usage = os.wait4(process.pid, 0)
            elapsed = time.perf_counter() - start
            kilobytes = usage.ru_maxrss  # kilobytes on Linux
            if os.path.exists(GNU_TIME):
                kilobytes = int(report.read().split()[-1])
        best = min(best, elapsed)
        peak = max(peak, kilobytes * 1024)
        status = os.waitstatus_to_exitcode(code)
    return best, peak, status


def main(argv):
    skip = "--skip-100mb" in argv
    argv = [a for a in argv if a != "--skip-100mb"]
    tool = argv[0] if argv else os.path.join(ROOT, "build", "bench", "cuewright")
    if not argv and not os.path.exists(tool):
        subprocess.run(["cmake", "--preset", "bench"], cwd=ROOT, check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", "--preset", "bench", "--target", "cuewright"], cwd=ROOT, check=True)
    sizes = [("10MB", 10 * 10**6)] + ([] if skip else [("100MB", 100 * 10**6)])
    results = []
    with tempfile.TemporaryDirectory() as folder:
        print("convert and shift against check of the same captions (fastest of %d runs; peak resident set):" % RUNS)
        print("  %-6s %-28s %10s %9s %8s %10s %8s" % ("file", "command", "bytes", "ms", "x check", "peak MB", "x file"))
        for name, size in sizes:
            srt, ass, crlf = write_files(folder, name, size)
            out = os.path.join(folder, name + ".out.srt")
            check = measure(tool, "check", srt)
            rows = [
                ("check FILE.srt", srt, check),
                ("convert FILE.ass -o OUT.vtt", ass, measure(tool, "convert", ass, "-o", out[:-4] + ".vtt")),
                ("convert FILE.ass -o OUT.srt", ass, measure(tool, "convert", ass, "-o", out)),
                ("shift FILE.srt --by 1.5 -o", srt, measure(tool, "shift", srt, "--by", "1.5", "-o", out)),
                ("shift FILE.srt --fps 25:23.976", srt, measure(tool, "shift", srt, "--fps", "25:23.976", "-o", out)),
                # Against no target.
                ("fix FILE.srt -o OUT.srt", srt, measure(tool, "fix", srt, "-o", out)),
                ("shift CRLF.srt --by 1.5 -o", crlf, measure(tool, "shift", crlf, "--by", "1.5", "-o", out)),
            ]
            for label, path, (seconds, peak, status) in rows:
                bytes_ = os.path.getsize(path)
                ratio = seconds / check[0]
                print("  %-6s %-28s %10d %9.0f %8.2f %10.1f %8.2f%s" % (
                    name, label, bytes_, seconds * 1e3, ratio, peak / 1e6, peak / bytes_,
                    "" if status in (0, 1) else "  (exit %s)" % status))
                if label.startswith(("convert", "shift FILE")):
                    results.append((name, label, ratio, peak / bytes_, status == 0))
    print("\nsummary (targets: time <= 3x check of the same captions, peak memory <= 4x the file):")
    ok = True
    for name, label, ratio, memory, ran in results:
        met = ran and ratio <= 3 and memory <= 4
        ok = ok and met
        print("  %-4s %-6s %-28s %5.2fx check %5.2fx the file%s" % (
            "ok" if met else "MISS", name, label, ratio, memory, "" if ran else ", the command failed"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
