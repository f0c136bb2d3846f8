#!/usr/bin/env bash
# Runs every test: the platform-free code on the host under ASan and UBSan,
# then the whole library for i686 Windows under Wine on an X server of its own
# (the layered-window screen tests with a compositor running).
# Exits non-zero when anything fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
build="${ORVANE_BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh" || exit 1
source "$root/scripts/xwine.sh"
unset DISPLAY

status=0
step() { echo; echo "==== $*"; }

step "host build (sanitizers)"
cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
  cmake --build "$build/host" -j "$jobs" || exit 1

step "target build (i686-w64-mingw32)"
cmake -S "$root" -B "$build/win32" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" >/dev/null &&
  cmake --build "$build/win32" -j "$jobs" || exit 1

step "host tests"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure || status=1

step "target tests under Wine"
xwine_start "$build/win32/wineprefix" || exit 1
# One X server: window tests run one at a time.
ctest --test-dir "$build/win32" -LE "compositor|depth16" --output-on-failure --timeout 300 || status=1

step "target tests under Wine with a compositor"
xwine_start_compositor
ctest --test-dir "$build/win32" -L compositor --output-on-failure --timeout 300 --no-tests=ignore || status=1
xwine_stop

step "target tests under Wine on a 16-bit X screen"
xwine_start "$build/win32/wineprefix" 16 || exit 1
ctest --test-dir "$build/win32" -L depth16 --output-on-failure --timeout 300 --no-tests=ignore || status=1
xwine_stop

echo
if [ $status -eq 0 ]; then echo "ALL TESTS PASSED"; else echo "SOME TESTS FAILED"; fi
exit $status
