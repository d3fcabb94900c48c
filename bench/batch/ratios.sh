#!/usr/bin/env bash
# The speed figures of tarvel-batch against the peers, as ratios measured
# side by side: each figure runs its two commands in turn (A B A B ...), takes
# the ratio of every pair and prints the median, so that a machine whose
# speed drifts during the run still gives a fair ratio.
#
#   usage: bench/batch/ratios.sh [--runs N] [--reference BUILD] [--no-check] [BUILD]
#
#   default run / sox --norm=-1, one process per file      speed ratio
#   default run / bs1770gain --apply=1.0, per file         speed ratio
#   --jobs 1 / bs1770gain, both on one core (taskset)      speed ratio
#   the longest file alone, default / --jobs 1             speed ratio
#   peak memory of --jobs 1 and of the default run, over the corpus
#   with --reference BUILD: the same figures for that build, and the outputs
#   of both builds over the whole corpus, compared byte for byte, in memory
#   and in file-backed mode (--memory-limit 1), with --jobs 1 and the default
#
# BUILD (default build/) must hold bin/tarvel-batch. The corpus comes from
# make-corpus.sh (MAKE_CORPUS=path, default ../shared/bench/make-corpus.sh
# beside the project) into CORPUS (default /tmp/tarvel-corpus). N: pairs per
# figure (default 5). "Speed ratio" is the other command's seconds over
# ours: above 1, ours is faster. Check the load (uptime) first: other work on
# the machine moves single figures, much less the paired ratios.
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)

RUNS=5
REFERENCE=""
CHECK=1
BUILD=build
while [[ $# -gt 0 ]]; do
  case $1 in
    --runs) RUNS=$2; shift 2 ;;
    --reference) REFERENCE=$(cd "$2" && pwd); shift 2 ;;
    --no-check) CHECK=0; shift ;;
    -h|--help) sed -n '2,24p' "$0"; exit 0 ;;
    *) BUILD=$1; shift ;;
  esac
done
BATCH=$(cd "$BUILD" && pwd)/bin/tarvel-batch
[[ -x $BATCH ]] || { echo "build tarvel-batch first ($BATCH)" >&2; exit 1; }
[[ -z $REFERENCE || -x $REFERENCE/bin/tarvel-batch ]] || { echo "no $REFERENCE/bin/tarvel-batch" >&2; exit 1; }
for tool in sox bs1770gain taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install sox bs1770gain util-linux time)" >&2; exit 1; }
done

MAKE_CORPUS=${MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
CORPUS=${CORPUS:-/tmp/tarvel-corpus}
[[ -d $CORPUS ]] || bash "$MAKE_CORPUS" "$CORPUS"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mapfile -t FILES < <(find "$CORPUS" -iname '*.wav' -type f | sort)
LONGEST=$(ls -S "${FILES[@]}" | head -1)
mkdir -p "$WORK/longest"
cp "$LONGEST" "$WORK/longest/"

# Seconds of wall time of one command, its output thrown away.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

ours() {  # BATCH INPUT_DIR [options]
  local bin=$1 in=$2; shift 2
  rm -rf "$WORK/out"
  "$bin" "$in" "$WORK/out" --quiet --temp-dir "$WORK" "$@"
}
ours_one_core() { taskset -c 0 "$1" "$CORPUS" "$WORK/out" --quiet --temp-dir "$WORK" --jobs 1 --overwrite; }
sox_each() {
  rm -rf "$WORK/sox" && mkdir -p "$WORK/sox"
  local f; for f in "${FILES[@]}"; do sox --norm=-1 "$f" "$WORK/sox/$(basename "$f")"; done
}
bs1770gain_each() {  # [taskset -c 0]
  rm -rf "$WORK/bs" && mkdir -p "$WORK/bs"
  local f; for f in "${FILES[@]}"; do
    "$@" bs1770gain --quiet --apply=1.0 --codec=pcm_s16le --suffix=wav -o "$WORK/bs" "$f"
  done
}
# name, command A as a function call string, command B likewise: N pairs,
# alternating which goes first; prints the median of B seconds / A seconds.
ratio() {
  local name=$1 a=$2 b=$3 ratios=() k ta tb
  eval "$a" >/dev/null 2>&1 || true  # warm-up: page cache, memory
  for ((k = 0; k < RUNS; k++)); do
    if ((k % 2 == 0)); then ta=$(seconds eval "$a"); tb=$(seconds eval "$b")
    else tb=$(seconds eval "$b"); ta=$(seconds eval "$a"); fi
    ratios+=("$(awk -v a="$ta" -v b="$tb" 'BEGIN { printf "%.4f", b / a }')")
  done
  printf '%s\n' "${ratios[@]}" | sort -g | awk -v name="$name" '
    { r[NR] = $1 } END { m = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
      printf "%-52s %6.2fx  (pairs: %s .. %s)\n", name, m, r[1], r[NR] }'
}

peak_mib() {  # BATCH [options]: peak resident memory of one run over the corpus
  local bin=$1; shift
  rm -rf "$WORK/out"
  /usr/bin/time -f %M -o "$WORK/peak" "$bin" "$CORPUS" "$WORK/out" --quiet --temp-dir "$WORK" "$@" >/dev/null 2>&1 || true
  awk '{ printf "%.0f MiB", $1 / 1024 }' "$WORK/peak"
}

figures() {  # BATCH label
  local bin=$1 label=$2
  echo "== $label ($bin)"
  ratio "default run / sox --norm=-1 per file" "ours $bin $CORPUS" "sox_each"
  ratio "default run / bs1770gain --apply per file" "ours $bin $CORPUS" "bs1770gain_each"
  ratio "--jobs 1 / bs1770gain, one core each" "ours_one_core $bin" "bs1770gain_each taskset -c 0"
  ratio "$(basename "$LONGEST") alone: default / --jobs 1" "ours $bin $WORK/longest" \
    "ours $bin $WORK/longest --jobs 1"
  echo "peak memory: --jobs 1 $(peak_mib "$bin" --jobs 1), default $(peak_mib "$bin")"
}

# Checksums of every output of one run.
sums() {  # BATCH [options]
  local bin=$1; shift
  rm -rf "$WORK/out"
  "$bin" "$CORPUS" "$WORK/out" --quiet --temp-dir "$WORK" "$@" >/dev/null 2>&1 || true
  (cd "$WORK/out" && find . -type f -name '*.wav' | sort | xargs md5sum)
}

AUDIO=$(for f in "${FILES[@]}"; do soxi -D "$f"; done | awk '{ s += $1 } END { printf "%.0f", s }')
echo "corpus: $CORPUS, ${#FILES[@]} files, $AUDIO s of audio; $(nproc) cores; load: $(cut -d' ' -f1-3 /proc/loadavg)"
figures "$BATCH" "this build"
if [[ -n $REFERENCE ]]; then
  figures "$REFERENCE/bin/tarvel-batch" "reference"
  if ((CHECK)); then
    for mode in "--jobs 1" "" "--jobs 1 --memory-limit 1" "--memory-limit 1"; do
      # shellcheck disable=SC2086
      ours_sums=$(sums "$BATCH" $mode)
      # shellcheck disable=SC2086
      reference_sums=$(sums "$REFERENCE/bin/tarvel-batch" $mode)
      if [[ -z $ours_sums ]]; then verdict="NO OUTPUTS"
      elif [[ $ours_sums == "$reference_sums" ]]; then verdict="identical ($(wc -l <<<"$ours_sums") files)"
      else verdict=DIFFERENT; fi
      printf 'outputs %-28s %s\n' "${mode:-default}:" "$verdict"
    done
  fi
fi
