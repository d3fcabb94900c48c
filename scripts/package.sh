#!/usr/bin/env bash
# Makes the Debian package build/tarvel_VERSION_ARCH.deb from build/
# (scripts/setup.sh makes build/ first).
# With --check (as root, on Debian 12): installs it, checks it as a user
# and Debian's tools would, and removes it again.
# Usage: scripts/package.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

# The package's files go below /usr.
cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build build
rm -f build/tarvel_*.deb
(cd build && cpack -G DEB)
deb=$(ls "$PWD"/build/tarvel_*.deb)
echo "package: $deb"
[ "${1:-}" = "--check" ] || exit 0

export DEBIAN_FRONTEND=noninteractive
tools=(lintian desktop-file-utils appstream man-db)
source scripts/packages.sh
install_missing "${tools[@]}"

fail() { echo "package check failed: $*" >&2; exit 1; }

echo "== lintian"
lintian --fail-on error --display-level ">=warning" "$deb" | tee build/lintian.txt || fail "lintian reports errors"

echo "== installing"
apt-get -o DPkg::Lock::Timeout=600 install -y "$deb"
dpkg-query -L tarvel > build/package-files.txt

echo "== the installed programs"
[ "$(command -v tarvel-batch)" = /usr/bin/tarvel-batch ] || fail "tarvel-batch is not /usr/bin/tarvel-batch"
version=$(tarvel-batch --version)
echo "$version"
[[ $version == "tarvel-batch "* ]] || fail "tarvel-batch --version printed: $version"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tarvel-make-demo "$work/in" >/dev/null
tarvel-batch "$work/in" "$work/out" -q || fail "tarvel-batch did not convert the demo folder"

echo "== manual pages"
MANPAGER=cat MANWIDTH=80 man tarvel-batch | grep -q -- "--memory-limit" || fail "man tarvel-batch"
MANPAGER=cat man tarvel >/dev/null || fail "man tarvel"
MANPAGER=cat man -L ja tarvel-batch 2>/dev/null | grep -q "オプション" || fail "man -L ja tarvel-batch"

echo "== desktop entry and AppStream metadata"
desktop-file-validate /usr/share/applications/tarvel.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net $(grep "^/usr/share/metainfo/.*\.metainfo\.xml$" build/package-files.txt) || fail "appstreamcli validate"

echo "== removing"
apt-get remove --purge -y tarvel
dpkg-query -W -f='${Status}' tarvel 2>/dev/null | grep -q "ok installed" && fail "tarvel is still installed"
while read -r path; do
  [ -f "$path" ] && fail "$path is left after removal"
done < build/package-files.txt
echo "package checks passed"
