#!/usr/bin/env bash
# Ctrl+C in the terminal (SIGINT) and a closed terminal (SIGHUP) lose nothing typed: the
# real program under Xvfb, started with the signal at its default action, gets it right
# after keys it has handled, while its recovery copy still waits for a pause in typing; it
# writes the copy and ends by the signal. Started again, it offers the copy, and Recover
# and Ctrl+S write exactly the typed text into the file. Started with the signals ignored
# (SIGINT in a job a script runs with &, SIGTERM and SIGHUP under nohup), none of them
# ends it.
set -euo pipefail
program=$1
recovery_text=$2
source "$(dirname "$0")/session.sh"
cache="$XDG_CACHE_HOME/torvane"

# Starts the program on the file $2 with the signals as $1 says ("INT=default",
# "INT=ignore,TERM=ignore"): a script's background job would start with SIGINT ignored.
start_with_signals() {
    start_program python3 "$work/home" -c '
import os, signal, sys
for item in sys.argv[1].split(","):
    name, action = item.split("=")
    signal.signal(getattr(signal, "SIG" + name), signal.SIG_DFL if action == "default" else signal.SIG_IGN)
os.execv(sys.argv[2], sys.argv[2:])' "$1" "$program" "$2"
}

# The text a copy holds, as the next start would recover it.
copy_text() { "$recovery_text" "$1"; }

# Whether some copy holds exactly the text $1 (printf format).
have_copy() {
    local c
    for c in $(copies); do
        cmp -s <(printf "$1") <(copy_text "$c" 2>/dev/null) && return 0
    done
    return 1
}

# Waits until the program has handled every key (and signal) sent so far: it has when
# the Find dialog, asked for after them, appears; Escape closes it again. $1 tells what
# came last, for a failure.
keys_handled() {
    xdotool key --clearmodifiers ctrl+f
    local find
    find=$(wait_window '^Find$') || {
        kill -0 "$app_pid" 2>/dev/null || fail "the program ended after ${1:-the keys}"
        fail "Find dialog did not appear"
    }
    wait_focus "$find" || fail "the Find dialog does not take the focus"
    xdotool key Escape
    wait_gone "$find" || fail "Find dialog did not close"
    wait_focus "$main" || fail "the keyboard is not back in the main window after Find"
}

start_display

# 1. The signal comes within the pause after the last key: the copy is written on the way
# out, with every key, and the exit status shows the signal.
for sig in INT HUP; do
    file="$work/$sig.php"
    printf 'line one\nline two\n' >"$file"
    start_with_signals "$sig=default" "$file"
    main=$(wait_window '^Torvane$') || fail "main window did not appear"
    wait_focus "$main" || fail "the main window does not take the focus"
    xdotool key ctrl+End
    typed='line one\nline two'
    xdotool type --delay 20 ' first'
    typed+=' first'
    wait_until 30 'have_copy "$typed"' || fail "no recovery copy of '$typed'"
    # The next copy waits at least a pause after the last key, and longer after the last
    # copy: the signal comes before it unless this machine is very slow, which only
    # takes another round of keys.
    for word in ' second' ' third' ' fourth' ' fifth' ' sixth' ' seventh'; do
        xdotool type --delay 20 "$word"
        typed+=$word
        keys_handled
        have_copy "$typed" || break
        note "the copy of '$typed' was written before the signal; typing on"
    done
    have_copy "$typed" && fail "the copy keeps being written before a signal could come"
    kill -"$sig" "$app_pid"
    status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit status $status"
    have_copy "$typed" ||
        fail "SIG$sig: the copy holds '$(for c in $(copies); do copy_text "$c"; done)', not '$typed'"

    start_program "$program"
    box=$(wait_window '^Recover$') || fail "no recovery box at start after SIG$sig"
    wait_focus "$box" || fail "the recovery box does not take the focus"
    xdotool key Return
    wait_gone "$box" || fail "the recovery box stays open"
    main=$(wait_window '^Torvane') || fail "main window did not appear"
    wait_focus "$main" || fail "the main window does not take the focus after the box"
    wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' after Recover"
    xdotool key --clearmodifiers ctrl+s
    wait_file "$file" 'printf "$typed\n"' ||
        fail "SIG$sig: Ctrl+S after Recover wrote: $(od -c "$file" | head -5)"
    wait_name "$main" "Torvane" || fail "caption after the save is '$(window_name "$main")'"
    close_program
    [ -z "$(copies)" ] || fail "a copy was left after the save: $(copies)"
done

# 2. Signals ignored at start stay ignored: none of them ends the program, which closes
# as usual afterwards.
file="$work/ignored.php"
printf 'kept\n' >"$file"
start_with_signals "INT=ignore,TERM=ignore,HUP=ignore" "$file"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$main" || fail "the main window does not take the focus"
xdotool type --delay 20 'typed '
for sig in INT TERM HUP; do
    kill -"$sig" "$app_pid"
    keys_handled "SIG$sig, which it was started to ignore"
done
wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' after typing"
xdotool key --clearmodifiers alt+F4
prompt=$(wait_window '^Save changes\?$') || fail "no save prompt on close"
wait_focus "$prompt" || fail "the save prompt does not take the focus"
xdotool key n
wait_exit
cmp -s <(printf 'kept\n') "$file" || fail "the file changed: $(od -c "$file" | head -3)"
echo "end signals: SIGINT and SIGHUP keep the last keys and end the program by the signal;" \
    "ignored at start, SIGINT, SIGTERM and SIGHUP stay ignored"
