#!/usr/bin/env bash
# clang-tidy with the tree's .clang-tidy over every translation unit of the program and its
# platform layer (the headers they include with them) reports nothing.
#
#   check_tidy.sh BUILD_DIR [SOURCE_DIR]
set -u
build=$1
root=${2:-$(cd "$(dirname "$0")/.." && pwd)}
runner=$(command -v run-clang-tidy-14 || command -v run-clang-tidy) || { echo "FAIL: run-clang-tidy-14 is not installed"; exit 1; }
[[ -f $build/compile_commands.json ]] || { echo "FAIL: no compile_commands.json in $build"; exit 1; }
cd "$root" || { echo "FAIL: no source tree at $root"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$runner" -j "$(nproc)" -p "$build" -quiet "$root/(platform|app|editor|imagefile|res)/" >"$log" 2>&1
status=$?
findings=$(sed 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '(warning|error): ' | sort -u)
if [[ $status -ne 0 || -n $findings ]]; then
  echo "FAIL: clang-tidy (exit status $status):"
  if [[ -n $findings ]]; then echo "$findings"; else tail -20 "$log"; fi
  exit 1
fi
echo "tidy: $(grep -cE '"file": ".*/(platform|app|editor|imagefile|res)/' "$build/compile_commands.json") translation units, nothing found"
