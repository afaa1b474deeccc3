#!/usr/bin/env bash
# A save that a kill cuts short while it writes a file in place (the file has a second
# hard link) is found at the next start: the real program under Xvfb, killed with
# SIGKILL after 1 MB of the new content, is started again; Restore puts the old bytes
# back into the file (both links), the kept copy and the journal go, and the unsaved
# changes are offered from the recovery copy after it. Closing the boxes unanswered
# leaves everything for the next start; Keep File leaves the file as it is and the copy
# where the box named it.
#
# The kill comes from outside, through the fault library (tests/faults/FaultPreload.cpp):
# armed just before Ctrl+S, it kills the program before its second write() under the
# document's folder. The editor hands the text over in pieces of a megabyte, and the
# copy of the old content is written with pwrite(), which is another kind of call.
# Usage: interrupted_save.sh PROGRAM FAULT-LIBRARY
set -euo pipefail
program=$1
fault_library=$2
source "$(dirname "$0")/session.sh"
export XDG_CACHE_HOME="$work/cache"
cache="$XDG_CACHE_HOME/torvane"

kept_copies() { find "$work/site" -maxdepth 1 -name '.big.php~*' | sort; }

# Opens big.php, types at its end, waits for the recovery copy, saves with Ctrl+S and
# expects the program to be killed part-way.
save_killed() {
    rm -f "$work/arm"
    LD_PRELOAD="$fault_library" TORVANE_FAULT_FOLDERS="$work/site" TORVANE_FAULT_ARM="$work/arm" \
        TORVANE_FAULT_KIND=write TORVANE_FAULT_AT=2 TORVANE_FAULT_ACTION=KILL \
        start_program "$program"
    local main
    main=$(wait_window '^Torvane$') || fail "main window did not appear"
    wait_focus "$main" || fail "the main window does not take the focus"
    open_file "$work/site/big.php"
    xdotool key ctrl+End
    xdotool type --delay 20 'NEW'
    for _ in $(seq 300); do [ -n "$(copies)" ] && break; sleep 0.1; done
    [ -n "$(copies)" ] || fail "no recovery copy before the save"
    touch "$work/arm"
    xdotool key --clearmodifiers ctrl+s
    local status=0
    for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "the save was not killed: the program still runs"
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 137 ] || fail "the save was not killed (status $status)"
    cmp -s "$work/old.php" "$work/site/big.php" && fail "the kill left the file whole"
    [ "$(journals | wc -l)" -eq 1 ] || fail "journals after the kill: $(journals)"
    [ "$(kept_copies | wc -l)" -eq 1 ] || fail "kept copies after the kill: $(kept_copies)"
    cmp -s "$work/old.php" "$(kept_copies)" || fail "the kept copy is not the old content"
}

start_display
mkdir -p "$work/site"
# About 7 MB in short lines, with a second hard link: the save writes in place.
seq 1 400000 | sed 's/^/<?php echo /' >"$work/old.php"
cp "$work/old.php" "$work/site/big.php"
ln "$work/site/big.php" "$work/link.php"

# Restore: the old bytes are back, in both names; then the unsaved changes are recovered
# and saved whole.
save_killed
start_program "$program"
answer '^Interrupted save$' Return
recover=$(wait_window '^Recover$') || fail "no recovery box after the restore"
cmp "$work/old.php" "$work/site/big.php" || fail "Restore did not put the old bytes back"
cmp "$work/old.php" "$work/link.php" || fail "the second link does not hold the old bytes"
[ "$(stat -c %h "$work/site/big.php")" -eq 2 ] || fail "the file lost its second link"
[ -z "$(journals)" ] || fail "the journal stayed: $(journals)"
[ -z "$(kept_copies)" ] || fail "the kept copy stayed: $(kept_copies)"
answer '^Recover$' Return
main=$(wait_window '^Torvane') || fail "main window did not appear"
wait_focus "$main" || fail "the main window does not take the focus"
wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' after Recover"
xdotool key --clearmodifiers ctrl+s
{ head -c -1 "$work/old.php"; printf 'NEW\n'; } >"$work/new.php"
for _ in $(seq 300); do cmp -s "$work/new.php" "$work/link.php" && break; sleep 0.1; done
cmp "$work/new.php" "$work/link.php" || fail "the save after Recover did not write the new text"
wait_name "$main" "Torvane" || fail "caption after the save is '$(window_name "$main")'"
close_program

# Keep File: the file stays as the kill left it, the kept copy stays, the journal goes,
# and the question is not asked again.
cp "$work/old.php" "$work/site/big.php"
save_killed
kept=$(kept_copies)
cut_short=$(md5sum <"$work/site/big.php")
# Both boxes closed unanswered (Escape, Alt+F4, the title bar's close button): the file, the
# kept copy, the journal and the unsaved changes all stay, and the next start asks again.
for how in Escape alt+F4 close-button; do
    start_program "$program"
    for title in 'Interrupted save' 'Recover'; do
        box=$(wait_window "^$title\$") || fail "no box '$title' at start (before $how)"
        wait_focus "$box" || fail "the box '$title' does not take the focus"
        close_unanswered "$box" "$how"
    done
    main=$(wait_window '^Torvane$') || fail "main window did not appear after $how"
    wait_focus "$main" || fail "the main window does not take the focus after $how"
    [ "$(md5sum <"$work/site/big.php")" = "$cut_short" ] || fail "closing the box by $how changed the file"
    cmp -s "$work/old.php" "$kept" || fail "closing the box by $how lost the kept copy"
    [ "$(journals | wc -l)" -eq 1 ] || fail "journals after closing the box by $how: $(journals)"
    [ -n "$(copies)" ] || fail "closing the box by $how lost the unsaved changes"
    close_program
done
start_program "$program"
answer '^Interrupted save$' Tab space
wait_window '^Recover$' >/dev/null || fail "no recovery box after Keep File"
[ "$(md5sum <"$work/site/big.php")" = "$cut_short" ] || fail "Keep File changed the file"
cmp "$work/old.php" "$kept" || fail "Keep File did not keep the copy"
[ -z "$(journals)" ] || fail "the journal stayed after Keep File"
answer '^Recover$' Tab space
main=$(wait_window '^Torvane$') || fail "main window did not appear"
close_program
start_program "$program"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$main" || fail "a box took the focus at the third start"
xdotool type --delay 20 'x'
wait_name "$main" "Torvane *" || fail "a box took the keys at the third start"
xdotool key --clearmodifiers alt+F4
answer '^Save changes\?$' n
wait_exit
echo "interrupted save: killed after 1 MB, restored byte for byte through both links, Keep File"
