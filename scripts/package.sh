#!/usr/bin/env bash
# Builds the Debian package torvane_VERSION_ARCH.deb in build-package/ (or $TORVANE_PACKAGE_DIR)
# and prints its path. Install it with: sudo apt install ./build-package/torvane_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TORVANE_PACKAGE_DIR:-"$root/build-package"}
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DTORVANE_BUILD_TESTS=OFF -DTORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target torvane
rm -f "$build"/torvane_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/torvane_*.deb
