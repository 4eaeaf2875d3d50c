#!/usr/bin/env bash
# `cmake --install` of the build into a fresh prefix holds everything an installation should.
#
#   install_test.sh BUILD_DIR
set -u
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }
"$(dirname "$0")/check_installation.sh" "$prefix" || exit 1
echo "install: passed"
