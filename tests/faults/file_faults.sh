#!/usr/bin/env bash
# Cuts each file operation of the program at every system call it makes, from outside:
# the fault library (FaultPreload.cpp) fails the N-th call of a kind with EIO or ENOSPC,
# or kills the driver (fault_driver.cpp) just before it, for every N the operation
# reaches. The operations: a save by rename, a save in place (the file has a second hard
# link; its calls in the document's folder, then its journal's in the cache folder), the
# restore of a save cut short, a recovery copy written twice and then appended to twice,
# and a settings write.
#
# After each trial:
# - the file holds its old or its new bytes exactly; after a kill, the next start
#   (`fault_driver restore`) leaves it so, and never takes a whole file back to its old
#   bytes; a file with a second link keeps it;
# - a run that ended normally wrote the new bytes; one that kept the old ones reported
#   a failure;
# - after a run that ended, normally or with a reported failure, nothing is left beside
#   the file, and no journal;
# - a restore cut anywhere still gives the old bytes back at the next start;
# - the recovery copy found afterwards holds the last text written, whole (or the one
#   being written, whole, where only the folder's sync after its rename failed);
# - after a kill and the next start (`fault_driver restore`; for the settings file
#   `fault_driver start-settings`, as a start reads it), nothing the operation made is
#   left but what the design keeps: the recovery copy and its lock file (offered at the
#   next start), and a document's ".NAME.XXXXXX" beside it when a save by rename was
#   killed between naming its new content and renaming it (whole new bytes; no start
#   looks into a document's folder). The settings file's own such leftover goes at the
#   next start.
# Files left behind where removing them was the call that failed are printed as notes,
# not failed.
#
# Usage: file_faults.sh DRIVER PRELOAD [OPERATION...]   (all operations by default)
set -uo pipefail
driver=$1
preload=$2
shift 2
operations=("$@")
[ ${#operations[@]} -gt 0 ] || operations=(save-rename save-in-place journal restore
    recovery-copy settings)
actions=(EIO ENOSPC KILL)
readonly reported=3 killed=137

# In memory where there is room: every trial syncs a few megabytes, which on a shared disk
# would make the run take many minutes; the calls made are the same.
scratch_base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_base=/dev/shm
scratch=$(mktemp -d "$scratch_base/torvane-faults.XXXXXX")
scratch=$(realpath "$scratch")
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME="$scratch/cache"
cache="$XDG_CACHE_HOME/torvane"
site="$scratch/site"   # the document's folder
other="$scratch/other" # the second hard link, elsewhere
copies="$scratch/copies"
home="$scratch/home"
doc="$site/doc.php"
settings_file="$home/TorvaneSettings.xml"
arm="$scratch/arm"
count="$scratch/count"
out="$scratch/out"
err="$scratch/err"

# Contents that differ in size and in every piece, with bytes that are no text.
make_content() { # FILE LINE SIZE
    { printf '\xff\x00\r\n'; yes "$2" | head -c "$3"; } >"$1"
}
# Two pieces each as the editor hands them over (a megabyte).
make_content "$scratch/old" '<?php echo "old"; ?>' 1300000
make_content "$scratch/new" '<?php echo "new"; // changed ?>' 1700000

failures=0
notes=0
fail() {
    echo "FAIL $trial: $*" >&2
    failures=$((failures + 1))
}
note() {
    echo "note $trial: $*" >&2
    notes=$((notes + 1))
}

# Runs the driver with the fault library: KIND AT ACTION FOLDERS DRIVER-ARGS...; sets
# $status.
faulty() {
    local kind=$1 at=$2 action=$3 folders=$4
    shift 4
    touch "$arm"
    # The braces keep the shell's own note of a killed child off the output.
    {
        LD_PRELOAD="$preload" TORVANE_FAULT_FOLDERS="$folders" TORVANE_FAULT_ARM="$arm" \
            TORVANE_FAULT_KIND="$kind" TORVANE_FAULT_AT="$at" TORVANE_FAULT_ACTION="$action" \
            TORVANE_FAULT_COUNT="$count" "$driver" "$@" >"$out" 2>"$err"
    } 2>/dev/null
    status=$?
    rm -f "$arm"
}

# Runs the driver without faults; sets $status.
clean() {
    "$driver" "$@" >"$out" 2>"$err"
    status=$?
}

# old, new or other, for FILE against OLD and NEW.
state_of() { # FILE OLD NEW
    if cmp -s "$1" "$2"; then
        echo old
    elif cmp -s "$1" "$3"; then
        echo new
    else
        echo other
    fi
}

# What lies beside the document, the settings file or the recovery copy (a kept copy, a
# temporary file), and anything in the cache folder (a journal, a kept copy).
leftovers() {
    find "$site" "$home" "$copies" "$cache" -mindepth 1 -maxdepth 1 ! -path "$doc" \
        ! -path "$settings_file" ! \( -path "$copies/recovery-*" ! -name '*.tmp*' \) 2>/dev/null
}

# Every folder a trial writes to, empty.
empty_folders() {
    rm -rf "$site" "$other" "$cache" "$copies" "$home"
    mkdir -p "$site" "$other" "$cache" "$copies" "$home"
}

# Nothing is left behind; but where the system refused to remove a file (the failed call
# was an unlink) and the operation went on, that file is only noted.
check_nothing_left() { # HOW-IT-ENDED
    local left
    left=$(leftovers)
    if [ -n "$left" ] && [ "$kind" = unlink ] && [ "$action" != KILL ]; then
        note "$1 and left behind what it could not remove: $(echo $left)"
    elif [ -n "$left" ]; then
        fail "$1 and left behind: $(echo $left)"
    fi
}

# A document with its old bytes: one link, or a second one elsewhere (written in place).
fresh_document() { # LINKS
    empty_folders
    cp "$scratch/old" "$doc"
    [ "$1" -eq 2 ] && ln "$doc" "$other/link.php"
    return 0
}

# The document's link count is as it was, and the second link is the same file.
check_links() { # LINKS
    local links
    links=$(stat -c %h "$doc")
    [ "$links" -eq "$1" ] || fail "the file has $links links instead of $1"
    if [ "$1" -eq 2 ] && [ "$(stat -c %i "$doc")" != "$(stat -c %i "$other/link.php")" ]; then
        fail "the second link is no longer the same file"
    fi
}

# What the next start does after a kill: finishes or undoes interrupted saves, or reads
# the settings file. The settings file's leftovers go only when written at least a second
# before the start, so that another process's write under way is never taken for one:
# they are made older first, as a start some time later finds them.
next_start() {
    if [ "$op" = settings ]; then
        find "$home" -maxdepth 1 -name '.TorvaneSettings.xml.??????' -exec touch -h -d '1 minute ago' {} +
        clean start-settings "$settings_file"
    else
        clean restore
    fi
}

# After a kill and the next start, nothing is left but what the design keeps (see above).
check_left_after_kill() {
    local left entry
    left=$(leftovers)
    for entry in $left; do
        case $entry in
        "$site"/.doc.php.??????)
            [ "$op" = save-rename ] && cmp -s "$entry" "$scratch/new" ||
                fail "left behind after a kill and the next start: $entry (not the whole new bytes of a save by rename)"
            ;;
        *) fail "left behind after a kill and the next start: $entry" ;;
        esac
    done
}

