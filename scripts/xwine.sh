# SPDX-License-Identifier: MIT
# Sourced by the test, demo and benchmark scripts: an X server of our own and
# a Wine prefix inside the build folder, 32-bit or 64-bit.
#   xwine_i386_ok              true when this machine runs 32-bit programs
#                              (decided once, by starting the 32-bit loader;
#                              ORVANE_ASSUME_NO_I386=1 says no);
#                              XWINE_NO_I386_REASON says why not
#   xwine_prefix <prefix-dir> [win32|win64] [unmanaged|managed]
#                              exports WINEPREFIX, WINEARCH, WINEDEBUG and
#                              XWINE_LOADER, and makes the prefix with its
#                              settings unless an earlier run finished it;
#                              managed: Wine's windows are handed to a window
#                              manager (Managed=Y), for the window-manager pass
#   xwine <program> [args...]  runs a Windows program under XWINE_LOADER
#   xwine_start <prefix-dir> [depth] [win32|win64] [unmanaged|managed]
#                              starts Xvfb on a display it picks itself (24-bit
#                              unless told), exports DISPLAY, then xwine_prefix
#                              and a persistent wineserver
#   xwine_start_wm             starts openbox on DISPLAY and waits until it runs
#   xwine_stop                 stops wineserver, the compositor, the window
#                              manager and the X server
# Every step that fails says which step, the command and what it printed, and
# returns non-zero. Debian's `wine` script always starts the 32-bit loader
# when wine32 is installed, so each architecture's loader is called directly.
# A prefix keeps the architecture it was made with; 32-bit and 64-bit
# prefixes live apart (build/win32/wineprefix, build/win64/wineprefix).
# Installs an EXIT trap that calls xwine_stop.

XWINE_XVFB_PID=""
XWINE_COMPMGR_PID=""
XWINE_WM_PID=""
XWINE_I386=""
XWINE_NO_I386_REASON=""
# Bump when the settings below change: older prefixes are then made again.
XWINE_PREFIX_VERSION=3

xwine_loader() {
  case "$1" in
    win32) echo /usr/lib/wine/wine ;;
    win64) echo /usr/lib/wine/wine64 ;;
    *) echo "xwine: unknown architecture '$1'" >&2; return 1 ;;
  esac
}

# xwine_check <step> <command...>: runs the command, its output kept aside;
# on failure prints the step, the command and the end of that output.
xwine_check() {
  local what=$1 log code
  shift
  log=$(mktemp)
  "$@" </dev/null >"$log" 2>&1
  code=$?
  if [ $code -ne 0 ]; then
    echo "xwine: $what failed (exit $code): $*" >&2
    sed 's/^/    /' "$log" | tail -n 30 >&2
  fi
  rm -f "$log"
  return $code
}

xwine_i386_ok() {
  if [ -z "$XWINE_I386" ]; then
    local out
    if [ "${ORVANE_ASSUME_NO_I386:-0}" = 1 ]; then
      XWINE_I386=no
      XWINE_NO_I386_REASON="ORVANE_ASSUME_NO_I386=1 is set"
    elif [ ! -x /usr/lib/wine/wine ]; then
      XWINE_I386=no
      XWINE_NO_I386_REASON="the 32-bit Wine loader (/usr/lib/wine/wine, package wine32:i386) is not installed"
    elif out=$(/usr/lib/wine/wine --version 2>&1); then
      XWINE_I386=yes
    else
      XWINE_I386=no
      out=$(echo "$out" | tail -n 1)
      XWINE_NO_I386_REASON="the 32-bit Wine loader /usr/lib/wine/wine does not start (${out##*: })"
    fi
  fi
  [ "$XWINE_I386" = yes ]
}

xwine() {
  "$XWINE_LOADER" "$@"
}

# A finished prefix has its marker (written last), its registry, its system
# folder and our settings; anything less is what a failed run left.
# xwine_prefix_finished <Y|N>: the value of Managed it must have.
xwine_prefix_finished() {
  [ "$(cat "$WINEPREFIX/.orvane-prefix" 2>/dev/null)" = "$WINEARCH $XWINE_PREFIX_VERSION" ] &&
    [ -f "$WINEPREFIX/system.reg" ] &&
    [ -f "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] &&
    grep -q "^\"Managed\"=\"$1\"" "$WINEPREFIX/user.reg" 2>/dev/null
}

xwine_prefix() {
  local prefix arch="${2:-win32}" managed=N
  case "${3:-unmanaged}" in
    unmanaged) ;;
    managed) managed=Y ;;
    *) echo "xwine: '$3' is neither managed nor unmanaged" >&2; return 1 ;;
  esac
  prefix="$(realpath -m "$1")"  # Wine wants an absolute prefix path
  XWINE_LOADER=$(xwine_loader "$arch") || return 1
  export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all XWINE_LOADER
  if [ "$arch" = win32 ] && ! xwine_i386_ok; then
    echo "xwine: cannot run 32-bit Windows programs here: $XWINE_NO_I386_REASON" >&2
    return 1
  fi
  xwine_prefix_finished $managed && return 0
  if [ -e "$WINEPREFIX" ]; then
    echo "-- the Wine prefix $WINEPREFIX is unfinished or out of date (an earlier run failed?); making it again"
    wineserver -k >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX"
  fi
  echo "-- making the $arch Wine prefix $WINEPREFIX (about 10-20 s)"
  mkdir -p "$WINEPREFIX" || return 1
  # No Mono or Gecko offers. wineboot -i needs no X server.
  WINEDLLOVERRIDES="mscoree,mshtml=" xwine_check "making the Wine prefix" \
    "$XWINE_LOADER" wineboot -i || return 1
  xwine_check "waiting for wineboot" wineserver -w || return 1
  # Without a window manager Wine waits ~2 s whenever a managed popup leaves
  # the screen; unmanaged windows make moves and hides immediate. The
  # window-manager pass has its own prefix with managed windows, as on a
  # desktop. A crashing test must end with a backtrace, not wait at a crash
  # dialog.
  cat > "$WINEPREFIX/orvane-settings.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="$managed"
