#!/usr/bin/env bash
# The whole program in a real X11 window with a window manager: type, see the caption
# change, save through the Save As dialog, open through the Open dialog and type on
# without a click, AltGr characters and bookmark digits on a German layout, the hidden
# gutter, a right click on the tool bar, close.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
start_display
start_program "$program"

main=$(wait_window '^Torvane$') || fail "main window did not appear"
xdotool type --delay 20 '<?php echo "hi";'
wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' after typing"

target="$work/saved.php"
save_as "$target"
printf '<?php echo "hi";\n' | cmp - "$target" || fail "file bytes differ"
wait_name "$main" "Torvane" || fail "caption is '$(window_name "$main")' after saving"

# Open through the dialog; the keys go to the editor at once, no click needed.
other="$work/other.php"
printf 'one\ntwo\n' >"$other"
xdotool key --clearmodifiers ctrl+o
wait_window '^Open existing file$' >/dev/null || fail "Open dialog did not appear"
sleep 0.3
xdotool type --delay 10 "$other"
xdotool key Return
sleep 0.5
xdotool key ctrl+End
xdotool type --delay 20 'three'
wait_name "$main" "Torvane *" || fail "typing after Open did not reach the editor"
xdotool key --clearmodifiers ctrl+s
sleep 0.5
printf 'one\ntwothree\n' | cmp - "$other" || fail "after Open: $(od -c "$other" | head -3)"

# A German layout: AltGr+Q types "@", Ctrl+Shift+1 sets bookmark 1 (Shift+1 is "!"),
# Alt+Q and Ctrl+; type nothing.
setxkbmap de
xdotool key ctrl+Home
xdotool key ctrl+shift+1
xdotool key ctrl+End
xdotool key ISO_Level3_Shift+q
xdotool key alt+q
xdotool key ctrl+odiaeresis
xdotool key ctrl+1
xdotool type --delay 20 'x'
xdotool key --clearmodifiers ctrl+s
sleep 0.5
setxkbmap us
printf 'xone\ntwothree@\n' | cmp - "$other" || fail "German layout: $(od -c "$other" | head -3)"

# The gutter hidden through View > Line Numbers: a changed line keeps the editor's
# background; no marker is painted across it.
xdotool key ctrl+Home
xdotool type --delay 20 'y'
xdotool key --clearmodifiers alt+v
sleep 0.3
xdotool key l
sleep 0.5
window_origin "$main"
# Far right on the first text line: below the menu bar (about 22 px) and tool bar (26).
colour=$(pixel $((win_x + win_w - 40)) $((win_y + 22 + 26 + 8)))
[ "$colour" = "#201e2f" ] || fail "changed line with the gutter hidden is $colour"
xdotool key --clearmodifiers alt+v
sleep 0.3
xdotool key l

# A right click on the tool bar opens nothing.
before=$(xdotool search --onlyvisible --name '.*' 2>/dev/null | sort)
xdotool mousemove $((win_x + win_w - 40)) $((win_y + 22 + 13)) click 3
sleep 0.5
after=$(xdotool search --onlyvisible --name '.*' 2>/dev/null | sort)
[ "$before" = "$after" ] || fail "a right click on the tool bar opened a window: $(comm -13 <(echo "$before") <(echo "$after") | while read -r w; do xdotool getwindowname "$w"; xwininfo -id "$w" | grep -E "Width|Height"; done)"
xdotool key Escape

# Close: ask to save, answer No, the program ends with status 0.
xdotool key --clearmodifiers alt+F4
prompt=$(wait_window '^Save changes\?$') || fail "no save prompt on close"
xdotool key n
wait_exit
echo "real window: typed, saved, opened and typed on, German layout, gutter, tool bar, closed"
