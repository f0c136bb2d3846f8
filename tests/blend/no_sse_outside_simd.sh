#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The i686 build must run on processors without SSE: only the SIMD loops'
# objects may hold SSE instructions, and there only in their own .text
# section. Inline functions and template instantiations that other objects
# share (COMDAT sections, .text$name) are merged by the linker, which may
# keep any one object's copy, so even in the SIMD objects they must be
# SSE-free.
#   no_sse_outside_simd.sh OBJDUMP SIMD_OBJECT_NAMES -- OBJECT...
# SIMD_OBJECT_NAMES: a comma-separated list of object file base names.
set -uo pipefail
objdump="$1"; simd=",$2,"; shift 2
[ "$1" = "--" ] && shift
# xmm/ymm/zmm and MMX registers, and the SSE instructions that use none.
pattern='%[xyz]mm[0-9]|%mm[0-7]|[[:space:]](sfence|lfence|mfence|prefetch[a-z0-9]*|movnti|clflush[a-z]*|ldmxcsr|stmxcsr)[[:space:]]'
status=0; checked=0
for object in "$@"; do
  name="$(basename "$object")"
  checked=$((checked + 1))
  if [[ "$simd" == *",$name,"* ]]; then
    # Only sections other than plain .text are checked.
    found="$("$objdump" -d --no-show-raw-insn "$object" |
      awk -v pat="$pattern" '/^Disassembly of section/ { shared = ($4 != ".text:") }
                             shared && $0 ~ pat { print }')"
  else
    found="$("$objdump" -d --no-show-raw-insn "$object" | grep -E "$pattern")"
  fi
  if [ -n "$found" ]; then
    echo "SSE instructions where the build assumes none, in $name:"
    echo "$found" | head -20
    status=1
  fi
done
simdSeen=0
for object in "$@"; do
  name="$(basename "$object")"
  if [[ "$simd" == *",$name,"* ]] && [ "$("$objdump" -d "$object" | grep -cE '%[xy]mm[0-9]')" -gt 0 ]; then
    simdSeen=$((simdSeen + 1))
  fi
done
# The check is only worth something if it looked at the plain objects and
# could see SSE where it is expected.
if [ "$checked" -lt 10 ] || [ "$simdSeen" -lt 2 ]; then
  echo "expected many objects and SSE in the SIMD ones; got $checked objects, $simdSeen with SSE"
  status=1
fi
[ $status -eq 0 ] && echo "$checked objects: SSE only inside the SIMD engines"
exit $status
