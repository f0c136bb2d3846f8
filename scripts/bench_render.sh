#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The render benchmarks under Wine, every path in one run, interleaved rounds:
#   the drag of a 1024 x 768 per-pixel-alpha window by 4 pixels per step:
#     the emulated step against the best of three floors written by hand
#     (printed) and against the layered path as the library drives it (the
#     move alone), and the layered path with the image uploaded every step;
#   an animation at 256 x 256 and 1024 x 768: the emulated and the layered
#     frame against a raw UpdateLayeredWindow of the same pixels;
#   a 32 x 32 area of a 1024 x 768 image new every frame, shown by
#     UpdateLayeredImageRect on both paths, against the raw calls (a plain
#     layered window of the program's own in four forms, and the raw call on
#     the library's own window frame by frame in turn with the library's),
#     the work itself and the end of a frame; then the raw call alone in a
#     program of its own, no library, the check of the raw figures;
#   whole new copies of a 1024 x 768 window's background (a raise above an
#     overlapping window, the timer's refresh, a first image on a shown
#     window) on both paths, timed by an observer thread that reads the
#     screen: this tree against the tree before the change (ORVANE_BENCH_BEFORE,
#     a commit, default the last one before the refresh without a move), built beside it from the same benchmark source,
#     in interleaved runs, medians.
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
bench_build_target "$arch" render_drag_timing render_animation_timing render_dirty_rect_timing \
  render_raw_dirty_timing render_refresh_timing

# The tree before the change, with this tree's refresh benchmark.
before="${ORVANE_BENCH_BEFORE:-8a15270}"  # the last commit before the refresh without a move
before_src="$root/build/bench-before/src"
before_build="$root/build/bench-before/$arch"
rm -rf "$before_src" && mkdir -p "$before_src"
git -C "$root" archive "$before" | tar -x -C "$before_src"
cp "$root/bench/render/refresh_timing.cpp" "$before_src/bench/render/"
grep -q render_refresh_timing "$before_src/bench/render/CMakeLists.txt" ||
  printf 'if(WIN32)\n  add_executable(render_refresh_timing refresh_timing.cpp)\n  target_link_libraries(render_refresh_timing PRIVATE render_bench_support)\nendif()\n' \
    >> "$before_src/bench/render/CMakeLists.txt"
triple=$([ "$arch" = win32 ] && echo i686-w64-mingw32 || echo x86_64-w64-mingw32)
cmake -S "$before_src" -B "$before_build" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$triple.cmake" -DORVANE_BENCH=ON -DORVANE_TESTS=OFF >/dev/null
cmake --build "$before_build" -j "$bench_jobs" --target render_refresh_timing >/dev/null

unset DISPLAY
# Windows, so an X server of its own; the prefix has the settings of the tests.
xwine_start "$root/build/bench-$arch/wineprefix" 24 "$arch"
xwine "$root/build/bench-$arch/bench/render/render_drag_timing.exe" "$steps" "$rounds" "$breakdown"
xwine "$root/build/bench-$arch/bench/render/render_animation_timing.exe" 20 "$rounds" "$breakdown"
WINEPATH="$root/build/bench-$arch/orvane" \
  xwine "$root/build/bench-$arch/bench/render/render_dirty_rect_timing.exe" "$steps" "$rounds"
xwine "$root/build/bench-$arch/bench/render/render_raw_dirty_timing.exe" "$steps" "$rounds"
refresh_log="$root/build/bench-$arch/refresh_timing.log"
: > "$refresh_log"
for ((round = 0; round < rounds; round++)); do
  # Each round starts with the other build, so neither is always first.
  order="after before"; [ $((round % 2)) -eq 1 ] && order="before after"
  for which in $order; do
    exe="$root/build/bench-$arch/bench/render/render_refresh_timing.exe"
    [ "$which" = before ] && exe="$before_build/bench/render/render_refresh_timing.exe"
    xwine "$exe" | sed "s/^/$which /" >> "$refresh_log"
  done
done
python3 "$root/scripts/refresh_summary.py" "$refresh_log" "$before"
xwine_stop
