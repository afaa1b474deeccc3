#!/usr/bin/env bash
# One Return in a file dialog's name field, in the real program under openbox: a full path
# typed key by key leaves the name-completion list open (other files' names begin with it);
# one Return opens the file (Open) or writes it (Save As), the dialog is gone.
set -euo pipefail
program=$1
source "$(dirname "$0")/session.sh"
start_display
key() { xdotool key --clearmodifiers "$@"; }
gone() { # waits until no visible window is named $1
    for _ in $(seq 100); do xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0; sleep 0.1; done
    return 1
}
# Types $1 into the open dialog's name field, waits for the completion list (one more
# visible window) unless $2 is "maybe", then presses Return once.
type_and_return() {
    local before after
    before=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
    xdotool type --delay 30 "$1"
    for _ in $(seq 50); do
        after=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
        [ "$after" -gt "$before" ] && break
        sleep 0.1
    done
    [ "$after" -gt "$before" ] || [ "${2:-}" = maybe ] || fail "no completion list after typing $1"
    key Return
}

docs="$work/docs"
mkdir -p "$docs"
printf 'first\n' >"$docs/page.php"
# Names that the typed full names begin: the list stays open at the last key.
printf 'older\n' >"$docs/page.php.orig"
printf 'notes\n' >"$docs/page3.php.txt"
start_program "$program"
main=$(wait_window '^Torvane$') || fail "main window did not appear"
focus_window "$main" || fail "the main window does not take the focus"

key ctrl+o
dialog=$(wait_window '^Open existing file$') || fail "Ctrl+O opened no dialog"
wait_focus "$dialog" || fail "the Open dialog does not take the focus"
type_and_return "$docs/page.php"
gone '^Open existing file$' || fail "the Open dialog is still open after one Return"
# The file is open: a change saved with Ctrl+S goes to it, without a dialog.
xdotool type --delay 20 'X'
wait_name "$main" 'Torvane *' || fail "typing did not reach the document"
key ctrl+s
for _ in $(seq 100); do [ "$(cat "$docs/page.php")" = Xfirst ] && break; sleep 0.1; done
[ "$(cat "$docs/page.php")" = Xfirst ] || fail "page.php holds '$(cat "$docs/page.php")'"

focus_window "$main" || fail "the keyboard is not back in the main window after Save"
key ctrl+shift+s
dialog=$(wait_window '^Save file as$') || fail "Ctrl+Shift+S opened no dialog"
wait_focus "$dialog" || fail "the Save As dialog does not take the focus"
key ctrl+a
type_and_return "$docs/page3.php" maybe
gone '^Save file as$' || fail "the Save As dialog is still open after one Return"
for _ in $(seq 100); do [ -f "$docs/page3.php" ] && break; sleep 0.1; done
[ "$(cat "$docs/page3.php" 2>/dev/null)" = Xfirst ] || fail "page3.php not written"
close_program
echo "file dialogs: one Return opened page.php and saved page3.php"
