#!/usr/bin/env bash
# Find, Replace all and Comment/Uncomment in the real program under Xvfb with openbox, by
# keyboard alone: Ctrl+F, a word, Enter selects the match in the editor (typing replaces
# it); Ctrl+H with Replace all; Ctrl+/ on two selected lines; the saved file has the
# expected bytes. Run once with the US layout and once with the German one.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
layout=none
fail() {
    echo "FAIL ($layout): $*" >&2
    xwd -root -silent 2>/dev/null | convert xwd:- "${TORVANE_SHOT:-/tmp/torvane-find-fail.png}" 2>/dev/null || true
    exit 1
}
start_display

active_name() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
wait_active() {
    for _ in $(seq 50); do [[ "$(active_name)" =~ $1 ]] && return 0; sleep 0.1; done
    return 1
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.2; }

session() {
    layout=$1
    setxkbmap "$layout"
    setxkbmap -query | grep -q "^layout: *$layout\$" || fail "layout $layout not set"
    start_program "$program" "$work/home-$layout"

    main=$(wait_window '^Torvane$') || fail "main window did not appear"
    xdotool windowactivate --sync "$main"
    wait_active '^Torvane' || fail "main window not active"
    xdotool type --delay 20 'alpha beta'
    key Return
    xdotool type --delay 20 'gamma beta'
    key Return
    xdotool type --delay 20 'delta'

    # Find: the match is selected in the editor, which has the focus: typing replaces it.
    key ctrl+f
    wait_active '^Find$' || fail "Ctrl+F opened no Find dialog (active: $(active_name))"
    xdotool type --delay 20 'BETA'
    key Return
    wait_active '^Torvane' || fail "the editor did not get the focus back (active: $(active_name))"
    xdotool type --delay 20 'X'

    # Replace all "a" by "4" (Tab from the "Replace" field: three boxes, the direction,
    # Find more, Replace, Replace all).
    key ctrl+h
    wait_active '^Replace$' || fail "Ctrl+H opened no Replace dialog (active: $(active_name))"
    xdotool type --delay 20 'a'
    key Tab
    xdotool type --delay 20 '4'
    for _ in 1 2 3 4 5 6 7; do key Tab; done
    key space
    sleep 0.5
    box=$(xdotool getactivewindow)
    xdotool getactivewindow getwindowgeometry >/dev/null
    [ "$(window_name "$box")" = "Replace" ] || fail "no Replace message box (active: $(active_name))"
    key Return
    sleep 0.3

    # Close the Replace dialog: the keyboard is back in the editor.
    key Escape
    wait_active '^Torvane' || fail "main window not active after the Replace dialog closed"

    # Comment the first two lines: from the top, Shift+Down selects into line 2.
    key ctrl+Home
    key shift+Down
    key ctrl+slash

    target="$work/saved-$layout.php"
    save_as "$target"
    printf '//4lph4 X\n//g4mm4 bet4\ndelt4\n' | cmp - "$target" ||
        fail "file bytes differ: $(od -c "$target" | head -5)"

    wait_active '^Torvane' || fail "main window not active after saving"
    close_program
    echo "find and replace ($layout): found, typed over, replaced all, commented, saved"
}

session us
session de
