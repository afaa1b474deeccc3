#!/usr/bin/env bash
# Typing in the real program's window under Xvfb with openbox, driven with xdotool, the
# way a user meets it: open a file through the Open dialog, go to its end, type a burst of
# keys, and count the CPU the program spent until it was idle again (utime + stime from
# /proc/PID/stat). Beside it the same burst in an empty document, in a fresh program.
# Each case runs ROUNDS times (alternating); the medians are printed, with every round.
#
# Usage: typing_window.sh PROGRAM FILE [KEYS [ROUNDS]]
# Not part of the test suite; scripts/bench.sh runs it on the 100 MB corpus file.
set -euo pipefail
program=$1
file=$(realpath "$2")
keys=${3:-20}
rounds=${4:-3}
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../tests/x11/session.sh
source "$here/../../tests/x11/session.sh"

ticks=$(getconf CLK_TCK)
cpu_ms() { awk -v t="$ticks" '{ print int(($14 + $15) * 1000 / t) }' "/proc/$app_pid/stat"; }

# Waits until the program used no CPU for a second (or 300 s passed).
wait_idle() {
    local last now quiet=0
    last=$(cpu_ms)
    for _ in $(seq 1500); do
        sleep 0.2
        now=$(cpu_ms)
        if [ "$now" -eq "$last" ]; then quiet=$((quiet + 1)); else quiet=0; fi
        last=$now
        [ "$quiet" -ge 5 ] && return 0
    done
    return 1
}

# One round: a fresh program, the file opened (or none), a burst at the end.
# Prints "open_ms burst_ms".
round() {
    start_program "$program"
    local main open_ms=0
    main=$(wait_window '^Torvane$') || fail "main window did not appear"
    xdotool windowfocus --sync "$main"
    wait_idle
    if [ -n "$1" ]; then
        local before dialog
        xdotool key --clearmodifiers ctrl+o
        dialog=$(wait_window '^Open existing file$') || fail "Open dialog did not appear"
        xdotool windowfocus --sync "$dialog"
        sleep 0.3
        before=$(cpu_ms)
        xdotool type --delay 5 "$1"
        xdotool key Return
        wait_idle || fail "not idle after opening"
        open_ms=$(($(cpu_ms) - before))
        xdotool windowfocus --sync "$main"
    fi
    # A click puts the keyboard in the text (a name-completion list of the dialog may
    # still hold it), then Ctrl+End goes to the end.
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
    sleep 0.3
    xdotool key --clearmodifiers ctrl+End
    wait_idle || fail "not idle at the end"
    local start
    start=$(cpu_ms)
    xdotool type --delay 20 "$(head -c "$keys" /dev/zero | tr '\0' 'x')"
    wait_idle || fail "not idle after typing"
    echo "$open_ms $(($(cpu_ms) - start))"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

start_display
empty=()
full=()
opens=()
for r in $(seq "$rounds"); do
    read -r _ burst < <(round "")
    empty+=("$burst")
    read -r open burst < <(round "$file")
    full+=("$burst")
    opens+=("$open")
    echo "round $r: empty burst ${empty[-1]} ms, $(basename "$file") burst $burst ms, open $open ms" >&2
done
e=$(printf '%s\n' "${empty[@]}" | median)
f=$(printf '%s\n' "${full[@]}" | median)
o=$(printf '%s\n' "${opens[@]}" | median)
echo "typing_window: $keys keys at the end, CPU until idle (median of $rounds):"
echo "  empty document     ${e} ms"
echo "  $(basename "$file")  ${f} ms  (x$(awk -v a="$f" -v b="$e" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }') of empty; per key $(awk -v a="$f" -v k="$keys" 'BEGIN { printf "%.1f", a / k }') ms)"
echo "  opening it         ${o} ms"
