#!/usr/bin/env bash
# Builds the web page of seventy into build-web/site: SDL2 and libopenmpt from Debian's source
# packages (built once and kept in build-web/deps), the show compiled by emscripten, the data and
# the text screen's console font packed.
# Usage: scripts/build-web.sh [NATIVE_BUILD_DIR]  (the native build that generates dati; default build)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
native=${1:-build}
out=$root/build-web
deps=$out/deps
prefix=$deps/prefix
jobs=${JOBS:-6}
# Debian's emcc finds its JavaScript optimiser's modules there.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

mkdir -p "$deps" "$prefix"

# Debian's source package of $1 unpacked in build-web/deps (kept between runs).
fetch_source() {
  local package=$1 dir=$2
  if [ ! -d "$deps/$dir" ]; then
    (cd "$deps" && apt-get source "$package")
  fi
  [ -d "$deps/$dir" ] || { echo "build-web: apt-get source $package did not give $deps/$dir" >&2; exit 1; }
}

if [ ! -f "$prefix/lib/libSDL2.a" ]; then
  fetch_source libsdl2 libsdl2-2.26.5+dfsg
  emcmake cmake -S "$deps/libsdl2-2.26.5+dfsg" -B "$deps/sdl2-build" -DCMAKE_BUILD_TYPE=Release \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$deps/sdl2-build" -j "$jobs"
  cmake --install "$deps/sdl2-build"
fi

if [ ! -f "$prefix/lib/libopenmpt.a" ]; then
  fetch_source libopenmpt libopenmpt-0.6.9
  (cd "$deps/libopenmpt-0.6.9" &&
    emconfigure ./configure --host=wasm32-unknown-linux --prefix="$prefix" --disable-shared --enable-static \
      --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile --without-portaudio \
      --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac --disable-openmpt123 \
      --disable-examples --disable-tests --disable-doxygen-doc CXXFLAGS=-O2 CFLAGS=-O2 &&
    emmake make -j "$jobs" && emmake make install)
fi

# zlib's inflate, for the zipped packs dropped on the page: compiled with the show from Debian's source.
zlib_source=$(ls -d "$deps"/zlib-*/ 2>/dev/null | head -1)
if [ -z "$zlib_source" ] || [ ! -f "$zlib_source/inflate.c" ]; then
  (cd "$deps" && apt-get source zlib)
  zlib_source=$(ls -d "$deps"/zlib-*/ 2>/dev/null | head -1)
fi
[ -n "$zlib_source" ] && [ -f "$zlib_source/inflate.c" ] || { echo "build-web: apt-get source zlib gave no zlib source" >&2; exit 1; }

# The data folder comes from the native asset generator, the same bytes as the native show reads.
cmake --build "$native" --target data -j "$jobs"

# The text screen's font: the first of the console fonts the native program looks for
# (src/platform/text_screen.cpp, same order), uncompressed, since the browser build has no zlib.
fonts=$out/fonts
font=""
for name in default8x16 Lat15-VGA16 Uni2-VGA16 Uni1-VGA16 Lat2-VGA16; do
  if [ -f "/usr/share/consolefonts/$name.psf.gz" ]; then
    mkdir -p "$fonts"
    gzip -dc "/usr/share/consolefonts/$name.psf.gz" > "$fonts/$name.psf.new"
    # Rewritten only when it changed, so that an unchanged font does not pack the data again.
    if cmp -s "$fonts/$name.psf.new" "$fonts/$name.psf"; then rm "$fonts/$name.psf.new"; else mv "$fonts/$name.psf.new" "$fonts/$name.psf"; fi
    font=$fonts/$name.psf
    break
  fi
done
[ -n "$font" ] || { echo "build-web: no 8x16 console font in /usr/share/consolefonts (install console-setup-linux)" >&2; exit 1; }

emcmake cmake -S . -B "$out/show" -DCMAKE_BUILD_TYPE=Release -DSEVENTY_TESTS=OFF -DSEVENTY_BENCH=OFF \
  -DSEVENTY_WEB_PREFIX="$prefix" -DSEVENTY_WEB_DATA="$root/$native/dati" -DSEVENTY_WEB_FONT="$font" \
  -DSEVENTY_WEB_ZLIB="${zlib_source%/}"
cmake --build "$out/show" -j "$jobs"

site=$out/site
rm -rf "$site"
mkdir -p "$site"
cp src/platform/web/index.html "$site/index.html"
cp "$out/show/seventy.js" "$out/show/seventy.wasm" "$out/show/seventy.data" "$site/"
echo "build-web: $(du -cb "$site"/* | tail -1 | cut -f1) bytes in $site:"
ls -l "$site"
