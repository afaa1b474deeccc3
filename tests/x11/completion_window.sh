#!/usr/bin/env bash
# Word completion in the real window, with a US and a German keyboard layout: a single
# fitting entry is put in at once; the pop-up narrows as letters are typed and Enter puts
# in the selected entry; Escape leaves the text as typed. The saved file shows the result.
set -euo pipefail
source "$(dirname "$0")/session.sh"
start_display

# Ctrl+Space and waits for the completion list to show; sets $popup.
complete_with_list() {
    local before
    before=$(visible_windows)
    xdotool key --clearmodifiers ctrl+space
    popup=$(wait_new_window "$before") || fail "layout $layout: Ctrl+Space showed no list"
}

for layout in us de; do
    setxkbmap "$layout"
    start_program "$1"
    main=$(wait_window '^Torvane$') || fail "main window did not appear"
    wait_focus "$main" || fail "the main window does not take the focus"
    xdotool type --delay 20 'strre'
    xdotool key --clearmodifiers ctrl+space
    xdotool key Return
    xdotool type --delay 20 'str'
    complete_with_list
    xdotool type --delay 20 'l'
    xdotool key Return
    wait_gone "$popup" || fail "layout $layout: Enter left the list open"
    xdotool key Return
    xdotool type --delay 20 'is_'
    complete_with_list
    xdotool key End Escape
    wait_gone "$popup" || fail "layout $layout: Escape left the list open"
    xdotool type --delay 20 ';'
    target="$work/saved-$layout.php"
    save_as "$target"
    printf 'strrev()\nstrlen()\nis_;\n' | cmp - "$target" ||
        fail "layout $layout: file holds $(od -c "$target" | head -5)"
    close_program
done
echo "completion window: completed in the real window (us, de)"
