#!/usr/bin/env bash
# Runs every test: the platform-free code on the host under ASan and UBSan,
# then the whole library for i686 and for x86_64 Windows, each under Wine in
# a prefix of its own (32-bit, 64-bit) on an X server of its own, in three
# passes: plain, with a compositor (the layered-window screen tests), and on
# a 16-bit screen. Exits non-zero when anything fails.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
build="${ORVANE_BUILD_DIR:-$root/build}"

"$root/scripts/deps.sh" || exit 1
source "$root/scripts/xwine.sh"
unset DISPLAY

status=0
step() { echo; echo "==== $*"; }

# Target builds: win32 is i686, win64 is x86_64.
declare -A triple=([win32]=i686-w64-mingw32 [win64]=x86_64-w64-mingw32)

step "host build (sanitizers)"
cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
  cmake --build "$build/host" -j "$jobs" || exit 1

for arch in win32 win64; do
  step "target build $arch (${triple[$arch]})"
  cmake -S "$root" -B "$build/$arch" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/${triple[$arch]}.cmake" >/dev/null &&
    cmake --build "$build/$arch" -j "$jobs" || exit 1
done

step "host tests"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure || status=1

for arch in win32 win64; do
  dir="$build/$arch"
  step "$arch tests under Wine"
  xwine_start "$dir/wineprefix" 24 "$arch" || exit 1
  # One X server: window tests run one at a time.
  ctest --test-dir "$dir" -LE "compositor|depth16" --output-on-failure --timeout 300 || status=1

  step "$arch tests under Wine with a compositor"
  xwine_start_compositor
  ctest --test-dir "$dir" -L compositor --output-on-failure --timeout 300 --no-tests=ignore || status=1
  xwine_stop

  step "$arch tests under Wine on a 16-bit X screen"
  xwine_start "$dir/wineprefix" 16 "$arch" || exit 1
  ctest --test-dir "$dir" -L depth16 --output-on-failure --timeout 300 --no-tests=ignore || status=1
  xwine_stop
done

echo
if [ $status -eq 0 ]; then echo "ALL TESTS PASSED"; else echo "SOME TESTS FAILED"; fi
exit $status
