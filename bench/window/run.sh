#!/usr/bin/env bash
# The window's batch run over a folder (the shared corpus by default):
#  1. how late a 10 ms timer fires on the UI thread during a run, i.e. the
#     longest time the window is kept from its events (offscreen, and under
#     Xvfb with automatic play on SDL's dummy driver);
#  2. the run's wall time beside tarvel-batch --jobs 1 over the same folder,
#     whole processes, in turn (window, batch, window, ...), fresh output
#     folders each time: each pair's ratio and the medians.
# Usage: [PIN=CPUS] bench/window/run.sh [BUILD_DIR] [PAIRS] [FOLDER]
# PIN=0 runs both on processor 0 alone (taskset): the window's own cost at
# equal cores, since the window otherwise lends idle cores to its file.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
pairs="${2:-7}"
folder="$(realpath "${3:-/work/corpus}")"
window="$build/bin/window_run"
batch="$build/bin/tarvel-batch"
[ -x "$window" ] && [ -x "$batch" ] || { echo "build window_run and tarvel-batch in $build first" >&2; exit 1; }
work="$(mktemp -d /tmp/tarvel-bench-window.XXXXXX)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export HOME="$work" XDG_CONFIG_HOME="$work/config" TMPDIR="$work" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8
export SDL_AUDIODRIVER=dummy

echo "== UI thread during a run over $folder"
for i in 1 2 3; do
  rm -rf "$work/out"
  echo -n "offscreen:             "; QT_QPA_PLATFORM=offscreen "$window" "$folder" "$work/out" 2>/dev/null
done
if command -v xvfb-run >/dev/null; then
  rm -rf "$work/out"
  echo -n "Xvfb, automatic play:  "
  xvfb-run -a -s "-screen 0 800x660x24" env QT_QPA_PLATFORM=xcb "$window" "$folder" "$work/out" --auto-play 2>/dev/null
fi

pin=()
[ -n "${PIN:-}" ] && pin=(taskset -c "$PIN")
echo "== wall seconds, window (no timer) vs tarvel-batch --jobs 1, $pairs pairs${PIN:+, both on processor(s) $PIN}"
seconds() {
  local t0 t1
  t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
  printf '%d.%03d\n' $(((t1 - t0) / 1000000000)) $(((t1 - t0) / 1000000 % 1000))
}
: > "$work/times"
for i in $(seq 0 "$pairs"); do
  rm -rf "$work/out"
  a=$(seconds "${pin[@]}" env QT_QPA_PLATFORM=offscreen "$window" "$folder" "$work/out" --no-probe)
  rm -rf "$work/out"
  b=$(seconds "${pin[@]}" "$batch" --jobs 1 -q "$folder" "$work/out")
  [ "$i" -eq 0 ] && continue  # warm-up
  echo "pair $i: window $a s, batch $b s"
  echo "$a $b" >> "$work/times"
done
python3 - "$work/times" <<'PY'
import statistics, sys
rows = [tuple(map(float, line.split())) for line in open(sys.argv[1])]
a = statistics.median(r[0] for r in rows)
b = statistics.median(r[1] for r in rows)
ratio = statistics.median(r[0] / r[1] for r in rows)
print(f"median: window {a:.3f} s, batch {b:.3f} s, window/batch {ratio:.3f} (median of the pairs' ratios)")
PY
