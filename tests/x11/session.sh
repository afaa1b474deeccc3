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

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a free display number, with openbox.
start_display() {
    local display=100
    while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$display"
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
    xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
    openbox >"$work/openbox.log" 2>&1 &
    wm_pid=$!
    sleep 0.5
}

# Starts the program with a fresh home folder.
start_program() {
    mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
    (unset QT_QPA_PLATFORM; HOME="$work/home" XDG_RUNTIME_DIR="$work/run" exec "$1") >"$work/app.log" 2>&1 &
    app_pid=$!
}

# Waits until a visible window's name matches $1; prints its id.
wait_window() {
    local id=""
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.1
    done
    return 1
}
window_name() { xdotool getwindowname "$1"; }

# Saves the document through Ctrl+S and the Save As dialog as $1.
save_as() {
    xdotool key --clearmodifiers ctrl+s
    local dialog
    dialog=$(wait_window '^Save file as$') || fail "Save As dialog did not appear"
    xdotool windowfocus --sync "$dialog"
    sleep 0.3
    xdotool type --delay 10 "$1"
    xdotool key Return
    for _ in $(seq 50); do [ -f "$1" ] && break; sleep 0.1; done
    [ -f "$1" ] || fail "no file written"
}

# Ends the program (nothing unsaved) through Alt+F4.
close_program() {
    xdotool key --clearmodifiers alt+F4
    for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$app_pid" 2>/dev/null; then fail "program still running after Alt+F4"; fi
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status"
}
