#!/usr/bin/env bash
# Unsaved work survives a kill: the real program under Xvfb keeps a recovery copy while the
# document has unsaved changes; killed with SIGKILL (or ended by SIGTERM) and started
# again, it offers the copy, and Recover brings the text back byte for byte, with its file
# name and the caption "Torvane *". Discard removes the copy, a save removes it, a
# second program running beside the first neither offers nor takes the first one's copy,
# and closing the box without an answer keeps the copy for the next start.
set -euo pipefail
program=$1
recovery_text=$2
source "$(dirname "$0")/session.sh"
export XDG_CACHE_HOME="$work/cache"
cache="$XDG_CACHE_HOME/torvane"

# The lock files of the recovery copies.
lock_files() { find "$cache" -maxdepth 1 -name 'recovery-*.lock' 2>/dev/null | sort; }

# The text a copy holds, as the next start would recover it.
copy_text() { "$recovery_text" "$1"; }

# Waits until some copy holds exactly the text $1 (printf format); prints its path.
wait_copy() {
    local c
    for _ in $(seq 300); do
        for c in $(copies); do
            if cmp -s <(printf "$1") <(copy_text "$c" 2>/dev/null); then
                echo "$c"
                return 0
            fi
        done
        sleep 0.1
    done
    return 1
}

# Waits until no copy is left.
wait_no_copy() {
    for _ in $(seq 100); do [ -z "$(copies)" ] && return 0; sleep 0.1; done
    return 1
}

# Waits until the file $1 holds the bytes $2 (printf format).
wait_file() {
    for _ in $(seq 100); do cmp -s <(printf "$2") "$1" && return 0; sleep 0.1; done
    return 1
}

# Waits until the program has handled every key sent so far: it has when the Find
# dialog, asked for after them, appears; Escape closes it again.
keys_handled() {
    xdotool key --clearmodifiers ctrl+f
    wait_window '^Find$' >/dev/null || fail "Find dialog did not appear"
    xdotool key Escape
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name '^Find$' >/dev/null 2>&1 || return 0
        sleep 0.1
    done
    fail "Find dialog did not close"
}

# Kills the program with SIGKILL and waits until it is gone.
kill_program() {
    kill -KILL "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
}

# Starts the program again and answers the recovery box with the keys $1.
restart_and_answer() {
    start_program "$program"
    local box
    box=$(wait_window '^Recover$') || fail "no recovery box at start"
    wait_focus "$box" || fail "the recovery box does not take the focus"
    xdotool key $1
    wait_gone "$box" || fail "the recovery box stays open"
    main=$(wait_window '^Torvane') || fail "main window did not appear"
    wait_focus "$main" || fail "the main window does not take the focus after the box"
}

start_display

# 1. An untitled document: the copy appears once typing pauses, mode 0600; after a
# SIGKILL, Recover gives the text back unsaved and untitled, and Save As writes it.
start_program "$program"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$main" || fail "the main window does not take the focus"
xdotool type --delay 20 '<?php echo "one";'
xdotool key Return
xdotool type --delay 20 'two'
copy=$(wait_copy '<?php echo "one";\ntwo') || fail "no recovery copy of the untitled text: $(copies)"
[ "$(stat -c %a "$copy")" = 600 ] || fail "copy mode is $(stat -c %a "$copy")"
grep -a -q '^name 0$' "$copy" || fail "the untitled copy names a file"
kill_program
restart_and_answer Return
wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' after Recover"
[ -z "$(copies | grep -v "recovery-$app_pid-")" ] || fail "the recovered copy was left: $(copies)"
save_as "$work/untitled.php"
printf '<?php echo "one";\ntwo\n' | cmp - "$work/untitled.php" || fail "recovered untitled text differs"
wait_no_copy || fail "a save left the copy: $(copies)"
close_program

# 2. A named document: Recover gives back its name, so Ctrl+S writes its file.
printf 'line one\nline two\n' >"$work/named.php"
start_program "$program"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$main" || fail "the main window does not take the focus"
open_file "$work/named.php"
xdotool key ctrl+End
xdotool type --delay 20 ' and more'
copy=$(wait_copy 'line one\nline two and more') || fail "no recovery copy of the named file"
grep -a -q -x -F "$work/named.php" "$copy" ||
    fail "the copy does not name the file"
kill_program
restart_and_answer Return
wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' after Recover"
xdotool key --clearmodifiers ctrl+s
wait_file "$work/named.php" 'line one\nline two and more\n' ||
    fail "Ctrl+S after Recover wrote: $(od -c "$work/named.php" | head -3)"
