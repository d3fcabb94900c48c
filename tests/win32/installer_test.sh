#!/usr/bin/env bash
# The installer in a fresh prefix: a silent install puts both programs
# under Program Files, the Start-menu entry and the uninstall key in
# place; the installed tarvel.exe shows its window and tarvel-batch.exe
# runs; a silent uninstall takes all of it away and leaves the user's
# settings.
#   tests/win32/installer_test.sh TarVel-VERSION-setup.exe
set -euo pipefail
setup=$(realpath "$1")
here="$(cd "$(dirname "$0")/../.." && pwd)"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-installer.XXXXXX")
xvfb=
cleanup() {
  WINEPREFIX="$scratch/prefix" wineserver -k 2>/dev/null || true
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# A prefix nothing was ever installed in: a copy of the unused template,
# or a new one.
export TARVEL_WINE_DIR="$scratch"
template="$here/build-windows/wine/template"
if [ -f "$template/.tarvel-ready" ]; then
  cp -a "$template" "$scratch/prefix"
fi
run() { "$here/scripts/wine-run.sh" "$@"; }
prefix="$scratch/prefix"

# A display of its own: on one shared with the other tests, the window of
# their tarvel.exe would pass for the installed one's, which then outlived
# its taskkill.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
xvfb=$!
read -r number <"$scratch/display" || fail "Xvfb did not start"
export TARVEL_WINE_DISPLAY=":$number"

installed="$prefix/drive_c/Program Files/TarVel"
menu="$prefix/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TarVel/TarVel.lnk"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\TarVel'

run "$setup" /S
WINEPREFIX="$prefix" wineserver -w
for f in tarvel.exe tarvel-batch.exe uninst.exe; do
  [ -f "$installed/$f" ] || fail "$f is not installed"
done
cmp -s "$installed/tarvel.exe" "$(dirname "$setup")/bin/tarvel.exe" || fail "the installed tarvel.exe differs"
[ -f "$menu" ] || fail "no Start-menu entry"
run reg query "$key" /v UninstallString 2>/dev/null | grep -q 'uninst.exe' || fail "no uninstall key"
run reg query "$key" /v QuietUninstallString 2>/dev/null | grep -q '/S' || fail "no quiet uninstall"

run 'C:\Program Files\TarVel\tarvel-batch.exe' --version | grep -q '1\.' || fail "tarvel-batch.exe does not run"

# The window, from the installed program; closed as the user closes it.
"$here/scripts/wine-window-run.sh" 'C:\Program Files\TarVel\tarvel.exe' &
window_run=$!
DISPLAY=$TARVEL_WINE_DISPLAY timeout 60 xdotool search --sync --onlyvisible --name '^ TarVel  $' >/dev/null ||
  fail "the installed tarvel.exe showed no window"
run taskkill /im tarvel.exe >/dev/null 2>&1 || true
wait "$window_run" || fail "tarvel.exe did not end cleanly"

# A user's setting, which the uninstaller must leave.
run reg add 'HKCU\Software\TARVEL\tarvel\TarveSet' /v GAIN /d 86.5 /f >/dev/null 2>&1

run 'C:\Program Files\TarVel\uninst.exe' /S
WINEPREFIX="$prefix" wineserver -w
[ ! -e "$installed" ] || fail "the program folder is left: $(ls "$installed")"
[ ! -e "$menu" ] || fail "the Start-menu entry is left"
! run reg query "$key" >/dev/null 2>&1 || fail "the uninstall key is left"
run reg query 'HKCU\Software\TARVEL\tarvel\TarveSet' /v GAIN 2>/dev/null | grep -q '86\.5' ||
  fail "uninstalling removed the user's settings"
echo "installer: install, window, uninstall as expected"
