#!/usr/bin/env bash
# Builds the editor control, QScintilla from Debian's source package qscintilla2, with the
# project's patches (third_party/qscintilla/*.patch) as a static library, and prints the
# folder holding its include/ and lib/. The build is kept in the user's cache folder under
# a name made from the patches and this script, so it is made once per machine and made
# again when either changes. CMake runs this when it configures the project.
#
# Needs the deb-src entry and the build tools that scripts/deps.sh installs; nothing here
# needs root.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
patches=("$root"/third_party/qscintilla/*.patch)
key=$(cat "$0" "${patches[@]}" | sha256sum | cut -c1-16)
cache=${TORVANE_QSCINTILLA_CACHE:-"${XDG_CACHE_HOME:-$HOME/.cache}/torvane"}
prefix="$cache/qscintilla-$key"
if [ -f "$prefix/lib/libqscintilla2_qt6.a" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$cache"
# One build at a time; a second caller waits and then finds the first one's result.
exec 9>"$cache/qscintilla.lock"
flock 9
if [ -f "$prefix/lib/libqscintilla2_qt6.a" ]; then
    echo "$prefix"
    exit 0
fi

work="$cache/qscintilla-build-$key"
rm -rf "$work"
mkdir -p "$work"
log="$work/build.log"
trap 'echo "Building QScintilla failed; see $log" >&2' ERR
echo "Building QScintilla with the project's patches (once, in $work)..." >&2
start=$SECONDS

cd "$work"
if ! apt-get source --download-only qscintilla2 >>"$log" 2>&1; then
    echo "Cannot fetch the source package qscintilla2: run scripts/deps.sh (it adds a" \
        "deb-src entry for bookworm)." >&2
    exit 1
fi
# apt has checked the downloaded files against the archive's signed index.
dpkg-source --no-check -x qscintilla2_*.dsc source >>"$log" 2>&1
for p in "${patches[@]}"; do
    patch -d source -p1 --forward --batch <"$p" >>"$log"
done

# With ccache (where installed) a changed patch costs only the files it touches.
compilers=()
command -v ccache >/dev/null && compilers=(QMAKE_CXX="ccache g++" QMAKE_CC="ccache gcc")
mkdir build
(cd build && qmake6 CONFIG+=staticlib CONFIG+=release "${compilers[@]}" ../source/src/qscintilla.pro &&
    make -j"$(nproc)") >>"$log" 2>&1

mkdir -p "$prefix.tmp/lib" "$prefix.tmp/include"
cp build/libqscintilla2_qt6.a "$prefix.tmp/lib/"
cp -r source/src/Qsci "$prefix.tmp/include/"
cp source/LICENSE "$prefix.tmp/"
rm -rf "$prefix"
mv "$prefix.tmp" "$prefix"
cd "$cache"
rm -rf "$work"
echo "QScintilla built in $((SECONDS - start)) s." >&2
echo "$prefix"
