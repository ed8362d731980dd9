#!/usr/bin/env bash
# Proves that a delivered build holds none of the developer harness: no extension name in the program or
# its libraries, no WebSocket server to listen with, and, run for a moment, no listening TCP port (the
# single-instance socket is a Unix socket and stays); and that the program finds the kit's font files
# beside it (the installed layout is tests/host/install_test.sh's). Usage: check-delivered.sh [BUILD_DIR]
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${1:-$root/build/delivered}"

# Built every time (nothing to do when it is up to date): a build left from an older tree would be checked
# instead of this one.
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The delivered configuration is what matters here (no developer switches), not the optimiser or debug
# information: a build without either compiles in a fraction of a release build's time.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DPEBBLA_DEVELOPER_BUILD=OFF \
  -DPEBBLA_DEVELOPER_HARNESS=OFF -DPEBBLA_BUILD_TESTS=OFF "${launcher[@]}" > /dev/null || exit 1
cmake --build "$build" -j "${PEBBLA_JOBS:-$(nproc)}" --target pebbla || exit 1

status=0
# The program and its own libraries, which sit where they are installed (lib/pebbla beside the program's
# folder).
binaries=("$build/host/pebbla")
for library in "$build"/lib*/pebbla/*.so "$build"/lib/*/pebbla/*.so; do
  [ -e "$library" ] && binaries+=("$library")
done
if [ "${#binaries[@]}" -lt 4 ]; then
  echo "delivered build: the program's libraries are not in $build/lib/pebbla" >&2
  status=1
fi
for binary in "${binaries[@]}"; do
  # Each library folder the loader is told is relative to the file itself: an empty entry is read as the
  # current directory (a library planted where the program is started would be loaded), an absolute one
  # reaches into the build tree.
  runpath=$(readelf -d "$binary" 2>/dev/null | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
  case ":$runpath:" in
    *::*) [ -n "$runpath" ] && { echo "delivered build: $binary has an empty RUNPATH entry ($runpath)" >&2; status=1; } ;;
  esac
  IFS=: read -r -a entries <<<"$runpath"
  for entry in "${entries[@]}"; do
    if [ -n "$entry" ] && [[ "$entry" != '$ORIGIN'* ]]; then
      echo "delivered build: $binary has a RUNPATH entry that is not relative to it ($entry)" >&2
      status=1
    fi
  done
  if grep -aq 'ext\.pebbla\.dev\.' "$binary"; then
    echo "delivered build: $binary holds developer extension names" >&2
    status=1
  fi
  if nm -D "$binary" 2>/dev/null | grep -q 'QWebSocketServer'; then
    echo "delivered build: $binary uses a WebSocket server" >&2
    status=1
  fi
  # The developer build's stand-ins and the host's developer channel, by their type names (kept in the
  # run-time type information even of a stripped binary) and the channel's own probe key; and the
  # background-only switch, with which automation keeps a program from ever showing its window.
  for piece in ScriptedFileDialogs ScriptedLocalAuth DevChannelHost JsonFileStore frontmostIsMe PEBBLA_PROVA_FUNDO; do
    if grep -aq "$piece" "$binary"; then
      echo "delivered build: $binary holds $piece" >&2
      status=1
    fi
  done
done
if [ -e "$build/devhooks/pebbla-devctl" ]; then
  echo "delivered build: the developer client was built" >&2
  status=1
fi

# The fonts are files beside the program (share/pebbla/fonts), not part of the library.
fonts="$build/share/pebbla/fonts"
if [ "$(ls "$fonts"/*.ttf 2>/dev/null | wc -l)" != "12" ]; then
  echo "delivered build: $fonts does not hold the twelve font files" >&2
  status=1
fi

# A short run in throw-away folders: the process must own no listening TCP socket, and it must have the
# chosen family's file mapped from the font folder given as $2.
run_briefly() {
  local home
  home=$(mktemp -d)
  mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
  # The program's own pid only; it is ended by that pid.
  XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/runtime" xvfb-run -a sh -c '
      "$1" & app=$!
      sleep 5
      echo "listening=$(ss -ltnp 2>/dev/null | grep -c "pid=$app,")"
      echo "fonts=$(grep -c "$2/NotoSans-Regular.ttf" "/proc/$app/maps")"
      kill "$app"; wait "$app" 2>/dev/null' sh "$1" "$2"
  rm -rf "$home"
}
if command -v xvfb-run >/dev/null 2>&1 && command -v ss >/dev/null 2>&1; then
  report=$(run_briefly "$build/host/pebbla" "$(cd "$fonts" && pwd)")
  if ! grep -qx 'listening=0' <<<"$report"; then
    echo "delivered build: the program listens on a TCP port" >&2
    status=1
  fi
  if grep -qx 'fonts=0' <<<"$report" || ! grep -q '^fonts=' <<<"$report"; then
    echo "delivered build: the program does not read its fonts from $fonts" >&2
    status=1
  fi
fi

[ "$status" -eq 0 ] && echo "delivered build: no developer harness"
exit "$status"
