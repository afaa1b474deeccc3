#!/usr/bin/env bash
# The editor's accessibility test with assistive technology active: under Xvfb, with an
# accessibility bus (at-spi-bus-launcher on a private session bus) and Qt told to use it.
# Usage: accessibility.sh EDITOR_TESTS_BINARY
set -euo pipefail
tests=$1
work=$(mktemp -d)
xvfb_pid=
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

display=100
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "FAIL: Xvfb did not start" >&2; exit 1; }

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
