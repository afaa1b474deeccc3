#!/usr/bin/env bash
# Selected text as other X clients see it: text selected in the program is the X11
# primary selection byte for byte (UTF-8, an invalid byte, a NUL), also after the
# selection was dropped and the text around it edited; Ctrl+C puts the same bytes on the
# clipboard; a middle click in the editor pastes them.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
start_display

doc="$work/bytes.php"
printf '<?php $a = "Gr\xc3\xbc\xc3\x9fe \xe2\x82\xac";\n// raw \xff byte and a \x00 NUL\necho 1;\n' >"$doc"
# What Ctrl+A selects: the text, no final LF. What Shift+Down, Shift+End from the start
# selects: the first two lines.
head -c -1 "$doc" >"$work/all"
head -c -9 "$doc" >"$work/selected"

# Waits (up to 30 s) until `xclip -o -selection $1` gives the bytes of file $2.
wait_selection() {
    for _ in $(seq 300); do
        xclip -o -selection "$1" >"$work/got" 2>/dev/null && cmp -s "$work/got" "$2" && return 0
        sleep 0.1
    done
    return 1
}
got() { od -c "$work/got" | head -5; }
active_name() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
wait_active() {
    for _ in $(seq 100); do [[ "$(active_name)" =~ $1 ]] && return 0; sleep 0.1; done
    return 1
}

start_program "$program"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
xdotool windowactivate --sync "$main"
wait_active '^Torvane$' || fail "main window not active"
xdotool key --clearmodifiers ctrl+o
wait_window '^Open existing file$' >/dev/null || fail "Open dialog did not appear"
wait_active '^Open existing file$' || fail "Open dialog not active"
xdotool type --delay 10 "$doc"
xdotool key Return
wait_active '^Torvane$' || fail "Open dialog did not close"

# The whole text, then the first two lines.
xdotool key --clearmodifiers ctrl+a
wait_selection primary "$work/all" || fail "primary selection after Ctrl+A: $(got)"
xdotool key --clearmodifiers ctrl+Home shift+Down shift+End
wait_selection primary "$work/selected" || fail "primary selection of two lines: $(got)"
xclip -o -selection primary -t 'text/plain;charset=utf-8' | cmp -s - "$work/selected" ||
    fail "primary selection as text/plain;charset=utf-8 differs"

# Ctrl+C fills the clipboard with the same bytes.
xdotool key --clearmodifiers ctrl+c
wait_selection clipboard "$work/selected" || fail "clipboard after Ctrl+C: $(got)"

# The selection dropped (caret at its end), text typed after it and before it: the
# primary selection still holds what was selected. Typed into it, still the same.
xdotool key --clearmodifiers End
xdotool type --delay 20 'Z'
xdotool key --clearmodifiers ctrl+Home
xdotool type --delay 20 'Y'
wait_name "$main" "Torvane *" || fail "typing did not reach the editor"
xdotool key --clearmodifiers Right Right
xdotool type --delay 20 'X'
wait_selection primary "$work/selected" || fail "primary selection after edits: $(got)"

# A middle click in the text pastes the primary selection there; the saved file is the
# edited text with the selected bytes put in at one place.
printf 'Y<?X' >"$work/edited"
tail -c +3 "$work/selected" >>"$work/edited"
printf 'Z\necho 1;\n' >>"$work/edited"
window_origin "$main"
xdotool mousemove $((win_x + win_w / 2)) $((win_y + win_h / 2)) click 2
xdotool key --clearmodifiers ctrl+s
size=$(($(stat -c %s "$work/edited") + $(stat -c %s "$work/selected")))
for _ in $(seq 300); do [ "$(stat -c %s "$doc")" -eq "$size" ] && break; sleep 0.1; done
python3 - "$doc" "$work/edited" "$work/selected" <<'EOF' || fail "after a middle click: $(od -c "$doc" | head -8)"
import sys
saved, edited, selected = (open(p, "rb").read() for p in sys.argv[1:])
sys.exit(0 if any(saved[:k] + saved[k + len(selected):] == edited and saved[k:k + len(selected)] == selected
                  for k in range(len(saved) - len(selected) + 1)) else 1)
EOF
