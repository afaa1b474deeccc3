# Sourced by the real-window tests: a private X display under Xvfb with openbox as the
# window manager, the program started on it, and helpers to find its windows.
# Needs: $1 the program. Sets DISPLAY, $work (a scratch folder removed on exit), $app_pid.

work=$(mktemp -d)
xvfb_pid=
wm_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -s "$work/app.log" ] && sed 's/^/  app: /' "$work/app.log" >&2
    exit 1
}

# Starts Xvfb on a display number it picks itself (tests running side by side never
# share one), with openbox.
start_display() {
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 300); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$work/display")"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
    openbox --sm-disable >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
}

# Starts the program ($1) with a fresh home folder (or the folder $2).
start_program() {
    local home=${2:-"$work/home"}
    mkdir -p "$home" "$work/run" && chmod 700 "$work/run"
    (unset QT_QPA_PLATFORM; HOME="$home" XDG_RUNTIME_DIR="$work/run" exec "$1") >"$work/app.log" 2>&1 &
    app_pid=$!
}

# Waits (up to $2 tenths of a second, default 300) until a visible window's name matches
# $1; prints its id.
wait_window() {
    local id=""
    for _ in $(seq "${2:-300}"); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
window_name() { xdotool getwindowname "$1"; }

# Waits until window $1's name is $2.
wait_name() {
    for _ in $(seq 100); do [ "$(window_name "$1")" = "$2" ] && return 0; sleep 0.1; done
    return 1
}

# Colour (#rrggbb) of the screen pixel at $1,$2 (root window coordinates).
pixel() {
    xwd -root -silent | convert xwd:- -crop "1x1+$1+$2" -depth 8 txt:- |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr 'A-F' 'a-f'
}

# Window $1's client area on the screen: sets win_x, win_y, win_w and win_h. (xdotool's
# own figures count the frame in under some window managers.)
window_origin() {
    local info
    info=$(xwininfo -id "$1")
    win_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    win_y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    win_w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    win_h=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# Saves the document through Ctrl+S and the Save As dialog as $1.
save_as() {
    xdotool key --clearmodifiers ctrl+s
    local dialog
    # On a heavily loaded machine the first Ctrl+S has been seen to go missing before
    # the window had settled; one more press tells a lost key from a missing dialog.
    dialog=$(wait_window '^Save file as$' 150) || {
        echo "note: no Save As dialog after Ctrl+S, pressing it again" >&2
        xdotool key --clearmodifiers ctrl+s
        dialog=$(wait_window '^Save file as$') || fail "Save As dialog did not appear"
    }
    sleep 0.3
    xdotool type --delay 10 "$1"
    xdotool key Return
    for _ in $(seq 200); do [ -f "$1" ] && break; sleep 0.1; done
    [ -f "$1" ] || fail "no file written"
}

# Ends the program (nothing unsaved) through Alt+F4.
close_program() {
    xdotool key --clearmodifiers alt+F4
    wait_exit
}

# Waits for the program to end; fails unless its status is 0.
wait_exit() {
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app_pid" 2>/dev/null; then fail "program still running"; fi
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status"
}
