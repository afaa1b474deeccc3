#!/usr/bin/env bash
# The editor's accessibility test with assistive technology active: under Xvfb, with an
# accessibility bus (at-spi-bus-launcher on a private session bus) and Qt told to use it.
# Usage: accessibility.sh EDITOR_TESTS_BINARY
set -euo pipefail
tests=$1
source "$(dirname "$0")/session.sh"
start_display

mkdir -p "$work/run" && chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export TORVANE_EXPECT_ACCESSIBILITY=1
dbus-run-session -- sh -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    launcher=$!
    sleep 1
    "$1" --gtest_filter="EditFollowUpTest.ScreenReaders*"
    status=$?
    kill $launcher 2>/dev/null
    exit $status' sh "$tests"
