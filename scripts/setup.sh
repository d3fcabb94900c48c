#!/usr/bin/env bash
# Installs what TarVel needs from Debian's packages (when run as root and
# something is missing), then configures and builds into build/.
# Usage: scripts/setup.sh [extra cmake options...]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ pkg-config qt6-base-dev libsdl2-dev libcli11-dev libfmt-dev
  nlohmann-json3-dev libebur128-dev ccache
  # test
  libgtest-dev libgmock-dev libbenchmark-dev qt6-translations-l10n clang libclang-rt-14-dev
  # look
  xvfb xauth x11-utils xdotool openbox imagemagick fonts-ipafont-gothic
  # the manual pages and completions as man, bash and zsh read them
  man-db bash-completion zsh
)
# The tests on a real scheduler start their own Slurm, munge and sshd; CI
# asks for them (TARVEL_SCHEDULER_TESTS=1), a developer's machine need not
# carry the daemons.
if [ "${TARVEL_SCHEDULER_TESTS:-0}" = 1 ]; then
  packages+=(slurmctld slurmd slurm-client munge openssh-server openssh-client parallel jq)
fi

source scripts/packages.sh
install_missing "${packages[@]}"

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_BUILD_GUI=ON "$@"
cmake --build build
