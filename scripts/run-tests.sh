#!/usr/bin/env bash
# Sets up, builds from scratch and runs every test: the full build under ctest (with the Debian
# package of that build, label "package"), the engine's tests, the scan comparison's, the scan
# sequence's, the view logic's, the treemap's and the folder monitor's again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzz run.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

jobs=$(nproc)
rm -rf build-test build-asan build-fuzz

cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-test -j "$jobs"
ctest --test-dir build-test --output-on-failure -j "$jobs"

cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDORVALE_SANITIZE=ON -DDORVALE_ENGINE_ONLY=ON \
  -DDORVALE_WITH_VIEWS=ON
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" -L 'engine|walk|compare|fileops|scan|views|treemap|monitor'

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDORVALE_FUZZ=ON -DDORVALE_ENGINE_ONLY=ON
cmake --build build-fuzz -j "$jobs" --target fuzz_targets
ctest --test-dir build-fuzz --output-on-failure -L fuzz
echo "All tests passed."
