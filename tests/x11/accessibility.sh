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

# A private session bus, then the accessibility bus on it; the test starts once the bus
# hands out its address.
dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid" \
    </dev/null >/dev/null 2>&1
session_pids+=("$(cat "$work/bus.pid")")
export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y.log" 2>&1 &
session_pids+=($!)
a11y_address() {
    dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
        org.a11y.Bus.GetAddress 2>/dev/null | grep -q 'unix:'
}
wait_until 60 a11y_address || { cat "$work/a11y.log" >&2; fail "the accessibility bus did not come up"; }
# googletest passes a filter that selects nothing; the report says whether the test ran.
"$tests" --gtest_filter="EditFollowUpTest.ScreenReaders*" \
    --gtest_output="xml:$work/report.xml" || fail "the accessibility test failed"
ran=$(grep -c '<testcase .*status="run" result="completed"' "$work/report.xml" || true)
[ "$ran" -gt 0 ] || fail "no accessibility test ran: $(grep '<testcase' "$work/report.xml" || echo none selected)"
echo "accessibility: $ran test(s) ran"
