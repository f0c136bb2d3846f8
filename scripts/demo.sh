#!/usr/bin/env bash
# Builds keldra for i686 Windows and runs it under Wine twice: on the layered
# path, then with /emulated on the emulated path.
#  - With DISPLAY set: keldra's window appears there (drag it with the left
#    button) and the script waits until it is closed, then shows the next.
#  - Without: keldra runs on an X server of the script's own, with a compositor
#    over a coloured desktop; the script saves a screenshot of each run
#    (keldra.png, keldra-emulated.png), closes the window with WM_CLOSE and
#    prints keldra's exit code.
# Exits with the first non-zero exit code of keldra (as the shell sees it:
# -1 shows as 255), else 0.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
desktop_colour="#3a6ea5"

"$root/scripts/deps.sh" || exit 1
cmake -S "$root" -B "$build/win32" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" >/dev/null &&
  cmake --build "$build/win32" -j "$(nproc)" --target keldra >/dev/null || exit 1
# orvane.dll sits beside keldra.exe, so Wine finds it without WINEPATH.
keldra="$build/win32/demo/keldra.exe"
source "$root/scripts/xwine.sh"

status=0
if [ -n "${DISPLAY:-}" ]; then
  xwine_prefix "$build/win32/wineprefix"
  for switch in "" /emulated; do
    echo "keldra $switch runs on $DISPLAY; close its window (or press Ctrl+C) to go on"
    wine "$keldra" $switch
    code=$?
    echo "keldra $switch exited with code $code"
    [ $status -eq 0 ] && status=$code
  done
  exit $status
fi

xwine_start "$build/win32/wineprefix" || exit 1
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
  wine "$keldra" "$@" &
  local keldra_pid=$!
  if ! timeout 20 xdotool search --sync --onlyvisible --name '^TalvoWindow$' >/dev/null; then
    echo "keldra's window did not appear" >&2
  fi
  sleep 1  # first paint, then the compositor's
  import -window root -crop 160x160+0+0 +repage "$screenshot"
  echo "screenshot of keldra${*:+ $*}: $screenshot"
  # Wine's taskkill without /f posts WM_CLOSE to the program's top-level windows.
  wine taskkill /im keldra.exe >/dev/null 2>&1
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
