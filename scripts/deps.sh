#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Torvane need,
# but only those that are missing, and lets apt fetch Debian's source of the editor
# control (scripts/qscintilla.sh builds it with the project's patches). Works as root
# or through sudo.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    qt6-base-dev qmake6 libpugixml-dev zlib1g-dev libxxhash-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth xdotool xclip x11-utils openbox x11-xkb-utils x11-apps imagemagick python3
    tesseract-ocr tesseract-ocr-eng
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
# Source packages are only known to apt with a deb-src entry.
sources=false
apt-cache showsrc qscintilla2 2>/dev/null | grep -q '^Package: qscintilla2' || sources=true

[ ${#missing[@]} -eq 0 ] && [ "$sources" = false ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=()
else
    sudo=(sudo)
fi
if [ "$sources" = true ]; then
    echo "Adding Debian's source packages to apt: /etc/apt/sources.list.d/torvane-src.sources"
    "${sudo[@]}" tee /etc/apt/sources.list.d/torvane-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
fi
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
