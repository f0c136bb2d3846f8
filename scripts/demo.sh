#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds keldra and runs it under Wine twice: on the layered path, then with
# /emulated on the emulated path. The 32-bit keldra where this machine runs
# 32-bit programs, else the 64-bit one; --arch win32|win64 chooses.
#  - With DISPLAY set: keldra's window appears there (drag it with the left
#    button) and the script waits until it is closed, then shows the next.
#  - Without: keldra runs on an X server of the script's own, with a compositor
#    over a coloured desktop; the script saves a screenshot of each run
#    (keldra.png, keldra-emulated.png), closes the window with WM_CLOSE and
#    prints keldra's exit code.
# Exits with the first non-zero exit code of keldra (as the shell sees it:
# -1 shows as 255), else 0; 1 when a step before keldra fails.
# ORVANE_JOBS sets the number of parallel build jobs (default: nproc).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
jobs="${ORVANE_JOBS:-$(nproc)}"
desktop_colour="#3a6ea5"
arch=""
while [ $# -gt 0 ]; do
  case "$1" in
    --arch) arch="${2:-}"; shift 2 || shift ;;
    --arch=*) arch="${1#--arch=}"; shift ;;
    *) echo "usage: scripts/demo.sh [--arch win32|win64]" >&2; exit 2 ;;
  esac
done
case "$arch" in
  ""|win32|win64) ;;
  *) echo "demo.sh: --arch takes win32 or win64, not '$arch'" >&2; exit 2 ;;
esac
fail() { echo "demo.sh: $*" >&2; exit 1; }

echo "-- packages"
"$root/scripts/deps.sh" || fail "installing the packages failed"
source "$root/scripts/xwine.sh"
# New build folders use Ninja (as in test.sh); a folder made before keeps its generator.
export CMAKE_GENERATOR=Ninja
if [ -z "$arch" ]; then
  if xwine_i386_ok; then arch=win32; else
    arch=win64
    echo "-- running the 64-bit keldra: 32-bit programs cannot run here ($XWINE_NO_I386_REASON)"
  fi
elif [ "$arch" = win32 ] && ! xwine_i386_ok; then
  fail "the 32-bit keldra cannot run here: $XWINE_NO_I386_REASON; it needs a kernel that runs 32-bit programs (try --arch win64)"
fi
case "$arch" in win32) triple=i686-w64-mingw32 ;; win64) triple=x86_64-w64-mingw32 ;; esac

echo "-- building keldra for $arch ($triple), $jobs jobs"
cmake -S "$root" -B "$build/$arch" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$triple.cmake" >/dev/null &&
  cmake --build "$build/$arch" -j "$jobs" --target keldra >/dev/null || fail "the $arch build failed"
# orvane.dll sits beside keldra.exe, so Wine finds it without WINEPATH.
keldra="$build/$arch/demo/keldra.exe"

status=0
if [ -n "${DISPLAY:-}" ]; then
  xwine_prefix "$build/$arch/wineprefix" "$arch" || fail "the Wine prefix could not be made"
  for switch in "" /emulated; do
    echo "keldra $switch runs on $DISPLAY; close its window (or press Ctrl+C) to go on"
    xwine "$keldra" $switch
    code=$?
    echo "keldra $switch exited with code $code"
    [ $status -eq 0 ] && status=$code
  done
  exit $status
fi

xwine_start "$build/$arch/wineprefix" 24 "$arch" || fail "the X server or the Wine prefix could not be started"
xsetroot -solid "$desktop_colour"
# xcompmgr paints the desktop from a pixmap property that xsetroot does not
# set, so a desktop-sized window of the same colour lies under everything.
desktop_image="$build/desktop.png"
convert -size 1280x1024 "xc:$desktop_colour" "$desktop_image"
display -geometry +0+0 -borderwidth 0 "$desktop_image" &
desktop_pid=$!
timeout 10 xdotool search --sync --onlyvisible --class display >/dev/null
xwine_start_compositor

# run_keldra <screenshot> [switch]
run_keldra() {
  local screenshot="$1" code
  shift
  xwine "$keldra" "$@" &
  local keldra_pid=$!
  if ! timeout 20 xdotool search --sync --onlyvisible --name '^TalvoWindow$' >/dev/null; then
    echo "keldra's window did not appear" >&2
  fi
  sleep 1  # first paint, then the compositor's
  import -window root -crop 160x160+0+0 +repage "$screenshot"
  echo "screenshot of keldra${*:+ $*}: $screenshot"
  # Wine's taskkill without /f posts WM_CLOSE to the program's top-level windows.
  xwine taskkill /im keldra.exe >/dev/null 2>&1
  wait "$keldra_pid"
  code=$?
  echo "keldra${*:+ $*} exited with code $code"
  [ $status -eq 0 ] && status=$code
  # Until its window is gone from the screen, it would show in the next picture.
  timeout 10 bash -c "while xdotool search --onlyvisible --name '^TalvoWindow\$' >/dev/null; do sleep 0.1; done"
}

run_keldra "$build/keldra.png"
run_keldra "$build/keldra-emulated.png" /emulated

kill "$desktop_pid" 2>/dev/null
wait "$desktop_pid" 2>/dev/null
xwine_stop
exit $status
