#!/usr/bin/env bash
# Installs the build into a temporary prefix with `cmake --install` and starts the installed program
# under the current X display: the layout must be complete (program, libraries, desktop entry, icons)
# and the program must find its libraries and its fonts there.
set -u
build=$1
prefix=$(mktemp -d)
root=$(mktemp -d)
trap 'rm -rf "$prefix" "$root"' EXIT
cmake --install "$build" --prefix "$prefix" > /dev/null || { echo "FAIL: cmake --install"; exit 1; }
failures=0
for file in bin/pebbla share/applications/pebbla.desktop share/icons/hicolor/scalable/apps/pebbla.svg \
            share/icons/hicolor/48x48/apps/pebbla.png share/icons/hicolor/256x256/apps/pebbla.png \
            share/pebbla/fonts/NotoSans-Regular.ttf share/pebbla/fonts/IBMPlexSans-Bold.ttf \
            share/pebbla/fonts/Manrope-SemiBold.ttf; do
  [ -e "$prefix/$file" ] || { echo "FAIL: $file is not installed"; failures=$((failures + 1)); }
done
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix/share/applications/pebbla.desktop" || failures=$((failures + 1))
fi
# The installed program must not reach back into the build tree for its libraries.
if ldd "$prefix/bin/pebbla" | grep -q "$build"; then echo "FAIL: the installed program uses the build tree"; failures=$((failures + 1)); fi
ldd "$prefix/bin/pebbla" | grep -q 'not found' && { echo "FAIL: unresolved libraries"; ldd "$prefix/bin/pebbla"; failures=$((failures + 1)); }

mkdir -p "$root"/{data,config,cache,runtime}
chmod 700 "$root/runtime"
export XDG_DATA_HOME=$root/data XDG_CONFIG_HOME=$root/config XDG_CACHE_HOME=$root/cache XDG_RUNTIME_DIR=$root/runtime
# A developer build keeps its folders below PEBBLA_DEV_HOME, the same ones here; a delivered build ignores it.
export PEBBLA_DEV_HOME=$root
unset QT_QPA_PLATFORM
"$prefix/bin/pebbla" & pid=$!
mapped=0
for _ in $(seq 100); do
  # The main window carries the class "pebbla"; Qt's own helper windows share its title.
  id=$(xwininfo -root -children 2>/dev/null | awk '/"Pebbla": \("pebbla"/ {print $1}' | head -n1)
  if [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable'; then mapped=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
[ "$mapped" = 1 ] || { echo "FAIL: the installed program showed no window"; failures=$((failures + 1)); }
# The window's text is drawn in the default family, read from the installed files, not the build tree's.
if ! grep -q "$prefix/share/pebbla/fonts/NotoSans-Regular.ttf" "/proc/$pid/maps"; then
  echo "FAIL: the installed program does not read its fonts from $prefix/share/pebbla/fonts"
  failures=$((failures + 1))
fi
kill -TERM "$pid" 2>/dev/null; wait "$pid"; rc=$?
[ "$rc" = 0 ] || { echo "FAIL: exit code $rc"; failures=$((failures + 1)); }
[ "$failures" = 0 ] || exit 1
echo "installed layout complete; the installed program started and quit cleanly"
