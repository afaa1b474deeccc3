#!/usr/bin/env bash
# The status bar read off the screen (OCR), at scale 1 and 2 and the window's usual size:
# the caret panel shows a big line and column whole, and the red note of copies that
# fail shows its reason, its long folder path shortened instead.
# Usage: status_bar.sh TORVANE
set -euo pipefail
program=$1
# Room for the window at scale 2: 1522 x 1020 pixels, at its designed place (706, 248).
screen_size=2560x1440x24
source "$(dirname "$0")/session.sh"
start_display

# 10,000,000 empty lines and a last line of 1,000,000 characters: Ctrl+End puts the caret
# at line 10000001, column 1000001.
head -c 10000000 /dev/zero | tr '\0' '\n' >"$work/tall.php"
head -c 1000000 /dev/zero | tr '\0' 'x' >>"$work/tall.php"
echo >>"$work/tall.php"

# The cache folder's path is long, and a file stands where its own folder should be.
deep="$work/a-folder-with-a-rather-long-name/another-one-below-it/and-a-third-one/cache"
mkdir -p "$deep"
echo "not a folder" >"$deep/torvane"

# Prints the text on the status bar of window $1 at scale $2, as OCR reads it.
status_text() {
    local scale=$2 shot="$work/bar.png" height
    window_origin "$1"
    height=$((19 * scale))
    import -window root -crop "${win_w}x${height}+${win_x}+$((win_y + win_h - height))" +repage \
        "$shot" 2>/dev/null || return 1
    convert "$shot" -resize "$((400 / scale))%" -colorspace Gray "$work/bar-big.png"
    tesseract "$work/bar-big.png" - --psm 7 2>/dev/null | tr -s ' ' | head -n 1
}
# Keeps the status bar's screenshot for the report of a failure.
keep_bar() {
    local dir=${TORVANE_FAILURE_DIR:-${TMPDIR:-/tmp}}
    mkdir -p "$dir" && cp "$work/bar.png" "$dir/torvane-status-bar-$1.png" &&
        echo "-- status bar: $dir/torvane-status-bar-$1.png" >&2
}

for scale in 1 2; do
    export QT_SCALE_FACTOR=$scale
    note "scale $scale"
    start_program "$program" "$work/home" "$work/tall.php"
    main=$(wait_window '^Torvane$') || fail "scale $scale: the main window did not appear"
    wait_focus "$main" || fail "scale $scale: the main window does not take the focus"
    window_origin "$main"
    [ "$win_w" = $((761 * scale)) ] || fail "scale $scale: the window is $win_w pixels wide"
    wait_until 60 '[[ "$(status_text "$main" "$scale")" == *tall.php* ]]' ||
        fail "scale $scale: the file name is not shown"
    xdotool key ctrl+End
    read_text=
    wait_until 60 'read_text=$(status_text "$main" "$scale"); [[ "$read_text" == Line\ 10000001* ]]' ||
        fail "scale $scale: no caret position after Ctrl+End: '$read_text'"
    [[ "$read_text" == "Line 10000001, Column 1000001 tall.php" ]] ||
        { keep_bar "caret-$scale"; fail "scale $scale: the status bar reads '$read_text'"; }

    close_program

    # Unsaved changes whose copy cannot be written: the note with its reason.
    XDG_CACHE_HOME=$deep start_program "$program" "$work/home"
    main=$(wait_window '^Torvane$') || fail "scale $scale: the main window did not appear"
    wait_focus "$main" || fail "scale $scale: the main window does not take the focus"
    xdotool type --delay 20 'unsaved'
    wait_until 60 'read_text=$(status_text "$main" "$scale"); [[ "$read_text" == *"not being kept"* ]]' ||
        { keep_bar "note-$scale"; fail "scale $scale: no note: '$read_text'"; }
    [[ "$read_text" == *'": it is not a folder'* ]] ||
        { keep_bar "note-$scale"; fail "scale $scale: the note's reason is not shown: '$read_text'"; }
    [[ "$read_text" == *…* || "$read_text" == *...* ]] || # OCR reads the ellipsis as dots
        { keep_bar "note-$scale"; fail "scale $scale: the path is not shortened: '$read_text'"; }
    note "scale $scale: '$read_text'"
    kill -KILL "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=
done
