#!/usr/bin/env bash
# run.sh - times the whole-file level conversion against the tools a user
# would pick instead, side by side on the shared benchmark corpus.
#
#   usage: bench/level/run.sh [--small] [--runs N] [BUILD_DIR]
#
# Builds nothing: BUILD_DIR (default build/) must hold bin/level_convert_files.
# The corpus is written once to ${TARVEL_CORPUS:-/tmp/tarvel-corpus[-small]}
# by ../shared/bench/make-corpus.sh. Peers (installed from Debian when
# missing and run as root): sox --norm=-1 (peak normalisation),
# normalize-audio (RMS loudness, on a copy of each file, since it works in
# place), bs1770gain --apply=1.0 --suffix=wav (EBU R128 track gain, WAV out). Every tool runs on one
# core (taskset -c 0 when present), one file after another; each is run
# N times (default 3), alternating, and the median wall time is reported
# as seconds of audio per wall second ("x real time").
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
SMALL=""
RUNS=3
BUILD=$ROOT/build
while [[ $# -gt 0 ]]; do
    case $1 in
        --small) SMALL=--small; shift ;;
        --runs) RUNS=$2; shift 2 ;;
        -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
        *) BUILD=$1; shift ;;
    esac
done
OURS=$BUILD/bin/level_convert_files
[[ -x $OURS ]] || { echo "run.sh: $OURS missing (build target level_convert_files)" >&2; exit 1; }

CORPUS=${TARVEL_CORPUS:-/tmp/tarvel-corpus${SMALL:+-small}}
if [[ ! -d $CORPUS ]] || [[ -z $(find "$CORPUS" -name '*.wav' -print -quit) ]]; then
    "$ROOT/../shared/bench/make-corpus.sh" "$CORPUS" $SMALL
fi
mapfile -t FILES < <(find "$CORPUS" -name '*.wav' | sort)

need=()
command -v sox >/dev/null || need+=(sox)
command -v normalize-audio >/dev/null || need+=(normalize-audio)
command -v bs1770gain >/dev/null || need+=(bs1770gain)
if [[ ${#need[@]} -gt 0 ]]; then
    if [[ $(id -u) -eq 0 ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >&2
    else
        echo "run.sh: missing ${need[*]} (apt-get install ${need[*]})" >&2; exit 1
    fi
fi

PIN=()
command -v taskset >/dev/null && PIN=(taskset -c 0)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

AUDIO=$(for f in "${FILES[@]}"; do soxi -D "$f"; done | awk '{s += $1} END {print s}')

run_ours()      { "${PIN[@]}" "$OURS" "$WORK/ours" "${FILES[@]}" > "$WORK/ours.log"; }
run_sox()       { mkdir -p "$WORK/sox"; for f in "${FILES[@]}"; do
                      "${PIN[@]}" sox --norm=-1 "$f" "$WORK/sox/$(basename "$f")"; done; }
run_normalize() { mkdir -p "$WORK/norm"; for f in "${FILES[@]}"; do
                      cp "$f" "$WORK/norm/x.wav"; "${PIN[@]}" normalize-audio -q "$WORK/norm/x.wav"; done; }
run_bs1770gain() { for f in "${FILES[@]}"; do
                      "${PIN[@]}" bs1770gain --quiet --apply=1.0 --suffix=wav -o "$WORK/bs" "$f" > /dev/null; done; }

TOOLS=(ours sox normalize bs1770gain)
declare -A TIMES
for ((r = 0; r < RUNS; r++)); do
    for t in "${TOOLS[@]}"; do
        rm -rf "$WORK/ours" "$WORK/sox" "$WORK/norm" "$WORK/bs"
        start=$(date +%s.%N)
        "run_$t"
        end=$(date +%s.%N)
        TIMES[$t]+="$(awk -v a="$start" -v b="$end" 'BEGIN {print b - a}') "
    done
done

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
printf '%d files, %.1f s of audio, %d runs each, pinned: %s\n' "${#FILES[@]}" "$AUDIO" "$RUNS" "${PIN[*]:-no}"
printf '%-12s %10s %10s %10s %12s\n' tool min median max "x real time"
for t in "${TOOLS[@]}"; do
    read -r -a all <<< "${TIMES[$t]}"
    med=$(printf '%s\n' "${all[@]}" | median)
    min=$(printf '%s\n' "${all[@]}" | sort -g | head -1)
    max=$(printf '%s\n' "${all[@]}" | sort -g | tail -1)
    printf '%-12s %10.3f %10.3f %10.3f %12.0f\n' "$t" "$min" "$med" "$max" "$(awk -v a="$AUDIO" -v m="$med" 'BEGIN {print a / m}')"
done
echo
echo "ours, last run:"
tail -n +$(( ${#FILES[@]} + 1 )) "$WORK/ours.log"
