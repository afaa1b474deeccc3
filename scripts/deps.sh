#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Torvane need,
# but only those that are missing. Works as root or through sudo.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev libqscintilla2-qt6-dev libpugixml-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool xclip x11-utils openbox x11-xkb-utils x11-apps imagemagick
    at-spi2-core dbus-daemon dbus-bin
    desktop-file-utils appstream dpkg-dev
    fonts-liberation
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
