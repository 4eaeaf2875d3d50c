#!/usr/bin/env bash
# The platform layer's folders include one way: each folder only itself and folders of a lower
# layer (doc/ARCHITECTURE.md draws the layers). The layer never includes the program (app/,
# editor/, imagefile/, res/). Prints every include against the order and fails if there is one.
#
#   check_includes.sh [SOURCE_DIR]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || { echo "FAIL: no source tree at $root"; exit 1; }

# Folders of one layer share a number and may not include each other.
declare -A layer=(
  [base]=0
  [files]=1 [gdi]=1
  [drawdib]=2 [display]=2
  [windows]=3
  [controls]=4
  [accessibility]=5
  [framework]=6
)

violations=0
checked=0
while IFS= read -r file; do
  from=${file#platform/}
  from=${from%%/*}
  if [[ -z ${layer[$from]+set} ]]; then
    echo "$file: the folder platform/$from has no place in the order"
    violations=$((violations + 1))
    continue
  fi
  while IFS= read -r line; do
    number=${line%%:*}
    target=$(sed -E 's/^[^"]*"([^"]+)".*/\1/' <<<"${line#*:}")
    checked=$((checked + 1))
    case $target in
      platform/*)
        to=${target#platform/}
        to=${to%%/*}
        if [[ -z ${layer[$to]+set} ]]; then
          echo "$file:$number: includes $target, from no folder in the order"
          violations=$((violations + 1))
        elif [[ $to != "$from" ]] && ((layer[$to] >= layer[$from])); then
          echo "$file:$number: platform/$from (layer ${layer[$from]}) includes $target (layer ${layer[$to]})"
          violations=$((violations + 1))
        fi
        ;;
      app/* | editor/* | imagefile/* | res/*)
        echo "$file:$number: the layer includes the program's $target"
        violations=$((violations + 1))
        ;;
    esac
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
done < <(find platform -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if ((checked == 0)); then
  echo "FAIL: no include found under $root/platform"
  exit 1
fi
if ((violations > 0)); then
  echo "include_order: $violations includes against the order; 0 passed, 1 failed"
  exit 1
fi
echo "include_order: $checked includes follow the order; 1 passed, 0 failed"
