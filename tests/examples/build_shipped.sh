#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The examples as the package ships them: installed from the target build,
# then built from the installed examples/ folder as its README says, with
# its CMakeLists.txt (find_package) and with pkg-config and the compiler
# alone (the README's own command lines), and the splash run under Wine,
# where it fades in and out and ends by itself. With ORVANE_NO_WINE=1 the
# run is left out, with a line that says so.
# Usage: build_shipped.sh <build dir> <toolchain file> <emulator> <win32|win64>
set -euo pipefail
build=$1 toolchain=$2 emulator=$3 arch=$4
work="$build/tests/examples/shipped"
case "$arch" in
  win32) triple=i686-w64-mingw32 ;;
  win64) triple=x86_64-w64-mingw32 ;;
  *) echo "build_shipped: unknown architecture $arch" >&2; exit 2 ;;
esac
fail() { echo "build_shipped: $*" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
prefix="$work/prefix"
shipped="$prefix/examples"
for f in README.md CMakeLists.txt splash.c splash.png widget.c clock.c; do
  [ -f "$shipped/$f" ] || fail "examples/$f is not installed"
done

echo "-- CMake, from $shipped"
printf 'include("%s")\nlist(APPEND CMAKE_FIND_ROOT_PATH "%s")\n' "$toolchain" "$prefix" >"$work/toolchain.cmake"
cmake -S "$shipped" -B "$work/cmake" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "the CMake build failed"; }
for f in splash.exe widget.exe clock.exe orvane.dll splash.png; do
  [ -f "$work/cmake/$f" ] || fail "the CMake build made no $f beside the programs"
done

echo "-- pkg-config and $triple-gcc, the README's command lines"
mkdir -p "$work/plain"
cp "$prefix/bin/orvane.dll" "$shipped/splash.png" "$work/plain/"
commands=$(sed -n 's/^x86_64-w64-mingw32-gcc /gcc /p' "$shipped/README.md")
[ "$(echo "$commands" | wc -l)" = 3 ] || fail "the README has not three compiler lines: $commands"
while read -r _ line; do
  line=${line//DIR/$prefix}
  line=${line//\$(pkg-config --cflags --libs orvane)/$(PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" pkg-config --cflags --libs orvane)}
  echo "   $triple-gcc-posix $line"
  # The line holds only flags and paths (no spaces in them here): split as words.
  (cd "$work/plain" && "$triple-gcc-posix" $line) >"$work/plain.log" 2>&1 ||
    { cat "$work/plain.log"; fail "$line failed"; }
done <<<"$commands"

if [ "${ORVANE_NO_WINE:-0}" = 1 ]; then
  echo "   not run (no Wine here): splash.exe"
else
  echo "-- splash.exe, built with the compiler alone, under Wine"
  (cd "$work/plain" && "$emulator" splash.exe) || fail "splash.exe exited with $?"
fi
echo "build_shipped: passed ($arch)"
