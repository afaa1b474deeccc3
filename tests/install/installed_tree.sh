#!/usr/bin/env bash
# Installs the build into a fresh prefix and looks at it as a desktop would: exactly the
# expected files, a valid desktop entry and AppStream file whose Exec, Icon and launchable
# resolve inside the prefix, the copyright file naming both licences, and the installed
# program, started by name from the prefix's bin, showing its window under openbox and
# ending with status 0 on Alt+F4.
# Usage: installed_tree.sh BUILD_DIR EXPECTED_FILES
set -euo pipefail
build=$1
expected=$2
source "$(dirname "$0")/../x11/session.sh"
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }

# Exactly the expected files: no libraries, tools, tests or benchmarks of the build tree.
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/installed.txt"
diff -u "$expected" "$work/installed.txt" || fail "installed files differ from $expected"

readelf -d "$prefix/bin/torvane" | grep -E 'R(UN)?PATH' | grep -F "$build" &&
    fail "installed binary still looks for libraries in the build tree"

# The desktop entry: valid, launched by name from bin, its icon in the hicolor theme.
desktop="$prefix/share/applications/torvane.desktop"
# The validator must run: a missing one is a failure, not a pass.
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed"
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 ||
    { cat "$work/desktop.log" >&2; fail "desktop entry is not valid"; }
if grep -E 'error|warning' "$work/desktop.log"; then fail "desktop entry is not valid"; fi
exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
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

# The AppStream file: valid (pedantic, network checks off), pointing at the entry and the
# binary.
metainfo="$prefix/share/metainfo/org.example.torvane.metainfo.xml"
command -v appstreamcli >/dev/null || fail "appstreamcli is not installed"
appstreamcli validate --no-net --pedantic "$metainfo" || fail "metainfo is not valid"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "metainfo names no licence"

# The copyright file: Debian's machine-readable format, the program's licence and that of
# the editor control linked into it.
copyright="$prefix/share/doc/torvane/copyright"
head -n 1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
for line in 'License: GPL-3+' 'Copyright: 2018-2020, Riverbank Computing Limited <info@riverbankcomputing.com>'; do
    grep -qxF "$line" "$copyright" || fail "the copyright file lacks '$line'"
done
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ -f "$prefix/share/applications/$launchable" ] || fail "launchable '$launchable' is not installed"
grep -q "<binary>$exec_name</binary>" "$metainfo" || fail "metainfo does not name the binary"
grep -q '<image>https://.*/docs/screenshot.png</image>' "$metainfo" || fail "no screenshot"

# The installed program, started by name as the menu would, in a real window under openbox.
start_display
PATH="$prefix/bin:$PATH" start_program "$exec_name"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
wait_until 60 'xprop -id "$main" _NET_FRAME_EXTENTS 2>/dev/null | grep -q "="' ||
    fail "openbox does not manage the window"
close_program
echo "installed tree: expected files, valid desktop entry and metainfo, window closed with Alt+F4"
