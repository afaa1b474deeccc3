#!/usr/bin/env bash
# Installs the build into a fresh prefix and looks at it as a desktop would: exactly the
# expected files, a valid desktop entry and AppStream file whose Exec, Icon and launchable
# resolve inside the prefix, and the installed program, started by name from the prefix's
# bin, showing its window under openbox and ending with status 0 on Alt+F4.
# Usage: installed_tree.sh BUILD_DIR EXPECTED_FILES
set -euo pipefail
build=$1
expected=$2
work=$(mktemp -d)
prefix="$work/prefix"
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

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }

# Exactly the expected files: no libraries, tools, tests or benchmarks of the build tree.
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed.txt"
diff -u "$expected" "$work/installed.txt" || fail "installed files differ from $expected"

readelf -d "$prefix/bin/torvane" | grep -E 'R(UN)?PATH' | grep -F "$build" &&
    fail "installed binary still looks for libraries in the build tree"

# The desktop entry: valid, launched by name from bin, its icon in the hicolor theme.
desktop="$prefix/share/applications/torvane.desktop"
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || true
if grep -E 'error|warning' "$work/desktop.log"; then fail "desktop entry is not valid"; fi
exec_name=$(sed -n 's/^Exec=//p' "$desktop")
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
[ "$exec_name" = torvane ] || fail "Exec is '$exec_name'"
[ "$icon_name" = torvane ] || fail "Icon is '$icon_name'"
[ -x "$prefix/bin/$exec_name" ] || fail "Exec=$exec_name is not in bin"
hicolor="$prefix/share/icons/hicolor"
grep -q '<svg' "$hicolor/scalable/apps/$icon_name.svg" || fail "no scalable icon"
# A PNG's width and height are the big-endian words at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", ($3 * 256 + $4), ($7 * 256 + $8) }'; }
for size in 16x16 32x32 48x48 128x128 256x256; do
    png="$hicolor/$size/apps/$icon_name.png"
    [ -f "$png" ] || fail "no $size icon"
    [ "$(png_size "$png")" = "$size" ] || fail "$size icon is $(png_size "$png")"
done

# The AppStream file: valid (network checks off), pointing at the entry and the binary.
metainfo="$prefix/share/metainfo/org.example.torvane.metainfo.xml"
appstreamcli validate --no-net "$metainfo" || fail "metainfo is not valid"
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$prefix/share/applications/$launchable" ] || fail "launchable '$launchable' is not installed"
grep -q "<binary>$exec_name</binary>" "$metainfo" || fail "metainfo does not name the binary"
grep -q '<image>https://.*/docs/screenshot.png</image>' "$metainfo" || fail "no screenshot"

# The installed program in a real window, with openbox managing it.
display=100
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"

mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

unset QT_QPA_PLATFORM
PATH="$prefix/bin:$PATH" "$exec_name" >"$work/app.log" 2>&1 &
app_pid=$!

main=
for _ in $(seq 100); do
    main=$(xdotool search --onlyvisible --name '^Torvane$' 2>/dev/null | head -n 1) && [ -n "$main" ] && break
    sleep 0.1
done
[ -n "$main" ] || { cat "$work/app.log" >&2; fail "main window did not appear"; }
for _ in $(seq 50); do xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break; sleep 0.1; done
xprop -id "$main" _NET_FRAME_EXTENTS | grep -q '=' || fail "openbox does not manage the window"

xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+F4
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then fail "program still running after Alt+F4"; fi
wait "$app_pid" && status=0 || status=$?
app_pid=
[ "$status" -eq 0 ] || { cat "$work/app.log" >&2; fail "exit status $status"; }
echo "installed tree: expected files, valid desktop entry and metainfo, window closed with Alt+F4"
