#!/usr/bin/env bash
# The quick start's first command: installs and builds (scripts/setup.sh),
# writes a small folder of music-like WAV files into demo/input, converts it
# with tarvel-batch into demo/output, and prints the table.
# Usage: scripts/run-demo.sh [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh "$@"

# The demo folders are the demo's own: start from fresh ones every time.
rm -rf demo/input demo/output
build/bin/tarvel-make-demo demo/input
echo
build/bin/tarvel-batch demo/input demo/output
echo
echo "Inputs:  $(pwd)/demo/input"
echo "Outputs: $(pwd)/demo/output (same subfolders and names, brought to 89 dB)"
echo "Your own folder: build/bin/tarvel-batch INPUT_DIR OUTPUT_DIR (see README.md)"
