#!/usr/bin/env bash
# Builds the program (Release) and starts it in the working folder show/,
# prepared with the default sounds and pictures.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
source scripts/display.sh
quelvo_install_packages
# Without a graphical session the program cannot start: said before the build.
quelvo_check_display "$@" || exit 1
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVO_TESTS=OFF -DQUELVO_BENCH=OFF >/dev/null
cmake --build build
scripts/prepare-show.sh show build
cd show
exec ../build/quelvoshow "$@"
