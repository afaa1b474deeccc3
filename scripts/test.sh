#!/usr/bin/env bash
# Installs what is missing, builds everything and runs all tests: the widget tests on
# the offscreen platform, the real-window test under its own Xvfb, the corpus checks,
# and a short fuzzing run of the scanner (clang with AddressSanitizer).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TORVANE_BUILD_DIR:-"$root/build"}
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure -j2 --timeout 900

fuzz="$build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$fuzz" -DTORVANE_BUILD_FUZZ=ON >/dev/null
cmake --build "$fuzz" -j"$(nproc)"
ctest --test-dir "$fuzz" --output-on-failure
