#!/usr/bin/env bash
# Whether the window answers while keys arrive: the real program under Xvfb with openbox
# opens FILE (given on its command line), goes to its end, gets KEYS keys as fast as
# xdotool sends them and right after them Alt+F; prints the wall time from Alt+F until the
# File menu is shown, and the CPU the program spent from the first key until it was idle.
# Each of ROUNDS rounds starts a fresh program.
#
# Usage: keys_then_menu.sh PROGRAM FILE [KEYS [ROUNDS]]
# Not part of the test suite (a time, not a check); for long lines, FILE is the corpus's
# line-20MB.php (bench/README.md).
set -euo pipefail
program=$1
file=$(realpath "$2")
keys=${3:-10}
rounds=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
export TORVANE_TEST_LIMIT=${TORVANE_TEST_LIMIT:-900}
# shellcheck source=../../tests/x11/session.sh
source "$here/../../tests/x11/session.sh"

cpu_us() { cat /proc/"$app_pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print int(s / 1000) }'; }

# Waits until the program used less than 5 ms of CPU in each 0.2 s for a second.
wait_idle() {
    local last now quiet=0
    last=$(cpu_us)
    for _ in $(seq 3000); do
        sleep 0.2
        now=$(cpu_us)
        if [ $((now - last)) -lt 5000 ]; then quiet=$((quiet + 1)); else quiet=0; fi
        last=$now
        [ "$quiet" -ge 5 ] && return 0
    done
    return 1
}

start_display
for r in $(seq "$rounds"); do
    start_program "$program" "" "$file"
    main=$(wait_window 'Torvane' 600) || fail "main window did not appear"
    focus_window "$main" || fail "the main window does not take the focus"
    wait_idle || fail "not idle after opening"
    xdotool key --clearmodifiers ctrl+End
    wait_idle || fail "not idle at the end"
    before=$(visible_windows)
    start=$(cpu_us)
    xdotool type --delay 0 "$(head -c "$keys" /dev/zero | tr '\0' 'x')"
    sent=${EPOCHREALTIME/./}
    xdotool key --clearmodifiers alt+f
    menu=$(wait_new_window "$before" 600) || fail "the File menu did not appear"
    shown=${EPOCHREALTIME/./}
    wait_idle || fail "not idle after the keys"
    spent=$(($(cpu_us) - start))
    xdotool key Escape
    echo "round $r: menu $(((shown - sent) / 1000)) ms after Alt+F; $keys keys and the menu: $((spent / 1000)) ms CPU"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
done
