# Sourced by the test, demo and benchmark scripts: an X server of our own and
# a Wine prefix inside the build folder, 32-bit or 64-bit.
#   xwine_prefix <prefix-dir> [win32|win64]
#                              exports WINEPREFIX, WINEARCH, WINEDEBUG and
#                              makes or updates the prefix (no X server needed)
#   xwine_start <prefix-dir> [depth] [win32|win64]
#                              starts Xvfb on a free display (24-bit unless
#                              told), exports DISPLAY, then xwine_prefix and a
#                              persistent wineserver
#   xwine_stop                 stops wineserver, the compositor and the X server
# A prefix keeps the architecture it was made with; 32-bit and 64-bit
# prefixes live apart (build/win32/wineprefix, build/win64/wineprefix).
# Idempotent per process; installs an EXIT trap that calls xwine_stop.

XWINE_XVFB_PID=""
XWINE_COMPMGR_PID=""

xwine_free_display() {
  local n
  for n in $(seq 91 150); do
    if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
      echo "$n"; return 0
    fi
  done
  return 1
}

xwine_prefix() {
  local prefix arch="${2:-win32}"
  prefix="$(realpath -m "$1")"  # Wine wants an absolute prefix path
  export WINEPREFIX="$prefix" WINEARCH="$arch" WINEDEBUG=-all
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
  fi
  if [ ! -f "$WINEPREFIX/.orvane-settings-2" ]; then
    # Without a window manager Wine waits ~2 s whenever a managed popup leaves
    # the screen; unmanaged windows make moves and hides immediate. A crashing
    # test must end with a backtrace, not wait at a crash dialog.
    cat > "$WINEPREFIX/orvane-settings.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
    wine regedit /S "$WINEPREFIX/orvane-settings.reg" >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.orvane-settings-2"
  fi
}

xwine_start() {
  local depth="${2:-24}" arch="${3:-win32}" n
  n=$(xwine_free_display) || { echo "no free X display" >&2; return 1; }
  Xvfb ":$n" -screen 0 "1280x1024x$depth" -nolisten tcp -ac >/dev/null 2>&1 &
  XWINE_XVFB_PID=$!
  trap xwine_stop EXIT
  for _ in $(seq 1 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  [ -e "/tmp/.X11-unix/X$n" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$n"
  xwine_prefix "$1" "$arch"
  wineserver -p
  # Start Wine's own services now, detached from our output: started by the
  # first test instead, they would inherit ctest's pipes and hold them open.
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

xwine_start_compositor() {
  xcompmgr >/dev/null 2>&1 &
  XWINE_COMPMGR_PID=$!
  sleep 0.5
}

xwine_stop_compositor() {
  if [ -n "$XWINE_COMPMGR_PID" ]; then
    kill "$XWINE_COMPMGR_PID" 2>/dev/null || true
    wait "$XWINE_COMPMGR_PID" 2>/dev/null || true
    XWINE_COMPMGR_PID=""
  fi
}

xwine_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k >/dev/null 2>&1 || true; fi
  xwine_stop_compositor
  if [ -n "$XWINE_XVFB_PID" ]; then
    kill "$XWINE_XVFB_PID" 2>/dev/null || true
    wait "$XWINE_XVFB_PID" 2>/dev/null || true
    XWINE_XVFB_PID=""
  fi
}
