#!/usr/bin/env bash
# The machinery that protects a user's work, itself damaged, planted or cut short, with the
# real program under Xvfb, a fresh home each time:
# - FIFOs planted in the cache folder (as a journal, as a recovery lock) and a journal whose
#   file is a FIFO: the window comes up and answers, one box names them, nothing is
#   removed, and SIGTERM ends the program;
# - a journal that names the file itself as its kept copy: the file is neither restored
#   nor deleted, and the box names the journal once (not again at the next start);
# - a kill during Restore (through the fault library): the next start asks once, and
#   Restore then puts the old bytes back;
# - a kill after the last byte of an in-place save, before it synced and tidied up: the
#   next start asks nothing, the file keeps its new bytes, and no copy is left;
# - a cache folder that is a file: typing says in the log that unsaved changes are not
#   kept, and an in-place save asks first (Cancel, the default, writes nothing).
# Usage: safety_machinery.sh PROGRAM FAULT-LIBRARY
set -euo pipefail
program=$1
fault_library=$2
source "$(dirname "$0")/session.sh"
[ -f "$fault_library" ] || fail "no fault library at $fault_library"
export XDG_CACHE_HOME="$work/cache"
cache="$XDG_CACHE_HOME/torvane"
site="$work/site"

kept_copies() { find "$site" -maxdepth 1 -name '.big.php~*' | sort; }

# Waits for the main window with nothing asked; prints its id.
main_window() {
    local main
    main=$(wait_window '^Torvane') || fail "main window did not appear"
    wait_focus "$main" || fail "the main window does not take the focus (a box?)"
    echo "$main"
}

# Waits (up to 60 s) for the program to end; fails unless its status is $1 (saying $2).
wait_status() {
    local status=0
    wait_until 60 '! kill -0 "$app_pid" 2>/dev/null'
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq "$1" ] || fail "$2 (status $status)"
}

# Ends the program with SIGTERM and checks it ended by it.
terminate() {
    kill -TERM "$app_pid"
    wait_status 143 "SIGTERM did not end the program"
}

# Waits for the program, which a fault kills, to end with SIGKILL.
wait_killed() { wait_status 137 "$1 was not killed"; }

# Starts the program with the fault library killing it at call $2 of kind $1 under the
# document's folder, once $work/arm exists.
start_killed_at() {
    LD_PRELOAD="$fault_library" TORVANE_FAULT_FOLDERS="$site" TORVANE_FAULT_ARM="$work/arm" \
        TORVANE_FAULT_KIND="$1" TORVANE_FAULT_AT="$2" TORVANE_FAULT_ACTION=KILL \
        start_program "$program"
}

fresh() {
    rm -rf "$cache" "$site" "$work/home"
    mkdir -p "$cache" "$site" && chmod 700 "$cache"
    seq 1 200000 | sed 's/^/<?php echo /' >"$work/old.php"
    cp "$work/old.php" "$site/big.php"
    ln -f "$site/big.php" "$work/link.php" # a second link: saves write in place
}

# Opens big.php, types at its end and saves with Ctrl+S, with the fault library set by
# the caller's environment.
type_and_save() {
    local main
    main=$(main_window)
    open_file "$site/big.php"
    xdotool key ctrl+End
    xdotool type --delay 20 'NEW'
    wait_name "$main" "Torvane *" || fail "typing did not change the caption"
    wait_until 30 '[ -n "$(copies)" ]' || fail "no recovery copy before the save"
    touch "$work/arm"
    xdotool key --clearmodifiers ctrl+s
}

start_display

# FIFOs: nothing hangs, nothing is removed, one box, SIGTERM ends it.
fresh
mkfifo "$cache/save-abcdef.journal" "$cache/recovery-99999-abcdef.lock" "$site/fifo.php"
{
    printf 'Torvane in-place save 2\n'
    printf 'target %d\n%s\n' "$((${#site} + 9))" "$site/fifo.php"
    printf 'target-id 3\n1 2\n'
} >"$cache/save-ghijkl.journal"
start_program "$program"
box=$(wait_window '^Left as they are$' 30) || fail "no box naming the planted entries"
answer '^Left as they are$' Return
main_window >/dev/null
for entry in save-abcdef.journal recovery-99999-abcdef.lock save-ghijkl.journal; do
    [ -e "$cache/$entry" ] || fail "$entry was removed"
