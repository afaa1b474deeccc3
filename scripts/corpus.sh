#!/usr/bin/env bash
# Fetches a real PHP corpus (Debian's wordpress package) into DIR (default build/corpus)
# and prints the folder holding the PHP files. Nothing is installed on the system.
set -euo pipefail
dir=${1:-"$(dirname "$0")/../build/corpus"}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
if [ ! -d "$dir/root/usr/share/wordpress" ]; then
    (cd "$dir" && rm -f wordpress_*.deb && apt-get download wordpress >/dev/null 2>&1 ||
        { [ "$(id -u)" -ne 0 ] || apt-get update -qq; apt-get download wordpress >/dev/null; })
    dpkg-deb -x "$dir"/wordpress_*.deb "$dir/root"
fi
echo "$dir/root/usr/share/wordpress"
