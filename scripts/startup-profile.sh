#!/usr/bin/env bash
# Records which functions of the App library a start runs into cmake/startup_functions.txt: a start with
# a fresh data folder and one with a board of 10,000 notes, each up to its first painted board and the
# background work after it. The release build places these functions side by side at the front of the
# library's code (cmake/PebblaBuild.cmake), so a start maps and keeps resident a compact run of pages
# instead of touching nearly every page of the library. Names that no longer exist are ignored by the
# link, so an old list only costs locality; run this again after larger changes to start-up.
# Needs valgrind (callgrind) and Xvfb. Usage: startup-profile.sh [BUILD_DIR]  (default build/profile, a
# release build without the recorded order: valgrind names no code placed outside a library's .text)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${1:-$root/build/profile}"

for tool in valgrind callgrind_control xvfb-run; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "startup-profile.sh needs $tool (Debian packages valgrind and xvfb)" >&2
    exit 1
  fi
done

if [ -z "${PEBBLA_PROFILE_UNDER_X:-}" ]; then
  "$root/scripts/deps.sh"
  launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPEBBLA_STARTUP_ORDER=OFF "${launcher[@]}" > /dev/null
  cmake --build "$build" --target pebbla pebbla_bench_seed
  PEBBLA_PROFILE_UNDER_X=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$build"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPU time of process $1 so far, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# One start under callgrind, its counts dumped into $work/<name>.out.1 once the first board is painted and
# the work after it has settled (under valgrind that takes many times longer than two seconds), before
# the way out, which a start does not run.
profile_start() {
  local name=$1 notes=$2
  local home="$work/$name"
  mkdir -p "$home/data/Pebbla" "$home/config" "$home/runtime" "$home/cache"
  chmod 700 "$home/runtime"
  if [ "$notes" -gt 0 ]; then
    "$build/bench/pebbla_bench_seed" "$home/data/Pebbla/pebbla.sqlite" "$notes" > /dev/null
  fi
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime" \
    XDG_CACHE_HOME="$home/cache" PEBBLA_STARTUP_MARK=1 \
    valgrind --tool=callgrind --demangle=no --dump-instr=no --callgrind-out-file="$work/$name.out" \
    "$build/host/pebbla" > "$home/stdout" 2> "$home/stderr" &
  local pid=$!
  for _ in $(seq 1 300); do
    grep -q 'pebbla-startup-mark first-board-ms=' "$home/stdout" && break
    kill -0 "$pid" 2>/dev/null || { cat "$home/stderr" >&2; echo "$name: the program ended early" >&2; exit 1; }
    sleep 1
  done
  grep -q 'pebbla-startup-mark first-board-ms=' "$home/stdout" || { echo "$name: no first board" >&2; exit 1; }
  local before now ticks
  ticks=$(getconf CLK_TCK)
  before=$(cpu_ticks "$pid")
  for _ in $(seq 1 60); do
    sleep 2
    now=$(cpu_ticks "$pid")
    # Idle: less than a tenth of one core over the last two seconds.
    [ $((now - before)) -lt $((ticks / 5)) ] && break
    before=$now
  done
  callgrind_control -d "$pid" > /dev/null
  for _ in $(seq 1 60); do
    [ -s "$work/$name.out.1" ] && break
    sleep 1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s "$work/$name.out.1" ] || { echo "$name: callgrind wrote no counts" >&2; exit 1; }
}

profile_start fresh 0
profile_start board10k 10000

# The functions of libApp.so that ran, in the order the profiles first name them. Some live in the
# section of another function, which is listed beside them: a complete constructor or destructor (C1,
# D1) in that of its base variant (C2, D2), a this-adjusting thunk in that of its target, and a part or
# clone the optimiser split off (foo.part.0, foo.isra.0) in that of foo.
awk '
  function id_name(text, table,    m, key) {
    key = text; sub(/\).*/, "", key); sub(/^\(/, "", key)
    if (index(text, ") ") > 0) table[key] = substr(text, index(text, ") ") + 2)
    return table[key]
  }
  function add(name) { if (!(name in seen)) { seen[name] = 1; print name } }
  FNR == 1 { object = ""; delete objects; delete functions }
  /^ob=/  { object = id_name(substr($0, 4), objects); next }
  /^cob=/ { id_name(substr($0, 5), objects); next }
  /^cfn=/ { id_name(substr($0, 5), functions); next }
  /^fn=/ {
    name = id_name(substr($0, 4), functions)
    if (object !~ /\/libApp\.so$/) next
    sub(/'"'"'.*/, "", name)
    if (name ~ /^_GLOBAL__sub_I_/) next
    add(name)
    base = name
    sub(/\.(part|isra|constprop)\..*$/, "", base)
    if (sub(/^_ZThn[0-9]+_/, "_Z", base) == 0) sub(/^_ZTv[0-9n]+_[0-9n]+_/, "_Z", base)
    gsub(/C1E/, "C2E", base); gsub(/C1I/, "C2I", base); gsub(/D1E/, "D2E", base)
    if (base != name) add(base)
  }
' "$work/fresh.out.1" "$work/board10k.out.1" > "$work/functions.txt"

count=$(wc -l < "$work/functions.txt")
if [ "$count" -lt 500 ]; then
  echo "only $count functions recorded: the profile looks broken, the list is left as it was" >&2
  exit 1
fi
{
  echo "# Functions of the App library that a start runs, written by scripts/startup-profile.sh."
  cat "$work/functions.txt"
} > "$root/cmake/startup_functions.txt"
echo "cmake/startup_functions.txt: $count functions"