wait_name "$main" "Torvane" || fail "caption after the save is '$(window_name "$main")'"
wait_no_copy || fail "a save left the copy"
close_program

# 3. Discard removes the copy and its lock file; the window starts empty.
start_program "$program"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$main" || fail "the main window does not take the focus"
xdotool type --delay 20 'gone'
wait_copy 'gone' >/dev/null || fail "no recovery copy"
kill_program
restart_and_answer 'Tab space'
wait_name "$main" "Torvane" || fail "caption is '$(window_name "$main")' after Discard"
wait_no_copy || fail "Discard left the copy: $(copies)"
[ -z "$(lock_files | grep -v "recovery-$app_pid-")" ] || fail "Discard left a lock file: $(lock_files)"
close_program

# 4. SIGTERM writes the copy at once, with the keys typed since the last copy, and ends
# the program by the signal; closing without saving removes the copy.
start_program "$program"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$main" || fail "the main window does not take the focus"
xdotool type --delay 20 'first'
wait_copy 'first' >/dev/null || fail "no recovery copy"
xdotool type --delay 20 ' second'
keys_handled
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 143 ] || fail "SIGTERM: exit status $status"
wait_copy 'first second' >/dev/null || fail "SIGTERM did not write the copy: $(for c in $(copies); do copy_text "$c"; done)"
restart_and_answer Return
wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' after Recover"
xdotool key --clearmodifiers alt+F4
prompt=$(wait_window '^Save changes\?$') || fail "no save prompt on close"
wait_focus "$prompt" || fail "the save prompt does not take the focus"
xdotool key n
wait_exit
[ -z "$(copies)" ] || fail "closing without saving left the copy: $(copies)"

# 5. Two programs: the second neither offers nor takes the first one's copy (its keys
# reach its editor: no box took them); once the first is killed, the next start offers it.
start_program "$program"
first_pid=$app_pid
first=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$first" || fail "the first window does not take the focus"
xdotool type --delay 20 'mine'
mine=$(wait_copy 'mine') || fail "no recovery copy"
(unset QT_QPA_PLATFORM; HOME="$work/home" XDG_RUNTIME_DIR="$work/run" exec "$program") >"$work/second.log" 2>&1 &
second_pid=$!
session_pids+=("$second_pid")
second=""
for _ in $(seq 300); do
    second=$(xdotool search --onlyvisible --pid "$second_pid" --name '^Torvane$' 2>/dev/null | head -n 1) && [ -n "$second" ] && break
    sleep 0.1
done
[ -n "$second" ] || fail "second window did not appear"
wait_focus "$second" || fail "the second window does not take the focus"
xdotool type --delay 20 'theirs'
wait_name "$second" "Torvane *" || fail "the second program's keys did not reach its editor"
xdotool key --clearmodifiers alt+F4
prompt=$(wait_window '^Save changes\?$') || fail "no save prompt in the second program"
wait_focus "$prompt" || fail "the save prompt does not take the focus"
xdotool key n
for _ in $(seq 100); do kill -0 "$second_pid" 2>/dev/null || break; sleep 0.1; done
wait "$second_pid" || fail "second program ended with status $?"
cmp -s <(printf 'mine') <(copy_text "$mine") || fail "the second program touched the first one's copy"
kill_program
restart_and_answer Return
wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' after Recover"
save_as "$work/mine.php"
printf 'mine\n' | cmp - "$work/mine.php" || fail "recovered text of the first program differs"
close_program

# 6. The box closed unanswered (Escape, Alt+F4, the title bar's close button) keeps the
# copy: the window starts empty, and the next start offers the copy again.
start_program "$program"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$main" || fail "the main window does not take the focus"
xdotool type --delay 20 'kept'
kept=$(wait_copy 'kept') || fail "no recovery copy"
kill_program
for how in Escape alt+F4 close-button; do
    start_program "$program"
    box=$(wait_window '^Recover$') || fail "no recovery box at start (before $how)"
    wait_focus "$box" || fail "the recovery box does not take the focus"
    close_unanswered "$box" "$how"
    main=$(wait_window '^Torvane$') || fail "main window did not appear after $how"
    wait_focus "$main" || fail "the main window does not take the focus after $how"
    cmp -s <(printf 'kept') <(copy_text "$kept") || fail "the copy went or changed after $how"
    close_program
done
restart_and_answer Return
wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' after Recover"
save_as "$work/kept.php"
printf 'kept\n' | cmp - "$work/kept.php" || fail "the copy kept over three starts differs"
close_program
echo "recovery: untitled and named recovered byte for byte, Discard, save, SIGTERM, two programs, the box closed unanswered"
