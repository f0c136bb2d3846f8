# SPDX-License-Identifier: MIT
# Sourced by the benchmark scripts: optimised builds without sanitizers of the
# benchmark tree, in build/bench-host, build/bench-win32 and build/bench-win64.
#   bench_build_host <target>...               host build (needs libbenchmark and pixman)
#   bench_build_target <win32|win64> <target>... i686 or x86_64 build
#   bench_target_arches                        the targets this machine can run
#                                              under Wine (a line for one it cannot)
# All expect $root (the checkout) and scripts/xwine.sh sourced, and print
# nothing but errors. ORVANE_JOBS sets the number of build jobs (default: nproc).
bench_jobs="${ORVANE_JOBS:-$(nproc)}"

bench_target_arches() {
  if xwine_i386_ok; then echo "win32 win64"; else
    echo "-- i686 skipped: 32-bit programs cannot run here ($XWINE_NO_I386_REASON)" >&2
    echo win64
  fi
}

bench_build_host() {
  "$root/scripts/deps.sh" libbenchmark-dev libpixman-1-dev pkg-config
  cmake -S "$root" -B "$root/build/bench-host" -DCMAKE_BUILD_TYPE=Release \
        -DORVANE_BENCH=ON -DORVANE_TESTS=OFF -DORVANE_SANITIZE=OFF >/dev/null
  cmake --build "$root/build/bench-host" -j "$bench_jobs" --target "$@" >/dev/null
}

bench_build_target() {
  local arch=$1 triple
  shift
  case "$arch" in
    win32) triple=i686-w64-mingw32 ;;
    win64) triple=x86_64-w64-mingw32 ;;
    *) echo "bench_build_target: unknown architecture $arch" >&2; return 1 ;;
  esac
  "$root/scripts/deps.sh"
  cmake -S "$root" -B "$root/build/bench-$arch" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$triple.cmake" \
        -DORVANE_BENCH=ON -DORVANE_TESTS=OFF >/dev/null
  cmake --build "$root/build/bench-$arch" -j "$bench_jobs" --target "$@" >/dev/null
}
