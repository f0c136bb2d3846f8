#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# orvane as a Windows developer receives it, for one architecture (win32 or
# win64). Installs the target build into a fresh prefix and makes the ZIP;
# checks the installed files (what ships and what does not, imports, exports
# against the shipped .def, both import libraries, the debug information,
# version resources and the version export read under Wine); checks that the
# ZIP holds no build path and comes out the same byte for byte when the build's
# files are newer; then builds the separate program in app/ against the
# installed tree with find_package(orvane CONFIG), against the unpacked ZIP
# with pkg-config (through CMake and with the compiler alone), with clang and
# lld against orvane.lib alone, and against an import library of 0.2.0's
# ordinals that imports by number, and runs each under Wine;
# last, builds for the other architecture and for ARM64 must be refused by
# the package.
# Needs the X server of the test script. With ORVANE_NO_WINE=1 (a machine that
# cannot run these programs) everything is built and checked as above, and
# only the runs under Wine are left out, each with a line that says so.
# Usage: run_consumer.sh <build dir> <toolchain file> <other toolchain file>
#                        <objdump> <emulator> <version probe> <version> <win32|win64>
#                        <keldra.exe> <source dir>
set -euo pipefail
build=$1 toolchain=$2 other_toolchain=$3 objdump=$4 emulator=$5 probe=$6 version=$7 arch=$8
keldra=$9 source=${10}
here="$(cd "$(dirname "$0")" && pwd)"
work="$build/tests/consumer/work"
case "$arch" in
  win32) triple=i686-w64-mingw32 other=win64 processor=i686 other_processor=x86_64 ;;
  win64) triple=x86_64-w64-mingw32 other=win32 processor=x86_64 other_processor=i686 ;;
  *) echo "run_consumer: unknown architecture $arch" >&2; exit 2 ;;
esac
rm -rf "$work"
mkdir -p "$work"

fail() { echo "run_consumer: $*" >&2; exit 1; }
step() { echo "-- $*"; }
winpath() { echo "Z:${1//\//\\}"; }
# under_wine <what> <program> [args...]: runs it under the emulator, or says
# that it was left out.
under_wine() {
  local what=$1
  shift
  if [ "${ORVANE_NO_WINE:-0}" = 1 ]; then
    echo "   not run (no Wine here): $what"
  else
    "$emulator" "$@" || fail "$what exited with $?"
  fi
}

step "install into $work/prefix"
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
prefix="$work/prefix"
doc=share/doc/orvane
for f in bin/orvane.dll bin/orvane.dll.debug lib/liborvane.dll.a lib/orvane.lib lib/orvane.def \
         include/orvane.h lib/cmake/orvane/orvane-config.cmake \
         lib/cmake/orvane/orvane-config-version.cmake lib/cmake/orvane/orvane-arch.cmake \
         lib/pkgconfig/orvane.pc $doc/LICENSE $doc/THIRD-PARTY-NOTICES.txt $doc/README.md \
         $doc/CHANGELOG.md $doc/docs/api.md $doc/docs/paths.md \
         examples/README.md examples/CMakeLists.txt examples/splash.c examples/splash.png \
         examples/widget.c examples/clock.c; do
  [ -f "$prefix/$f" ] || fail "$f is not installed"
done
# The library's bin/ holds the library; the developer's page stays home.
bin_files=$(cd "$prefix/bin" && ls | tr '\n' ' ')
[ "$bin_files" = "orvane.dll orvane.dll.debug " ] || fail "bin/ holds '$bin_files'"
[ ! -e "$prefix/$doc/docs/architecture.md" ] || fail "the developer page is installed"
cmp -s "$prefix/$doc/LICENSE" "$source/LICENSE" || fail "the installed LICENSE is not the repository's"
grep -q "winpthreads" "$prefix/$doc/THIRD-PARTY-NOTICES.txt" || fail "the notice does not cover winpthreads"

# Only system DLLs, and keldra.exe takes orvane.dll at load time.
check_imports() {
  local file=$1 expected=$2 actual
  actual=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr A-Z a-z | sort | tr '\n' ' ')
  echo "   $(basename "$file") imports: $actual"
  [ "$actual" = "$expected" ] || fail "$file imports '$actual', expected '$expected'"
}
step "imports"
check_imports "$prefix/bin/orvane.dll" "gdi32.dll kernel32.dll msvcrt.dll user32.dll "
check_imports "$keldra" "gdi32.dll kernel32.dll msvcrt.dll orvane.dll user32.dll "

