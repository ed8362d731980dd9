#!/usr/bin/env bash
# The bench hook of a running developer build on a board of 1,000 notes: seeds the board from a backup,
# runs the hook and prints bench.json. A benchmark run by hand, not a test; without a display, run it
# with QT_QPA_PLATFORM=offscreen.
#   bench/dev_bench.sh [BUILD_DIR]   (default build/dev; needs the developer build with the harness)
set -euo pipefail
build=${1:-build/dev}
pebbla="$build/host/pebbla"
ctl="$build/devhooks/pebbla-devctl"
[[ -x $pebbla && -x $ctl ]] || { echo "dev_bench: build pebbla and pebbla-devctl in $build first" >&2; exit 2; }

home=$(mktemp -d)
pid=
cleanup() {
    [[ -n $pid ]] && kill "$pid" 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT
export PEBBLA_DEV_HOME="$home" PEBBLA_DEV_FIXTURES="$home/fixtures" PEBBLA_DEV_FOLDER="$home/data/Pebbla/dev"
mkdir -p "$PEBBLA_DEV_FIXTURES"

backup="$PEBBLA_DEV_FIXTURES/board-1k.json"
{
    printf '{"app":"pebbla","version":1,"exportedAt":"2026-01-01T00:00:00.000Z","tags":[],"notes":['
    for i in $(seq 1 1000); do
        [[ $i -gt 1 ]] && printf ','
        printf '{"uid":"%032x","title":"Nota %d","content":"café com açúcar, pão e leite %d","color":"lilac",' "$i" "$i" "$i"
        printf '"pinned":false,"private":false,"tags":[],"createdAt":"2026-01-01T00:00:00.000Z",'
        printf '"updatedAt":"2026-01-01T00:%02d:%02d.000Z","trashedAt":null}' $((i / 60 % 60)) $((i % 60))
    done
    printf ']}'
} >"$backup"

"$pebbla" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1 300); do
    "$ctl" pebbla.ping >/dev/null 2>&1 && break
    sleep 0.2
done
"$ctl" seed json="$backup" >/dev/null
"$ctl" bench >/dev/null
cat "$PEBBLA_DEV_FOLDER/bench.json"
echo
"$ctl" quit >/dev/null || true
for _ in $(seq 1 150); do
    kill -0 "$pid" 2>/dev/null || { pid=; break; }
    sleep 0.2
done