# Checks a trial that wrote FILE (old bytes OLD, new bytes NEW), whose driver ended with
# $status.
check_write() { # FILE OLD NEW
    local before after
    before=$(state_of "$1" "$2" "$3")
    case $status in
    0)
        [ "$before" = new ] || fail "ended normally, but the file holds its $before bytes"
        check_nothing_left "ended normally"
        ;;
    "$reported")
        [ "$before" != other ] || fail "reported a failure ($(head -c 200 "$err")) and left the file damaged"
        check_nothing_left "reported a failure"
        ;;
    "$killed")
        next_start
        [ "$status" -eq 0 ] || fail "the next start failed: $(head -c 200 "$err")"
        after=$(state_of "$1" "$2" "$3")
        if [ "$after" = other ]; then
            fail "the file holds neither its old nor its new bytes after the next start (after the kill: $before)"
        elif [ "$before" != other ] && [ "$after" != "$before" ]; then
            fail "the next start took the file from its $before bytes to its $after bytes"
        fi
        check_left_after_kill
        ;;
    *)
        fail "the driver ended with status $status: $(head -c 300 "$err")"
        ;;
    esac
}

# Each operation: setup_OP (fresh state, before each trial), folders_OP (whose calls are
# counted), run_OP FAULT-ARGS... (the trial) and check_OP (after it).

setup_save_rename() { fresh_document 1; }
folders_save_rename() { echo "$site"; }
run_save_rename() { faulty "$@" save "$doc" "$scratch/new"; }
check_save_rename() {
    check_write "$doc" "$scratch/old" "$scratch/new"
    check_links 1
}

setup_save_in_place() { fresh_document 2; }
folders_save_in_place() { echo "$site"; }
run_save_in_place() { faulty "$@" save "$doc" "$scratch/new"; }
check_save_in_place() {
    check_write "$doc" "$scratch/old" "$scratch/new"
    check_links 2
}

setup_journal() { fresh_document 2; }
folders_journal() { echo "$cache"; }
run_journal() { run_save_in_place "$@"; }
check_journal() { check_save_in_place; }

