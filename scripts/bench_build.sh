# Sourced by the benchmark scripts: optimised builds without sanitizers of the
# benchmark tree, in build/bench-host and build/bench-win32.
#   bench_build_host <target>...     host build (needs libbenchmark and pixman)
#   bench_build_target <target>...   i686 build
# Both expect $root (the checkout) and print nothing but errors.

bench_build_host() {
  "$root/scripts/deps.sh" libbenchmark-dev libpixman-1-dev pkg-config
  cmake -S "$root" -B "$root/build/bench-host" -DCMAKE_BUILD_TYPE=Release \
        -DORVANE_BENCH=ON -DORVANE_TESTS=OFF -DORVANE_SANITIZE=OFF >/dev/null
  cmake --build "$root/build/bench-host" -j "$(nproc)" --target "$@" >/dev/null
}

bench_build_target() {
  "$root/scripts/deps.sh"
  cmake -S "$root" -B "$root/build/bench-win32" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i686-w64-mingw32.cmake" \
        -DORVANE_BENCH=ON -DORVANE_TESTS=OFF >/dev/null
  cmake --build "$root/build/bench-win32" -j "$(nproc)" --target "$@" >/dev/null
}
