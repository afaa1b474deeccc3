#!/usr/bin/env bash
# Recovery copies survive kills at any moment: the real program under Xvfb, on a named
# file of a few megabytes, is given keys with pauses between them (each pause writes the
# copy's base or appends a record to it) and killed with SIGKILL at a random moment:
# while keys arrive, while the base is written, while a record is appended. Started
# again, it offers the copy when there is one; Recover and Ctrl+S write the file, which
# must hold the old text followed by the keys typed up to some moment, never anything
# else. The rounds' outcomes are printed (how many keys came back of how many typed).
#
# Each round also keeps still once, for $quiet s. A copy starts once typing has paused
# for a second and 3 s after the last one began, and holds only the edits since it (the
# file itself stands as the base), so every key typed before that spell is in the copy
# by its end: a kill after it must leave a copy, and the text recovered must hold all
# those keys. What was typed after the spell may be lost, as may everything in a round
# killed before its spell ended. Odd rounds are killed at a random moment from the first
# burst on, even ones at a random moment after their spell.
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

quiet=5
# Kills the program $1 seconds from now, noting when.
start_killer() {
    (sleep "$1" && echo "$EPOCHREALTIME" >"$work/killed_at" && kill -KILL "$app_pid" 2>/dev/null) &
    killer=$!
}
random_between() { python3 -c "import random; print(round(random.uniform($1, $2), 2))"; }

start_display
summary=()
for round in $(seq "$rounds"); do
    cp "$work/old" "$doc"
    rm -rf "$cache"
    start_program "$program" "$work/home" "$doc"
    main=$(wait_window '^Torvane') || fail "round $round: main window did not appear"
    wait_focus "$main" || fail "round $round: the main window does not take the focus"
    xdotool key --clearmodifiers ctrl+End
    # Keys in bursts with pauses of 0.2 to 1.8 s and one still spell; a background job
    # sends the kill.
    typed=""
    killer=
    quiet_start=
    before_quiet=""
    quiet_after=$(python3 -c "import random; print(random.randint(2, 5))")
    rm -f "$work/killed_at"
    if [ $((round % 2)) -eq 1 ]; then
        kill_after=$(random_between 0.3 6.0)
        start_killer "$kill_after"
        kill_after="$kill_after s"
    fi
    for burst in $(seq 12); do
        word="k${round}w${burst};"
        kill -0 "$app_pid" 2>/dev/null || break
        xdotool type --delay 15 "$word" 2>/dev/null || true
        typed+="$word"
        if [ "$burst" -eq "$quiet_after" ]; then
            quiet_start=$EPOCHREALTIME
            before_quiet=$typed
            if [ -z "$killer" ]; then
                kill_after=$(random_between "$quiet" $((quiet + 4)))
                start_killer "$kill_after"
                kill_after="$kill_after s into the still spell"
            fi
            sleep "$quiet"
        else
            sleep "$(random_between 0.2 1.8)"
        fi
    done
    wait "$killer" || true
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    had_copy=$([ -n "$(copies)" ] && echo yes || echo no)
    # Whether the kill came after the whole still spell: then the keys before it are due.
    due=no
    if [ -n "$quiet_start" ] && [ -s "$work/killed_at" ] && python3 -c "
import sys
sys.exit(float('$(cat "$work/killed_at")') - float('$quiet_start') < $quiet)"; then
        due=yes
    fi
    [ "$due" = no ] || [ "$had_copy" = yes ] ||
        fail "round $round (killed after $kill_after): the keys typed before the still spell were due, but no copy was left"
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
    kept=$(check_saved "$doc" "$typed") || fail "round $round (killed after $kill_after): $kept"
    if [ "$due" = yes ] && [ "$kept" -lt "${#before_quiet}" ]; then
        fail "round $round (killed after $kill_after): $kept bytes typed came back, but the ${#before_quiet} typed before the still spell were due"
    fi
    due_note=
    [ "$due" = no ] || due_note=", ${#before_quiet} due"
    summary+=("$kept/${#typed}$due_note")
    note "round $round: killed after $kill_after, $kept of ${#typed} bytes typed came back$due_note"
    close_program
done
echo "recovery_kills: $rounds rounds, bytes typed kept of typed (and of them due): ${summary[*]}"
