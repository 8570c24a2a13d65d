#!/usr/bin/env bash
# Installs the Debian packages seventy needs to build, test and play, when they are missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libsdl2-dev libopenmpt-dev libpng-dev libncurses-dev
  libfreetype-dev fonts-dejavu-core libgtest-dev libbenchmark-dev zlib1g-dev
  libjpeg-dev libtomlplusplus-dev libtinyobjloader-dev)
if [ "${1:-}" = "--test" ] || [ "${1:-}" = "--ci" ]; then
  packages+=(openmpt123 xvfb imagemagick ffmpeg clang libclang-rt-dev xdotool x11-utils)
  # The desktop files' validators and the Debian package's tools (make deb, lintian).
  packages+=(desktop-file-utils appstream lintian dpkg-dev file)
fi
# CI also builds and tests in a fresh Debian 13 system (scripts/trixie-check.sh).
[ "${1:-}" = "--ci" ] && packages+=(debootstrap)
# The web build: emscripten and chromium for its test (scripts/build-web.sh fetches the Debian
# sources of SDL2 and libopenmpt through a private source list of its own).
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten dpkg-dev chromium python3)
  # Earlier versions of the web build added this entry to the system's sources; it goes.
  old_sources=/etc/apt/sources.list.d/seventy-deb-src.sources
  if [ -e "$old_sources" ]; then
    echo "Removing $old_sources (added by an earlier make web; the web build has its own list now)"
    if [ "$(id -u)" -eq 0 ]; then rm -f "$old_sources"; else sudo rm -f "$old_sources"; fi
  fi
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The text screen's 8x16 font lies in console-setup-linux. Its own dependency keyboard-configuration
# takes its defaults without a question; console-setup, which kbd recommends and whose set-up
# needs a console, is not wanted.
font_package=()
dpkg-query -W -f='${Status}' console-setup-linux 2>/dev/null | grep -q "install ok installed" || font_package=(console-setup-linux)
[ ${#missing[@]} -eq 0 ] && [ ${#font_package[@]} -eq 0 ] && exit 0
# sudo resets the environment: the variable goes through env, after sudo.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
[ "$(id -u)" -ne 0 ] && apt=(sudo "${apt[@]}")
"${apt[@]}" update -qq
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${apt[@]}" install -y -qq "${missing[@]}"
fi
if [ ${#font_package[@]} -gt 0 ]; then
  echo "Installing: ${font_package[*]} (the console font, without recommended packages)"
  "${apt[@]}" install -y -qq --no-install-recommends "${font_package[@]}"
fi
