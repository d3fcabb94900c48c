#!/usr/bin/env bash
# The Windows window (tarvel.exe of the Windows build) under Wine and Xvfb,
# with a demo folder restored from its settings in the registry, as a PNG
# of the window. Modes:
#   (none)        the list as it comes up
#   --converted   after a run: 変換開始 clicked, "終了しました" answered, the
#                 result cells and the graphs of the last file
#   --dpi N       the window started at N DPI (the prefix's LogPixels), on
#                 a screen as much larger
# Usage: scripts/screenshot.sh --windows [MODE] [--dpi N] [output.png] [build folder]
#   (the build folder defaults to build-windows; bash scripts/windows.sh
#   makes it)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=still
dpi=
while [ $# -gt 0 ]; do
  case $1 in
    --converted) mode=converted; shift ;;
    --dpi) dpi=$2; shift 2 ;;
    *) break ;;
  esac
done
out="$(realpath -m "${1:-screenshot-windows.png}")"
build="$(realpath "${2:-build-windows}")"
[ -f "$build/bin/tarvel.exe" ] || { echo "no $build/bin/tarvel.exe; build first (bash scripts/windows.sh)" >&2; exit 1; }

work="$(mktemp -d)"
xvfb=
cleanup() {
  WINEPREFIX="$work/wine/prefix" wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export TARVEL_WINE_DIR="$work/wine"
mkdir -p "$TARVEL_WINE_DIR"
# A copy of the build's unused template prefix saves a wineboot.
template="$build/wine/template"
[ -f "$template/.tarvel-ready" ] && cp -a "$template" "$TARVEL_WINE_DIR/prefix"
run() { "$root/scripts/wine-run.sh" "$@"; }

# Music-like files in a folder with a Japanese name, at a fixed time. Wine
# hands arguments on in the Unix locale's encoding, which here has no
# Japanese: the names are given on the Linux side, the settings as a
# UTF-16 .reg file.
demo="$work/デモ入力"
run "$build/bin/tarvel-make-demo.exe" "Z:${work//\//\\}\\demo" >/dev/null
mv "$work/demo" "$demo"
find "$demo" -type f -exec touch -d "2024-04-01 09:30" {} +
mkdir -p "$work/出力"
windows_path() { local p="Z:${1//\//\\}"; printf '%s' "${p//\\/\\\\}"; }
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\TARVEL\\tarvel\\TarveSet]\r\n'
  printf '"READ_PATH"="%s"\r\n' "$(windows_path "$demo")"
  printf '"WR_PATH"="%s"\r\n' "$(windows_path "$work/出力")"
} | iconv -f UTF-8 -t UTF-16 >"$work/settings.reg"
run regedit /S 'Z:'"${work//\//\\}"'\settings.reg' >/dev/null 2>&1
if [ -n "$dpi" ]; then
  run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
fi

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "$((1024 * ${dpi:-96} / 96))x$((768 * ${dpi:-96} / 96))x24" -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$work/display"
export TARVEL_WINE_DISPLAY=":$number" DISPLAY=":$number"

"$root/scripts/wine-window-run.sh" "$build/bin/tarvel.exe" >/dev/null 2>&1 &
app=$!
# Shown, and its start-up (the busy popup over the list being built) done.
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^ TarVel  $' | head -n 1)
while xdotool search --onlyvisible --name '^TarVel$' >/dev/null 2>&1; do sleep 0.2; done
if [ $mode = converted ]; then
  # 変換開始 sits at (18, 57) + (53, 15) of the 435 x 364 dialog units; the
  # X window is the client area (no window manager).
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH * 445 / 4350)) $((HEIGHT * 645 / 3640)) click 1
  box=$(timeout 300 xdotool search --sync --onlyvisible --name '^tarvel$' | head -n 1)
  xdotool key --window "$box" Return
  while xdotool search --onlyvisible --name '^tarvel$' >/dev/null 2>&1; do sleep 0.2; done
fi
sleep 1  # the last repaint
import -window "$window" "$out"
run taskkill /im tarvel.exe >/dev/null 2>&1 || true
wait "$app" 2>/dev/null || true
echo "wrote $out"
