#!/usr/bin/env bash
# Checks the program's layout (DEVELOPERS.md): every program header is included by its
# path from the root ("files/AtomicFile.h"), no unit includes a header from a folder above
# its own, files/, highlighter/ and settings/ include nothing of Qt, no folder but editor/
# sends the editor control a message, and no units include each other round a circle. A
# unit is a header and the sources named after it (TSynEdit.h, TSynEdit.cpp and
# TSynEditInput.cpp are one).
# Usage: check_includes.sh [ROOT]   (the project's root; by default the one holding this)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
cd "$root"

# Each folder and the folders it may include from: the ones below it.
declare -A below=(
    [app]="settings editing editor files highlighter"
    [settings]="editor files highlighter"
    [editing]="editor files highlighter"
    [editor]="files highlighter"
    [files]=""
    [highlighter]=""
)

# The unit a file belongs to: folder/Name of the longest header name its own name starts
# with, or its own name.
unit_of() {
    local folder=${1%/*} name=${1##*/}
    local stem=${name%.*} best="" header h
    for header in "$folder"/*.h; do
        h=${header##*/}
        h=${h%.h}
        if [[ $stem == "$h"* && ${#h} -gt ${#best} ]]; then
            best=$h
        fi
    done
    echo "$folder/${best:-$stem}"
}

failures=0
edges=$(mktemp)
trap 'rm -f "$edges"' EXIT
for folder in "${!below[@]}"; do
    for file in "$folder"/*.h "$folder"/*.cpp "$folder"/*.def; do
        [ -e "$file" ] || continue
        from=$(unit_of "$file")
        while read -r included; do
            # Program headers are named from the project's root ("editor/TSynEdit.h"), so
            # that a reader sees where each comes from; a path is taken as the compiler
            # would, from the file's folder first, and written out (".." resolved).
            target=""
            for base in "$folder" .; do
                candidate=$(realpath -m --relative-to=. "$base/$included")
                if [ -e "$candidate" ]; then
                    target=$candidate
                    break
                fi
            done
            [ -n "$target" ] || continue # a generated header (ui_*.h) or a library's
            if [ "$included" != "$target" ]; then
                echo "$file includes \"$included\": name it as \"$target\""
                failures=$((failures + 1))
            fi
            to_folder=${target%%/*}
            if [ -z "${below[$to_folder]+set}" ]; then
                echo "$file includes $target, which is outside the program's folders"
                failures=$((failures + 1))
                continue
            fi
            if [ "$to_folder" != "$folder" ] && [[ " ${below[$folder]} " != *" $to_folder "* ]]; then
                echo "$file includes $target: $to_folder is not below $folder"
                failures=$((failures + 1))
            fi
            to=$(unit_of "$target")
            [ "$to" = "$from" ] || echo "$from $to" >>"$edges"
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done
done

# The folders at the bottom, and the settings file over them, stay plain C++: no Qt.
for folder in files highlighter settings; do
    if qt=$(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$folder"/*.h "$folder"/*.cpp); then
        echo "$qt" | sed 's/$/: Qt in a folder that uses none/'
        failures=$((failures + 1))
    fi
done

# The editor control is the editor's own: the other folders use what TSynEdit offers and
# send the control no message of their own (SendScintilla, the SCI_ messages, the SC_,
# SCN_, SCK_, ... constants, anything of QsciScintillaBase).
raw_control='SendScintilla|QsciScintillaBase|\<SC(I|N|K|MOD|VS|WS|FIND)?_[A-Z0-9]'
for folder in "${!below[@]}"; do
    [ "$folder" != editor ] || continue
    if raw=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.def' "$raw_control" "$folder"); then
        echo "$raw" | sed -E 's/^([^:]*:[0-9]+:)[[:space:]]*/\1 a message to the editor control outside editor\/ (use what TSynEdit offers): /'
        failures=$((failures + 1))
    fi
done

# tsort names the units of each circle it meets.
if ! loops=$(sort -u "$edges" | tsort 2>&1 >/dev/null); then
    echo "units that include each other round a circle:"
    echo "$loops" | awk '/input contains a loop/ { if (loop) print "  " loop; loop = ""; next }
        { sub(/^tsort: /, ""); loop = loop ? loop " -> " $0 : $0 }
        END { if (loop) print "  " loop }'
    failures=$((failures + 1))
fi

if [ "$failures" -gt 0 ]; then
    echo "layout check failed"
    exit 1
fi
echo "layout check passed: $(sort -u "$edges" | wc -l) includes between units, no circle"