# The shipped DLL is stripped and names its debug information, which a
# debugger reads: the exports' source lines are in it.
step "debug information"
"$objdump" -h "$prefix/bin/orvane.dll" | grep -q '\.gnu_debuglink' || fail "orvane.dll has no .gnu_debuglink"
if "$objdump" -h "$prefix/bin/orvane.dll" | grep -q '\.debug_info'; then fail "orvane.dll is not stripped"; fi
link=$("$objdump" -s -j .gnu_debuglink "$prefix/bin/orvane.dll" | sed -n 's/^ [0-9a-f]* [0-9a-f ]*  //p' | tr -d '\n' | sed 's/\..*//')
[ "$link" = orvane ] || fail ".gnu_debuglink names '$link.…', not orvane.dll.debug"
lines=$("$objdump" --dwarf=decodedline "$prefix/bin/orvane.dll.debug" 2>/dev/null | grep -c 'window_exports.cpp' || true)
[ "$lines" -gt 0 ] || fail "orvane.dll.debug has no line table for the exports"
echo "   stripped orvane.dll, linked to orvane.dll.debug ($lines line entries of window_exports.cpp)"

step "exports match lib/orvane.def"
exports=$("$objdump" -p "$prefix/bin/orvane.dll" | sed -n '/Ordinal\/Name Pointer/,/^$/s/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
# i686 lists Name@bytes, x86_64 plain names, each followed by its ordinal.
def_entries=$(sed -n 's/^[[:space:]]\{1,\}\([A-Za-z_][A-Za-z0-9_@]*\)[[:space:]]\{1,\}@[0-9]\{1,\}[[:space:]]*$/\1/p' "$prefix/lib/orvane.def" | sort)
listed=$(echo "$def_entries" | sed 's/@[0-9]*$//' | sort)
bash "$here/check_ordinals.sh" "$objdump" "$prefix/bin/orvane.dll" "$prefix/lib/orvane.def" "$here/export_ordinals.txt" ||
  fail "the installed orvane.dll or orvane.def moved an ordinal"
[ -n "$exports" ] || fail "orvane.dll exports nothing"
[ "$exports" = "$listed" ] || fail "exports differ from orvane.def: $(diff <(echo "$exports") <(echo "$listed") | tr '\n' ' ')"
if [ "$arch" = win64 ]; then
  [ "$def_entries" = "$listed" ] || fail "the x86_64 orvane.def has decorated names"
fi
echo "   $(echo "$exports" | wc -l) exports, all in orvane.def"

# orvane.lib: one short import per export. On i686 each maps the decorated
# name callers use (_Name@bytes, as in orvane.def) to the plain export
# (name type "undecorate"); on x86_64 symbol and export are the plain name.
step "orvane.lib imports match lib/orvane.def"
imports=$(llvm-readobj "$prefix/lib/orvane.lib" | awk '
  /^Format: COFF-import-file/ { member = 1; next }
  member && /^Name type:/ { type = $3; next }
  member && /^Symbol: / && $2 !~ /^__imp_/ { print type, $2; member = 0 }' | sort)
[ -n "$imports" ] || fail "orvane.lib holds no short imports"
if [ "$arch" = win32 ]; then
  expected=$(echo "$def_entries" | sed 's/^/undecorate _/' | sort)
else
  expected=$(echo "$def_entries" | sed 's/^/name /' | sort)
fi
[ "$imports" = "$expected" ] ||
  fail "orvane.lib differs from orvane.def: $(diff <(echo "$imports") <(echo "$expected") | tr '\n' ' ')"
echo "   $(echo "$imports" | wc -l) short imports, as in orvane.def"

# The probe, built with orvane.h, checks the header's macros, the version
# resource and what the loaded DLL's GetOrvaneVersion answers against the
# project version.
check_versions() {
  under_wine "version probe of orvane.dll" "$probe" "$(winpath "$1/bin/orvane.dll")" "$version" orvane.dll dll
}
step "version resources and GetOrvaneVersion"
# Read without Wine too: the resource's strings (UTF-16) hold the version
# after FileVersion and ProductVersion.
resource=$(strings -e l "$prefix/bin/orvane.dll" | tr '\n' ' ')
case "$resource" in
  *"FileVersion $version "*"LegalCopyright Copyright"*"MIT License"*"ProductVersion $version "*) ;;
  *) fail "the version resource of orvane.dll does not say $version: $resource" ;;
esac
check_versions "$prefix"
under_wine "version probe of keldra.exe" "$probe" "$(winpath "$keldra")" "$version" keldra.exe app

