#!/usr/bin/env bash
# Builds the developer configuration with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test: first the offscreen ones, then those that need a real X server under xvfb-run.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/dev"
jobs=${PEBBLA_JOBS:-$(nproc)}

"$root/scripts/deps.sh" || exit 1

# The tree stays in the project's clang-format style: a tracked C++ file that differs fails the run
# before anything is built, and every such file is named.
unformatted=()
while IFS= read -r -d '' file; do
  [ -f "$root/$file" ] || continue
  if ! clang-format --dry-run --Werror "$root/$file" >/dev/null 2>&1; then unformatted+=("$file"); fi
done < <(git -C "$root" ls-files -z -- '*.cpp' '*.h')
if [ "${#unformatted[@]}" -ne 0 ]; then
  echo "These files differ from the clang-format style (run clang-format -i on them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi

# ccache makes rebuilds of an unchanged file (another checkout, a rebased branch) nearly free.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPEBBLA_BUILD_TESTS=ON -DPEBBLA_SANITIZE=ON \
  -DPEBBLA_DEVELOPER_BUILD=ON -DPEBBLA_DEVELOPER_HARNESS=ON \
  "${launcher[@]}" || exit 1
cmake --build "$build" -j "$jobs" || exit 1

export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

status=0
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" -LE xvfb --output-on-failure -j "$jobs" || status=1
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --test-dir "$build" -L xvfb --output-on-failure || status=1

# The delivered configuration holds none of the developer harness.
"$root/scripts/check-delivered.sh" "$root/build/delivered" || status=1

if [ "$status" -ne 0 ]; then echo "Some tests failed."; fi
exit "$status"
