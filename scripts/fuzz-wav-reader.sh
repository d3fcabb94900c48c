#!/usr/bin/env bash
# Fuzzes the WAV reader (and the writer on what it accepts) under the
# address and undefined-behaviour sanitizers for SECONDS seconds.
# Usage: scripts/fuzz-wav-reader.sh [SECONDS]   (default 60)
# Exits 0 when nothing was found; a crashing input is left in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
out=build-fuzz
mkdir -p "$out/seeds" "$out/corpus"

echo "== building the fuzz target"
# The reader's sources and what they call, the POSIX side of the platform seam.
mapfile -t sources < <(ls src/wav/*.cpp src/jobs/job_state.cpp src/jobs/core_budget.cpp src/jobs/machine_limits*.cpp \
  src/platform/*.cpp | grep -v -e '_win32\.cpp$' -e 'win32_util\.cpp$')
clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer -ffp-contract=off \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -Isrc fuzz/wav_reader_fuzz.cpp "${sources[@]}" \
  -o "$out/wav_reader_fuzz"

# Little-endian helpers for the seed files.
u16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
u32() { u16 $(($1 & 65535)); u16 $((($1 >> 16) & 65535)); }
# wav TAG CHANNELS RATE BITS FMTBYTES DATABYTES [LISTBYTES]
wav() {
  local tag=$1 ch=$2 rate=$3 bits=$4 fmt=$5 data=$6 list=${7:-0}
  local align=$((ch * bits / 8)) pad=$((data & 1))
  local listChunk=0
  [ "$list" -gt 0 ] && listChunk=$((8 + list + (list & 1)))
  local riff=$((4 + 8 + fmt + listChunk + 8 + data + pad))
  printf 'RIFF'; u32 $riff; printf 'WAVEfmt '; u32 "$fmt"
  u16 "$tag"; u16 "$ch"; u32 "$rate"; u32 $((rate * align)); u16 $align; u16 "$bits"
  [ "$fmt" -ge 18 ] && u16 $((fmt - 18))
  [ "$fmt" -gt 18 ] && head -c $((fmt - 18)) /dev/zero
  if [ "$list" -gt 0 ]; then
    printf 'LIST'; u32 "$list"; head -c $((list + (list & 1))) /dev/zero
  fi
  printf 'data'; u32 "$data"
  head -c "$data" /dev/urandom
  [ $pad -eq 1 ] && printf '\0'
  return 0
}
wav 1 2 44100 16 16 400 >"$out/seeds/stereo.wav"
wav 1 1 44100 16 18 301 >"$out/seeds/mono-odd.wav"
wav 1 2 44100 16 16 2 13 >"$out/seeds/chunks.wav"
wav 65534 2 44100 16 40 64 >"$out/seeds/extensible.wav"
wav 3 2 48000 32 18 64 >"$out/seeds/float48k.wav"
printf 'RIFF\xff\xff\xff\xffWAVEdata\x04\x00\x00\x00abcd' >"$out/seeds/data-first.wav"

echo "== fuzzing for ${seconds} s"
# In memory where the machine has such a folder: the writer flushes each
# output to the disk, which would take most of every run's time.
scratch="$(mktemp -d /dev/shm/tarvel-fuzz.XXXXXX 2>/dev/null || mktemp -d /tmp/tarvel-fuzz.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
export TARVEL_FUZZ_DIR="$scratch"
cd "$out"
./wav_reader_fuzz -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 corpus seeds
