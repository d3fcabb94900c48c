#!/usr/bin/env bash
# Runs a Windows program under Wine with a prefix and a home of its own:
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
# CTest uses it as the emulator of the Windows build's tests. The prefix is
# a copy of a template made once (wineboot takes 8 to 16 s, a copy under
# one), in TARVEL_WINE_DIR (default: build-windows/wine of this checkout);
# scripts/windows.sh starts each run from a fresh copy. No display and no
# sound are needed. Wine's own exit status is the program's, but a program
# that could not load may still give 0: callers check what it did.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
wine_dir="${TARVEL_WINE_DIR:-$here/build-windows/wine}"
mkdir -p "$wine_dir/home"

export WINEPREFIX="$wine_dir/prefix"
export HOME="$wine_dir/home"
export WINEDEBUG=-all
# No Mono or Gecko prompts, no menu entries, no sound server.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winepulse.drv=d"
export WINEARCH=win64
# No display, unless the caller hands one over (scripts/wine-window-run.sh,
# for programs that show windows).
unset WAYLAND_DISPLAY
if [ -n "${TARVEL_WINE_DISPLAY:-}" ]; then export DISPLAY=$TARVEL_WINE_DISPLAY; else unset DISPLAY; fi

wine=$(command -v wine || true)
if [ -z "$wine" ]; then
  echo "wine-run.sh: Wine is not installed (bash scripts/windows.sh installs it)" >&2
  exit 127
fi

# Made once, under a lock: parallel tests wait for the first one.
if [ ! -f "$WINEPREFIX/.tarvel-ready" ]; then
  exec 9>"$wine_dir/.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.tarvel-ready" ]; then
    template="$wine_dir/template"
    if [ ! -f "$template/.tarvel-ready" ]; then
      rm -rf "$template"
      WINEPREFIX="$template" "$wine" wineboot.exe --init >/dev/null 2>&1 || true
      WINEPREFIX="$template" wineserver -w || true
      [ -f "$template/system.reg" ] || { echo "wine-run.sh: wineboot made no prefix in $template" >&2; exit 1; }
      touch "$template/.tarvel-ready"
    fi
    rm -rf "$WINEPREFIX"
    cp -a "$template" "$WINEPREFIX"
  fi
  exec 9>&-
fi

exec "$wine" "$@"
