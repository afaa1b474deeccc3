# Shared steps of the real-window tests: a private Xvfb display with the openbox window
# manager (users have one), the program started on it, windows found by name, keys,
# pixels read back from the screen. Source it; call x11_start first.

x11_work=$(mktemp -d)
x11_xvfb_pid=
x11_wm_pid=
app_pid=

x11_cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$x11_wm_pid" ] && kill "$x11_wm_pid" 2>/dev/null || true
    [ -n "$x11_xvfb_pid" ] && kill "$x11_xvfb_pid" 2>/dev/null || true
    rm -rf "$x11_work"
}
trap x11_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$x11_work/app.log" ] && sed 's/^/  app: /' "$x11_work/app.log" >&2
    exit 1
}

# Starts Xvfb on a free display and openbox on it; exports DISPLAY.
x11_start() {
    local display=100
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do
        display=$((display + 1))
    done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$x11_work/xvfb.log" 2>&1 &
    x11_xvfb_pid=$!
    export DISPLAY=":$display"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
    openbox --sm-disable >"$x11_work/openbox.log" 2>&1 &
    x11_wm_pid=$!
    for _ in $(seq 50); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
        sleep 0.1
    done
    unset QT_QPA_PLATFORM
}

# Starts the program (path $1) with a fresh HOME (or $2) in the background.
x11_run() {
    local home=${2:-"$x11_work/home"}
    mkdir -p "$home" "$x11_work/run" && chmod 700 "$x11_work/run"
    HOME="$home" XDG_RUNTIME_DIR="$x11_work/run" "$1" >"$x11_work/app.log" 2>&1 &
    app_pid=$!
}

# Waits until a visible window's name matches $1; prints its id.
wait_window() {
    local id=""
    for _ in $(seq 300); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ] &&
            { echo "$id"; return 0; }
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

# Top-left corner of window $1's client area on the screen and its size: sets win_x,
# win_y, win_w and win_h. (xdotool's own figures count the frame in under some window
# managers.)
window_origin() {
    local info
    info=$(xwininfo -id "$1")
    win_x=$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")
    win_y=$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")
    win_w=$(sed -n 's/^ *Width: *//p' <<<"$info")
    win_h=$(sed -n 's/^ *Height: *//p' <<<"$info")
}

# Waits for the program to end; fails unless its status is 0.
wait_exit() {
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$app_pid" 2>/dev/null && fail "program still running"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status"
}
