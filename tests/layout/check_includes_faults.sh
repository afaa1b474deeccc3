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

fresh_copy() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    for folder in app settings editing editor files highlighter; do
        cp -r "$root/$folder" "$work/tree/$folder"
    done
}

fresh_copy
bash "$check" "$work/tree" >"$work/out" 2>&1 || { cat "$work/out"; echo "the copy as it is fails"; exit 1; }

# Each case: the file a line is added to, the line, and a piece of the message expected.
cases=(
    'editor/TSynEdit.cpp|#include "../app/RecoveryWatch.h"|app is not below editor'
    'editor/TSynEdit.cpp|#include "../app/RecoveryWatch.h"|name it as "app/RecoveryWatch.h"'
    'editor/Gutter.cpp|#include "app/mainUnit.h"|app is not below editor'
    'files/Utf8.cpp|#include "../files/Errors.h"|name it as "files/Errors.h"'
    'files/Utf8.cpp|#include "Errors.h"|name it as "files/Errors.h"'
    'settings/XMLPropStorage.cpp|#include <QString>|Qt in a folder that uses none'
    'editing/CommentToggle.cpp|long x = SCI_GETLENGTH;|a message to the editor control outside editor/'
    'editor/Indicators.h|#include "editor/TSynEdit.h"|round a circle'
)
for c in "${cases[@]}"; do
    IFS='|' read -r file line expected <<<"$c"
    fresh_copy
    printf '%s\n' "$line" >>"$work/tree/$file"
    if bash "$check" "$work/tree" >"$work/out" 2>&1; then
        echo "not found: '$line' in $file"
        failures=$((failures + 1))
    elif ! grep -qF -- "$expected" "$work/out"; then
        echo "'$line' in $file: the check did not say '$expected':"
        sed 's/^/    /' "$work/out"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] || { echo "$failures planted faults not reported"; exit 1; }
echo "layout check: the copy passes, each of ${#cases[@]} planted faults is reported"
