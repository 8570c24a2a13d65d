#!/usr/bin/env bash
# Installs the Debian packages seventy needs to build, test and play, when they are missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libsdl2-dev libopenmpt-dev libpng-dev libncurses-dev
  libfreetype-dev fonts-dejavu-core libgtest-dev libbenchmark-dev zlib1g-dev console-setup-linux)
if [ "${1:-}" = "--test" ]; then
  packages+=(openmpt123 xvfb imagemagick ffmpeg clang libclang-rt-dev xdotool)
  # The desktop files' validators and the Debian package's tools (make deb, lintian).
  packages+=(desktop-file-utils appstream lintian dpkg-dev file)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
