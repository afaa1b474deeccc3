#!/usr/bin/env bash
# The real program with HOME unset and TMPDIR a folder every user can write to, as /tmp:
# another user has put TorvaneSettings.xml there as a link to a file of the user's. The
# window opens with its own values, and closing it leaves the linked file, and the
# folder, as they were: no settings, no copy of the file for everyone to read.
set -euo pipefail
program=$1
source "$(dirname "$0")/../x11/session.sh"
start_display

shared="$work/shared"
mkdir -p "$shared" "$work/run" && chmod 1777 "$shared" && chmod 700 "$work/run"
victim="$work/victim.txt"
printf 'not settings\n' >"$victim"
ln -s "$victim" "$shared/TorvaneSettings.xml"
# The link is another user's where this runs as root; the folder alone must stop it anyway.
[ "$(id -u)" -ne 0 ] || chown -h nobody "$shared/TorvaneSettings.xml"

(unset QT_QPA_PLATFORM HOME TEMP TMP; TMPDIR="$shared" XDG_RUNTIME_DIR="$work/run" exec "$program") \
    >>"$work/app.log" 2>&1 &
app_pid=$!
main=$(wait_window '^Torvane$' 60) || fail "no window"
close_program
[ "$(cat "$victim")" = "not settings" ] || fail "the linked file was written: $(head -c 200 "$victim")"
left=$(ls -A "$shared")
[ "$left" = "TorvaneSettings.xml" ] || fail "written in the shared folder: $left"
echo "HOME unset, shared TMPDIR: nothing read or written there"
