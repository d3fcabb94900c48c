#!/usr/bin/env bash
# Whole-folder throughput of tarvel-batch (--jobs 1 and --jobs 2) beside the
# usual loudness tools over the same files, one process per file:
#   sox --norm=-1, normalize-audio, bs1770gain --apply, ffmpeg -af loudnorm.
# Also the peak memory of --jobs 2, in memory and with a memory limit that
# forces the temporary files.
#
#   usage: bench/batch/run.sh [--small] [BUILD_DIR]     (default BUILD_DIR: build)
#
# The corpus comes from make-corpus.sh (MAKE_CORPUS=path, default
# ../shared/bench/make-corpus.sh beside the project) into CORPUS (default
# /tmp/tarvel-corpus, or /tmp/tarvel-corpus-small). The peers are installed
# here with apt-get when missing (root only); the product never needs them.
# Each line: seconds, seconds of audio per second, peak memory (one process).
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)

# One tool over every WAV below IN, one process per file, into OUT.
if [[ "${1:-}" == --peer ]]; then
  tool=$2 in=$3 out=$4
  cd "$in"
  find . -iname '*.wav' -type f -print0 | sort -z | while IFS= read -r -d '' f; do
    mkdir -p "$out/$(dirname "$f")"
    case $tool in
      sox) sox -q "$f" "$out/$f" --norm=-1 ;;
      normalize) cp "$f" "$out/$f" && normalize-audio -q "$out/$f" ;;
      bs1770gain) bs1770gain --quiet --apply --codec=pcm_s16le --suffix=wav -o "$out/$(dirname "$f")" "$f" >/dev/null ;;
      ffmpeg) ffmpeg -nostdin -loglevel error -y -i "$f" -af loudnorm -ar 44100 -c:a pcm_s16le "$out/$f" ;;
    esac
  done
  exit 0
fi

SMALL=""
if [[ "${1:-}" == --small ]]; then SMALL=--small; shift; fi
BUILD=${1:-build}
BATCH=$ROOT/$BUILD/bin/tarvel-batch
[[ -x $BATCH ]] || { echo "build tarvel-batch first ($BATCH)" >&2; exit 1; }
MAKE_CORPUS=${MAKE_CORPUS:-$ROOT/../shared/bench/make-corpus.sh}
CORPUS=${CORPUS:-/tmp/tarvel-corpus${SMALL:+-small}}
WORK=${WORK:-/tmp/tarvel-bench}

need=()
for cmd in sox:sox normalize-audio:normalize-audio bs1770gain:bs1770gain ffmpeg:ffmpeg time:time; do
  command -v "${cmd%%:*}" >/dev/null || [[ -x /usr/bin/${cmd%%:*} ]] || need+=("${cmd##*:}")
done
if [[ ${#need[@]} -gt 0 ]]; then
  if [[ $(id -u) -eq 0 ]]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}" >&2
  else
    echo "missing: ${need[*]} (apt-get install them)" >&2
  fi
fi

if [[ ! -d $CORPUS ]]; then bash "$MAKE_CORPUS" "$CORPUS" $SMALL; fi

# Seconds of audio: data bytes / byte rate, from each header.
AUDIO=$(python3 - "$CORPUS" <<'PY'
import os, sys, wave
total = 0.0
for root, _, files in os.walk(sys.argv[1]):
    for f in files:
        if f.lower().endswith('.wav'):
            with wave.open(os.path.join(root, f)) as w:
                total += w.getnframes() / w.getframerate()
print(f"{total:.1f}")
PY
)
echo "corpus: $CORPUS, $AUDIO s of audio, $(nproc) cores"

# name, then the command; prints seconds, audio seconds per second, peak MB.
measure() {
  local name=$1; shift
  rm -rf "$WORK/out"; mkdir -p "$WORK/out"
  sync
  /usr/bin/time -f '%e %M' -o "$WORK/time" "$@" >/dev/null 2>"$WORK/stderr" || true
  tail -n1 "$WORK/time" | awk -v name="$name" -v audio="$AUDIO" '{ printf "%-30s %8.2f s  %8.1f audio-s/s  %7.1f MB peak\n", name, $1, audio / $1, $2 / 1024 }'
}

mkdir -p "$WORK/temp"
measure "tarvel-batch --jobs 1" "$BATCH" "$CORPUS" "$WORK/out" --jobs 1 --quiet --temp-dir "$WORK/temp"
measure "tarvel-batch --jobs 2" "$BATCH" "$CORPUS" "$WORK/out" --jobs 2 --quiet --temp-dir "$WORK/temp"
measure "tarvel-batch --jobs 2 files" "$BATCH" "$CORPUS" "$WORK/out" --jobs 2 --quiet --temp-dir "$WORK/temp" \
  --memory-limit 16000000
for peer in sox normalize bs1770gain ffmpeg; do
  measure "$peer (per file)" bash "$0" --peer "$peer" "$CORPUS" "$WORK/out"
done
rm -rf "$WORK"
