#!/usr/bin/env bash
# What the program writes in a fresh home folder, in the real program under openbox: after
# a start, the Open dialog opened and cancelled, a text typed and saved through the Save As
# dialog, and a close, the home holds only the document, the settings file and what is in
# the cache folder (~/.cache/torvane, the default place); no toolkit settings
# (~/.config/QtProject.conf) or other files.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
start_display

home="$work/fresh-home"
mkdir -p "$home"
# The cache folder at its default place, inside the home, as for a user who set nothing.
export XDG_CACHE_HOME="$home/.cache"
start_program "$program" "$home"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
focus_window "$main" || fail "the main window does not take the focus"

xdotool key --clearmodifiers ctrl+o
dialog=$(wait_window '^Open existing file$') || fail "Ctrl+O opened no dialog"
wait_focus "$dialog" || fail "the Open dialog does not take the focus"
xdotool key Escape
wait_gone "$dialog" || fail "Escape did not close the Open dialog"
focus_window "$main" || fail "the keyboard is not back in the main window after the dialog"

xdotool type --delay 20 '<?php echo 1;'
wait_name "$main" 'Torvane *' || fail "typing did not reach the document"
save_as "$home/page.php"
wait_name "$main" 'Torvane' || fail "the caption after Save As: $(window_name "$main")"
close_program

(cd "$home" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/written.txt"
unexpected=$(grep -vx -e 'page.php' -e 'TorvaneSettings.xml' -e '\.cache/torvane/.*' "$work/written.txt" || true)
[ -z "$unexpected" ] || fail "files written outside the documented places: $unexpected"
grep -qx 'page.php' "$work/written.txt" || fail "the document was not written"
grep -qx 'TorvaneSettings.xml' "$work/written.txt" || fail "the settings file was not written"
echo "fresh home: only the document, the settings file and the cache folder:"
sed 's/^/    /' "$work/written.txt"
