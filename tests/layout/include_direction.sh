#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Includes in orvane/ point down the floors: exports (api) → controller
# (window) → renderers (render) → shape and blend → image. The public header
# orvane.h may be included anywhere. Prints every include that points up.
# Usage: include_direction.sh <source dir of orvane/>
set -euo pipefail
src=$1
declare -A floor=([api]=5 [window]=4 [render]=3 [shape]=2 [blend]=2 [image]=1)
bad=0
for dir in "${!floor[@]}"; do
  for file in "$src/$dir"/*; do
    while IFS= read -r target; do
      [ "$target" = api/orvane.h ] && continue
      to=${target%%/*}
      [ -n "${floor[$to]:-}" ] || { echo "$file: includes orvane/$target, of no known floor"; bad=1; continue; }
      if [ "${floor[$to]}" -gt "${floor[$dir]}" ]; then
        echo "${file#"$src"/}: includes orvane/$target, a floor above $dir/"
        bad=1
      fi
    done < <(sed -n 's/^#include "orvane\/\([^"]*\)".*/\1/p' "$file")
  done
done
[ $bad -eq 0 ] && echo "every include in orvane/ points down"
exit $bad
