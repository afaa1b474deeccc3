#!/usr/bin/env bash
# The layout check itself: each fault it is there to find, planted in a copy of the
# program's folders, makes it fail and name the fault; the copy as it is passes.
# Usage: check_includes_faults.sh ROOT
set -euo pipefail
root=$1
check="$root/tests/layout/check_includes.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/torvane-layout.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0

copy_tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    for folder in app settings editing editor files highlighter; do
        cp -r "$root/$folder" "$work/tree/$folder"
    done
}

copy_tree
bash "$check" "$work/tree" >"$work/out" 2>&1 || { cat "$work/out"; echo "the copy as it is fails"; exit 1; }

# Each case: the file a line is added to, the line, and the message expected. All are
# planted at once (the check reports every fault it finds), each message names its file.
cases=(
    'editor/TSynEdit.cpp|#include "../app/RecoveryWatch.h"|editor/TSynEdit.cpp includes app/RecoveryWatch.h: app is not below editor'
    'editor/TSynEdit.cpp|#include "../app/RecoveryWatch.h"|editor/TSynEdit.cpp includes "../app/RecoveryWatch.h": name it as "app/RecoveryWatch.h"'
    'editor/Gutter.cpp|#include "app/mainUnit.h"|editor/Gutter.cpp includes app/mainUnit.h: app is not below editor'
    'files/Utf8.cpp|#include "../files/Errors.h"|files/Utf8.cpp includes "../files/Errors.h": name it as "files/Errors.h"'
    'files/Signals.cpp|#include "Errors.h"|files/Signals.cpp includes "Errors.h": name it as "files/Errors.h"'
    'settings/XMLPropStorage.cpp|#include <QString>|settings/XMLPropStorage.cpp:'
    'editing/CommentToggle.cpp|long x = SCI_GETLENGTH;|editing/CommentToggle.cpp:'
    'editor/Indicators.h|#include "editor/TSynEdit.h"|round a circle'
)
planted=()
for c in "${cases[@]}"; do
    IFS='|' read -r file line expected <<<"$c"
    if [[ " ${planted[*]} " != *" $file:$line "* ]]; then
        printf '%s\n' "$line" >>"$work/tree/$file"
        planted+=("$file:$line")
    fi
done
if bash "$check" "$work/tree" >"$work/out" 2>&1; then
    echo "the check passed a copy with ${#cases[@]} planted faults"
    exit 1
fi
for c in "${cases[@]}"; do
    IFS='|' read -r file line expected <<<"$c"
    if ! grep -qF -- "$expected" "$work/out"; then
        echo "'$line' in $file: the check did not say '$expected'"
        failures=$((failures + 1))
    fi
done
if [ "$failures" -gt 0 ]; then
    echo "the check said:"
    sed 's/^/    /' "$work/out"
    echo "$failures planted faults not reported"
    exit 1
fi
echo "layout check: the copy passes, each of ${#cases[@]} planted faults is reported"
