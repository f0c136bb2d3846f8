#!/usr/bin/env bash
# Region benchmarks: the run scan alone on the host and on the target, and
# the whole CreateColorKeyRegion (scan plus ExtCreateRegion) under Wine.
# Optimised builds without sanitizers in build/bench-shape-host and
# build/bench-shape-win32. Usage: scripts/bench_shape.sh [rounds]
#
# bench/shape/CMakeLists.txt makes the same programs inside the benchmark
# tree once bench/CMakeLists.txt lists the folder; until then the programs
# are compiled here against the library archive.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
rounds="${1:-31}"
jobs="$(nproc)"
"$root/scripts/deps.sh"
host="$root/build/bench-shape-host"
target="$root/build/bench-shape-win32"

cmake -S "$root" -B "$host" -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF -DORVANE_SANITIZE=OFF >/dev/null
cmake --build "$host" -j "$jobs" --target orvane_internal >/dev/null
g++ -std=c++17 -O2 -Wall -Wextra -I"$root" "$root/bench/shape/scan_timing.cpp" \
    "$host/orvane/liborvane_internal.a" -o "$host/shape_scan_timing"

cmake -S "$root" -B "$target" -DCMAKE_BUILD_TYPE=Release -DORVANE_TESTS=OFF \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" >/dev/null
cmake --build "$target" -j "$jobs" --target orvane_internal >/dev/null
for program in scan_timing region_timing; do
  i686-w64-mingw32-g++-posix -std=c++17 -O2 -Wall -Wextra -I"$root" \
      -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0501 -DWINVER=0x0501 \
      "$root/bench/shape/$program.cpp" "$target/orvane/liborvane_internal.a" \
      -luser32 -lgdi32 -static -o "$target/shape_$program.exe"
done

echo "==== host"
"$host/shape_scan_timing" "$rounds"

echo
echo "==== target (i686 under Wine)"
source "$root/scripts/xwine.sh"
unset DISPLAY
# The region calls need a running Wine with an X server (GDI lives there).
xwine_start "$target/wineprefix"
wine "$target/shape_scan_timing.exe" "$rounds"
wine "$target/shape_region_timing.exe" "$rounds"
xwine_stop
