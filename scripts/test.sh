#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs every test: the platform-free code on the host under ASan and UBSan,
# then the whole library for i686 and for x86_64 Windows, each under Wine in
# a prefix of its own (32-bit, 64-bit) on X servers of its own, the two side
# by side, in four passes: plain, with a compositor (the layered-window
# screen tests), on a 16-bit screen, and under a window manager (openbox,
# with Wine's managed windows on, in a prefix of their own). On a machine
# that cannot run 32-bit programs the i686 build and its checks that need no
# Wine still run; its Wine passes are skipped, and the summary says so. Exits non-zero when anything fails.
# ORVANE_JOBS sets the number of parallel jobs (default: nproc);
# ORVANE_ASSUME_NO_I386=1 behaves as if 32-bit programs could not run.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${ORVANE_JOBS:-$(nproc)}"
build="${ORVANE_BUILD_DIR:-$root/build}"
case "$jobs" in
  ''|*[!0-9]*|0) echo "ORVANE_JOBS must be a positive number, not '$jobs'" >&2; exit 2 ;;
esac

step() { echo; echo "==== $*"; }
stop() { echo "test.sh: $*" >&2; echo; echo "SOME TESTS FAILED"; exit 1; }

step "packages"
"$root/scripts/deps.sh" || stop "installing the packages failed"
source "$root/scripts/xwine.sh"
unset DISPLAY
# New build folders use Ninja; a folder made before keeps its generator.
export CMAKE_GENERATOR=Ninja

status=0
declare -A summary
# record <name> <ctest status...>: the suite passed only if all of them did.
record() {
  local name=$1 result=passed
  shift
  for s in "$@"; do [ "$s" -eq 0 ] || result=FAILED; done
  summary[$name]=$result
  [ $result = passed ] || status=1
}

if xwine_i386_ok; then
  echo "32-bit Windows programs run here: both suites run under Wine"
  wine_arches="win32 win64"
else
  no_i386="32-bit programs cannot run here: $XWINE_NO_I386_REASON; the suite needs a kernel that runs them"
  echo "win32 under Wine is skipped: $no_i386"
  echo "the win32 build and its checks that need no Wine still run"
  wine_arches="win64"
fi

# Target builds: win32 is i686, win64 is x86_64.
declare -A triple=([win32]=i686-w64-mingw32 [win64]=x86_64-w64-mingw32)

step "host build (sanitizers), $jobs jobs"
cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null &&
  cmake --build "$build/host" -j "$jobs" || stop "the host build failed"

for arch in win32 win64; do
  step "target build $arch (${triple[$arch]}), $jobs jobs"
  cmake -S "$root" -B "$build/$arch" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/${triple[$arch]}.cmake" >/dev/null &&
    cmake --build "$build/$arch" -j "$jobs" || stop "the $arch build failed"
done

step "host tests"
ctest --test-dir "$build/host" -j "$jobs" --output-on-failure
record host $?

if [[ " $wine_arches " != *" win32 "* ]]; then
  step "win32 checks that need no Wine"
  ORVANE_NO_WINE=1 ctest --test-dir "$build/win32" -L nowine --output-on-failure --timeout 300
  record "win32 without Wine" $?
  summary["win32 under Wine"]="SKIPPED ($no_i386)"
fi

# wine_passes <arch>: the four passes of one architecture under Wine, each on
# an X server of its own; writes their ctest statuses to wine-passes.status.
wine_passes() {
  local arch=$1 dir="$build/$1" plain composed depth16 managed wm_start
  step "$arch tests under Wine"
  xwine_start "$dir/wineprefix" 24 "$arch" || { echo "test.sh: the $arch Wine setup failed"; return 1; }
  # One X server: window tests run one at a time.
  ctest --test-dir "$dir" -LE "compositor|depth16|wm" --output-on-failure --timeout 300
  plain=$?

  step "$arch tests under Wine with a compositor"
  xwine_start_compositor
  ctest --test-dir "$dir" -L compositor --output-on-failure --timeout 300 --no-tests=ignore
  composed=$?
  xwine_stop

  step "$arch tests under Wine on a 16-bit X screen"
  xwine_start "$dir/wineprefix" 16 "$arch" ||
    { echo "test.sh: the $arch Wine setup (16-bit screen) failed"; return 1; }
  ctest --test-dir "$dir" -L depth16 --output-on-failure --timeout 300 --no-tests=ignore
  depth16=$?
  xwine_stop

  step "$arch tests under Wine with a window manager"
  wm_start=$SECONDS
  xwine_start "$dir/wineprefix-wm" 24 "$arch" managed && xwine_start_wm ||
    { echo "test.sh: the $arch Wine setup under a window manager failed"; return 1; }
  ctest --test-dir "$dir" -L '^wm$' --output-on-failure --timeout 300 --no-tests=ignore
  managed=$?
  xwine_stop
  echo "-- the window-manager pass took $((SECONDS - wm_start)) s"
  echo "$plain $composed $depth16 $managed" >"$dir/wine-passes.status"
}

# The architectures run side by side: each has its own prefixes and X
# servers, and the window tests spend most of their time waiting for the
# system, not computing. Each one's output follows when both have ended.
step "tests under Wine: ${wine_arches// / and } side by side"
wine_start=$SECONDS
trap 'kill $(jobs -p) 2>/dev/null' EXIT
for arch in $wine_arches; do
  rm -f "$build/$arch/wine-passes.status"
  wine_passes "$arch" >"$build/$arch/wine-passes.log" 2>&1 &
done
wait
echo "-- the Wine suites took $((SECONDS - wine_start)) s"
for arch in $wine_arches; do
  cat "$build/$arch/wine-passes.log"
  statuses=$(cat "$build/$arch/wine-passes.status" 2>/dev/null) || statuses=1
  record "$arch under Wine" $statuses
done

step "summary"
for name in host "win32 without Wine" "win32 under Wine" "win64 under Wine"; do
  [ -n "${summary[$name]:-}" ] && echo "$name: ${summary[$name]}"
done
echo
if [ $status -eq 0 ]; then echo "ALL TESTS PASSED"; else echo "SOME TESTS FAILED"; fi
exit $status
