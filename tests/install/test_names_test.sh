#!/usr/bin/env bash
# Every test's name is the same in every build: no printed parameter, which for a struct is
# its bytes (pointers, padding), and no address.
#
#   test_names_test.sh BUILD_DIR
set -u
names=$(ctest --test-dir "$1" -N) || { echo "FAIL: ctest -N"; exit 1; }
count=$(grep -cE '^ +Test +#[0-9]+: ' <<<"$names")
[[ $count -gt 0 ]] || { echo "FAIL: ctest lists no test"; exit 1; }
unstable=$(grep -E '^ +Test +#[0-9]+: ' <<<"$names" | grep -E 'GetParam\(\)|TypeParam|-byte object|0x[0-9a-fA-F]{6,}|[[:space:]]#[[:space:]]')
if [[ -n $unstable ]]; then
  echo "FAIL: names that change from build to build:"
  echo "$unstable"
  echo "test_names: 0 passed, 1 failed"
  exit 1
fi
echo "test_names: $count names checked; 1 passed, 0 failed"
