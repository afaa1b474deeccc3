# Sourced by the real-window tests: a private X display under Xvfb with openbox as the
# window manager, the program started on it, and helpers that wait for each piece on its
# own signal (a window's presence, name or focus, a file's content, a pixel).
#
# Sets DISPLAY, $work (a scratch folder, removed on exit unless TORVANE_KEEP_TEST_FILES is
# set) and $app_pid. On a failure, or when the script's own time limit runs out
# (TORVANE_TEST_LIMIT seconds, default 240: below CTest's limit, so the report is still
# printed), `fail` prints the windows present with the focus, the logs of Xvfb, openbox and
# the program, and the path of a screenshot kept in TORVANE_FAILURE_DIR (default /tmp);
# every process the session started is ended.

session_name=$(basename "$0" .sh)
work=$(mktemp -d "${TMPDIR:-/tmp}/torvane-$session_name.XXXXXX")
here_x11=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
xvfb_pid=
wm_pid=
app_pid=
watchdog_pid=
# Other processes a test starts and the session must end (accessibility bus, clients).
session_pids=()
session_start=${EPOCHREALTIME/./}
# The program's recovery copies and kept copies stay in the scratch folder, never in the
# user's own cache.
export XDG_CACHE_HOME="$work/cache"

# Milliseconds since the session began.
elapsed_ms() { echo $(((${EPOCHREALTIME/./} - session_start) / 1000)); }
note() { echo "[$(elapsed_ms) ms] $*" >&2; }

cleanup() {
    local status=$? pid
    set +e
    for pid in "$app_pid" "${session_pids[@]}" "$wm_pid" "$xvfb_pid" "$watchdog_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    for pid in "$app_pid" "${session_pids[@]}" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] || continue
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null
    done
    if [ -n "${TORVANE_KEEP_TEST_FILES:-}" ]; then
        echo "scratch folder kept: $work" >&2
    else
        rm -rf "$work"
    fi
    exit "$status"
}
trap cleanup EXIT

# Everything a reader of a failed run needs: the windows and the focus, a screenshot, the
# logs. Goes to stderr.
report_state() {
    if [ -n "${DISPLAY:-}" ] && [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
        local focus active w
        focus=$(timeout 5 xdotool getwindowfocus 2>/dev/null)
        active=$(timeout 5 xdotool getactivewindow 2>/dev/null)
        echo "-- keyboard focus: window $focus '$(timeout 5 xdotool getwindowname "$focus" 2>/dev/null)';" \
            "active window: $active '$(timeout 5 xdotool getwindowname "$active" 2>/dev/null)'"
        echo "-- visible windows with a name:"
        for w in $(timeout 5 xdotool search --onlyvisible --name '.' 2>/dev/null); do
            eval "$(timeout 5 xdotool getwindowgeometry --shell "$w" 2>/dev/null)"
            echo "   $w '$(timeout 5 xdotool getwindowname "$w" 2>/dev/null)' ${WIDTH:-?}x${HEIGHT:-?}+${X:-?}+${Y:-?}"
        done
        local dir=${TORVANE_FAILURE_DIR:-${TMPDIR:-/tmp}}
        mkdir -p "$dir"
        local shot="$dir/torvane-$session_name-$$.png"
        if timeout 20 import -window root "$shot" 2>/dev/null; then
            echo "-- screenshot: $shot"
        else
            echo "-- no screenshot could be taken"
        fi
    else
        echo "-- no X server running"
    fi
    local name pid
    for name in xvfb openbox app; do
        case $name in xvfb) pid=$xvfb_pid ;; openbox) pid=$wm_pid ;; app) pid=$app_pid ;; esac
        if [ -n "$pid" ]; then
            if kill -0 "$pid" 2>/dev/null; then
                echo "-- $name (pid $pid, running) log:"
            else
                echo "-- $name (pid $pid, ended) log:"
            fi
        else
            echo "-- $name log:"
        fi
        if [ -s "$work/$name.log" ]; then tail -n 100 "$work/$name.log" | sed 's/^/   /'; else echo "   (empty)"; fi
    done
    [ -n "${TORVANE_KEEP_TEST_FILES:-}" ] ||
        echo "-- the scratch folder $work is removed now; set TORVANE_KEEP_TEST_FILES=1 to keep it"
}

