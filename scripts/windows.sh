#!/usr/bin/env bash
# Windows x64: tarvel-batch.exe, the window tarvel.exe, their installer
# and the tests, cross-built with MinGW-w64 into build-windows/, the tests
# run under Wine (the window's with a virtual display), and
# dist/tarvel-batch-VERSION-windows-x64.zip and dist/TarVel-VERSION-setup.exe.
#   bash scripts/windows.sh            install what is missing (as root), build, test, pack
#   bash scripts/windows.sh --no-tests build and pack only
# libebur128 is built from Debian's source package (apt checks what it
# fetches against the archive's signed index), GoogleTest from Debian's
# /usr/src/googletest, both into build-windows/deps.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-windows
deps=$build/deps
toolchain=$root/cmake/toolchains/mingw-w64-x86_64.cmake
run_tests=1
for arg in "$@"; do
  case $arg in
    --no-tests) run_tests=0 ;;
    *) echo "usage: $0 [--no-tests]" >&2; exit 2 ;;
  esac
done
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
jobs=$(nproc)
seconds() { date +%s; }
started=$(seconds)
step() { echo "== windows: $* ($(( $(seconds) - started )) s)"; }

step "packages"
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 cmake ninja-build
          googletest libfmt-dev nlohmann-json3-dev libcli11-dev zip dpkg-dev
          nsis xvfb xdotool fonts-ipafont-gothic)
source scripts/packages.sh
install_missing "${packages[@]}"

# Debian's source index, read into apt's lists through a list of our own:
# the machine's sources stay as they are.
fetch_source() {
  local package=$1 into=$2
  local list=$build/deb-src.list
  mkdir -p "$into"
  if ! ls "$into"/"${package}"_*.orig.tar.* >/dev/null 2>&1; then
    sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1 >"$build/.uri" || true
    local uri; uri=$(cat "$build/.uri"); uri=${uri:-http://deb.debian.org/debian}
    echo "deb-src $uri bookworm main" >"$list"
    local opts=(-o "Dir::Etc::SourceList=$list" -o "Dir::Etc::SourceParts=-" -o "APT::Get::List-Cleanup=0")
    if [ "$(id -u)" -eq 0 ]; then apt-get "${opts[@]}" update >/dev/null; fi
    # The Debian patch archive may be gone from the mirror (404); the
    # upstream tarball, checked against the index, is all we build from.
    (cd "$into" && apt-get "${opts[@]}" source --download-only "$package" >/dev/null 2>&1 || true)
  fi
  ls "$into"/"${package}"_*.orig.tar.* 2>/dev/null | head -1
}

cross_cmake() {  # source build [options...]
  local source=$1 out=$2; shift 2
  cmake -S "$source" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_INSTALL_PREFIX="$deps" -DTARVEL_DEPS_DIR="$deps" "$@" >/dev/null
  cmake --build "$out" -j "$jobs" >/dev/null
  cmake --install "$out" >/dev/null
}

step "libraries for Windows"
mkdir -p "$deps/include" "$build/sources"
for dir in fmt nlohmann CLI; do ln -sfn "/usr/include/$dir" "$deps/include/$dir"; done
if [ ! -f "$deps/lib/libebur128.a" ]; then
  tarball=$(fetch_source libebur128 "$build/sources")
  if [ -z "$tarball" ]; then
    echo "Could not fetch libebur128's source (apt-get source libebur128); run as root with network access." >&2
    exit 1
  fi
  rm -rf "$build/sources/libebur128"
  mkdir -p "$build/sources/libebur128"
  tar -xf "$tarball" -C "$build/sources/libebur128" --strip-components=1
  cross_cmake "$build/sources/libebur128" "$build/deps-build/libebur128" -DBUILD_SHARED_LIBS=OFF -DENABLE_TESTS=OFF
  cp "$build/sources/libebur128/COPYING" "$deps/libebur128-COPYING"
fi
if [ ! -f "$deps/lib/libgtest.a" ]; then
  cross_cmake /usr/src/googletest "$build/deps-build/googletest" -DBUILD_GMOCK=ON -Dgtest_disable_pthreads=OFF
fi

step "build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DTARVEL_DEPS_DIR="$deps" -DTARVEL_BUILD_BENCH=OFF -DTARVEL_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

step "pack"
version=$(sed -n 's/^project(tarvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name=tarvel-batch-$version-windows-x64
stage=$build/zip/$name
rm -rf "$build/zip"
mkdir -p "$stage/licences" dist
cp "$build/bin/tarvel-batch.exe" "$stage/"
cp packaging/windows/README.txt "$stage/README.txt"
cp "$deps/libebur128-COPYING" "$stage/licences/libebur128.txt"
cp /usr/share/doc/libfmt-dev/copyright "$stage/licences/fmt.txt"
cp /usr/share/doc/nlohmann-json3-dev/copyright "$stage/licences/nlohmann-json.txt"
cp /usr/share/doc/libcli11-dev/copyright "$stage/licences/CLI11.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/gcc-runtime.txt" 2>/dev/null ||
  cp /usr/share/doc/g++-mingw-w64-x86-64-posix/copyright "$stage/licences/gcc-runtime.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licences/mingw-w64-runtime.txt"
rm -f "dist/$name.zip"
(cd "$build/zip" && TZ=UTC zip -qrX "$root/dist/$name.zip" "$name")
echo "dist/$name.zip"
cp "$build/TarVel-$version-setup.exe" dist/
echo "dist/TarVel-$version-setup.exe"

if [ "$run_tests" = 1 ]; then
  step "tests under Wine"
  # A fresh prefix from the template for each run.
  rm -rf "$build/wine/prefix"
  # One X server for the tests that show windows (label win32).
  rm -f "$build/.display"
  mkfifo "$build/.display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$build/.display" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  read -r display <"$build/.display"
  rm -f "$build/.display"
  TARVEL_WINE_DISPLAY=":$display" ctest --test-dir "$build" -LE slow --output-on-failure -j "$jobs" \
    --output-log "$build/wine-tests.log"
fi
step "done"