step "ZIP"
cpack -G ZIP -B "$work/dist" --config "$build/CPackConfig.cmake" >"$work/cpack.log" ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
zip="$work/dist/orvane-$version-$arch.zip"
[ -f "$zip" ] || fail "no $(basename "$zip")"
mkdir -p "$work/unzipped"
(cd "$work/unzipped" && cmake -E tar xf "$zip")
unzipped="$work/unzipped/orvane-$version-$arch"
[ -d "$unzipped" ] || fail "the ZIP has no top folder orvane-$version-$arch"
diff <(cd "$prefix" && find . -type f | sort) <(cd "$unzipped" && find . -type f | sort) ||
  fail "the ZIP and the install tree differ"
echo "   $(basename "$zip"): $(cd "$unzipped" && find . -type f | wc -l) files, as installed"
step "version resources of the ZIP's binaries"
check_versions "$unzipped"

# Two build folders of one commit differ in their path and in the times of
# their files. No shipped file names the build or the source folder (as they
# are, or as dlltool turns them into symbol names), the PE header holds no
# link time, and a second ZIP, made after every file the package is made
# from has become newer, is the same byte for byte.
step "the ZIP is reproducible"
mangled() { echo "$1" | sed 's/[^A-Za-z0-9]/_/g'; }
for path in "$(cd "$build" && pwd)" "$source"; do
  for form in "$path" "$(mangled "$path")"; do
    found=$(cd "$unzipped" && grep -r -l -a -F -e "$form" . || true)
    [ -z "$found" ] || fail "shipped files name $form: $found"
  done
done
stamp=$("$objdump" -p "$unzipped/bin/orvane.dll" | sed -n 's/^Time\/Date[[:space:]]*//p' | head -1)
case "$stamp" in "Thu Jan  1 00:00:00 1970"|0) ;; *) fail "orvane.dll carries a link time: $stamp" ;; esac
sleep 1
find "$build/package" "$build/orvane" "$build/version" -maxdepth 2 -type f -exec touch {} +
cpack -G ZIP -B "$work/dist2" --config "$build/CPackConfig.cmake" >"$work/cpack2.log" ||
  { cat "$work/cpack2.log"; fail "the second cpack failed"; }
cmp "$zip" "$work/dist2/$(basename "$zip")" || fail "a second ZIP differs from the first"
echo "   no build or source path in $(cd "$unzipped" && find . -type f | wc -l) files; PE time $stamp; second ZIP identical ($(wc -c <"$zip") bytes)"

# An application's cross toolchain searches packages only below its roots;
# the orvane tree becomes one of them.
# consumer_toolchain <file to write> <orvane tree> [toolchain, this architecture's by default]
consumer_toolchain() {
  printf 'include("%s")\nlist(APPEND CMAKE_FIND_ROOT_PATH "%s")\n' "${3:-$toolchain}" "$2" >"$1"
}

step "consumer with find_package(orvane CONFIG), from the install tree"
consumer_toolchain "$work/toolchain-prefix.cmake" "$prefix"
cmake -S "$here/app" -B "$work/config" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$work/toolchain-prefix.cmake" -DCMAKE_PREFIX_PATH="$prefix" \
      >"$work/config.log" || { cat "$work/config.log"; fail "configure (CMake package) failed"; }
cmake --build "$work/config" >>"$work/config.log" || { cat "$work/config.log"; fail "build (CMake package) failed"; }
grep -q "orvane $version for $processor" "$work/config.log" ||
  { cat "$work/config.log"; fail "the CMake package does not say orvane $version for $processor"; }
under_wine "consumer (CMake package)" "$work/config/consumer.exe"

step "consumer with pkg-config, from the unpacked ZIP"
consumer_toolchain "$work/toolchain-zip.cmake" "$unzipped"
PKG_CONFIG_LIBDIR="$unzipped/lib/pkgconfig" PKG_CONFIG_PATH="" \
  cmake -S "$here/app" -B "$work/pkgconfig" -DCMAKE_BUILD_TYPE=Release -DUSE_PKG_CONFIG=ON \
        -DCMAKE_TOOLCHAIN_FILE="$work/toolchain-zip.cmake" \
        >"$work/pkgconfig.log" || { cat "$work/pkgconfig.log"; fail "configure (pkg-config) failed"; }
cmake --build "$work/pkgconfig" >>"$work/pkgconfig.log" || { cat "$work/pkgconfig.log"; fail "build (pkg-config) failed"; }
grep -q "orvane $version for $processor" "$work/pkgconfig.log" ||
  { cat "$work/pkgconfig.log"; fail "orvane.pc does not say orvane $version for $processor"; }