fail() {
    trap - USR1
    set +e
    echo "FAIL ($session_name, after $(elapsed_ms) ms): $*" >&2
    report_state >&2
    exit 1
}

# The script's own limit, inside CTest's: a run that hangs still reports and cleans up.
session_limit=${TORVANE_TEST_LIMIT:-240}
trap 'fail "no result within the test'"'"'s own limit of ${session_limit} s"' USR1
(
    trap 'kill $sleeper 2>/dev/null; exit 0' TERM
    sleep "$session_limit" &
    sleeper=$!
    wait $sleeper && kill -USR1 $$
) </dev/null >/dev/null 2>&1 &
watchdog_pid=$!

# Runs the command (a string for eval, which sees the caller's local variables) every
# 50 ms until it succeeds or $1 seconds pass.
wait_until() {
    local wu_deadline=$((${EPOCHREALTIME/./} + $1 * 1000000))
    while :; do
        eval "$2" && return 0
        [ "${EPOCHREALTIME/./}" -lt "$wu_deadline" ] || return 1
        sleep 0.05
    done
}

wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The window manager's configuration: the tests' own unless the script names another.
wm_config=${wm_config:-$here_x11/openbox-rc.xml}
start_wm() {
    openbox --sm-disable --config-file "$wm_config" >>"$work/openbox.log" 2>&1 &
    wm_pid=$!
}

# Starts Xvfb on a display number it picks itself (tests running side by side never
# share one), with a screen of $screen_size (default 1280x1024x24), then openbox. An
# openbox that ends before it is up is started once more.
start_display() {
    # -noreset: by default the server resets when its last client leaves, and a client
    # that connects during the reset is turned away; the window manager, started right
    # after the readiness probe disconnected, was ("Failed to open the display").
    Xvfb -displayfd 3 -screen 0 "${screen_size:-1280x1024x24}" -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    wait_until 90 '[ -s "$work/display" ] || ! kill -0 $xvfb_pid 2>/dev/null'
    [ -s "$work/display" ] || fail "Xvfb did not report a display"
    export DISPLAY=":$(head -n 1 "$work/display")"
    wait_until 90 'xdpyinfo >/dev/null 2>&1' || fail "Xvfb does not answer on $DISPLAY"
    local xvfb_ms
    xvfb_ms=$(elapsed_ms)
    start_wm
    wait_until 90 'wm_running || ! kill -0 $wm_pid 2>/dev/null' ||
        fail "openbox (pid $wm_pid) is not up after 90 s"
    if ! wm_running; then
        local status=0
        wait "$wm_pid" || status=$?
        note "openbox ended at start (status $status); starting it once more"
        start_wm
        wait_until 90 'wm_running || ! kill -0 $wm_pid 2>/dev/null'
        wm_running || fail "openbox ended again or is not up (pid $wm_pid)"
    fi
    note "Xvfb ready after $xvfb_ms ms, openbox after $(elapsed_ms) ms"
}

