#!/usr/bin/env bash
# The Find dialog in the real program under openbox, by keyboard, with a file given on the
# command line:
# - a match the dialog would cover is shown whole: the dialog moves off it, and opens
#   again where it was, also where it was moved to, without drifting;
# - a match right of the view is scrolled wholly into view;
# - after the dialog's message box the keys go to the dialog, not to the document (Find's
#   "Text was not found!" and Replace all's count).
# The selection is found on the screen by its colour, measured first on a known selection.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
start_display

key() { xdotool key --clearmodifiers "$@"; }
active() { xdotool getactivewindow 2>/dev/null || true; }
wait_active_id() { wait_focus "$1"; }
# Waits until a window other than $1 is active; prints its id.
wait_other_active() {
    local id
    for _ in $(seq 600); do
        id=$(active)
        [ -n "$id" ] && [ "$id" != "$1" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}

# Starts the program on file $1, with a home of its own ($2).
start_on() { start_program "$program" "$2" "$1"; }

# Window $1's frame on the screen as "x y w h".
frame_of() {
    window_origin "$1"
    local extents
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r fl fr ft fb <<<"${extents:-0,0,0,0}"
    echo "$((win_x - fl)) $((win_y - ft)) $((win_w + fl + fr)) $((win_h + ft + fb))"
}

# Screen box "x y w h" of the pixels of colour $1 inside window $2's client area, leaving
# out the frame "x y w h" given as $3 (the dialog, whose own widgets may share the
# colour); "none" when there are none.
colour_box() {
    window_origin "$2"
    local mask=""
    if [ -n "${3:-}" ]; then
        read -r mx my mw mh <<<"$3"
        mask="-fill black -draw \"rectangle $((mx - win_x)),$((my - win_y)) $((mx - win_x + mw - 1)),$((my - win_y + mh - 1))\""
    fi
    import -window root "$work/shot.png"
    local box
    box=$(eval convert "$work/shot.png" -crop "${win_w}x${win_h}+${win_x}+${win_y}" +repage \
        -fill black +opaque "'$1'" -fill white -opaque "'$1'" "$mask" -format '%@' info:)
    # An image with nothing to trim reports its whole self at 0,0 or a 0x0 box.
    case "$box" in
    0x0* | "${win_w}x${win_h}+0+0") echo none ;;
    *) sed -E "s/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\3 \4 \1 \2/" <<<"$box" |
        awk -v x="$win_x" -v y="$win_y" '{ print $1 + x, $2 + y, $3, $4 }' ;;
    esac
}

# Waits until the screen stops changing (moves and repaints done): two screenshots 0.2 s
# apart are the same. The caret's blinking only delays this.
wait_still() {
    import -window root "$work/still-a.png"
    for _ in $(seq 150); do
        sleep 0.2
        import -window root "$work/still-b.png"
        compare -metric AE "$work/still-a.png" "$work/still-b.png" null: 2>/dev/null && return 0
        mv "$work/still-b.png" "$work/still-a.png"
    done
    return 1
}

overlap() { # two boxes "x y w h": true when they share a pixel
    read -r ax ay aw ah <<<"$1"
    read -r bx by bw bh <<<"$2"
    [ "$ax" -lt $((bx + bw)) ] && [ "$bx" -lt $((ax + aw)) ] && [ "$ay" -lt $((by + bh)) ] && [ "$by" -lt $((ay + ah)) ]
}

# --- The hidden match and the wide line.
doc="$work/find.php"
for i in $(seq 11); do echo "\$v$i = 1;"; done >"$doc"
echo '$variable_number_twelve = $hidden_match + 1;' >>"$doc"
printf "\$a = '%s'; \$needle_value = 42;\n" "$(printf 'x%.0s' $(seq 95))" >>"$doc"
start_on "$doc" "$work/home1"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
focus_window "$main" || fail "main window not active"

# The selection's colour and a character's width: select the 8 characters of line 1; what
# changes on the screen is the selection, mostly its background.
wait_still || fail "the screen does not settle"
import -window root "$work/before.png"
key shift+End
changed=""
for _ in $(seq 300); do
    sleep 0.1
    import -window root "$work/after.png"
    # The window above its status bar, whose text changes too.
    window_origin "$main"
    changed=$(convert "$work/before.png" "$work/after.png" -compose difference -composite \
        -crop "${win_w}x$((win_h / 2))+${win_x}+${win_y}" +repage \
        -colorspace gray -threshold 0 -format '%@' info:)
    [ -n "$changed" ] && [ "${changed%%x*}" -gt 20 ] && break
done
read -r cw ch cx cy <<<"$(sed -E 's/^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$/\1 \2 \3 \4/' <<<"$changed")"
# Of the most frequent colours there, the one that forms a box of one line and 8
# characters: the selection's background.
sel_colour=""
for c in $(convert "$work/after.png" -crop "${cw}x${ch}+$((cx + win_x))+$((cy + win_y))" +repage \
    -format %c histogram:info:- | sort -rn | head -n 4 | grep -o '#[0-9A-Fa-f]\{6\}'); do
    box=$(colour_box "$c" "$main")
    [ "$box" = none ] && continue
    read -r _ _ w line_h <<<"$box"
    if [ "$line_h" -ge 8 ] && [ "$line_h" -le 30 ] && [ "$w" -ge 36 ] && [ "$w" -le 130 ]; then
        sel_colour=$c
        break
    fi
