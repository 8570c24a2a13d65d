#!/usr/bin/env bash
# Installs the Debian packages seventy needs to build, test and play, when they are missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libsdl2-dev libopenmpt-dev libpng-dev libncurses-dev
  libfreetype-dev fonts-dejavu-core libgtest-dev libbenchmark-dev zlib1g-dev console-setup-linux
  libtomlplusplus-dev)
if [ "${1:-}" = "--test" ]; then
  packages+=(openmpt123 xvfb imagemagick ffmpeg clang libclang-rt-dev xdotool)
  # The desktop files' validators and the Debian package's tools (make deb, lintian).
  packages+=(desktop-file-utils appstream lintian dpkg-dev file)
fi
# The web build: emscripten, chromium for its test, the Debian sources of SDL2 and libopenmpt.
web_sources=/etc/apt/sources.list.d/seventy-deb-src.sources
if [ "${1:-}" = "--web" ]; then
  packages+=(emscripten dpkg-dev chromium python3)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${1:-}" = "--web" ] && [ ! -e "$web_sources" ] && ! grep -rqs '^Types: *deb-src' /etc/apt/sources.list.d/ \
  && ! grep -qs '^deb-src ' /etc/apt/sources.list; then
  # apt-get source needs a deb-src entry for the release: the binary entry's URIs and key.
  echo "Adding $web_sources (deb-src for bookworm, main)"
  web_sudo=""
  [ "$(id -u)" -ne 0 ] && web_sudo="sudo"
  printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: bookworm bookworm-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    | $web_sudo tee "$web_sources" >/dev/null
  $web_sudo apt-get update -qq
fi
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
