#!/usr/bin/env bash
# Configures and builds Torvane in build/ (or $TORVANE_BUILD_DIR). Extra arguments go to
# `cmake --build` (e.g. --target torvane). Warnings are errors when CI is set.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TORVANE_BUILD_DIR:-"$root/build"}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTORVANE_WERROR="$werror" >/dev/null
cmake --build "$build" -j"$(nproc)" "$@"
