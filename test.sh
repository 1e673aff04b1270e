#!/usr/bin/env bash
# Builds everything (tests and benchmarks included) and runs every test, in its
# suite and then each test function alone; then
# builds the tests again with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/) and runs them all once more, leaks checked at exit.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
quelvo_install_packages

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELVO_TESTS=ON -DQUELVO_BENCH=ON \
  "${launcher[@]}" >/dev/null
cmake --build build-tests
(cd build-tests && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)")
# Every test function also passes on its own, in a fresh folder.
python3 scripts/each-test-alone.py build-tests -j "$(nproc)"

# Line tables are enough for the sanitizers' stack traces and keep the build small.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -O1" \
  -DQUELVO_SANITIZE=ON -DQUELVO_TESTS=ON -DQUELVO_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build build-asan
cd build-asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1 \
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
