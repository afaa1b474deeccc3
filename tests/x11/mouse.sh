#!/usr/bin/env bash
# The mouse where users use it, in the real window, on a US and a German layout: a click on
# "File" opens the menu and Escape gives the keys straight back to the document; a click
# past the end of a line puts the caret there; File > Save As chosen by clicks; Replace all
# and the box after it answered by clicking their buttons; the title bar's close button
# asks to save the changes, and a click on No ends the program.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
start_display

doc="$work/doc.php"
printf 'one\ntwo\nthree\n' >"$doc"
start_program "$program" "$work/home" "$doc"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_focus "$main" || fail "the main window does not take the focus"

# The menu bar's titles and the text's lines, from the window's client area: the menu bar
# is about 22 px high, the tool bar 26 px.
window_origin "$main"
file_title_x=$((win_x + 15))
bar_y=$((win_y + 10))
text_top=$((win_y + 22 + 26))

# Saves with Ctrl+S and waits for the file to hold what printf makes of $1.
save_and_expect() {
    xdotool key --clearmodifiers ctrl+s
    wait_file "$doc" "printf '$1'" || fail "$2: the file holds $(od -c "$doc" | head -5)"
}

# The text's first column: where the gutter's colour gives way to the text's background on
# the second line (lines are 12 to 24 px high).
line2_y=$((text_top + 24))
text_x=$(import -window root -crop "${win_w}x1+${win_x}+${line2_y}" -depth 8 txt:- 2>/dev/null |
    awk -F'[ ,:]+' '!found && tolower($0) ~ /#201e2f/ { print $1; found = 1 }')
[ -n "$text_x" ] || fail "no text area on the second line"
text_x=$((win_x + text_x))

first='' second=''
for layout in us de; do
    setxkbmap "$layout"
    # File opened by a click, closed with one Escape: the next keys land in the text.
    focus_window "$main" || fail "the main window does not take the focus"
    xdotool key ctrl+Home
    before=$(visible_windows)
    xdotool mousemove "$file_title_x" "$bar_y" click 1
    menu=$(wait_new_window "$before" 10) || fail "a click on File opened no menu ($layout)"
    xdotool key Escape
    wait_gone "$menu" || fail "Escape did not close the File menu ($layout)"
    xdotool type --delay 20 'yz'
    first="yz$first"
    save_and_expect "${first}one\\n${second}two\\nthree\\n" "keys after Escape from the File menu ($layout)"

    # A click at the start of the second line puts the caret there.
    xdotool mousemove "$((text_x + 2))" "$line2_y" click 1
    xdotool type --delay 20 '@y'
    second="@y$second"
    save_and_expect "${first}one\\n${second}two\\nthree\\n" "keys after a click on the second line ($layout)"
done
expected="${first}one\\n${second}two\\nthree\\n"
setxkbmap us

# File > Save As by clicks: Save As is the fourth of the menu's five items.
before=$(visible_windows)
xdotool mousemove "$file_title_x" "$bar_y" click 1
menu=$(wait_new_window "$before" 10) || fail "a click on File opened no menu"
window_origin "$menu"
xdotool mousemove "$((win_x + win_w / 3))" "$((win_y + win_h * 7 / 10))" click 1
dialog=$(wait_window '^Save file as$') || fail "a click on Save As opened no dialog"
wait_focus "$dialog" || fail "the Save As dialog does not take the focus"
copy="$work/copy.php"
xdotool type --delay 10 "$copy"
xdotool key Return
wait_file "$copy" "printf '$expected'" || fail "Save As by clicks wrote $(od -c "$copy" | head -5)"
wait_gone "$dialog" || fail "the Save As dialog stays open"
doc=$copy # the document's file from now on

# Replace all by a click on its button (third in the dialog's right-hand column); the box
# that counts the replacements closes by a click on OK.
focus_window "$main" || fail "the main window does not take the focus"
xdotool key ctrl+Home
xdotool key --clearmodifiers ctrl+h
dialog=$(wait_window '^Replace$') || fail "Replace dialog did not appear"
wait_focus "$dialog" || fail "the Replace dialog does not take the focus"
xdotool type --delay 20 'y'
xdotool key Tab
xdotool type --delay 20 'Y'
click_button "$dialog" column 45 3
box=$(wait_until 10 'xdotool search --onlyvisible --name "^Replace$" | grep -qv "^$dialog\$"' &&
    xdotool search --onlyvisible --name '^Replace$' | grep -v "^$dialog\$" | head -n 1) ||
    fail "a click on Replace all gave no count"
wait_focus "$box" || fail "the count does not take the focus"
click_button "$box" row 24 1
wait_gone "$box" || fail "a click on OK did not close the count"
xdotool key Escape
wait_gone "$dialog" || fail "the Replace dialog stays open"
focus_window "$main" || fail "the main window does not take the focus after Replace"
save_and_expect "$(tr y Y <<<"$expected")" "Replace all by a click"

# The close button with unsaved changes: the save prompt; No, clicked, ends the program
# and leaves the file as it was saved.
xdotool type --delay 20 'unsaved'
wait_name "$main" "Torvane *" || fail "typing did not reach the editor"
click_close_button "$main"
prompt=$(wait_window '^Save changes\?$') || fail "no save prompt after a click on the close button"
wait_focus "$prompt" || fail "the save prompt does not take the focus"
click_button "$prompt" row 24 2
wait_exit
wait_file "$doc" "printf '$(tr y Y <<<"$expected")'" || fail "No wrote the file"
echo "mouse: menu by click and Escape, caret by click (us, de), Save As, Replace all and its count, close button and No"
