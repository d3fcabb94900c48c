#!/usr/bin/env bash
# Times a read + write of a 30-minute stereo WAV file through the sample
# store, in memory and through the temporary files, next to `cp` of the
# same file, and measures the peak memory of the in-memory round trip.
# Usage: bench/wav/run.sh [BUILD_DIR] [RUNS]   (defaults: build, 7)
# Scratch files go to $BENCH_DIR (default: a new folder under /tmp).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${1:-$root/build}"
runs="${2:-7}"
tool="$build/bin/wav_roundtrip"
[ -x "$tool" ] || { echo "build $tool first (cmake --build $build --target wav_roundtrip)" >&2; exit 1; }
work="${BENCH_DIR:-$(mktemp -d /tmp/tarvel-bench-wav.XXXXXX)}"
mkdir -p "$work"
trap 'rm -f "$work"/in.wav "$work"/out-*.wav "$work"/tmp*.tmp' EXIT

# 30 minutes of 44.1 kHz 16-bit stereo: 317,520,000 data bytes.
data=$((44100 * 1800 * 4))
u32() { local v=$1; printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $(((v >> 8) & 255)))\\x$(printf %02x $(((v >> 16) & 255)))\\x$(printf %02x $(((v >> 24) & 255)))"; }
{
  printf 'RIFF'; u32 $((36 + data)); printf 'WAVEfmt '; u32 16
  printf '\x01\x00\x02\x00'; u32 44100; u32 $((44100 * 4)); printf '\x04\x00\x10\x00'
  printf 'data'; u32 $data
  head -c $data /dev/urandom
} >"$work/in.wav"
echo "input: $(stat -c %s "$work/in.wav") bytes in $work"

median() { sort -n | awk '{v[NR]=$1} END {print (NR%2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }
elapsed_ms() {
  local start end
  start=$(date +%s%N); "$@" >/dev/null; end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

declare -A times
for ((i = 0; i < runs; i++)); do
  # Interleaved so that drifting machine load touches all three alike.
  times[cp]+="$(elapsed_ms cp "$work/in.wav" "$work/out-cp.wav") "
  times[memory]+="$(TARVEL_MEMORY_LIMIT=$((1 << 40)) elapsed_ms "$tool" "$work/in.wav" "$work/out-mem.wav" "$work") "
  times[files]+="$(TARVEL_MEMORY_LIMIT=0 elapsed_ms "$tool" "$work/in.wav" "$work/out-files.wav" "$work") "
done
cmp "$work/out-mem.wav" "$work/out-files.wav"

cp_ms=$(tr ' ' '\n' <<<"${times[cp]}" | grep . | median)
for k in cp memory files; do
  m=$(tr ' ' '\n' <<<"${times[$k]}" | grep . | median)
  printf '%-7s median %6s ms  (%s)  ratio to cp %s\n' "$k" "$m" "${times[$k]% }" \
    "$(awk -v a="$m" -v b="$cp_ms" 'BEGIN {printf "%.2f", a / b}')"
done

if [ -x /usr/bin/time ]; then
  rss=$(TARVEL_MEMORY_LIMIT=$((1 << 40)) /usr/bin/time -v "$tool" "$work/in.wav" "$work/out-mem.wav" "$work" 2>&1 >/dev/null |
    awk -F: '/Maximum resident/ {gsub(/ /, "", $2); print $2}')
  store=$((data + 2 * (data / 4 + 1) * 2 + (data / 4 + 1) * 8))
  echo "in-memory peak RSS $((rss / 1024)) MiB; allowed: the store's $((store >> 20)) MiB + 20 MiB = $(((store >> 20) + 20)) MiB"
else
  echo "install the Debian package 'time' for the peak-memory figure"
fi
