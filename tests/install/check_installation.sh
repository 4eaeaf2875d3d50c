#!/usr/bin/env bash
# What an installation under a prefix holds: the program, its desktop entry and AppStream data
# (each validated), the icon at each size of the hicolor theme (the large one the small
# picture's pixels repeated, not blurred), the compressed manual page, the demo page and the
# package documents.
#
#   check_installation.sh PREFIX      (prints FAIL lines; exits 1 on any)
#   install_test.sh BUILD_DIR         installs the build into a fresh prefix and checks it
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
prefix=$1

[[ -x $prefix/bin/komalore ]] || fail "bin/komalore is missing or not executable"

# The desktop entry is named after the AppStream id, a reverse-DNS name.
desktops=("$prefix"/share/applications/*.desktop)
metainfos=("$prefix"/share/metainfo/*.metainfo.xml)
desktop=${desktops[0]}
if [[ ${#desktops[@]} -eq 1 && -f $desktop ]]; then
  id=$(basename "$desktop" .desktop)
  [[ $id =~ ^[a-z][a-z0-9]*(\.[a-z0-9_]+){2,}$ ]] || fail "the desktop entry's name $id is not a reverse-DNS id"
  for line in 'Name=Komalore' 'Exec=komalore' 'Icon=komalore' 'Terminal=false' 'Type=Application' \
              'Categories=Graphics;2DGraphics;RasterGraphics;'; do
    grep -qxF "$line" "$desktop" || fail "the desktop entry has no line '$line'"
  done
  grep -q '^Comment\[ja\]=.*漫画' "$desktop" || fail "the desktop entry has no Japanese comment"
  grep -q '^Name\[ja\]=' "$desktop" || fail "the desktop entry has no Japanese name"
  out=$(desktop-file-validate "$desktop" 2>&1) && [[ -z $out ]] || fail "desktop-file-validate: $out"
else
  fail "share/applications holds ${#desktops[@]} desktop entries, expected one: ${desktops[*]}"
fi

# AppStream: the component's id is the desktop entry's, with both languages' texts, the
# screenshot, the content rating and the licence; the validator finds nothing to say, not even a
# hint, in the file or in the tree.
metainfo=${metainfos[0]}
if [[ ${#metainfos[@]} -eq 1 && -f $metainfo ]]; then
  [[ $(basename "$metainfo" .metainfo.xml) == "${id:-}" ]] \
    || fail "the AppStream file $(basename "$metainfo") doesn't match the desktop entry ${id:-}"
  for pattern in "<id>${id:-}</id>" "<launchable type=\"desktop-id\">${id:-}.desktop</launchable>" \
                 '<name>Komalore</name>' '<name xml:lang="ja">' '<summary>' '<summary xml:lang="ja">' \
                 '<p>' '<p xml:lang="ja">' '<screenshot type="default">' '<image' '<content_rating type="oars-1.1"' \
                 '<project_license>' '<metadata_license>'; do
    grep -qF "$pattern" "$metainfo" || fail "the AppStream file has no $pattern"
  done
  for check in "validate --pedantic --no-net $metainfo" "validate-tree --pedantic --no-net $prefix"; do
    # shellcheck disable=SC2086
    out=$(appstreamcli $check 2>&1)
    [[ $? -eq 0 && $out != *[EWIP]:* ]] || fail "appstreamcli $check: $out"
  done
else
  fail "share/metainfo holds ${#metainfos[@]} AppStream files, expected one"
fi

# Width and height from a PNG's header chunk.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'; }
for size in 16 32 256; do
  png=$prefix/share/icons/hicolor/${size}x${size}/apps/komalore.png
  if [[ ! -f $png ]]; then fail "icon ${size}x${size} is missing"; continue; fi
  [[ $(head -c 8 "$png" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "icon $size is not a PNG"
  [[ $(png_size "$png") == "${size}x${size}" ]] || fail "icon $size is $(png_size "$png")"
done

icons=$prefix/share/icons/hicolor
if command -v convert >/dev/null && [[ -f $icons/256x256/apps/komalore.png && -f $icons/32x32/apps/komalore.png ]]; then
  # The corner of the picture is transparent.
  corner=$(convert "$icons/32x32/apps/komalore.png" -crop 1x1+0+0 -format "%[fx:int(255*a)]" info:)
  [[ $corner == 0 ]] || fail "the icon's corner has alpha $corner, expected 0"
  # Every 8 x 8 block of the large icon is one pixel of the small one.
  sampled=$(mktemp --suffix=.png)
  convert "$icons/256x256/apps/komalore.png" -sample 32x32 "$sampled"
  diff_pixels=$(compare -metric AE "$sampled" "$icons/32x32/apps/komalore.png" null: 2>&1)
  [[ $diff_pixels == 0 ]] || fail "the 256 icon sampled back differs from the 32 icon in $diff_pixels pixels"
  # No blurring: the large icon has no more colours than the small one.
  colours_small=$(convert "$icons/32x32/apps/komalore.png" -format '%k' info:)
  colours_large=$(convert "$icons/256x256/apps/komalore.png" -format '%k' info:)
  [[ $colours_small == "$colours_large" ]] || fail "the 256 icon has $colours_large colours, the 32 one $colours_small"
  rm -f "$sampled"
fi

man=$prefix/share/man/man1/komalore.1.gz
if [[ -f $man ]]; then
  text=$(zcat "$man")
  for word in KOMALORE_DRIVE_C KOMALORE_SCALE 'img001.BMP' 'tmpimg001.BMP' 'img002.bmp' 'tempimg001.bmp' Alt+Space F1 Ctrl+Z \
              'FIRST START' 'share/komalore/demo_page.bmp' 'no page in the drive folder'; do
    grep -qF "$word" <<<"$text" || fail "the manual page doesn't mention $word"
  done
  warnings=$(groff -k -man -Tutf8 -ww -z <<<"$text" 2>&1)
  [[ -z $warnings ]] || fail "groff: $warnings"
else
  fail "share/man/man1/komalore.1.gz is missing"
fi

demo=$prefix/share/komalore/demo_page.bmp
[[ -f $demo && $(head -c 2 "$demo") == BM && $(stat -c %s "$demo") -eq 921654 ]] \
  || fail "share/komalore/demo_page.bmp is missing or not the 480 x 640 24-bit page"
for doc in copyright changelog.Debian.gz; do
  [[ -s $prefix/share/doc/komalore/$doc ]] || fail "share/doc/komalore/$doc is missing"
done

[[ $failures -eq 0 ]]