under_wine "consumer (pkg-config)" "$work/pkgconfig/consumer.exe"

# What pkg-config gives must be all a plain compiler driver needs, which
# (unlike CMake) adds no GDI library of its own.
step "consumer with pkg-config and the compiler alone, from the unpacked ZIP"
mkdir -p "$work/plain"
flags=$(PKG_CONFIG_LIBDIR="$unzipped/lib/pkgconfig" PKG_CONFIG_PATH="" pkg-config --cflags --libs orvane) ||
  fail "pkg-config knows no orvane"
echo "   $triple-gcc-posix consumer.c $flags"
# pkg-config escapes the spaces of a path with backslashes; xargs reads them
# as a shell would, without running anything the flags hold.
printf '%s\n' "$flags" |
  xargs "$triple-gcc-posix" -o "$work/plain/consumer.exe" "$here/app/consumer.c" >"$work/plain.log" 2>&1 ||
  { cat "$work/plain.log"; fail "plain link with pkg-config failed"; }
cp "$unzipped/bin/orvane.dll" "$work/plain/"
under_wine "consumer (compiler alone)" "$work/plain/consumer.exe"

# The Microsoft linker's import library, read by lld: only orvane.lib is
# named (no -L to lib/, so liborvane.dll.a cannot stand in for it).
step "consumer linked by lld against lib/orvane.lib"
mkdir -p "$work/lld"
libgcc_dir=$(dirname "$("$triple-gcc-posix" -print-libgcc-file-name)")
clang --target="$triple" -fuse-ld=lld -static -std=c90 -Wall -Wextra -pedantic -Werror \
      -I "$prefix/include" "$here/app/consumer.c" "$prefix/lib/orvane.lib" -L "$libgcc_dir" \
      -luser32 -lgdi32 -o "$work/lld/consumer.exe" || fail "clang/lld could not link against orvane.lib"
lld_imports=$("$objdump" -p "$work/lld/consumer.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr A-Z a-z | sort | tr '\n' ' ')
echo "   lld/consumer.exe imports: $lld_imports"
case "$lld_imports" in *orvane.dll*) ;; *) fail "lld/consumer.exe does not import orvane.dll" ;; esac
cp "$prefix/bin/orvane.dll" "$work/lld/"
under_wine "consumer (lld, orvane.lib)" "$work/lld/consumer.exe"

# A program built against 0.2.0 by ordinal (its import library named no
# functions, only numbers) runs against this DLL: the numbers still mean
# the same functions.
step "consumer importing 0.2.0's ordinals by number"
mkdir -p "$work/ordinal"
sed -e 's/#.*//' "$here/export_ordinals.txt" | awk '$3 == "0.2.0" { print $1, $2 }' |
  while read -r ordinal name; do
    decorated=$(sed -n "s/^[[:space:]]*\($name\(@[0-9]*\)\{0,1\}\)[[:space:]].*/\1/p" "$prefix/lib/orvane.def")
    echo "    $decorated @$ordinal NONAME"
  done | { printf 'LIBRARY orvane.dll\nEXPORTS\n'; cat; } >"$work/ordinal/orvane-0.2.0.def"
[ "$arch" = win32 ] && kill_at=--kill-at || kill_at=
(cd "$work/ordinal" && "$triple-dlltool" $kill_at -d orvane-0.2.0.def -D orvane.dll -l liborvane-0.2.0.a) ||
  fail "dlltool could not make the by-ordinal import library"
"$triple-gcc-posix" -std=c90 -Wall -Wextra -pedantic -Werror -I "$prefix/include" -o "$work/ordinal/consumer.exe" \
  "$here/app/consumer.c" "$work/ordinal/liborvane-0.2.0.a" -lgdi32 -luser32 || fail "the by-ordinal link failed"
