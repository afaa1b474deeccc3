#!/usr/bin/env bash
# Word completion in the real window, with a US and a German keyboard layout: a single
# fitting entry is put in at once; the pop-up narrows as letters are typed and Enter puts
# in the selected entry; Escape leaves the text as typed. The saved file shows the result.
set -euo pipefail
source "$(dirname "$0")/session.sh"
start_display

for layout in us de; do
    setxkbmap "$layout"
    start_program "$1"
    main=$(wait_window '^Torvane$') || fail "main window did not appear"
    xdotool windowfocus --sync "$main"
    sleep 0.3
    xdotool type --delay 20 'strre'
    xdotool key --clearmodifiers ctrl+space
    xdotool key Return
    xdotool type --delay 20 'str'
    xdotool key --clearmodifiers ctrl+space
    sleep 0.3
    xdotool type --delay 20 'l'
    xdotool key Return
    xdotool key Return
    xdotool type --delay 20 'is_'
    xdotool key --clearmodifiers ctrl+space
    sleep 0.3
    xdotool key End Escape
    xdotool type --delay 20 ';'
    sleep 0.3
    target="$work/saved-$layout.php"
    save_as "$target"
    printf 'strrev()\nstrlen()\nis_;\n' | cmp - "$target" ||
        fail "layout $layout: file holds $(od -c "$target" | head -5)"
    xdotool windowfocus --sync "$main"
    close_program
done
echo "completion window: completed in the real window (us, de)"
