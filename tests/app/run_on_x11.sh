#!/usr/bin/env bash
# Runs a window test on a private Xvfb server, with a window manager
# (openbox) when the second argument is "wm". Skips (77) without Xvfb.
set -euo pipefail
test_binary="$1" mode="${2:-bare}"
for tool in xvfb-run import; do command -v $tool >/dev/null || { echo "$tool missing: skipped"; exit 77; }; done
if [ "$mode" = wm ] && ! command -v openbox >/dev/null; then echo "openbox missing: skipped"; exit 77; fi
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
exec xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  if [ "$1" = wm ]; then
    openbox --sm-disable >/dev/null 2>&1 & wm=$!
    # The manager owns the screen once it has set its check window.
    for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.1; done
    sleep 0.5  # it sets the check window before it manages new windows
  fi
  "$0"; status=$?
  [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
  exit $status
' "$test_binary" "$mode"