by_name=$("$objdump" -p "$work/ordinal/consumer.exe" | awk '/DLL Name: orvane.dll/ { on = 1; next } /DLL Name:/ { on = 0 }
  on && /^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[A-Za-z_]/ { print $3 }')
by_number=$("$objdump" -p "$work/ordinal/consumer.exe" | awk '/DLL Name: orvane.dll/ { on = 1; next } /DLL Name:/ { on = 0 }
  on && /<none>/ { n++ } END { print n + 0 }')
[ -z "$by_name" ] || fail "the by-ordinal consumer imports by name: $by_name"
[ "$by_number" -gt 0 ] || fail "the by-ordinal consumer imports nothing from orvane.dll by number"
echo "   consumer.exe imports $by_number functions of orvane.dll by ordinal"
cp "$prefix/bin/orvane.dll" "$work/ordinal/"
under_wine "consumer (0.2.0's ordinals)" "$work/ordinal/consumer.exe"

# A program of the other architecture cannot load this DLL: the package
# says so instead of handing out a library that would not link or load.
step "a $other build is refused by the $arch package"
consumer_toolchain "$work/toolchain-other.cmake" "$prefix" "$other_toolchain"
if cmake -S "$here/app" -B "$work/other" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain-other.cmake" \
         -DCMAKE_PREFIX_PATH="$prefix" >"$work/other.log" 2>&1; then
  fail "the $arch package was accepted by a $other build"
fi
grep -q "($arch: for .* only, not for this build: $other_processor, from CMAKE_SYSTEM_PROCESSOR $other_processor)" "$work/other.log" ||
  { cat "$work/other.log"; fail "the refusal does not name both processors"; }
echo "   refused: $(grep -o "version: .*not for this build.*)" "$work/other.log" | head -1)"

# ARM64 Windows: 64-bit pointers like x86_64, another processor. clang
# configures for it without an ARM64 runtime (the checks only compile), as
# a MinGW compiler (CMAKE_SYSTEM_PROCESSOR alone names the processor) and as
# clang-cl, whose CMAKE_C_COMPILER_ARCHITECTURE_ID wins over a system
# processor that names the host's, as in a native build on x64 Windows; for
# the same reason clang-cl for this tree's processor is taken.
# configure_clang <name> <system processor> <compiler> <target>
configure_clang() {
  local name=$1 system=$2 compiler=$3 target=$4
  {
    echo "set(CMAKE_SYSTEM_NAME Windows)"
    echo "set(CMAKE_SYSTEM_PROCESSOR $system)"
    echo "set(CMAKE_C_COMPILER $compiler)"
    echo "set(CMAKE_C_COMPILER_TARGET $target)"
    echo "set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)"
    echo "set(CMAKE_FIND_ROOT_PATH \"$prefix\")"
    case "$compiler" in clang-cl*)
      echo "set(CMAKE_LINKER lld-link)"
      echo "set(CMAKE_AR llvm-lib)"
      echo "set(CMAKE_MT llvm-mt)"
      echo "set(CMAKE_RC_COMPILER llvm-rc)" ;;
    esac
  } >"$work/toolchain-$name.cmake"
  cmake -S "$here/app" -B "$work/$name" -DCMAKE_TOOLCHAIN_FILE="$work/toolchain-$name.cmake" \
        -DCMAKE_PREFIX_PATH="$prefix" >"$work/$name.log" 2>&1
}
clang_cl=$(command -v clang-cl || command -v clang-cl-14) || fail "no clang-cl"
step "ARM64 builds are refused by the $arch package"
configure_clang arm64 ARM64 clang aarch64-w64-mingw32 && fail "the $arch package was accepted by an ARM64 build"
grep -q "($arch: for .* only, not for this build: aarch64, from CMAKE_SYSTEM_PROCESSOR ARM64)" "$work/arm64.log" ||
  { cat "$work/arm64.log"; fail "the refusal does not name both processors"; }
echo "   refused: $(grep -o "version: .*not for this build.*)" "$work/arm64.log" | head -1)"
configure_clang arm64-cl AMD64 "$clang_cl" aarch64-pc-windows-msvc &&
  fail "the $arch package was accepted by an ARM64 clang-cl build"
grep -q "($arch: for .* only, not for this build: aarch64, from CMAKE_C_COMPILER_ARCHITECTURE_ID ARM64)" "$work/arm64-cl.log" ||
  { cat "$work/arm64-cl.log"; fail "the clang-cl refusal does not name both processors"; }
echo "   refused: $(grep -o "version: .*not for this build.*)" "$work/arm64-cl.log" | head -1)"
step "a clang-cl $processor build on an x64 host is taken by the $arch package"
[ "$arch" = win32 ] && cl_target=i686-pc-windows-msvc || cl_target=x86_64-pc-windows-msvc
configure_clang own-cl AMD64 "$clang_cl" "$cl_target" ||
  { cat "$work/own-cl.log"; fail "the $arch package refused a clang-cl $processor build"; }
grep -q "orvane $version for $processor" "$work/own-cl.log" ||
  { cat "$work/own-cl.log"; fail "the clang-cl build did not find orvane $version for $processor"; }
echo "   taken: $(grep -o "orvane $version for $processor" "$work/own-cl.log")"

echo "run_consumer: passed ($arch)"
