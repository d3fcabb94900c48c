#!/usr/bin/env bash
# tarvel-batch.exe under Wine against the Linux build over the shared
# corpus, default settings, side by side: runs alternate (Linux, Windows,
# Linux, ...) so that the machine's drift falls on both; medians and their
# ratio at the end. Wall time includes Wine's start (about a second).
#   bash bench/windows/run.sh [--small] [PAIRS]      (default 3 pairs)
# Needs build/ and build-windows/ (scripts/windows.sh). TARVEL_CORPUS names
# a corpus folder made before; otherwise one is made in a scratch folder.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
small=""
[ "${1:-}" = --small ] && { small=--small; shift; }
pairs=${1:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarvel-wine-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus=${TARVEL_CORPUS:-}
if [ -z "$corpus" ]; then
  corpus=$work/corpus
  bash "$root/../shared/bench/make-corpus.sh" "$corpus" $small >/dev/null
fi
winpath() { local p=${1//\//\\}; echo "Z:$p"; }

run() {  # linux|windows
  rm -rf "$work/out"
  local start end
  start=$(date +%s.%N)
  if [ "$1" = linux ]; then
    "$root/build/bin/tarvel-batch" "$corpus" "$work/out" -q >/dev/null
  else
    bash scripts/wine-run.sh "$root/build-windows/bin/tarvel-batch.exe" "$(winpath "$corpus")" "$(winpath "$work/out")" -q >/dev/null
  fi
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }'
}

bash scripts/wine-run.sh "$root/build-windows/bin/tarvel-batch.exe" --version >/dev/null  # the prefix made, Wine warm
linux=() windows=()
for ((i = 1; i <= pairs; ++i)); do
  linux+=("$(run linux)")
  windows+=("$(run windows)")
  echo "pair $i: linux ${linux[-1]} s, windows (Wine) ${windows[-1]} s"
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
l=$(median "${linux[@]}") w=$(median "${windows[@]}")
echo "median: linux $l s, windows under Wine $w s, ratio $(awk -v l="$l" -v w="$w" 'BEGIN { printf "%.2f", w / l }')"
