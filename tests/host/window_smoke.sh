#!/usr/bin/env bash
# Starts pebbla under the current X display, waits (at most 10 s) for a viewable window titled "Pebbla",
# then sends SIGTERM and expects exit code 0.
set -u
bin=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{data,config,cache,runtime}
chmod 700 "$root/runtime"
export XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/runtime
# A developer build keeps its folders below PEBBLA_DEV_HOME, the same ones here; a delivered build ignores it.
export PEBBLA_DEV_HOME=$root
unset QT_QPA_PLATFORM

"$bin" &
pid=$!
mapped=0
for _ in $(seq 100); do
  # The main window carries the class "pebbla"; Qt's own helper windows share its title.
  id=$(xwininfo -root -children 2>/dev/null | awk '/"Pebbla": \("pebbla"/ {print $1}' | head -n1)
  if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then mapped=1; break; fi
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  sleep 0.1
done
if [ "$mapped" != 1 ]; then
  echo "FAIL: no viewable window titled Pebbla within 10 s"
  kill -KILL "$pid" 2>/dev/null
  exit 1
fi
kill -TERM "$pid"
wait "$pid"
rc=$?
if [ "$rc" != 0 ]; then echo "FAIL: exit code $rc after SIGTERM"; exit 1; fi
echo "window mapped; SIGTERM ended pebbla with exit code 0"
