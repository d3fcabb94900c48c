#!/usr/bin/env bash
# The Windows build's outputs against the Linux build's, byte for byte, on
# the same inputs: tarvel-batch.exe under Wine and build/bin/tarvel-batch,
# each option set in memory and file-backed (--memory-limit 1), compared by
# checksum, and the tables (levels, gains, results) line by line.
#   bash scripts/windows-identity.sh [--corpus | --small-corpus]
# Inputs: tarvel-make-demo's folder (quiet and loud, stereo and mono,
# clipped peaks) always; with --corpus or --small-corpus also the shared
# benchmark corpus (../shared/bench/make-corpus.sh beside the project).
# Then the conversion tests' own generated inputs: level_convert_tests of
# both builds record each conversion's output and figures
# (TARVEL_OUTPUT_DIGESTS), and the two records must be equal.
# Needs build/ and build-windows/ built (LINUX_BUILD=DIR names another
# Linux build folder).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
linux_build=${LINUX_BUILD:-$root/build}
linux=$linux_build/bin/tarvel-batch
windows=$root/build-windows/bin/tarvel-batch.exe
corpus=""
while [ $# -gt 0 ]; do
  case $1 in
    --corpus) corpus=full ;;
    --small-corpus) corpus=small ;;
    *) echo "usage: $0 [--corpus | --small-corpus]" >&2; exit 2 ;;
  esac
  shift
done
for program in "$linux" "$windows" "$linux_build/bin/tarvel-make-demo"; do
  [ -x "$program" ] || [ -f "$program" ] || { echo "missing $program: build first" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-identity-XXXXXX")
trap 'rm -rf "$work"' EXIT
inputs=("$work/demo")
"$linux_build/bin/tarvel-make-demo" "$work/demo" >/dev/null
if [ -n "$corpus" ]; then
  maker=$root/../shared/bench/make-corpus.sh
  if [ ! -f "$maker" ]; then
    echo "no corpus maker at $maker: demo inputs only" >&2
  else
    flag=""; [ "$corpus" = small ] && flag=--small
    bash "$maker" "$work/corpus" $flag >/dev/null
    inputs+=("$work/corpus")
  fi
fi

winpath() { local p=${1//\//\\}; echo "Z:$p"; }
option_sets=("" "--no-repair" "--no-tone" "--limiter" "--limiter --limit 0.5 --no-tone"
             "--target 95 --limiter --no-repair" "--target 70 --no-repair --no-tone")
# The corpus is an hour of audio: three sets that still turn each of
# repair, tone and limiter on and off (ALL_OPTIONS=1 runs all of them).
corpus_sets=("" "--no-repair" "--limiter --no-tone")
[ "${ALL_OPTIONS:-0}" = 1 ] && corpus_sets=("${option_sets[@]}")
# The table without the summary (it names the output folder), separators as on Linux.
table() { sed '$d' "$1" | tr '\\' '/'; }
sums() { (cd "$1" && find . -type f -name '*.wav' -print0 | sort -z | xargs -0 sha256sum); }

runs=0 differ=0
for input in "${inputs[@]}"; do
  sets=("${option_sets[@]}")
  [ "$input" = "$work/demo" ] || sets=("${corpus_sets[@]}")
  for options in "${sets[@]}"; do
    for memory in "" "--memory-limit 1"; do
      rm -rf "$work/lin" "$work/win"
      # shellcheck disable=SC2086
      COLUMNS=200 LC_ALL=C.UTF-8 "$linux" "$input" "$work/lin" $options $memory -j 2 >"$work/lin.txt" 2>"$work/lin.err" || true
      # shellcheck disable=SC2086
      COLUMNS=200 LC_ALL=C.UTF-8 bash scripts/wine-run.sh "$windows" "$(winpath "$input")" "$(winpath "$work/win")" \
        $options $memory -j 2 >"$work/win.txt" 2>"$work/win.err" || true
      runs=$((runs + 1))
      label="$(basename "$input") [${options:-defaults}${memory:+, file-backed}]"
      count=$(sums "$work/lin" | wc -l)
      if [ "$count" -eq 0 ]; then
        echo "FAIL $label: the Linux build wrote nothing"; differ=$((differ + 1)); continue
      fi
      if ! diff <(sums "$work/lin") <(sums "$work/win") >"$work/diff.txt"; then
        echo "FAIL $label: outputs differ"; sed 's/^/  /' "$work/diff.txt" | head -20
        sed 's/^/  windows stderr: /' "$work/win.err" | head -5
        differ=$((differ + 1)); continue
      fi
      if ! diff <(table "$work/lin.txt") <(table "$work/win.txt") >"$work/diff.txt"; then
        echo "FAIL $label: tables differ"; sed 's/^/  /' "$work/diff.txt" | head -20
        differ=$((differ + 1)); continue
      fi
      echo "same $label: $count files"
    done
  done
done

runs=$((runs + 1))
TARVEL_OUTPUT_DIGESTS="$work/lin-digests.txt" "$linux_build/tests/level_convert_tests" >"$work/lin-tests.txt" 2>&1 ||
  { echo "FAIL: level_convert_tests (Linux)"; tail -20 "$work/lin-tests.txt"; }
TARVEL_OUTPUT_DIGESTS="$(winpath "$work/win-digests.txt")" bash scripts/wine-run.sh \
  "$root/build-windows/tests/level_convert_tests.exe" >"$work/win-tests.txt" 2>&1 ||
  { echo "FAIL: level_convert_tests (Windows)"; tail -20 "$work/win-tests.txt"; }
conversions=$(wc -l <"$work/lin-digests.txt" 2>/dev/null || echo 0)
if [ "$conversions" -gt 0 ] && cmp -s "$work/lin-digests.txt" "$work/win-digests.txt"; then
  echo "same generated test inputs: $conversions conversions"
else
  echo "FAIL generated test inputs: the conversions' outputs or figures differ"
  diff "$work/lin-digests.txt" "$work/win-digests.txt" 2>&1 | head -20 | sed 's/^/  /'
  differ=$((differ + 1))
fi
echo "identity: $((runs - differ)) of $runs runs byte-identical"
[ "$differ" -eq 0 ]
