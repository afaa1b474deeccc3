#!/usr/bin/env bash
# Installs what is missing, builds the editor and starts it on the current display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/deps.sh"
bash "$root/scripts/build.sh" --target torvane
exec "${TORVANE_BUILD_DIR:-"$root/build"}/app/torvane"
