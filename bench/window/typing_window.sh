#!/usr/bin/env bash
# Typing in the real program's window under Xvfb with openbox, driven with xdotool, the
# way a user meets it: open a file through the Open dialog, go to its end, type one key
# (the first edit, counted apart), then a burst of keys, and count the CPU the program
# spent until it was idle again: the run time of all its threads from
# /proc/PID/task/*/schedstat, in nanoseconds (the clock ticks of /proc/PID/stat are 10 ms,
# as long as a key). Beside it the same in an empty document, in a fresh program.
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

# CPU time of the program's threads so far, in microseconds.
cpu_us() { cat /proc/"$app_pid"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { print int(s / 1000) }'; }

# Waits until the program used less than 5 ms of CPU in each 0.2 s for a second (the
# caret's blinking costs about 1.5 ms), or 300 s passed. Sets idle_at to the CPU time when
# that quiet second began, so the wait itself does not count.
idle_at=0
wait_idle() {
    local last now quiet=0
    last=$(cpu_us)
    idle_at=$last
    for _ in $(seq 1500); do
        sleep 0.2
        now=$(cpu_us)
        if [ $((now - last)) -lt 5000 ]; then
            quiet=$((quiet + 1))
        else
            quiet=0
            idle_at=$now
        fi
        last=$now
        [ "$quiet" -ge 5 ] && return 0
    done
    return 1
}
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }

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
        before=$(cpu_us)
        xdotool type --delay 5 "$1"
        xdotool key Return
        wait_idle || fail "not idle after opening"
        open_ms=$(ms $((idle_at - before)))
        xdotool windowfocus --sync "$main"
    fi
    # A click puts the keyboard in the text (a name-completion list of the dialog may
    # still hold it), then Ctrl+End goes to the end.
    eval "$(xdotool getwindowgeometry --shell "$main")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
    sleep 0.3
    xdotool key --clearmodifiers ctrl+End
    wait_idle || fail "not idle at the end"
    # The first edit of a document pays once for what the editor keeps per line from then
    # on: it is counted on its own, before the burst.
    local start first_ms
    start=$(cpu_us)
    xdotool type x
    wait_idle || fail "not idle after the first key"
    first_ms=$(ms $((idle_at - start)))
    start=$(cpu_us)
    xdotool type --delay 20 "$(head -c "$keys" /dev/zero | tr '\0' 'x')"
    wait_idle || fail "not idle after typing"
    echo "$open_ms $first_ms $(ms $((idle_at - start)))"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

start_display
empty=()
full=()
opens=()
firsts=()
empty_firsts=()
for r in $(seq "$rounds"); do
    read -r _ first burst < <(round "")
    empty+=("$burst")
    empty_firsts+=("$first")
    read -r open first burst < <(round "$file")
    full+=("$burst")
    opens+=("$open")
    firsts+=("$first")
    echo "round $r: empty: first key ${empty_firsts[-1]} ms, burst ${empty[-1]} ms;" \
        "$(basename "$file"): open $open ms, first key $first ms, burst $burst ms" >&2
done
e=$(printf '%s\n' "${empty[@]}" | median)
f=$(printf '%s\n' "${full[@]}" | median)
o=$(printf '%s\n' "${opens[@]}" | median)
fe=$(printf '%s\n' "${empty_firsts[@]}" | median)
ff=$(printf '%s\n' "${firsts[@]}" | median)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
per_key() { awk -v a="$1" -v k="$keys" 'BEGIN { printf "%.2f", a / k }'; }
echo "typing_window: CPU until idle, medians of $rounds rounds"
echo "  $keys keys at the end, empty document       ${e} ms (per key $(per_key "$e") ms)"
echo "  $keys keys at the end, $(basename "$file")  ${f} ms (per key $(per_key "$f") ms, x$(ratio "$f" "$e") of empty)"
echo "  first key, empty document                 ${fe} ms"
echo "  first key, $(basename "$file")             ${ff} ms"
echo "  opening $(basename "$file")                ${o} ms"
