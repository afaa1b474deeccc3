#!/bin/sh
# Regenerates the PNG icons from the SVG sources in src/.
# Needs rsvg-convert (Debian package librsvg2-bin); installs nothing.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

if ! command -v rsvg-convert >/dev/null 2>&1; then
    echo "render.sh: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
    exit 1
fi

# Command icons, 16 x 16 RGBA, in image-list order.
for name in new open save exit undo cut copy paste find replace saveas comment; do
    rsvg-convert --width 16 --height 16 --format png \
        --output "$name.png" "src/$name.svg"
done

# Application icon.
for size in 16 32 48 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "torvane-$size.png" src/torvane.svg
done
