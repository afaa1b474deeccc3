#!/usr/bin/env bash
# Find, Replace all and Comment/Uncomment in the real program under Xvfb with openbox, by
# keyboard alone: Ctrl+F, a word, Enter selects the match in the editor (typing replaces
# it); Ctrl+H with Replace all; Ctrl+/ on two selected lines; the saved file has the
# expected bytes. Run once with the US layout and once with the German one.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
layout=none
start_display

session() {
    layout=$1
    setxkbmap "$layout"
    setxkbmap -query | grep -q "^layout: *$layout\$" || fail "layout $layout not set"
    start_program "$program" "$work/home-$layout"

    main=$(wait_window '^Torvane$') || fail "($layout) main window did not appear"
    focus_window "$main" || fail "($layout) main window does not take the focus"
    xdotool type --delay 20 'alpha beta'
    xdotool key Return
    xdotool type --delay 20 'gamma beta'
    xdotool key Return
    xdotool type --delay 20 'delta'

    # Find: the match is selected in the editor, which has the focus: typing replaces it.
    xdotool key --clearmodifiers ctrl+f
    find=$(wait_window '^Find$') || fail "($layout) Ctrl+F opened no Find dialog"
    wait_focus "$find" || fail "($layout) the Find dialog does not take the focus"
    xdotool type --delay 20 'BETA'
    xdotool key Return
    wait_focus "$main" || fail "($layout) the editor did not get the focus back"
    xdotool type --delay 20 'X'

    # Replace all "a" by "4" (Tab from the "Replace" field: three boxes, the direction,
    # Find more, Replace, Replace all). The dialog and its message box share the
    # caption "Replace": the box is the window that was not there before.
    xdotool key --clearmodifiers ctrl+h
    replace=$(wait_window '^Replace$') || fail "($layout) Ctrl+H opened no Replace dialog"
    wait_focus "$replace" || fail "($layout) the Replace dialog does not take the focus"
    xdotool type --delay 20 'a'
    xdotool key Tab
    xdotool type --delay 20 '4'
    for _ in 1 2 3 4 5 6 7; do xdotool key Tab; done
    before=$(visible_windows)
    xdotool key space
    box=$(wait_new_window "$before") || fail "($layout) Replace all showed no message box"
    [ "$(window_name "$box")" = "Replace" ] || fail "($layout) the new window is '$(window_name "$box")'"
    wait_focus "$box" || fail "($layout) the message box does not take the focus"
    xdotool key Return
    wait_gone "$box" || fail "($layout) Return left the message box open"

    # Close the Replace dialog: the keyboard is back in the editor.
    focus_window "$replace" || fail "($layout) the Replace dialog does not take the focus back"
    xdotool key Escape
    wait_gone "$replace" || fail "($layout) Escape left the Replace dialog open"
    wait_focus "$main" || fail "($layout) main window not active after the Replace dialog closed"

    # Comment the first two lines: from the top, Shift+Down selects into line 2.
    xdotool key ctrl+Home
    xdotool key shift+Down
    xdotool key --clearmodifiers ctrl+slash

    target="$work/saved-$layout.php"
    save_as "$target"
    printf '//4lph4 X\n//g4mm4 bet4\ndelt4\n' | cmp - "$target" ||
        fail "($layout) file bytes differ: $(od -c "$target" | head -5)"

    wait_focus "$main" || fail "($layout) main window not active after saving"
    close_program
    echo "find and replace ($layout): found, typed over, replaced all, commented, saved"
}

session us
session de
