#!/usr/bin/env bash
# Long work in the real window: opening a big file goes on beside the event loop, with its
# progress in the status bar, and can be cancelled; so can a save.
#
# - A 100 MB file opened over an edited small document, its reads slowed down by the fault
#   library (tests/faults/FaultPreload.cpp, DELAY) so that the load stays under way long
#   enough on any machine: while it loads, the window is
#   painted and the status bar shows the progress bar (a screenshot is kept in the
#   failure folder), Alt+F opens the File menu within a second with nothing highlighted
#   (its first item is disabled; Return quits nothing), one Escape closes it and the next
#   cancels the load, and the small document is as it was: its name, its modified marker and, saved
#   with Ctrl+S, its bytes.
# - A save of a 40 MB document whose writes the fault library slows down: Escape while it writes leaves the file on disk
#   byte for byte the old one, with nothing else beside it, and the document unsaved.
# Usage: long_work.sh PROGRAM FAULT-LIBRARY
set -euo pipefail
program=$1
fault_library=$2
source "$(dirname "$0")/session.sh"
start_display
shots=${TORVANE_FAILURE_DIR:-/tmp}
mkdir -p "$shots"

# ---- helpers of this script

# $1 bytes of the line $2 repeated ('yes' ends on a broken pipe once head has enough).
repeated() { (set +o pipefail; yes "$2" | head -c "$1"); }

# True when the strip of the status bar of window $1 shows the progress bar's chunk: a
# run of the highlight colour (blue well above red) at the bar's right end.
progress_shown() {
    window_origin "$1"
    import -window root -crop "$((win_w / 2))x16+$((win_x + win_w / 2))+$((win_y + win_h - 18))" \
        -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]' 'NR > 1 && $5 - $3 > 100 { n++ } END { exit !(n > 20) }'
}

# True when menu $1 shows an item highlighted: a run of the highlight colour across its
# right half, where no item has an icon.
menu_highlighted() {
    window_origin "$1"
    import -window root -crop "$((win_w / 2))x${win_h}+$((win_x + win_w / 2))+${win_y}" \
        -depth 8 txt:- 2>/dev/null |
        awk -F'[(),]' 'NR > 1 && $5 - $3 > 100 { n++ } END { exit !(n > 200) }'
}

# True when the menu bar of window $1 is painted (its background is not black).
menu_bar_painted() {
    window_origin "$1"
    [ "$(pixel "$((win_x + win_w - 20))" "$((win_y + 8))")" != "#000000" ]
}

# ---- A load cancelled

small="$work/small.php"
printf '<?php\necho 1;\n' >"$small"
mkdir -p "$work/big"
big="$work/big/big-100MB.php"
repeated 100000000 "<?php echo 'a line of PHP' . \$text; // with a comment ?>" >"$big"

LD_PRELOAD="$fault_library" TORVANE_FAULT_FOLDERS="$work/big" TORVANE_FAULT_KIND=read \
    TORVANE_FAULT_AT=1 TORVANE_FAULT_ACTION=DELAY TORVANE_FAULT_DELAY_MS=100 \
    start_program "$program" "$work/home" "$small"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
focus_window "$main" || fail "the main window does not take the focus"
xdotool type --delay 20 'x'
wait_name "$main" "Torvane *" || fail "typing did not reach the editor"

xdotool key --clearmodifiers ctrl+o
answer '^Save changes\?$' alt+n
dialog=$(wait_window '^Open existing file$') || fail "Open dialog did not appear"
wait_focus "$dialog" || fail "the Open dialog does not take the focus"
xdotool type --delay 10 "$big"
xdotool key Return
wait_gone "$dialog" || fail "Open dialog did not close"
wait_until 60 'progress_shown "$main"' || fail "no progress bar while the big file loads"
import -window root "$shots/long_work-loading.png"
note "loading: screenshot in $shots/long_work-loading.png"
menu_bar_painted "$main" || fail "the window is not painted while the file loads"

