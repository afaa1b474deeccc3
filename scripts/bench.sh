#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them over the wordpress corpus.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TORVANE_BENCH_DIR:-"$root/build-release"}
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
TORVANE_CORPUS=$(bash "$root/scripts/corpus.sh" "$build/corpus")
export TORVANE_CORPUS
for b in "$build"/bench/*/bench_*; do
    [ -x "$b" ] && "$b"
done
# Typing in the real window (Xvfb, openbox, xdotool) at the end of the 100 MB file the
# benchmarks above built, beside an empty document.
bash "$root/bench/window/typing_window.sh" "$build/app/torvane" "$build/corpus/big-100MB.php"
# The same at the end of the 5 MB single line, with fewer keys: each costs over a second.
bash "$root/bench/window/typing_window.sh" "$build/app/torvane" "$build/corpus/line-5MB.php" 5 1
