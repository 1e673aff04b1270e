#!/usr/bin/env bash
# Builds everything (tests and benchmarks included) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
quelvo_install_packages
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVO_TESTS=ON -DQUELVO_BENCH=ON >/dev/null
cmake --build build-tests
cd build-tests
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
