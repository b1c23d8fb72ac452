#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UBSan, and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/deps.sh

jobs=$(nproc)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUAV_SANITIZE=ON -DQUAV_TESTS=ON
cmake --build build-test -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# CTEST_PARALLEL_LEVEL runs more tests at once than there are cores (a load test of the suite).
ctest --test-dir build-test --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$jobs}" --timeout 600

# Fuzz targets (libFuzzer, clang) for a fixed time each; see scripts/fuzz.sh.
./scripts/fuzz.sh 60
