#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The exports of the built orvane.dll, and the module-definition file it was
# linked with, against the fixed table of ordinals: every export in the table
# is there under its ordinal, and there is none the table does not list.
# Reads the DLL's export directory with objdump; runs nothing.
# Usage: check_ordinals.sh <objdump> <orvane.dll> <orvane.def> <export_ordinals.txt>
set -euo pipefail
objdump=$1 dll=$2 def=$3 table=$4

expected=$(sed -e 's/#.*//' "$table" | awk 'NF { print $1, $2 }' | sort -n)
[ -n "$expected" ] || { echo "check_ordinals: empty table $table" >&2; exit 2; }

# "Export Address Table -- Ordinal Base N", then under "[Ordinal/Name Pointer]
# Table" lines "[ i] Name" with i the ordinal less the base.
dump=$("$objdump" -p "$dll")
base=$(echo "$dump" | sed -n 's/^Export Address Table -- Ordinal Base \([0-9]*\).*/\1/p')
[ -n "$base" ] || { echo "check_ordinals: $dll has no export table" >&2; exit 1; }
actual=$(echo "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p' |
         awk -v base="$base" '{ print $1 + base, $2 }' | sort -n)
# orvane.def: "Name@bytes @N" (i686 form) or "Name @N".
listed=$(sed -n 's/^[[:space:]]\{1,\}\([A-Za-z_][A-Za-z0-9_]*\)\(@[0-9]*\)\{0,1\}[[:space:]]\{1,\}@\([0-9]*\)[[:space:]]*$/\3 \1/p' "$def" | sort -n)

status=0
compare() {
  local what=$1 got=$2
  if [ "$got" != "$expected" ]; then
    echo "check_ordinals: $what differs from $table (< table, > $what):" >&2
    diff <(echo "$expected") <(echo "$got") | grep '^[<>]' >&2 || true
    status=1
  fi
}
compare "$(basename "$dll")" "$actual"
compare "$def" "$listed"
[ "$status" = 0 ] && echo "check_ordinals: $(echo "$expected" | wc -l) exports at their ordinals in $(basename "$dll") and $(basename "$def")"
exit "$status"
