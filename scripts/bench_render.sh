#!/usr/bin/env bash
# The render benchmarks under Wine, every path in one run, interleaved rounds:
#   the drag of a 1024 x 768 per-pixel-alpha window by 4 pixels per step:
#     the emulated step against its own floor and against the layered path
#     as the library drives it (the move alone), and the layered path with
#     the image uploaded every step;
#   an animation at 256 x 256 and 1024 x 768: the emulated and the layered
#     frame against a raw UpdateLayeredWindow of the same pixels;
#   a 32 x 32 area of a 1024 x 768 image new every frame, shown by
#     UpdateLayeredImageRect on both paths, against the raw calls, the work
#     itself and the end of a frame.
# Then, with --breakdown (the default), where the emulated step and frame
# spend their time, by import-table timers.
# Usage: scripts/bench_render.sh [steps per round] [rounds] [--breakdown|--no-breakdown]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
steps="${1:-40}"
rounds="${2:-7}"
breakdown="${3:---breakdown}"
source "$root/scripts/bench_build.sh"
source "$root/scripts/xwine.sh"

# i686, as before, where this machine runs 32-bit programs, else x86_64.
arch=win32
xwine_i386_ok || { arch=win64; echo "-- x86_64: 32-bit programs cannot run here ($XWINE_NO_I386_REASON)"; }
bench_build_target "$arch" render_drag_timing render_animation_timing render_dirty_rect_timing

unset DISPLAY
# Windows, so an X server of its own; the prefix has the settings of the tests.
xwine_start "$root/build/bench-$arch/wineprefix" 24 "$arch"
xwine "$root/build/bench-$arch/bench/render/render_drag_timing.exe" "$steps" "$rounds" "$breakdown"
xwine "$root/build/bench-$arch/bench/render/render_animation_timing.exe" 20 "$rounds" "$breakdown"
WINEPATH="$root/build/bench-$arch/orvane" \
  xwine "$root/build/bench-$arch/bench/render/render_dirty_rect_timing.exe" "$steps" "$rounds"
xwine_stop