"Decorated"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
  xwine_check "Wine settings" "$XWINE_LOADER" regedit /S "$WINEPREFIX/orvane-settings.reg" || return 1
  xwine_check "waiting for regedit" wineserver -w || return 1
  # The registry is on disk once wineserver has ended.
  grep -q "^\"Managed\"=\"$managed\"" "$WINEPREFIX/user.reg" 2>/dev/null ||
    { echo "xwine: the Wine settings are not in $WINEPREFIX/user.reg after regedit" >&2; return 1; }
  echo "$arch $XWINE_PREFIX_VERSION" > "$WINEPREFIX/.orvane-prefix"
  xwine_prefix_finished $managed ||
    { echo "xwine: the Wine prefix $WINEPREFIX is incomplete after wineboot" >&2; return 1; }
}

xwine_start() {
  local depth="${2:-24}" arch="${3:-win32}" managed="${4:-unmanaged}" fdfile errfile n=""
  fdfile=$(mktemp) errfile=$(mktemp)
  # -displayfd: Xvfb takes the first free display itself (atomically, by its
  # lock file) and writes the number once it accepts connections.
  Xvfb -displayfd 3 -screen 0 "1280x1024x$depth" -nolisten tcp -ac \
    3>"$fdfile" >/dev/null 2>"$errfile" &
  XWINE_XVFB_PID=$!
  trap xwine_stop EXIT
  for _ in $(seq 1 100); do
    n=$(head -n 1 "$fdfile")
    [ -n "$n" ] && break
    kill -0 "$XWINE_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$n" ]; then
    echo "xwine: the X server did not start: Xvfb -displayfd 3 -screen 0 1280x1024x$depth" >&2
    sed 's/^/    /' "$errfile" | tail -n 20 >&2
    rm -f "$fdfile" "$errfile"
    return 1
  fi
  rm -f "$fdfile" "$errfile"
  export DISPLAY=":$n"
  xwine_prefix "$1" "$arch" "$managed" || return 1
  wineserver -p
  # Start Wine's own services now, detached from our output: started by the
  # first test instead, they would inherit ctest's pipes and hold them open.
  xwine_check "starting Wine's services" "$XWINE_LOADER" cmd /c exit
}

xwine_start_compositor() {
  xcompmgr >/dev/null 2>&1 &
  XWINE_COMPMGR_PID=$!
  sleep 0.5
}

xwine_start_wm() {
  local started
  started=$(mktemp -u)
  # --startup runs once openbox manages the screen.
  openbox --sm-disable --startup "touch $started" >/dev/null 2>&1 &
  XWINE_WM_PID=$!
  for _ in $(seq 1 100); do
    [ -e "$started" ] && break
    kill -0 "$XWINE_WM_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ ! -e "$started" ]; then
    echo "xwine: the window manager did not start: openbox --sm-disable on $DISPLAY" >&2
    return 1
  fi
  rm -f "$started"
}

xwine_stop_wm() {
  if [ -n "$XWINE_WM_PID" ]; then
    kill "$XWINE_WM_PID" 2>/dev/null || true
    wait "$XWINE_WM_PID" 2>/dev/null || true
    XWINE_WM_PID=""
  fi
}

xwine_stop_compositor() {
  if [ -n "$XWINE_COMPMGR_PID" ]; then
    kill "$XWINE_COMPMGR_PID" 2>/dev/null || true
    wait "$XWINE_COMPMGR_PID" 2>/dev/null || true
    XWINE_COMPMGR_PID=""
XWINE_WM_PID=""
  fi
}

xwine_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  xwine_stop_compositor
  xwine_stop_wm
  if [ -n "$XWINE_XVFB_PID" ]; then
    kill "$XWINE_XVFB_PID" 2>/dev/null || true
    wait "$XWINE_XVFB_PID" 2>/dev/null || true
    XWINE_XVFB_PID=""
  fi
}
