#!/usr/bin/env bash
# Checks markers-per-marked-line.patch against the control's own markers: builds
# markers_driver.cpp with the original and with the patched PerLine.cpp (the patched one
# under AddressSanitizer and UBSan) and compares their answers over many random runs.
# Run by hand after changing the patch; needs what scripts/deps.sh installs.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source --download-only qscintilla2 >/dev/null 2>&1
dpkg-source --no-check -x qscintilla2_*.dsc original >/dev/null
cp -r original patched
patch -d patched -p1 --batch <"$here/../markers-per-marked-line.patch" >/dev/null
echo 'class QPainter;' >stub.h
build() { # tree, output, extra flags
    local src=$1/scintilla
    g++ -std=c++17 -O1 "${@:3}" -include stub.h -I"$src/src" -I"$src/include" -I"$src/lexlib" \
        "$here/markers_driver.cpp" "$src/src/PerLine.cpp" -o "$2"
}
build original old
build patched new -DPATCHED -fsanitize=address,undefined
runs=${1:-400}
for seed in $(seq "$runs"); do
    ./old "$seed" >old.txt
    ./new "$seed" >new.txt
    if ! cmp -s old.txt new.txt; then
        echo "run $seed differs:"
        diff old.txt new.txt | head -20
        exit 1
    fi
done
echo "markers: $runs runs, the same answers"
