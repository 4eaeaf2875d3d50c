#!/usr/bin/env bash
# Installs the Debian packages the build needs (and, with --test, those the tests need) when
# they are missing. Uses sudo when not run as root.
set -euo pipefail

packages=(cmake g++ make pkg-config libsdl2-dev libx11-dev libwayland-dev libfreetype-dev libfontconfig-dev libfribidi-dev libpng-dev
          libatk1.0-dev libatk-bridge2.0-dev fonts-ipafont-gothic)
if [[ "${1:-}" == "--test" ]]; then
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick
            clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
            # the sources the tests make their Japanese and German locales from
            locales
            # real desktops: window managers, a Wayland compositor, an input method, the
            # clipboard, the accessibility bus
            openbox icewm weston ibus ibus-anthy dbus-x11 dbus-daemon xclip at-spi2-core python3-pyatspi
            x11-xserver-utils
            # programs that write the pages a letterer brings, for the conformance table
            python3-pil gimp
            # the checks of what an installation and the package hold: the desktop entry, the
            # AppStream data, Debian's package rules, the manual page
            desktop-file-utils appstream lintian groff-base
            # the whole-program benchmark: key presses through XTest, paints seen as damage
            libxtst-dev libxdamage-dev libxfixes-dev
            # the stacks an end-to-end failure keeps as evidence
            gdb)
fi
# dpkg-shlibdeps, which finds the Debian package's C and C++ runtime dependencies.
if [[ "${1:-}" == "--test" || "${1:-}" == "--package" ]]; then
  packages+=(dpkg-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another install running at the same time holds the package lock for a while: wait for it.
lock_wait=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock_wait[@]}" update -qq
$sudo apt-get "${lock_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}"
