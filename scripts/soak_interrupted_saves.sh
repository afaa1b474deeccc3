#!/usr/bin/env bash
# Soak run, by hand (minutes, 100 MB files): kill -9 at random moments during in-place
# saves of a 100 MB file (it has a second hard link), and during the Restores that
# follow. After each round the next start (`fault_driver restore`, answering Restore)
# leaves the file holding exactly its old or its new bytes; a file that already held all
# its new bytes is never restored to the old ones; no journal and no kept copy is left.
#
# Usage: scripts/soak_interrupted_saves.sh [SAVES] [RESTORES]   (default 30 and 10)
# Builds fault_driver in build/ first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
saves=${1:-30}
restores=${2:-10}
build=${TORVANE_BUILD_DIR:-"$root/build"}
bash "$root/scripts/build.sh" --target fault_driver >/dev/null
driver="$build/tests/faults/fault_driver"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/torvane-soak.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
export XDG_CACHE_HOME="$scratch/cache"
site="$scratch/site"
doc="$site/doc.php"
mkdir -p "$site"
head -c 100000000 < <(yes '<?php echo "the old content of this line"; ?>') >"$scratch/old"
head -c 100000000 < <(yes '<?php echo "the new content"; // of this line ?>') >"$scratch/new"
cp "$scratch/old" "$doc"
ln "$doc" "$scratch/link.php"

# How long a whole save takes here, to spread the kills over it.
start=$(date +%s%N)
"$driver" save "$doc" "$scratch/new" >/dev/null
save_ms=$((($(date +%s%N) - start) / 1000000))
echo "a whole in-place save of 100 MB takes $save_ms ms here"

failures=0
fail() {
    echo "FAIL round $1: $2"
    failures=$((failures + 1))
}
holds() { cmp -s "$1" "$doc"; }
# Runs `$@` (after $1, a time in ms) in the background and kills it with SIGKILL at a
# random moment within a little more than that time.
kill_at_random() {
    local within=$1
    shift
    "$@" >/dev/null 2>&1 &
    local pid=$!
    local wait_ms=$((RANDOM % (within + within / 5 + 1)))
    sleep "$(awk -v ms="$wait_ms" 'BEGIN { printf "%.3f", ms / 1000 }')"
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}
# The next start; checks what it left. $1: round, $2: what the file must hold after.
next_start() {
    local round=$1 whole_new=false out
    holds "$scratch/new" && whole_new=true
    out=$("$driver" restore 2>&1) || fail "$round" "restore failed: $out"
    if $whole_new && ! holds "$scratch/new"; then
        fail "$round" "a file that held all its new bytes was restored"
    fi
    holds "$scratch/old" || holds "$scratch/new" || fail "$round" "the file holds neither old nor new bytes"
    cmp -s "$doc" "$scratch/link.php" || fail "$round" "the second link differs"
    [ -z "$(ls -A "$XDG_CACHE_HOME/torvane" 2>/dev/null)" ] ||
        fail "$round" "left in the cache folder: $(ls -A "$XDG_CACHE_HOME/torvane")"
    [ -z "$(find "$site" -name '.doc.php*')" ] || fail "$round" "left beside the file: $(find "$site" -name '.doc.php*')"
}

declare -A seen=()
for round in $(seq "$saves"); do
    cp "$scratch/old" "$doc"
    kill_at_random "$save_ms" "$driver" save "$doc" "$scratch/new"
    if holds "$scratch/old"; then state=old; elif holds "$scratch/new"; then state=new; else state=part; fi
    seen[$state]=$((${seen[$state]:-0} + 1))
    next_start "save $round"
done
echo "saves killed: $saves (file old ${seen[old]:-0}, new ${seen[new]:-0}, part-written ${seen[part]:-0})"

# A save killed part-way, for a restore to put right.
cut_short_save() {
    for _ in $(seq 50); do
        cp "$scratch/old" "$doc"
        kill_at_random "$save_ms" "$driver" save "$doc" "$scratch/new"
        holds "$scratch/old" || holds "$scratch/new" || return 0
        "$driver" restore >/dev/null 2>&1 || true
    done
    echo "no save was cut short in 50 tries" >&2
    exit 1
}
cut_short_save
start=$(date +%s%N)
"$driver" restore >/dev/null
restore_ms=$((($(date +%s%N) - start) / 1000000))
echo "a whole restore of 100 MB takes $restore_ms ms here"

seen=()
for round in $(seq "$restores"); do
    cut_short_save
    kill_at_random "$restore_ms" "$driver" restore
    if holds "$scratch/old"; then state=restored; else state=part; fi
    seen[$state]=$((${seen[$state]:-0} + 1))
    next_start "restore $round"
    holds "$scratch/old" || fail "restore $round" "the file was not restored to its old bytes"
done
echo "restores killed: $restores (already whole ${seen[restored]:-0}, cut short ${seen[part]:-0})"
[ "$failures" -eq 0 ] && echo "all held" || { echo "$failures failures"; exit 1; }
