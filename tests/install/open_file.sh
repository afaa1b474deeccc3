#!/usr/bin/env bash
# Opening a file with the installed program: `torvane FILE` from the prefix's bin opens
# the file in a real window under openbox (the caption, the text and its name: a change
# saved with Ctrl+S lands in that file); a start as a desktop launcher makes it from the
# installed desktop entry's Exec line with %f standing for a file does the same; the entry
# and the AppStream file name the media types. Wrong arguments print the usage line on
# standard error and end with status 2, without a display; --help and --version print to
# standard output and end with status 0.
# Usage: open_file.sh BUILD_DIR
set -euo pipefail
build=$1
source "$(dirname "$0")/../x11/session.sh"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "cmake --install failed"; }
bin="$prefix/bin/torvane"
desktop="$prefix/share/applications/torvane.desktop"
metainfo="$prefix/share/metainfo/org.example.torvane.metainfo.xml"

# Usage errors: a plain process, no display needed.
usage_case() { # expected status, arguments...
    local expected=$1 status=0
    shift
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$bin" "$@" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq "$expected" ] || fail "torvane $* ended with $status, not $expected"
}
for args in "a.php b.php" "--bogus" "-x a.php" "-- a.php b.php"; do
    # shellcheck disable=SC2086
    usage_case 2 $args
    grep -qx 'Usage: torvane \[FILE\]' "$work/err" || fail "torvane $args said: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "torvane $args wrote to standard output"
done
usage_case 0 --help
grep -qx 'Usage: torvane \[FILE\]' "$work/out" || fail "--help said: $(cat "$work/out")"
grep -q -- '--version' "$work/out" || fail "--help does not name --version: $(cat "$work/out")"
# --version prints the version the AppStream file's latest release names ...
usage_case 0 --version
release=$(sed -n 's|.*<release version="\([^"]*\)".*|\1|p' "$metainfo" | head -n 1)
[ -n "$release" ] || fail "the metainfo names no release"
[ "$(cat "$work/out")" = "torvane $release" ] || fail "--version said: $(cat "$work/out")"
# ... and so does the package's changelog.
logged=$(gzip -dc "$prefix/share/doc/torvane/changelog.gz" | sed -n '1s/^torvane (\([^)]*\)).*/\1/p')
[ "$logged" = "$release" ] || fail "the changelog's latest release is '$logged', not $release"

# The desktop entry and the AppStream file.
grep -qx 'Exec=torvane %f' "$desktop" || fail "Exec line: $(grep '^Exec=' "$desktop")"
for type in application/x-php text/html text/plain; do
    grep '^MimeType=' "$desktop" | tr '=;' '\n\n' | grep -qx "$type" || fail "MimeType lacks $type"
    grep -q "<mediatype>$type</mediatype>" "$metainfo" || fail "metainfo lacks $type"
done
desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 || true
if grep -E 'error|warning' "$work/desktop.log"; then fail "desktop entry is not valid"; fi
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "metainfo is not valid"

# The program on a file, started by the command $1 (a script), in a real window: the
# file's text is what a change and Ctrl+S write back to that file.
open_and_save() {
    local file=$1 starter=$2 main
    PATH="$prefix/bin:$PATH" start_program "$starter"
    main=$(wait_window '^Torvane$') || fail "main window did not appear ($starter)"
    focus_window "$main" || fail "the main window does not take the focus ($starter)"
    xdotool key --clearmodifiers ctrl+End
    xdotool type --delay 20 'X'
    wait_name "$main" 'Torvane *' || fail "typing did not reach the document"
    xdotool key --clearmodifiers ctrl+s
    wait_name "$main" 'Torvane' || fail "Ctrl+S did not save ($(window_name "$main"))"
    close_program
}
start_display
mkdir -p "$work/docs with space"
file="$work/docs with space/index.php"
printf '<?php\r\necho 1;\r\n' >"$file"
printf '#!/bin/sh\nexec torvane "%s"\n' "$file" >"$work/by-name.sh"
chmod +x "$work/by-name.sh"
open_and_save "$file" "$work/by-name.sh"
[ "$(cat "$file")" = "$(printf '<?php\necho 1;X')" ] || fail "torvane FILE: the file holds $(od -c "$file" | head -3)"

# As a launcher does it: the Exec line split at blanks, %f replaced by the file as one
# argument.
file="$work/docs with space/page.html"
printf '<p>hi</p>\n' >"$file"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
{
    printf '#!/bin/sh\nexec'
    for word in $exec_line; do
        if [ "$word" = %f ]; then printf ' "%s"' "$file"; else printf ' %s' "$word"; fi
    done
    printf '\n'
} >"$work/launcher.sh"
chmod +x "$work/launcher.sh"
open_and_save "$file" "$work/launcher.sh"
[ "$(cat "$file")" = "$(printf '<p>hi</p>X')" ] || fail "Exec line: the file holds $(od -c "$file" | head -3)"
echo "open file: usage errors, desktop entry and metainfo, torvane FILE and the Exec line open the file"