focus_window "$main" || fail "the main window does not take the focus while loading"
before=$(visible_windows)
pressed=$(elapsed_ms)
xdotool key --clearmodifiers alt+f
menu=$(wait_new_window "$before" 30) || fail "Alt+F opened no menu while the file loads"
took=$(($(elapsed_ms) - pressed))
note "the File menu opened $took ms after Alt+F"
progress_shown "$main" || fail "the load ended before the menu opened: nothing was shown"
# Users see the menu within 0.3 s. What is measured here also holds starting xdotool and
# polling for the window (50 ms steps, each a few processes); a loaded 2-core machine
# running other tests beside this one stretches both. A second keeps that margin and still
# fails a window whose thread the load holds for a visible while.
[ "$took" -le 1000 ] || fail "the File menu opened $took ms after Alt+F while the file loads"
# New is disabled: the menu, opened by keys, highlights nothing, and Return quits nothing.
wait_until 10 'window_origin "$menu"; [ "$(pixel "$((win_x + win_w - 5))" "$((win_y + win_h / 2))")" != "#000000" ]' ||
    fail "the File menu is not painted"
menu_highlighted "$menu" && fail "the File menu opened with an item highlighted while the file loads"
xdotool key Return
# One Escape closes the menu and gives the keys back to the window.
xdotool key Escape
wait_gone "$menu" || fail "Escape did not close the menu"
kill -0 "$app_pid" 2>/dev/null && window_visible "$main" ||
    fail "Return in the File menu ended the program while the file loads"
progress_shown "$main" || fail "Return in the File menu ended the load"

xdotool key Escape
wait_until 30 '! progress_shown "$main"' || fail "Escape did not cancel the load"
[ "$(window_name "$main")" = "Torvane *" ] || fail "the modified marker changed: $(window_name "$main")"
xdotool key --clearmodifiers ctrl+s
wait_file "$small" "printf 'x<?php\\necho 1;\\n'" ||
    fail "the previous document's bytes or name changed: $(od -c "$small" | head -3)"
wait_name "$main" "Torvane" || fail "caption after saving: $(window_name "$main")"
close_program
rm -f "$big"

# ---- A save cancelled

site="$work/site"
mkdir -p "$site"
doc="$site/save.php"
repeated 40000000 "<?php echo 'the old content of the file'; ?>" >"$doc"
cp "$doc" "$work/old.php"
rm -f "$work/arm"
LD_PRELOAD="$fault_library" TORVANE_FAULT_FOLDERS="$site" TORVANE_FAULT_ARM="$work/arm" \
    TORVANE_FAULT_KIND=write TORVANE_FAULT_AT=1 TORVANE_FAULT_ACTION=DELAY \
    TORVANE_FAULT_DELAY_MS=100 start_program "$program" "$work/home" "$doc"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
focus_window "$main" || fail "the main window does not take the focus"
# Keys reach the editor once the document has loaded.
wait_until 60 'xdotool type N; sleep 0.2; [ "$(window_name "$main")" = "Torvane *" ]' ||
    fail "typing did not reach the editor"
touch "$work/arm"
xdotool key --clearmodifiers ctrl+s
wait_until 60 'progress_shown "$main"' || fail "no progress bar while the document is saved"
focus_window "$main" || fail "the main window does not take the focus while saving"
xdotool key Escape
wait_until 30 '! progress_shown "$main"' || fail "Escape did not cancel the save"
cmp -s "$work/old.php" "$doc" || fail "the cancelled save changed the file"
[ "$(find "$site" -mindepth 1 | wc -l)" -eq 1 ] || fail "left beside the file: $(ls -a "$site")"
[ "$(window_name "$main")" = "Torvane *" ] || fail "a cancelled save marked the document saved"
rm -f "$work/arm"
note "both cancelled; closing"
xdotool key --clearmodifiers alt+F4
answer '^Save changes\?$' alt+n
wait_exit
