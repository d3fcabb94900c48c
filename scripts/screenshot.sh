#!/usr/bin/env bash
# Starts the window under Xvfb with a generated folder restored from its
# settings and writes a PNG of the screen. Modes:
#   (none)        the list as it comes up
#   --playing     the player plays the second input file (the media key
#                 "next track" pressed once, the sound going to SDL's disk
#                 driver in real time)
#   --converting  a run in progress: 変換開始 clicked, a long file being
#                 converted (both bars, the blinking row, the first results)
#   --converted   after a run over the demo folder of tarvel-make-demo: the
#                 result cells and the graphs of the last file ("終了しました"
#                 answered)
# Usage: scripts/screenshot.sh [MODE] [output.png] [build folder]
#        scripts/screenshot.sh --windows [--converted] [--dpi N] [output.png] [build folder]
#          the Windows window under Wine (scripts/screenshot-windows.sh)
# The input files carry a fixed time. SHOT_FOLDER=DIR works in DIR (made
# empty first) instead of a new temporary folder, so that two builds'
# pictures can be compared pixel for pixel.
set -euo pipefail
cd "$(dirname "$0")/.."
# The Windows window under Wine has a script of its own.
if [ "${1:-}" = --windows ]; then shift; exec bash scripts/screenshot-windows.sh "$@"; fi
mode=still
case "${1:-}" in
  --playing) mode=playing; shift ;;
  --converting) mode=converting; shift ;;
  --converted) mode=converted; shift ;;
esac
out="$(realpath -m "${1:-screenshot.png}")"
build="$(realpath "${2:-build}")"
bin="$build/bin/tarvel"
[ -x "$bin" ] || { echo "no $bin; build first (scripts/setup.sh)" >&2; exit 1; }

if [ -n "${SHOT_FOLDER:-}" ]; then
  work="$SHOT_FOLDER"
  rm -rf "$work" && mkdir -p "$work"
else
  work="$(mktemp -d)"
fi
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
case $mode in
  still|playing)
    make_wav "$demo/01 朝の歌.wav" 2 2
    make_wav "$demo/02 夕暮れ.wav" 2 1
    make_wav "$demo/Live/03 ライブ.WAV" 1 "$([ $mode = playing ] && echo 20 || echo 3)"
    make_wav "$demo/Live/2007/04 アンコール.wav" 2 1
    ;;
  converting|converted)
    "$build/bin/tarvel-make-demo" "$demo" >/dev/null
    # A long set the run is still busy with when the picture is taken.
    if [ $mode = converting ]; then make_wav "$demo/live/06 long set.wav" 1 2400; fi
    ;;
esac
find "$demo" -type f -exec touch -d "2024-04-01 09:30" {} +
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
  # Shown once its start-up (the list built from the stored folder) is done.
  window=$(timeout 120 xdotool search --sync --onlyvisible --name "^ TarVel  \$" | head -n 1)
  sleep 0.5
  case "$2" in
    playing)
      xdotool windowfocus --sync "$window"
      xdotool key XF86AudioNext
      sleep 6
      ;;
    converting|converted)
      # 変換開始 sits at (18, 57) + (53, 15) of the 435 x 364 dialog units.
      eval "$(xdotool getwindowgeometry --shell "$window")"
      xdotool mousemove --window "$window" $((WIDTH * 445 / 4350)) $((HEIGHT * 645 / 3640)) click 1
      if [ "$2" = converting ]; then
        sleep 4
      else
        box=$(timeout 300 xdotool search --sync --onlyvisible --name "^tarvel$" | head -n 1)
        xdotool windowfocus --sync "$box"
        xdotool key Return
        sleep 1.5
      fi
      ;;
  esac
  import -window root "$1"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' "$bin" "$out" "$mode"
echo "wrote $out"
