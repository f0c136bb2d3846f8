#!/usr/bin/env bash
# orvane as a Windows developer receives it. Installs the target build into a
# fresh prefix and makes the ZIP; checks the installed binaries (imports,
# exports against the shipped .def, version resources read under Wine); then
# builds the separate program in app/ against the installed tree with
# find_package(orvane CONFIG) and against the unpacked ZIP with pkg-config,
# and runs both builds under Wine. Needs the X server of the test script.
# Usage: run_consumer.sh <build dir> <toolchain file> <objdump> <emulator> <version probe> <version>
set -euo pipefail
build=$1 toolchain=$2 objdump=$3 emulator=$4 probe=$5 version=$6
here="$(cd "$(dirname "$0")" && pwd)"
work="$build/tests/consumer/work"
rm -rf "$work"
mkdir -p "$work"

fail() { echo "run_consumer: $*" >&2; exit 1; }
step() { echo "-- $*"; }
winpath() { echo "Z:${1//\//\\}"; }

step "install into $work/prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
prefix="$work/prefix"
for f in bin/orvane.dll bin/keldra.exe lib/liborvane.dll.a lib/orvane.def include/orvane.h \
         lib/cmake/orvane/orvane-config.cmake lib/cmake/orvane/orvane-config-version.cmake \
         lib/pkgconfig/orvane.pc; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done

# Only system DLLs, and keldra.exe takes orvane.dll at load time.
check_imports() {
  local file=$1 expected=$2 actual
  actual=$("$objdump" -p "$prefix/$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr A-Z a-z | sort | tr '\n' ' ')
  echo "   $file imports: $actual"
  [ "$actual" = "$expected" ] || fail "$file imports '$actual', expected '$expected'"
}
step "imports"
check_imports bin/orvane.dll "gdi32.dll kernel32.dll msvcrt.dll user32.dll "
check_imports bin/keldra.exe "gdi32.dll kernel32.dll msvcrt.dll orvane.dll user32.dll "

step "exports match lib/orvane.def"
exports=$("$objdump" -p "$prefix/bin/orvane.dll" | sed -n '/Ordinal\/Name Pointer/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
listed=$(sed -n 's/^[[:space:]]*\([A-Za-z]*\)@[0-9]*.*/\1/p' "$prefix/lib/orvane.def" | sort)
[ -n "$exports" ] || fail "orvane.dll exports nothing"
[ "$exports" = "$listed" ] || fail "exports differ from orvane.def: $(diff <(echo "$exports") <(echo "$listed") | tr '\n' ' ')"
echo "   $(echo "$exports" | wc -l) exports, all in orvane.def"

check_versions() {
  "$emulator" "$probe" "$(winpath "$1/bin/orvane.dll")" "$version" orvane.dll dll
  "$emulator" "$probe" "$(winpath "$1/bin/keldra.exe")" "$version" keldra.exe app
}
step "version resources"
check_versions "$prefix"

step "ZIP"
cpack -G ZIP -B "$work/dist" --config "$build/CPackConfig.cmake" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
zip="$work/dist/orvane-$version-win32.zip"
[ -f "$zip" ] || fail "no $(basename "$zip")"
mkdir -p "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
unzipped="$work/unzipped/orvane-$version-win32"
[ -d "$unzipped" ] || fail "the ZIP has no top folder orvane-$version-win32"
diff <(cd "$prefix" && find . -type f | sort) <(cd "$unzipped" && find . -type f | sort) ||
  fail "the ZIP and the install tree differ"
echo "   $(basename "$zip"): $(cd "$unzipped" && find . -type f | wc -l) files, as installed"
step "version resources of the ZIP's (stripped) binaries"
check_versions "$unzipped"

# An application's cross toolchain searches packages only below its roots;
# the orvane tree becomes one of them.
consumer_toolchain() {
  printf 'include("%s")\nlist(APPEND CMAKE_FIND_ROOT_PATH "%s")\n' "$toolchain" "$2" >"$1"
}

step "consumer with find_package(orvane CONFIG), from the install tree"
consumer_toolchain "$work/toolchain-prefix.cmake" "$prefix"
cmake -S "$here/app" -B "$work/config" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$work/toolchain-prefix.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
      >"$work/config.log" || { cat "$work/config.log"; fail "configure (CMake package) failed"; }
cmake --build "$work/config" >>"$work/config.log" || { cat "$work/config.log"; fail "build (CMake package) failed"; }
"$emulator" "$work/config/consumer.exe" || fail "consumer (CMake package) exited with $?"

step "consumer with pkg-config, from the unpacked ZIP"
consumer_toolchain "$work/toolchain-zip.cmake" "$unzipped"
PKG_CONFIG_LIBDIR="$unzipped/lib/pkgconfig" PKG_CONFIG_PATH="" \
  cmake -S "$here/app" -B "$work/pkgconfig" -DCMAKE_BUILD_TYPE=Release -DUSE_PKG_CONFIG=ON \
        -DCMAKE_TOOLCHAIN_FILE="$work/toolchain-zip.cmake" \
        >"$work/pkgconfig.log" || { cat "$work/pkgconfig.log"; fail "configure (pkg-config) failed"; }
cmake --build "$work/pkgconfig" >>"$work/pkgconfig.log" || { cat "$work/pkgconfig.log"; fail "build (pkg-config) failed"; }
"$emulator" "$work/pkgconfig/consumer.exe" || fail "consumer (pkg-config) exited with $?"

echo "run_consumer: passed"