# A save in place killed before its second piece of new bytes: the file is part new.
setup_restore() {
    fresh_document 2
    faulty write 2 KILL "$site" save "$doc" "$scratch/new"
    [ "$status" -eq "$killed" ] || { echo "the save to restore was not cut short" >&2 && exit 1; }
    [ "$(state_of "$doc" "$scratch/old" "$scratch/new")" = other ] ||
        { echo "the save to restore left a whole file" >&2 && exit 1; }
}
folders_restore() { echo "$site:$cache"; }
run_restore() { faulty "$@" restore; }
# Whatever befell the restore, the next start gives the old bytes back.
check_restore() {
    case $status in
    0 | "$reported" | "$killed") ;;
    *) fail "the driver ended with status $status: $(head -c 300 "$err")" ;;
    esac
    local before after trial_status=$status
    before=$(state_of "$doc" "$scratch/old" "$scratch/new")
    [ "$status" -ne 0 ] || [ "$before" = old ] || fail "restore ended normally, the file holds $before bytes"
    clean restore
    [ "$status" -eq 0 ] || fail "the next start's restore failed: $(head -c 200 "$err")"
    after=$(state_of "$doc" "$scratch/old" "$scratch/new")
    [ "$after" = old ] || fail "the file holds $after bytes after the next start (before it: $before)"
    check_links 2
    if [ "$trial_status" -eq "$killed" ]; then
        check_left_after_kill
    else
        check_nothing_left "the restore and the next start ended"
    fi
}

setup_recovery_copy() { empty_folders; }
folders_recovery_copy() { echo "$copies"; }
run_recovery_copy() { faulty "$@" recovery-copy "$copies"; }
# The copy found is the last one reported written, or after a kill the one being written.
check_recovery_copy() {
    local written expected found
    written=$(grep -c '^written' "$out")
    case $status in
    0)
        expected=4
        check_nothing_left "ended normally"
        ;;
    "$reported")
        # A copy whose folder could not be synced after its rename counts as not written,
        # yet its name may have reached the disk, with its whole text.
        expected=$written
        awk -v a="$action" -v f="$copies" '$3 == a && $4 == f { found = 1 } END { exit !found }' \
            "$count" && expected="$written $((written + 1))"
        check_nothing_left "reported a failure"
        ;;
    "$killed") expected="$written $((written + 1))" ;;
    *)
        fail "the driver ended with status $status: $(head -c 300 "$err")"
        return
        ;;
    esac
    local trial_status=$status
    clean recover "$copies"
    found=$(head -n 1 "$out")
    [ "$found" = none ] && found=0
    [[ " $expected " == *" $found "* ]] ||
        fail "recovered copy: '$found', expected one of: $expected (status $trial_status, $written written)"
    [ "$trial_status" -ne "$killed" ] || check_left_after_kill
}

setup_settings() {
    empty_folders
    cp "$scratch/settings-old" "$settings_file"
}
folders_settings() { echo "$home"; }
run_settings() { faulty "$@" settings "$settings_file" 2; }
check_settings() { check_write "$settings_file" "$scratch/settings-old" "$scratch/settings-new"; }

# The settings file's old and new bytes, from clean runs.
mkdir -p "$home"
clean settings "$settings_file" 1 && mv "$settings_file" "$scratch/settings-old" &&
    cp "$scratch/settings-old" "$settings_file" && clean settings "$settings_file" 2 &&
    mv "$settings_file" "$scratch/settings-new" ||
    { echo "the settings driver failed: $(cat "$err")" >&2 && exit 1; }

for op in "${operations[@]}"; do
    fn=${op//-/_}
    # How many calls of each kind a run without faults makes.
    before=$failures
    trial="$op (counting)"
    kind=all action=none
    "setup_$fn"
    rm -f "$count"
    "run_$fn" "$kind" 0 "$action" "$("folders_$fn")"
    "check_$fn"
    [ -s "$count" ] || fail "no calls counted"
    declare -A calls=()
    [ -s "$count" ] && while read -r kind n; do calls[$kind]=$n; done < <(awk '{ n[$1]++ } END { for (k in n) print k, n[k] }' "$count")
    trials=0
    for kind in $(printf '%s\n' "${!calls[@]}" | sort); do
        for action in "${actions[@]}"; do
            last=${calls[$kind]}
            for ((n = 1; n <= last; n++)); do
                trial="$op: $action at $kind call $n of $last"
                "setup_$fn"
                rm -f "$count"
                "run_$fn" "$kind" "$n" "$action" "$("folders_$fn")"
                grep -q " $action " "$count" 2>/dev/null || fail "the call was never reached"
                "check_$fn"
                trials=$((trials + 1))
            done
        done
    done
    summary=$(for kind in $(printf '%s\n' "${!calls[@]}" | sort); do printf '%s %s, ' "$kind" "${calls[$kind]}"; done)
    if [ "$failures" -eq "$before" ]; then
        echo "$op: $trials trials (calls: ${summary%, }; each failed with ${actions[*]}), all holding"
    else
        echo "$op: $trials trials (calls: ${summary%, }), $((failures - before)) failed"
    fi
    unset calls
done
[ "$notes" -eq 0 ] || echo "$notes notes (files left behind where removing them failed)"
[ "$failures" -eq 0 ] || {
    echo "$failures trials failed" >&2
    exit 1
}
