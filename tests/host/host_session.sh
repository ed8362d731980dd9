#!/usr/bin/env bash
# The host program under a real X server: a second launch hands over to the first and raises its window,
# SIGTERM quits through the App's flush guards, and the background-only mode maps no window.
set -u
bin=$1
tool=$2
kind=${3:-developer}  # only a developer build reads the background-only switch
root=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root"/{data,config,cache,runtime}
chmod 700 "$root/runtime"
export XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/runtime
# A developer build keeps its folders below PEBBLA_DEV_HOME, the same ones here; a delivered build ignores it.
export PEBBLA_DEV_HOME=$root
unset QT_QPA_PLATFORM
prefs=$root/config/Pebbla/preferences.ini
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The id of the viewable top-level window titled Pebbla, waiting at most 30 s (a sanitized build on a busy
# machine can take well over the usual second to map its window).
window_id() {
  for _ in $(seq 300); do
    id=$(xwininfo -root -children 2>/dev/null | awk '/"Pebbla": \("pebbla"/ {print $1}' | head -n1)
    if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}
# Whether the process still runs (an ended child stays a zombie until it is waited for).
running() { ps -o stat= -p "$1" 2>/dev/null | grep -qv '^Z'; }
# xwininfo lists the root's children top first: is window $1 above window $2?
above() {
  xwininfo -root -children | awk -v a="$1" -v b="$2" '$1==a {ia=NR} $1==b {ib=NR} END {exit !(ia<ib)}'
}

# 1. One instance: the second launch exits 0 at once and the first one's window comes to the top.
"$bin" & first=$!; pids+=("$first")
id=$(window_id) || { fail "no Pebbla window"; exit 1; }
"$tool" cover 20 & cover=$!; pids+=("$cover")
for _ in $(seq 50); do xwininfo -root -children | grep -q '"Cover"' && break; sleep 0.1; done
cover_id=$(xwininfo -root -children | awk '/"Cover"/ {print $1}' | head -n1)
above "$cover_id" "$id" || fail "the cover window is not on top to begin with"
timeout 20 "$bin"; rc=$?
[ "$rc" = 0 ] || fail "second launch exit code $rc"
raised=0
for _ in $(seq 50); do if above "$id" "$cover_id"; then raised=1; break; fi; sleep 0.1; done
[ "$raised" = 1 ] || fail "the first window was not raised"
count=$(xwininfo -root -children | grep -c '"Pebbla": ("pebbla"')
[ "$count" = 1 ] || fail "$count Pebbla windows"
kill -KILL "$cover" 2>/dev/null; wait "$cover" 2>/dev/null

# 1b. A frozen first instance (SIGSTOP) is never replaced: a launch gets no answer, shows its notice in a
#     window of its own and ends with 1 once it is closed; the first one's socket stays where it is.
socket=$(ls "$root"/runtime/pebbla-*.socket 2>/dev/null | head -n1)
[ -S "$socket" ] || fail "the first instance has no socket"
kill -STOP "$first"
"$bin" & frozen_launch=$!; pids+=("$frozen_launch")
notice=""
for _ in $(seq 150); do
  for w in $(xwininfo -root -children 2>/dev/null | awk '/"Pebbla": \("pebbla"/ {print $1}'); do
    [ "$w" = "$id" ] && continue
    xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && notice=$w
  done
  [ -n "$notice" ] && break
  running "$frozen_launch" || break
  sleep 0.1
done
[ -n "$notice" ] || fail "no notice window while the first instance was frozen"
[ -S "$socket" ] || fail "the frozen instance's socket was removed"
[ -n "$notice" ] && "$tool" close "$notice"
for _ in $(seq 50); do running "$frozen_launch" || break; sleep 0.1; done
wait "$frozen_launch"; rc=$?
[ "$rc" = 1 ] || fail "the launch beside a frozen instance ended with $rc"
kill -CONT "$first"
timeout 20 "$bin"; rc=$?
[ "$rc" = 0 ] || fail "a launch after the first instance ran again ended with $rc"

# 2. SIGTERM right after a move: the bounds flush guard writes the new place before the exit.
sleep 1
"$tool" move "$id" 211 97 || fail "could not move the window"
for _ in $(seq 50); do xwininfo -id "$id" | grep -q 'Absolute upper-left X:  211' && break; sleep 0.02; done
kill -TERM "$first"
wait "$first"; rc=$?
[ "$rc" = 0 ] || fail "exit code $rc after SIGTERM"
grep -q 'desktop_window_bounds=.*\\"x\\":211.0,\\"y\\":97.0' "$prefs" || fail "the moved bounds were not stored: $(cat "$prefs" 2>/dev/null)"

# 3. The stored bounds come back at the next start.
"$bin" & again=$!; pids+=("$again")
id=$(window_id) || fail "no window at the restart"
xwininfo -id "$id" | grep -q 'Absolute upper-left X:  211' || fail "the window did not open where it was left"
kill -TERM "$again"
for _ in $(seq 100); do running "$again" || break; sleep 0.1; done
if running "$again"; then fail "the restarted program did not end on SIGTERM"; kill -KILL "$again"; fi
wait "$again"; rc=$?
[ "$rc" = 0 ] || fail "exit code $rc after the restart"

# 4. Closing the window (the window manager's close) quits through the guards as well: the move just
#    before it is stored, and the process ends with 0.
"$bin" & closing=$!; pids+=("$closing")
id=$(window_id) || fail "no window for the close"
sleep 1
"$tool" move "$id" 333 44 || fail "could not move the window"
for _ in $(seq 50); do xwininfo -id "$id" | grep -q 'Absolute upper-left X:  333' && break; sleep 0.02; done
"$tool" close "$id" || fail "could not send the close"
for _ in $(seq 100); do running "$closing" || break; sleep 0.1; done
if running "$closing"; then fail "closing the window did not end the program"; kill -TERM "$closing"; fi
wait "$closing"; rc=$?
[ "$rc" = 0 ] || fail "exit code $rc after closing the window"
grep -q 'desktop_window_bounds=.*\\"x\\":333.0,\\"y\\":44.0' "$prefs" || fail "the bounds before the close were not stored"

# 5. Background-only (developer builds): the process runs, but no window is ever viewable.
if [ "$kind" = developer ]; then
  PEBBLA_PROVA_FUNDO=1 "$bin" & hidden=$!; pids+=("$hidden")
  sleep 3
  running "$hidden" || fail "the background-only process ended"
  if xwininfo -root -children | grep '"Pebbla"' | awk '{print $1}' | while read -r w; do
       xwininfo -id "$w" | grep -q 'IsViewable' && exit 0; done; then
    fail "a Pebbla window is viewable in background-only mode"
  fi
  kill -TERM "$hidden"; wait "$hidden"; rc=$?
  [ "$rc" = 0 ] || fail "background-only exit code $rc"
fi

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "one instance, raised on a second launch and never replaced while frozen; SIGTERM and closing the window stored the bounds and exited 0; background-only mapped nothing"
