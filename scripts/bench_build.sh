# Sourced by the benchmark scripts: optimised builds without sanitizers of the
# benchmark tree, in build/bench-host, build/bench-win32 and build/bench-win64.
#   bench_build_host <target>...               host build (needs libbenchmark and pixman)
#   bench_build_target <win32|win64> <target>... i686 or x86_64 build
# Both expect $root (the checkout) and print nothing but errors.

bench_build_host() {
  "$root/scripts/deps.sh" libbenchmark-dev libpixman-1-dev pkg-config
  cmake -S "$root" -B "$root/build/bench-host" -DCMAKE_BUILD_TYPE=Release \
        -DORVANE_BENCH=ON -DORVANE_TESTS=OFF -DORVANE_SANITIZE=OFF >/dev/null
  cmake --build "$root/build/bench-host" -j "$(nproc)" --target "$@" >/dev/null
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
  cmake --build "$root/build/bench-$arch" -j "$(nproc)" --target "$@" >/dev/null
}
