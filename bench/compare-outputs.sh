#!/usr/bin/env bash
# Compares what two builds of the tool print, byte for byte: `check`,
# `check --json`, `fix` (the repaired file on standard output), `fix
# --dry-run`, `at` at a few times and `play` (up to ten minutes of a file),
# `cues`, with their exit status and standard error, on the benchmark's
# files, the test data (tests/cli/data), the examples and the committed fuzz
# corpora.
#
#   bench/compare-outputs.sh BASE NEW
#
# BASE and NEW are build folders holding `cuewright` and its modules, or a
# commit, which is built in a temporary folder with optimisation. The
# benchmark's files are written by bench/cuewright_process_bench, from NEW,
# BASE or build/bench (the bench preset builds it). Prints the cases that differ and exits 1 when there is one.
# Example: bench/compare-outputs.sh 7622dd0 build/bench
# COMPARE_JOBS=N runs N cases at a time (default 4); COMPARE_ONLY=REGEX keeps
# the cases whose name matches it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
[[ $# -eq 2 ]] || { sed -n '2,16p' "$0" >&2; exit 64; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
jobs="${COMPARE_JOBS:-4}"

# A build folder for BASE or NEW: the folder itself, or the commit built.
build_of() {
  local what="$1" name="$2"
  if [[ -x "$what/cuewright" ]]; then
    (cd "$what" && pwd)
    return
  fi
  local src="$work/src-$name"
  mkdir -p "$src"
  git -C "$root" archive "$what" | tar -x -C "$src"
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCUEWRIGHT_BUILD_TESTS=OFF >/dev/null
  cmake --build "$src/build" -j "$jobs" >/dev/null
  echo "$src/build"
}
base="$(build_of "$1" base)"
new="$(build_of "$2" new)"

# The inputs, named .srt (the tool picks the parser by the name), but the
# WebVTT files of the test data and the examples, which keep their .vtt.
files="$work/files"
mkdir -p "$files/bench" "$files/data" "$files/corpus"
writer=""
for candidate in "$new" "$base" "$root/build/bench"; do
  if [[ -x "$candidate/bench/cuewright_process_bench" ]]; then writer="$candidate/bench/cuewright_process_bench"; break; fi
done
if [[ -n "$writer" ]]; then
  "$writer" --write-files "$files/bench"
else
  echo "compare-outputs: no bench/cuewright_process_bench (the bench preset builds it); the benchmark's files are left out" >&2
fi
while IFS= read -r -d '' f; do
  cp "$f" "$files/data/$(basename "$(dirname "$f")")-$(basename "$f")"
done < <(find "$root/tests/cli/data" "$root/examples" -type f \( -name '*.srt' -o -name '*.vtt' \) -print0)
for corpus in "$root"/fuzz/corpus/* "$root"/fuzz/regressions/*; do
  set="$(basename "$(dirname "$corpus")")-$(basename "$corpus")"
  for f in "$corpus"/*; do cp "$f" "$files/corpus/$set-$(basename "$f").srt"; done
done

# One line a case: its name, then the arguments after `cuewright`.
cases="$work/cases"
: >"$cases"
while IFS= read -r -d '' f; do
  id="$(basename "$(dirname "$f")")-$(basename "$f")"
  printf '%s.check\tcheck\t%s\n' "$id" "$f" >>"$cases"
  printf '%s.check-json\tcheck\t%s\t--json\n' "$id" "$f" >>"$cases"
  printf '%s.fix\tfix\t%s\n' "$id" "$f" >>"$cases"
  printf '%s.fix-dry-run\tfix\t%s\t--dry-run\n' "$id" "$f" >>"$cases"
  printf '%s.at\tat\t%s\t0\t1.5\t00:00:10,000\t61\t3600.25\n' "$id" "$f" >>"$cases"
  # Playing a large file frame by frame prints a line a caption: the
  # benchmark's larger files are played for their first ten minutes.
  printf '%s.play\tplay\t%s\t--to\t600\n' "$id" "$f" >>"$cases"
  printf '%s.cues\tcues\t%s\n' "$id" "$f" >>"$cases"
done < <(find "$files" -type f \( -name '*.srt' -o -name '*.vtt' \) -print0 | sort -z)
# COMPARE_ONLY=REGEX keeps the cases whose name matches (data-, corpus-,
# bench-, .fix, ...).
if [[ -n "${COMPARE_ONLY:-}" ]]; then
  grep -E -- "^[^	]*(${COMPARE_ONLY})" "$cases" >"$cases.kept" || true
  mv "$cases.kept" "$cases"
fi

# Runs every case with one build; each case's output, standard error and
# exit status go to a file of its own.
run_all() {
  local tool="$1" out="$2"
  mkdir -p "$out"
  export tool out
  tr '\n' '\0' <"$cases" | xargs -0 -P "$jobs" -n 1 bash -c '
    IFS=$'"'"'\t'"'"' read -r -a words <<<"$1"
    id="${words[0]}"
    set +e
    "$tool" "${words[@]:1}" >"$out/$id.out" 2>"$out/$id.err"
    echo "exit $?" >"$out/$id.status"
  ' run
}
echo "compare-outputs: $(wc -l <"$cases") cases; base $base, new $new"
run_all "$base/cuewright" "$work/base"
run_all "$new/cuewright" "$work/new"

# The tool names the module it loaded in a few messages: one folder for the
# other.
differ=0
while IFS= read -r name; do
  if ! cmp -s "$work/base/$name" "$work/new/$name"; then
    if sed "s|$base|BUILD|g" "$work/base/$name" | cmp -s - <(sed "s|$new|BUILD|g" "$work/new/$name"); then continue; fi
    echo "differs: $name"
    differ=$((differ + 1))
  fi
done < <(cd "$work/base" && ls)
total="$(cd "$work/base" && ls | wc -l)"
if [[ $differ -ne 0 ]]; then
  echo "compare-outputs: $differ of $total outputs differ"
  exit 1
fi
echo "compare-outputs: all $total outputs (standard output, standard error, exit status) are the same"
