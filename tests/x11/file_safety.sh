#!/usr/bin/env bash
# The whole program in a real X11 window: Save over a file another program changed or
# deleted, names that are not UTF-8 (through a link, and one the dialog cannot show), and
# a file bigger than the editor holds. Checked: the bytes on disk (cmp), which box the
# user is shown (its caption; the texts are checked word for word by the widget tests),
# what was read (/proc/PID/io), and a close with status 0. Running out of memory is left
# to OutOfMemoryTest.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
start_display

# ---- helpers of this script

# A message box besides the main window $1 whose name is $2: prints its id.
wait_box() {
    local id
    for _ in $(seq 300); do
        for id in $(xdotool search --onlyvisible --name "$2" 2>/dev/null); do
            [ "$id" != "$1" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    return 1
}

# Bytes the program has read so far.
bytes_read() { sed -n 's/^rchar: //p' "/proc/$app_pid/io"; }

start_program "$program"
main=$(wait_window '^Torvane$') || fail "main window did not appear"

# ---- Saving over a file another program changed

doc="$work/a.php"
printf 'one\n' >"$doc"
open_file "$doc"
xdotool type --delay 20 'x'
wait_name "$main" "Torvane *" || fail "typing did not reach the editor"
printf 'theirs\n' >"$doc.new" && mv "$doc.new" "$doc" # as git checkout does

xdotool key --clearmodifiers ctrl+s
box=$(wait_box "$main" '^Save$') || fail "no question before writing over the changed file"
wait_focus "$box" || fail "question did not get the keyboard"
xdotool key Escape
wait_gone "$box" || fail "the question did not close"
cmp -s <(printf 'theirs\n') "$doc" || fail "Cancel wrote the file: $(od -c "$doc" | head -3)"
[ "$(window_name "$main")" = "Torvane *" ] || fail "Cancel marked the document saved"

xdotool key --clearmodifiers ctrl+s
box=$(wait_box "$main" '^Save$') || fail "no question on the second Save"
wait_focus "$box" || fail "question did not get the keyboard"
xdotool key --clearmodifiers alt+s
wait_file "$doc" "printf 'xone\\n'" || fail "Save anyway did not write: $(od -c "$doc" | head -3)"
wait_name "$main" "Torvane" || fail "caption after Save anyway: $(window_name "$main")"

rm "$doc" # gone: asked first, then written anew
xdotool type --delay 20 'y'
wait_name "$main" "Torvane *" || fail "typing did not reach the editor"
xdotool key --clearmodifiers ctrl+s
box=$(wait_box "$main" '^Save$') || fail "no question before writing a file that was gone"
wait_focus "$box" || fail "question did not get the keyboard"
xdotool key --clearmodifiers alt+s
wait_file "$doc" "printf 'xyone\\n'" || fail "a file that was gone was not written"

# ---- Names are bytes: a Latin-1 name through a link, and a name the dialog cannot show

latin1="$work/caf"$'\xe9'".php"
printf 'latin1\n' >"$latin1"
ln -s "caf"$'\xe9'".php" "$work/link.php"
open_file "$work/link.php"
xdotool type --delay 20 'q'
wait_name "$main" "Torvane *" || fail "typing did not reach the editor"
xdotool key --clearmodifiers ctrl+s
wait_file "$latin1" "printf 'qlatin1\\n'" || fail "the Latin-1 file was not written through its link"
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_window '^Open existing file$') || fail "Open dialog did not appear"
wait_focus "$dialog" || fail "Open dialog did not get the keyboard"
# Pasted: xdotool drops characters it has no key for.
printf '%s' "$work/caf"$'\xef\xbf\xbd'".php" | xclip -selection clipboard 2>/dev/null
xdotool key --clearmodifiers ctrl+v
xdotool key Return
box=$(wait_box "$main" '^Open$') || fail "no refusal for a name the dialog cannot show"
wait_focus "$box" || fail "refusal did not get the keyboard"
xdotool key Return
wait_gone "$box" || fail "the refusal did not close"
[ "$(ls "$work" | grep -c caf)" -eq 1 ] || fail "another file appeared: $(ls "$work")"
printf 'qlatin1\n' | cmp -s - "$latin1" || fail "the Latin-1 file changed"
open_file "$doc"

# ---- A file bigger than the editor holds: refused before a byte is read

big="$work/big.php"
truncate -s 2200M "$big"
xdotool type --delay 20 'z'
wait_name "$main" "Torvane *" || fail "typing did not reach the editor"
before=$(bytes_read)
xdotool key --clearmodifiers ctrl+o
prompt=$(wait_window '^Save changes\?$') || fail "no save prompt before Open"
wait_focus "$prompt" || fail "save prompt did not get the keyboard"
xdotool key n
dialog=$(wait_window '^Open existing file$') || fail "Open dialog did not appear"
wait_focus "$dialog" || fail "Open dialog did not get the keyboard"
xdotool type --delay 10 "$big"
xdotool key Return
report=$(wait_box "$main" '^Torvane$') || fail "no report for the big file"
wait_focus "$report" || fail "report did not get the keyboard"
read_now=$(bytes_read)
[ $((read_now - before)) -lt $((64 << 20)) ] || fail "$((read_now - before)) bytes read for a refused file"
xdotool key Return
wait_gone "$dialog" || fail "Open dialog stayed"
[ "$(window_name "$main")" = "Torvane *" ] || fail "the refusal changed the document"
xdotool key --clearmodifiers ctrl+s
wait_file "$doc" "printf 'zxyone\\n'" || fail "the document was not the one before the refusal"
rm "$big"

# Running out of memory inside the control is checked by OutOfMemoryTest (death tests
# under a memory limit): here whether an edit's allocation still fits in memory the heap
# freed earlier varied from run to run.
wait_name "$main" "Torvane" || fail "caption after the save: $(window_name "$main")"
close_program
echo "file safety: all checks passed"