done
[ -n "$sel_colour" ] || fail "no selection found on the screen (changed: $changed)"
# The caret and smoothed edges take a pixel or two off the selection's ends.
char_w=$(((w + 4) / 8))
# True when width $1 is that of $2 characters, give or take the ends.
chars_wide() { [ "$1" -ge $(($2 * char_w - 4)) ] && [ "$1" -le $(($2 * char_w + 2)) ]; }
echo "selection colour $sel_colour, character width $char_w, line height $line_h"
key Home

# The match on line 12, under the dialog where it opens: shown whole, not covered.
key ctrl+f
dialog=$(wait_window '^Find$') || fail "Ctrl+F opened no Find dialog"
wait_active_id "$dialog" || fail "Find dialog not active"
opened=$(frame_of "$dialog")
xdotool type --delay 20 'hidden_match'
key Return
wait_active_id "$main" || fail "the editor did not get the keyboard back"
# The dialog moves once the program has the match's place; on a busy machine that may come
# after the screen was still for a moment. Wait until it has moved off, or give up.
for _ in $(seq 50); do
    wait_still || fail "the screen does not settle"
    placed=$(frame_of "$dialog")
    match=$(colour_box "$sel_colour" "$main" "$placed")
    if [ "$match" != none ]; then
        read -r mx my mw mh <<<"$match"
        chars_wide "$mw" 12 && [ "$mh" -eq "$line_h" ] && ! overlap "$match" "$placed" && break
    fi
    sleep 0.2
done
[ "$match" != none ] || fail "the match is hidden (dialog at $placed, opened at $opened)"
read -r mx my mw mh <<<"$match"
chars_wide "$mw" 12 && [ "$mh" -eq "$line_h" ] ||
    fail "the match shows as $match, not 12 characters wide (dialog at $placed)"
overlap "$match" "$placed" && fail "dialog $placed overlaps the match $match"
echo "hidden match: dialog opened at $opened, moved to $placed, match at $match"

# Shown again: where it was. Moved by the window manager: stays there. No drift.
again() {
    focus_window "$dialog" || fail "Find dialog not active"
    key Escape
    wait_gone "$dialog" || fail "Escape left the Find dialog open"
    wait_active_id "$main" || fail "main window not active after Escape"
    key ctrl+f
    dialog=$(wait_window '^Find$') || fail "Ctrl+F opened no Find dialog"
    wait_active_id "$dialog" || fail "Find dialog not active"
    wait_still || fail "the screen does not settle"
}
again
[ "$(frame_of "$dialog")" = "$placed" ] || fail "reopened at $(frame_of "$dialog"), was at $placed"
xdotool windowmove --sync "$dialog" 40 60
wait_still || fail "the screen does not settle"
moved=$(frame_of "$dialog")
for round in 1 2; do
    again
    [ "$(frame_of "$dialog")" = "$moved" ] || fail "round $round: reopened at $(frame_of "$dialog"), moved to $moved"
done
echo "reopening: stays at $placed, and at $moved after a move"

# The wide line: the match right of the view comes wholly into view.
xdotool type --delay 20 'needle_value'
key Return
wait_active_id "$main" || fail "the editor did not get the keyboard back"
wait_still || fail "the screen does not settle"
placed=$(frame_of "$dialog")
match=$(colour_box "$sel_colour" "$main" "$placed")
[ "$match" != none ] || fail "the wide line's match is not in view"
read -r mx my mw mh <<<"$match"
chars_wide "$mw" 12 || fail "the wide line's match shows as $match, not 12 characters wide"
echo "wide line: match at $match"
close_program

# --- Keys after a dialog's message box go to the dialog.
doc="$work/hello.php"
printf 'hello world\n' >"$doc"
start_on "$doc" "$work/home2"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
focus_window "$main" || fail "main window not active"
key ctrl+f
dialog=$(wait_window '^Find$') || fail "Ctrl+F opened no Find dialog"
wait_active_id "$dialog" || fail "Find dialog not active"
xdotool type --delay 20 'zzz'
key Return
box=$(wait_other_active "$dialog") || fail "no message box"
[ "$(window_name "$box")" = Find ] || fail "the box is '$(window_name "$box")'"
key Return
wait_active_id "$dialog" || fail "the keyboard went to $(window_name "$(active)"), not the Find dialog"
# Into the field: a new text to find, then Enter finds it; typing replaces the match.
key ctrl+a
xdotool type --delay 20 'world'
key Return
wait_active_id "$main" || fail "the find did not run from the field"
xdotool type --delay 20 'X'

key ctrl+h
dialog=$(wait_window '^Replace$') || fail "Ctrl+H opened no Replace dialog"
wait_active_id "$dialog" || fail "Replace dialog not active"
xdotool type --delay 20 'hello'
key Tab
xdotool type --delay 20 'bye'
for _ in 1 2 3 4 5 6 7; do key Tab; done
key space
box=$(wait_other_active "$dialog") || fail "no message box after Replace all"
[ "$(window_name "$box")" = Replace ] || fail "the box is '$(window_name "$box")'"
key Return
wait_active_id "$dialog" || fail "the keyboard went to $(window_name "$(active)"), not the Replace dialog"
xdotool type --delay 20 'abc'
key Escape
wait_active_id "$main" || fail "main window not active after the Replace dialog closed"
key ctrl+s
wait_until 60 '[ "$(cat "$doc")" = "bye X" ]'
[ "$(cat "$doc")" = "bye X" ] || fail "the document holds '$(cat "$doc")'"
wait_name "$main" Torvane || fail "caption after saving: $(window_name "$main")"
close_program
echo "find dialog: match uncovered, place kept, wide match in view, keys back in the dialog"
