#!/usr/bin/env bash
# Starts the window under Xvfb with a generated demo folder restored from
# its settings and writes a PNG of the screen. With --playing, the player
# plays the second input file (the media key "next track" pressed once, the
# sound going to SDL's disk driver in real time) when the picture is taken.
# Usage: scripts/screenshot.sh [--playing] [output.png] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
mode=still
if [ "${1:-}" = --playing ]; then mode=playing; shift; fi
out="$(realpath -m "${1:-screenshot.png}")"
bin="$(realpath "${2:-build}")/bin/tarvel"
[ -x "$bin" ] || { echo "no $bin; build first (scripts/setup.sh)" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A little-endian 16-bit PCM WAV of `seconds` of noise.
make_wav() {
  local path="$1" channels="$2" seconds="$3"
  local bytes=$((44100 * channels * 2 * seconds))
  le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
  le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
  mkdir -p "$(dirname "$path")"
  {
    printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16
    le16 1; le16 "$channels"; le32 44100; le32 $((44100 * channels * 2)); le16 $((channels * 2)); le16 16
    printf 'data'; le32 "$bytes"
    head -c "$bytes" /dev/urandom
  } > "$path"
}

demo="$work/デモ入力"
make_wav "$demo/01 朝の歌.wav" 2 2
make_wav "$demo/02 夕暮れ.wav" 2 1
make_wav "$demo/Live/03 ライブ.WAV" 1 "$([ $mode = playing ] && echo 20 || echo 3)"
make_wav "$demo/Live/2007/04 アンコール.wav" 2 1
mkdir -p "$work/出力"

mkdir -p "$work/config/TARVEL"
cat > "$work/config/TARVEL/tarvel.conf" <<CONF
[TarveSet]
READ_PATH=$demo
WR_PATH=$work/出力
CONF
if [ $mode = playing ]; then
  # Inputs only: the play queue walks the input files.
  printf 'INFOLDER_PLAY=1\nOUTFOLDER_PLAY=0\nCONV_PLAY=0\n' >> "$work/config/TARVEL/tarvel.conf"
fi

export HOME="$work" XDG_CONFIG_HOME="$work/config" TMPDIR="$work" LANG=C.UTF-8
export XDG_RUNTIME_DIR="$work/runtime"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/device.raw"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 800x660x24" bash -c '
  "$0" 2>/dev/null & pid=$!
  sleep 4
  if [ "$2" = playing ]; then
    window=$(xdotool search --onlyvisible --name "TarVel" | head -n 1)
    xdotool windowfocus --sync "$window"
    xdotool key XF86AudioNext
    sleep 6
  fi
  import -window root "$1"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' "$bin" "$out" "$mode"
echo "wrote $out"
