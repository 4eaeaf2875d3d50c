#!/usr/bin/env bash
# The Debian package that `make package` makes: lintian finds no error and no warning in it; its
# control fields name each library once (with the Japanese font alternatives); it holds what an
# installation holds and nothing else; and the program taken out of it, started under Xvfb with
# no drive folder, makes the folder with the packaged demo page, says so on one line and ends
# on Esc with status 0.
#
#   package_test.sh BUILD_DIR OUTPUT_DIR
set -u
build=$1
out=$2
here=$(dirname "$0")
source "$here/../e2e/e2e_lib.sh"
source "$here/install_lib.sh"
mkdir -p "$out"

# As `make package` makes it: cpack with the build's configuration.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) \
  || { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
arch=$(dpkg --print-architecture)
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
revision=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_RELEASE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$work/out/komalore_${version}-${revision}_${arch}.deb
[[ -n $version && -n $revision && -f $deb ]] || { ls "$work/out"; echo "FAIL: no komalore_${version}-${revision}_${arch}.deb"; exit 1; }

# Lintian as a Debian maintainer runs it; informational tags are allowed, nothing above them.
lintian --fail-on error,warning --display-level '>=warning' "$deb" >"$out/lintian.txt" 2>&1 \
  || fail "lintian: $(cat "$out/lintian.txt")"
grep -E '^[EW]: ' "$out/lintian.txt" && fail "lintian reports errors or warnings"

[[ $(dpkg-deb -f "$deb" Package) == komalore ]] || fail "Package: $(dpkg-deb -f "$deb" Package)"
[[ $(dpkg-deb -f "$deb" Version) == "$version-$revision" ]] || fail "Version: $(dpkg-deb -f "$deb" Version)"
[[ $(dpkg-deb -f "$deb" Architecture) == "$arch" ]] || fail "Architecture: $(dpkg-deb -f "$deb" Architecture)"
[[ $(dpkg-deb -f "$deb" Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer: $(dpkg-deb -f "$deb" Maintainer)"
depends=$(dpkg-deb -f "$deb" Depends)
# Each dependency on its own line, without version constraints.
names=$(printf '%s\n' "$depends" | tr ',' '\n' | sed 's/([^)]*)//g; s/^ *//; s/ *$//')
for p in libsdl2-2.0-0 libfreetype6 libfontconfig1 libfribidi0 libc6 libstdc++6; do
  grep -qxF "$p" <<<"$names" || fail "Depends has no $p: $depends"
done
twice=$(sort <<<"$names" | uniq -d)
[[ -z $twice ]] || fail "Depends names $twice more than once: $depends"
grep -qxF 'fonts-ipafont-gothic | fonts-vlgothic | fonts-noto-cjk' <<<"$names" \
  || fail "Depends has no Japanese font alternatives: $depends"

# The same files as an installation under /usr, directories aside.
contents=$(dpkg-deb -c "$deb" | awk '{ print $NF }' | grep -v '/$' | sed 's|^\./usr/||' | sort)
installed=$(cmake --install "$build" --prefix "$work/usr" >/dev/null && cd "$work/usr" && find . -type f | sed 's|^\./||' | sort)
[[ $contents == "$installed" ]] || fail "the package holds other files than an installation: $(diff <(echo "$contents") <(echo "$installed"))"

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
komalore=$work/root/usr/bin/komalore
if [[ -x $komalore ]]; then
  open_display
  drive=$work/home/drive_c
  start_and_escape "$out/package-first-start.png" "$out/package-stdout.txt" "$out/package-stderr.txt" KOMALORE_DRIVE_C="$drive" "$komalore"
  [[ $status -eq 0 ]] || fail "exit status $status, expected 0 (stderr: $(cat "$out/package-stderr.txt"))"
  check_seeded_start "$drive" "$work/root/usr/share/komalore/demo_page.bmp" "$out/package-stderr.txt" "the packaged program"
else
  fail "the extracted package has no executable usr/bin/komalore"
fi
finish package
