#!/usr/bin/env bash
# The player's figures on SDL's disk driver (no sound card needed):
#  1. time from a click on play to the first sound callback, with the disk
#     driver paced like a sound card and unpaced (SDL_DISKAUDIODELAY=0);
#  2. peak memory of the core playing the 30-minute corpus file through;
#  3. the window's memory (tarvel under Xvfb) idle and after playing that
#     file through (started with the media key "previous track", which on
#     the first file of the list replays it).
# Usage: bench/player/run.sh [BUILD_DIR] [RUNS] [LONG_WAV]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath "${1:-$root/build}")"
runs="${2:-31}"
long="$(realpath "${3:-$(ls /work/corpus/long/*.wav | head -n 1)}")"
tool="$build/bin/play_latency"
[ -x "$tool" ] && [ -x "$build/bin/tarvel" ] || { echo "build play_latency and tarvel in $build first" >&2; exit 1; }
work="$(mktemp -d /tmp/tarvel-bench-player.XXXXXX)"
trap 'rm -rf "$work"' EXIT
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null

echo "== click to first callback, $runs runs each"
echo -n "paced:   "; "$tool" "$long" "$runs" 2>/dev/null | tail -n 1
echo -n "unpaced: "; SDL_DISKAUDIODELAY=0 "$tool" "$long" "$runs" 2>/dev/null | tail -n 1

echo "== the core playing $(basename "$long") through (unpaced)"
SDL_DISKAUDIODELAY=0 "$tool" --through "$long" 2>/dev/null

echo "== the window, idle and after playing it through (unpaced)"
mkdir -p "$work/config/TARVEL" "$work/out" "$work/runtime" && chmod 700 "$work/runtime"
cat > "$work/config/TARVEL/tarvel.conf" <<CONF
[TarveSet]
READ_PATH=$(dirname "$long")
WR_PATH=$work/out
INFOLDER_PLAY=1
OUTFOLDER_PLAY=0
CONV_PLAY=0
CONF
export HOME="$work" XDG_CONFIG_HOME="$work/config" TMPDIR="$work" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8
export SDL_DISKAUDIODELAY=0 LONG_BYTES="$(stat -c %s "$long")"
xvfb-run -a -s "-screen 0 800x660x24" bash -c '
  kib() { awk -v k="$2:" "\$1 == k {print \$2}" "/proc/$1/status"; }
  read_bytes() { awk "\$1 == \"rchar:\" {print \$2}" "/proc/$1/io"; }
  "$0" 2>/dev/null & pid=$!
  sleep 5
  echo "idle:    VmRSS $(kib $pid VmRSS) KiB, VmHWM $(kib $pid VmHWM) KiB"
  before=$(read_bytes $pid)
  window=$(xdotool search --onlyvisible --name "TarVel" | head -n 1)
  xdotool windowfocus --sync "$window"
  xdotool key XF86AudioPrev
  for i in $(seq 600); do
    [ $(( $(read_bytes $pid) - before )) -ge "$LONG_BYTES" ] && break
    sleep 0.1
  done
  sleep 1
  echo "played:  VmRSS $(kib $pid VmRSS) KiB, VmHWM $(kib $pid VmHWM) KiB ($(( ($(read_bytes $pid) - before) / 1048576 )) MiB read)"
  kill $pid; wait $pid 2>/dev/null || true
' "$build/bin/tarvel"
