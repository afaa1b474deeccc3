#!/usr/bin/env bash
# Recovery copies survive kills at any moment: the real program under Xvfb, on a named
# file of a few megabytes, is given keys with pauses between them (each pause writes the
# copy's base or appends a record to it) and killed with SIGKILL at a random moment:
# while keys arrive, while the base is written, while a record is appended. Started
# again, it offers the copy when there is one; Recover and Ctrl+S write the file, which
# must hold the old text followed by the keys typed up to some moment, never anything
# else. The rounds' outcomes are printed (how many keys came back of how many typed).
#
# Usage: recovery_kills.sh PROGRAM RECOVERY_TEXT [ROUNDS]   (default 6)
set -euo pipefail
program=$1
recovery_text=$2
rounds=${3:-6}
source "$(dirname "$0")/session.sh"
cache="$XDG_CACHE_HOME/torvane"

doc="$work/big.php"
head -c 4000000 < <(yes '<?php echo "a line of the old text"; ?>') >"$work/old"
printf '\n' >>"$work/old"

# Whether the file $1 holds the old text, with a prefix of $2 at the end of its last line;
# prints the prefix's length.
check_saved() {
    python3 - "$work/old" "$1" "$2" <<'PY'
import sys
old = open(sys.argv[1], 'rb').read()[:-1]  # the keys go before the last line end
saved = open(sys.argv[2], 'rb').read()
typed = sys.argv[3].encode()
if not saved.startswith(old):
    at = next((i for i in range(min(len(old), len(saved))) if old[i] != saved[i]), min(len(old), len(saved)))
    sys.exit("the old text is not kept: %d bytes saved of %d old, first difference at %d: %r" % (len(saved), len(old), at, saved[at:at + 80]))
rest = saved[len(old):]
if not rest.endswith(b"\n") or not typed.startswith(rest[:-1]):
    sys.exit("after the old text: %r, not a prefix of %r" % (rest[-200:], typed))
print(len(rest) - 1)
PY
}

start_display
summary=()
for round in $(seq "$rounds"); do
    cp "$work/old" "$doc"
    rm -rf "$cache"
    start_program "$program" "$work/home" "$doc"
    main=$(wait_window '^Torvane') || fail "round $round: main window did not appear"
    wait_focus "$main" || fail "round $round: the main window does not take the focus"
    xdotool key --clearmodifiers ctrl+End
    # Keys in bursts with pauses of 0.2 to 1.8 s, the program killed at a random moment
    # from the first burst on: a background job sends the kill.
    typed=""
    kill_after=$(python3 -c "import random; print(round(random.uniform(0.3, 6.0), 2))")
    (sleep "$kill_after" && kill -KILL "$app_pid" 2>/dev/null) &
    killer=$!
    for burst in $(seq 12); do
        word="k${round}w${burst};"
        kill -0 "$app_pid" 2>/dev/null || break
        xdotool type --delay 15 "$word" 2>/dev/null || true
        typed+="$word"
        sleep "$(python3 -c "import random; print(round(random.uniform(0.2, 1.8), 2))")"
    done
    wait "$killer" || true
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    had_copy=$([ -n "$(copies)" ] && echo yes || echo no)
    # Kept for a failure's report.
    rm -rf "$work/left" && cp -r "$cache" "$work/left" 2>/dev/null || true
    # Started again: the box when a copy was left, then the file saved.
    start_program "$program" "$work/home"
    if [ "$had_copy" = yes ]; then
        answer '^Recover$' Return
        main=$(wait_window '^Torvane \*$') || fail "round $round: no recovered document"
        wait_focus "$main" || fail "round $round: the main window does not take the focus"
        xdotool key --clearmodifiers ctrl+s
        wait_name "$main" "Torvane" || fail "round $round: not saved: '$(window_name "$main")'"
    else
        main=$(wait_window '^Torvane$') || fail "round $round: main window did not appear"
    fi
    kept=$(check_saved "$doc" "$typed") || fail "round $round (killed after ${kill_after} s): $kept"
    summary+=("$kept/${#typed}")
    note "round $round: killed after ${kill_after} s, $kept of ${#typed} bytes typed came back"
    close_program
done
echo "recovery_kills: $rounds rounds, bytes typed kept of typed: ${summary[*]}"