# Starts the program ($1) with a fresh home folder, or the folder $2; further arguments go
# to the program.
start_program() {
    local program=$1 home=${2:-"$work/home"}
    shift $(($# < 2 ? $# : 2))
    mkdir -p "$home" "$work/run" && chmod 700 "$work/run"
    echo "== $(elapsed_ms) ms: start $program $*" >>"$work/app.log"
    (unset QT_QPA_PLATFORM; HOME="$home" XDG_RUNTIME_DIR="$work/run" exec "$program" "$@") >>"$work/app.log" 2>&1 &
    app_pid=$!
}

# Waits (up to $2 seconds, default 60) until a visible window's name matches the regular
# expression $1; prints its id. Gives up early when the program has ended.
wait_window() {
    local id="" limit=${2:-60}
    local deadline=$((${EPOCHREALTIME/./} + limit * 1000000))
    while :; do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        if [ -n "$app_pid" ] && ! kill -0 "$app_pid" 2>/dev/null; then
            echo "the program has ended" >&2
            return 1
        fi
        [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}
window_name() { xdotool getwindowname "$1" 2>/dev/null; }
window_visible() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Waits until window $1's name is $2.
wait_name() {
    local wn_id=$1 wn_name=$2
    wait_until "${3:-60}" '[ "$(window_name "$wn_id")" = "$wn_name" ]'
}

# Waits until window $1 is gone (unmapped or destroyed).
wait_gone() {
    local wg_id=$1
    wait_until "${2:-60}" '! window_visible "$wg_id"'
}

# Waits until window $1 is the active window and holds the keyboard focus: keys sent
# before then go elsewhere.
wait_focus() {
    local wf_id=$1
    wait_until "${2:-60}" '[ "$(xdotool getactivewindow 2>/dev/null)" = "$wf_id" ] &&
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wf_id" ]'
}

# Asks the window manager to activate window $1 and waits until it has the focus.
focus_window() {
    wait_focus "$1" 0 && return 0
    xdotool windowactivate "$1" 2>/dev/null
    wait_focus "$1"
}

# The program's visible windows (its menus and pop-ups too, which have no WM_NAME), one id
# a line, sorted: compare before and after a key.
visible_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | sort; }

# Waits until a visible window that was not in the list $1 appears; prints its id.
wait_new_window() {
    local before=$1 limit=${2:-60} id
    local deadline=$((${EPOCHREALTIME/./} + limit * 1000000))
    while :; do
        id=$(comm -13 <(echo "$before") <(visible_windows) | head -n 1)
        [ -n "$id" ] && { echo "$id"; return 0; }
        [ "${EPOCHREALTIME/./}" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Waits until file $1 holds exactly the bytes that the command $2 prints.
wait_file() {
    local wf_path=$1 wf_content=$2
    wait_until "${3:-60}" '[ -f "$wf_path" ] && cmp -s <(eval "$wf_content") "$wf_path"'
}

# Colour (#rrggbb) of the screen pixel at $1,$2 (root window coordinates).
pixel() {
    import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-Fa-f]\{6\}' | head -n 1 | tr 'A-F' 'a-f'
}

# Waits until the pixel at $1,$2 is $3; the colour last seen is left in $last_pixel.
last_pixel=
wait_pixel() {
    local wp_x=$1 wp_y=$2 wp_colour=$3
    wait_until "${4:-30}" 'last_pixel=$(pixel "$wp_x" "$wp_y"); [ "$last_pixel" = "$wp_colour" ]'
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

# Saves the document through Ctrl+S in the main window ($main, when set) and the Save As
# dialog, as $1.
save_as() {
    [ -z "${main:-}" ] || focus_window "$main" || fail "the main window does not take the focus before Ctrl+S"
    xdotool key --clearmodifiers ctrl+s
    local dialog
    dialog=$(wait_window '^Save file as$') || fail "Save As dialog did not appear after Ctrl+S"
    wait_focus "$dialog" || fail "the Save As dialog does not take the focus"
    xdotool type --delay 10 "$1"
    xdotool key Return
    local target=$1
    wait_until 60 '[ -f "$target" ]' || fail "no file written as $target"
    wait_gone "$dialog" || fail "the Save As dialog stays open"
}

# Opens $1 through Ctrl+O and the Open dialog from the main window ($main); waits until
# the dialog is gone and the keyboard is back in the main window.
open_file() {
    focus_window "$main" || fail "the main window does not take the focus before Ctrl+O"
    xdotool key --clearmodifiers ctrl+o
    local dialog
    dialog=$(wait_window '^Open existing file$') || fail "Open dialog did not appear"
    wait_focus "$dialog" || fail "the Open dialog does not take the focus"
    xdotool type --delay 10 "$1"
    xdotool key Return
    wait_gone "$dialog" || fail "Open dialog did not close"
    wait_focus "$main" || fail "the keyboard is not back in the main window after Open"
}

# Ends the program (nothing unsaved) through Alt+F4 in the main window ($main, when set).
close_program() {
    [ -z "${main:-}" ] || focus_window "$main" || fail "the main window does not take the focus before Alt+F4"
    xdotool key --clearmodifiers alt+F4
    wait_exit
}

# Waits for the program to end; fails unless its status is 0.
wait_exit() {
    wait_until 60 '! kill -0 "$app_pid" 2>/dev/null' || fail "program still running"
    local status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || fail "exit status $status"
}

# Waits for the box whose name matches $1 to take the focus, answers it with the keys
# $2... and waits until it is gone.
answer() {
    local box
    box=$(wait_window "$1") || fail "no box '$1'"
    wait_focus "$box" || fail "the box '$1' does not take the focus"
    shift
    xdotool key "$@"
    wait_gone "$box" || fail "the box stays open after $*"
}

# Closes the box $1 without an answer, the way $2 names: Escape, alt+F4 or close-button
# (a click on the title bar's close button); waits until it is gone.
close_unanswered() {
    case $2 in
    close-button) click_close_button "$1" ;;
    *) xdotool key --clearmodifiers "$2" ;;
    esac
    wait_gone "$1" 10 || fail "the box '$(window_name "$1")' stays open after $2"
}

# The program's own files in the cache folder $cache (set by the script): the recovery
# copies (not their lock files) and the journals of in-place saves.
copies() { find "$cache" -maxdepth 1 -name 'recovery-*' ! -name '*.lock' 2>/dev/null | sort; }
journals() { find "$cache" -maxdepth 1 -name '*.journal' 2>/dev/null | sort; }

# Clicks the close button on window $1's title bar: the rightmost of its buttons (the
# window manager's layout puts it last), found from the frame's extents.
click_close_button() {
    local extents left right top bottom
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.* = //p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"$extents"
    [ "${top:-0}" -gt 8 ] || fail "window $1 has no title bar (frame extents '$extents')"
    window_origin "$1"
    xdotool mousemove "$((win_x + win_w + right - top / 2 - 2))" "$((win_y - top / 2))" click 1
}

# Clicks the $4th (from 1) push button that the line across window $1's client area crosses:
# the row ($2 = row) or column ($2 = column) at $3 pixels from the window's bottom or right
# edge. A button is a run of at least 12 pixels unlike the dialog's background, which the
# line starts on; so no position depends on the fonts.
click_button() {
    local id=$1 direction=$2 inset=$3 index=$4 crop centre
    window_origin "$id"
    if [ "$direction" = row ]; then
        crop="${win_w}x1+${win_x}+$((win_y + win_h - inset))"
    else
        crop="1x${win_h}+$((win_x + win_w - inset))+${win_y}"
    fi
    centre=$(import -window root -crop "$crop" -depth 8 txt:- 2>/dev/null |
        awk -F'[ ,:]+' -v want="$index" -v row="$([ "$direction" = row ] && echo 1 || echo 0)" '
            NR == 1 { next }
            { at = row ? $1 : $2; colour = $0; sub(/.*#/, "", colour); colour = substr(colour, 1, 6) }
            NR == 2 { background = colour }
            colour != background { if (start < 0) start = at; next }
            start >= 0 { if (at - start >= 12 && ++found == want) print int((start + at) / 2); start = -1 }
            BEGIN { start = -1 }')
    [ -n "$centre" ] || fail "no button $index in the $direction $inset px from the edge of window $1"
    if [ "$direction" = row ]; then
        xdotool mousemove "$((win_x + centre))" "$((win_y + win_h - inset))" click 1
    else
        xdotool mousemove "$((win_x + win_w - inset))" "$((win_y + centre))" click 1
    fi
}
