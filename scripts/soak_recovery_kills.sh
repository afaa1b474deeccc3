#!/usr/bin/env bash
# Soak run, by hand (several minutes): the real program in a window under Xvfb, given
# keys with pauses on a file of a few megabytes and killed with SIGKILL at a random moment,
# ROUNDS times (tests/x11/recovery_kills.sh; the test suite runs a few rounds). Each round
# checks that Recover gives back the old text and the keys typed up to some moment.
#
# Usage: scripts/soak_recovery_kills.sh [ROUNDS]   (default 30)
# Builds the program and recovery_text in build/ first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
rounds=${1:-30}
build=${TORVANE_BUILD_DIR:-"$root/build"}
bash "$root/scripts/build.sh" --target torvane recovery_text >/dev/null
export TORVANE_TEST_LIMIT=$((rounds * 30 + 60))
exec "$root/tests/x11/recovery_kills.sh" "$build/app/torvane" "$build/tests/recovery_text" "$rounds"
