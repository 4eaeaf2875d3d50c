#!/usr/bin/env bash
# The tree's C++ is laid out as .clang-format says: prints each file that is not and fails if
# there is one. `clang-format-14 -i FILE` lays a file out.
#
#   check_format.sh [SOURCE_DIR]
set -u
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root" || { echo "FAIL: no source tree at $root"; exit 1; }
formatter=$(command -v clang-format-14 || command -v clang-format) || { echo "FAIL: clang-format-14 is not installed"; exit 1; }

mapfile -d '' files < <(find app bench editor fuzz imagefile platform res tests tools \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
unformatted=0
for f in "${files[@]}"; do
  if ! "$formatter" --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not laid out as .clang-format says: $f"
    unformatted=$((unformatted + 1))
  fi
done
[[ $unformatted -eq 0 ]] || { echo "FAIL: $unformatted files"; exit 1; }
echo "format: ${#files[@]} files as .clang-format says"