done
[ -p "$site/fifo.php" ] || fail "the FIFO named by a journal was touched"
terminate

# The journal's kept copy is the file itself: nothing is done to the file; named once.
fresh
id=$(stat -c '%d %i' "$site/big.php")
{
    printf 'Torvane in-place save 2\n'
    printf 'target %d\n%s\n' "$((${#site} + 8))" "$site/big.php"
    printf 'target-id %d\n%s\n' "${#id}" "$id"
    printf 'kept %d\n%s\n' "$((${#site} + 8))" "$site/big.php"
    printf 'kept-id %d\n%s\n' "${#id}" "$id"
    size=$(stat -c %s "$site/big.php")
    printf 'copied %d\n%s 1\n' "$((${#size} + 2))" "$size"
    printf 'writing 3\n3 1\n'
} >"$cache/save-abcdef.journal"
start_program "$program"
answer '^Left as they are$' Return
main_window >/dev/null
cmp -s "$work/old.php" "$site/big.php" || fail "the file named as its own copy was changed"
terminate
start_program "$program"
main_window >/dev/null # no box: named once
[ -e "$cache/save-abcdef.journal" ] || fail "the untrusted journal was removed"
terminate

# A kill during Restore: asked once more, and Restore puts the old bytes back.
fresh
rm -f "$work/arm"
start_killed_at write 2
type_and_save
wait_killed "the save"
cmp -s "$work/old.php" "$site/big.php" && fail "the kill left the file whole"
rm -f "$work/arm"
# The restore writes the copy back a megabyte at a time: killed at its second write.
touch "$work/arm"
start_killed_at write 2
answer '^Interrupted save$' Return
wait_killed "the restore"
[ "$(journals | wc -l)" -eq 1 ] || fail "journals after the killed restore: $(journals)"
start_program "$program"
answer '^Interrupted save$' Return
wait_window '^Recover$' >/dev/null || fail "no recovery box after the restore"
cmp "$work/old.php" "$work/link.php" || fail "Restore did not put the old bytes back"
[ -z "$(journals)" ] || fail "a journal stayed: $(journals)"
[ -z "$(kept_copies)" ] || fail "a kept copy stayed: $(kept_copies)"
answer '^Recover$' Tab space
main_window >/dev/null
terminate

# A kill after the last byte of an in-place save (at its sync): a whole file, nothing asked.
# The save syncs the kept copy, then the folder that holds it, then the file.
fresh
rm -f "$work/arm"
start_killed_at fsync 3
type_and_save
wait_killed "the save"
{ head -c -1 "$work/old.php"; printf 'NEW\n'; } >"$work/new.php"
cmp "$work/new.php" "$work/link.php" || fail "the save had not written every byte"
[ "$(journals | wc -l)" -eq 1 ] || fail "no journal after the kill"
start_program "$program"
answer '^Recover$' Tab space # the unsaved text: discarded
main_window >/dev/null
cmp "$work/new.php" "$work/link.php" || fail "the start changed a whole file"
[ -z "$(journals)" ] || fail "a journal stayed: $(journals)"
[ -z "$(kept_copies)" ] || fail "a kept copy stayed: $(kept_copies)"
terminate

# A cache folder that is a file: said while typing; an in-place save asks first.
fresh
rm -rf "$cache"
printf 'not a folder' >"$cache"
start_program "$program"
main=$(main_window)
open_file "$site/big.php"
xdotool key ctrl+End
xdotool type --delay 20 'NEW'
wait_until 30 'grep -q "Unsaved changes are not being kept: \"$cache\": it is not a folder" "$work/app.log"' ||
    fail "nothing said that unsaved changes are not kept"
xdotool key --clearmodifiers ctrl+s
answer '^Save$' Return # Cancel
cmp "$work/old.php" "$work/link.php" || fail "the save went on without asking"
[ "$(window_name "$main")" = "Torvane *" ] || fail "the document was marked saved"
terminate
echo "safety machinery: planted FIFOs, a journal naming its file, a kill in Restore, a kill at the sync, no cache folder"
