#!/usr/bin/env bash
# Drag benchmark of the two renderers under Wine: a 1024 x 768 per-pixel-alpha
# window moved by 4 pixels per step, emulated path against layered path in
# the same run. Prints the time per step of both, their ratio and the screen
# pixels the emulated path read per step. Usage: scripts/bench_render.sh [steps]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
steps="${1:-300}"
source "$root/scripts/bench_build.sh"
source "$root/scripts/xwine.sh"

bench_build_target render_drag_timing

unset DISPLAY
# Windows, so an X server of its own; the prefix has the settings of the tests.
xwine_start "$root/build/bench-win32/wineprefix"
wine "$root/build/bench-win32/bench/render/render_drag_timing.exe" "$steps"
xwine_stop
