#!/usr/bin/env bash
# Drag benchmark of the two renderers under Wine: a 1024 x 768 per-pixel-alpha
# window moved by 4 pixels per step, emulated path against layered path in
# the same run. Prints the time per step of both, their ratio and the screen
# pixels the emulated path read per step. Optimised build in
# build/bench-render-win32. Usage: scripts/bench_render.sh [steps]
#
# bench/render/CMakeLists.txt makes the same program inside the benchmark
# tree once bench/CMakeLists.txt lists the folder; until then it is compiled
# here against the library archive.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
steps="${1:-300}"
jobs="$(nproc)"
"$root/scripts/deps.sh"
target="$root/build/bench-render-win32"

cmake -S "$root" -B "$target" -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" >/dev/null
cmake --build "$target" -j "$jobs" --target orvane_internal >/dev/null
support="$root/tests/support"
i686-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -I"$root" \
    -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0501 -DWINVER=0x0501 \
    "$root/bench/render/drag_timing.cpp" "$support/emulated_screen.cpp" "$support/emulated_window.cpp" \
    "$support/import_patch.cpp" "$support/win_test_support.cpp" \
    "$target/orvane/liborvane_internal.a" -luser32 -lgdi32 -static -o "$target/render_drag_timing.exe"

source "$root/scripts/xwine.sh"
unset DISPLAY
# Windows, so an X server of its own; the prefix has the settings of the tests.
xwine_start "$target/wineprefix"
wine "$target/render_drag_timing.exe" "$steps"
xwine_stop
