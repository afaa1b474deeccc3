#!/usr/bin/env bash
# The whole program in a real X11 window with a window manager: type, see the caption
# change, save through the Save As dialog, open through the Open dialog and type on
# without a click, AltGr characters and bookmark digits on a German layout, the hidden
# gutter, a column block with Shift+Alt and the arrows, a right click on the tool bar,
# close.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
start_display
start_program "$program"

main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$main" || fail "the main window does not take the focus"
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
dialog=$(wait_window '^Open existing file$') || fail "Open dialog did not appear"
wait_focus "$dialog" || fail "the Open dialog does not take the focus"
xdotool type --delay 10 "$other"
xdotool key Return
wait_gone "$dialog" || fail "the Open dialog stays open"
wait_focus "$main" || fail "the keyboard is not back in the main window after Open"
xdotool key ctrl+End
xdotool type --delay 20 'three'
wait_name "$main" "Torvane *" || fail "typing after Open did not reach the editor"
xdotool key --clearmodifiers ctrl+s
wait_file "$other" "printf 'one\ntwothree\n'" || fail "after Open: $(od -c "$other" | head -3)"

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
wait_file "$other" "printf 'xone\ntwothree@\n'" || fail "German layout: $(od -c "$other" | head -3)"
setxkbmap us

# The gutter hidden through View > Line Numbers: where it stood the editor's background
# shows, and a changed line keeps that background: no marker is painted across it.
xdotool key ctrl+Home
xdotool type --delay 20 'y'
window_origin "$main"
# Below the menu bar (about 22 px) and tool bar (26): the first text line, and an empty
# line further down where the gutter shows nothing but its own colour.
line1_y=$((win_y + 22 + 26 + 8))
gutter_x=$((win_x + 10))
gutter_y=$((win_y + 22 + 26 + 200))
wait_pixel "$gutter_x" "$gutter_y" "#efefef" || fail "the gutter is $last_pixel while shown"
view_menu_item() {
    local before
    before=$(visible_windows)
    xdotool key --clearmodifiers alt+v
    wait_new_window "$before" >/dev/null || fail "Alt+V opened no menu"
    xdotool key "$1"
}
view_menu_item l
wait_pixel "$gutter_x" "$gutter_y" "#201e2f" || fail "where the hidden gutter stood the screen is $last_pixel"
wait_pixel $((win_x + win_w - 40)) "$line1_y" "#201e2f" ||
    fail "changed line with the gutter hidden is $last_pixel"
view_menu_item l
wait_pixel "$gutter_x" "$gutter_y" "#efefef" || fail "the gutter is $last_pixel when shown again"

# Column selection with Shift+Alt and the arrows (keys a window manager may take for
# itself): a block one column wide over the two lines, right of "y", deleted.
xdotool key ctrl+Home Right
xdotool key shift+alt+Down shift+alt+Up shift+alt+Down
xdotool key shift+alt+Right shift+alt+Right shift+alt+Left
xdotool key Delete
xdotool key --clearmodifiers ctrl+s
wait_file "$other" "printf 'yone\ntothree@\n'" || fail "column block: $(od -c "$other" | head -3)"

# A right click on the tool bar opens nothing. The program handles its events in order:
# once a key typed after the click has reached the saved file, a menu opened by the click
# would be on the screen.
before=$(visible_windows)
xdotool mousemove $((win_x + win_w - 40)) $((win_y + 22 + 13)) click 3
xdotool key --clearmodifiers ctrl+End
xdotool type --delay 20 'z'
xdotool key --clearmodifiers ctrl+s
wait_file "$other" "printf 'yone\ntothree@z\n'" ||
    fail "the keys after a right click on the tool bar went elsewhere: $(od -c "$other" | head -3)"
after=$(visible_windows)
[ "$before" = "$after" ] || fail "a right click on the tool bar opened a window: $(comm -13 <(echo "$before") <(echo "$after") | while read -r w; do xdotool getwindowname "$w"; xwininfo -id "$w" | grep -E "Width|Height"; done)"

# Close: ask to save, answer No, the program ends with status 0.
xdotool key ctrl+Home
xdotool type --delay 20 'w'
wait_name "$main" "Torvane *" || fail "caption is '$(window_name "$main")' before closing"
xdotool key --clearmodifiers alt+F4
prompt=$(wait_window '^Save changes\?$') || fail "no save prompt on close"
wait_focus "$prompt" || fail "the save prompt does not take the focus"
xdotool key n
wait_exit
echo "real window: typed, saved, opened and typed on, German layout, gutter, column block, tool bar, closed"
