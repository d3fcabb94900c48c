#!/usr/bin/env bash
# Runs a Windows program that shows windows or plays sound under Wine:
#   scripts/wine-window-run.sh PROGRAM.exe [ARGS...]
# As scripts/wine-run.sh (the same prefix and home), with
# - a display: TARVEL_WINE_DISPLAY (one X server for a whole test run, as
#   scripts/windows.sh starts it), else a private Xvfb for this program;
# - "MS UI Gothic" and "MS Shell Dlg" (the busy popup's) replaced by the
#   IPA P Gothic, so Japanese texts are readable (a default prefix draws
#   them as boxes);
# - ALSA's file device over its null device as the sound card: what the
#   program plays is recorded to TARVEL_PLAYED_WAV (a fresh file for this
#   program unless given). Wine has no sound card of its own here.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
wine_dir="${TARVEL_WINE_DIR:-$here/build-windows/wine}"
mkdir -p "$wine_dir/home"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-wine.XXXXXX")
xvfb=
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# The recording device reads its file's name from the environment, so
# programs run side by side record apart.
cat >"$wine_dir/home/.asoundrc.$$" <<'ALSA'
pcm.!default {
  type file
  slave.pcm "null"
  file { @func getenv vars [ TARVEL_PLAYED_WAV ] default "/dev/null" }
  format "wav"
}
ALSA
mv "$wine_dir/home/.asoundrc.$$" "$wine_dir/home/.asoundrc"
export TARVEL_PLAYED_WAV="${TARVEL_PLAYED_WAV:-$scratch/played.wav}"
# Wine's ALSA driver, not PulseAudio's (there is no server here).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winepulse.drv=d"

if [ -n "${TARVEL_WINE_DISPLAY:-}" ]; then
  display=$TARVEL_WINE_DISPLAY
else
  # Xvfb writes its display number once it takes connections.
  mkfifo "$scratch/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
  xvfb=$!
  read -r number <"$scratch/display" || { echo "wine-window-run.sh: Xvfb did not start" >&2; exit 1; }
  display=":$number"
fi

# Once per prefix: the font replacement.
prefix="$wine_dir/prefix"
if [ ! -f "$prefix/.tarvel-window-fonts" ]; then
  exec 8>"$wine_dir/.fonts-lock"
  flock 8
  if [ ! -f "$prefix/.tarvel-window-fonts" ]; then
    for font in "MS UI Gothic:IPAPGothic" "MS Shell Dlg:IPAPGothic"; do
      "$here/scripts/wine-run.sh" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "${font%%:*}" /d "${font#*:}" /f \
        >/dev/null 2>&1
    done
    touch "$prefix/.tarvel-window-fonts"
  fi
  exec 8>&-
fi

TARVEL_WINE_DISPLAY="$display" "$here/scripts/wine-run.sh" "$@"
