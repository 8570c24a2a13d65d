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

# apt-get source through a source list of this build's own (build-web/deps/apt): deb-src entries
# for the running release at the URIs its binary entries use, signed by Debian's archive key. The
# system's own sources are not changed.
apt_private=$deps/apt
apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt_private/sources.list.d"
  -o Dir::State::Lists="$apt_private/lists" -o Dir::Cache="$apt_private/cache" -o Debug::NoLocking=1)
private_sources() {
  [ -f "$apt_private/sources.list.d/deb-src.sources" ] && return
  local release uri suites
  release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$release" ] || { echo "build-web: /etc/os-release names no VERSION_CODENAME" >&2; exit 1; }
  # apt-cache policy lists each binary entry as "PRIORITY URI SUITE/COMPONENT ARCH Packages".
  uri=$(apt-cache policy | awk -v s="$release/main" '$3 == s && $5 == "Packages" { print $2; exit }')
  suites=$(apt-cache policy | awk -v u="$uri" -v r="$release" '$2 == u && ($3 == r "/main" || $3 == r "-updates/main") { sub("/main", "", $3); print $3 }' | sort -u | xargs)
  [ -n "$uri" ] || { echo "build-web: no apt source for $release/main (see apt-cache policy)" >&2; exit 1; }
  mkdir -p "$apt_private/sources.list.d" "$apt_private/lists/partial" "$apt_private/cache/archives/partial"
  echo "build-web: the sources of $release from $uri (suites: $suites) in $apt_private" >&2
  printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
    "$uri" "$suites" > "$apt_private/sources.list.d/deb-src.sources.new"
  mv "$apt_private/sources.list.d/deb-src.sources.new" "$apt_private/sources.list.d/deb-src.sources"
}

# Debian's source package $1 unpacked in build-web/deps (kept between runs); prints its folder.
fetch_source() {
  local package=$1 dir
  dir=$(find "$deps" -maxdepth 1 -type d -name "$package-[0-9]*" | sort | tail -1)
  if [ -z "$dir" ]; then
    private_sources
    apt-get "${apt_options[@]}" update -qq >&2
    (cd "$deps" && apt-get "${apt_options[@]}" source "$package" >&2)
    dir=$(find "$deps" -maxdepth 1 -type d -name "$package-[0-9]*" | sort | tail -1)
  fi
  [ -n "$dir" ] || { echo "build-web: apt-get source $package gave no folder $deps/$package-VERSION" >&2; exit 1; }
  echo "$dir"
}

if [ ! -f "$prefix/lib/libSDL2.a" ]; then
  sdl_source=$(fetch_source libsdl2)
  emcmake cmake -S "$sdl_source" -B "$deps/sdl2-build" -DCMAKE_BUILD_TYPE=Release \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DCMAKE_INSTALL_PREFIX="$prefix"
  cmake --build "$deps/sdl2-build" -j "$jobs"
  cmake --install "$deps/sdl2-build"
fi

if [ ! -f "$prefix/lib/libopenmpt.a" ]; then
  openmpt_source=$(fetch_source libopenmpt)
  (cd "$openmpt_source" &&
    emconfigure ./configure --host=wasm32-unknown-linux --prefix="$prefix" --disable-shared --enable-static \
      --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile --without-portaudio \
      --without-portaudiocpp --without-pulseaudio --without-sndfile --without-flac --disable-openmpt123 \
      --disable-examples --disable-tests --disable-doxygen-doc CXXFLAGS=-O2 CFLAGS=-O2 &&
    emmake make -j "$jobs")
  # Copied by hand: libtool's install cannot take a folder whose path holds a space.
  mkdir -p "$prefix/lib" "$prefix/include/libopenmpt"
  cp "$openmpt_source/.libs/libopenmpt.a" "$prefix/lib/libopenmpt.a.new"
  for header in libopenmpt.h libopenmpt.hpp libopenmpt_config.h libopenmpt_ext.h libopenmpt_ext.hpp \
    libopenmpt_stream_callbacks_buffer.h libopenmpt_stream_callbacks_fd.h libopenmpt_stream_callbacks_file.h \
    libopenmpt_version.h; do
    cp "$openmpt_source/libopenmpt/$header" "$prefix/include/libopenmpt/"
  done
  mv "$prefix/lib/libopenmpt.a.new" "$prefix/lib/libopenmpt.a"
fi

# zlib's inflate, for the zipped packs dropped on the page: compiled with the show from Debian's source.
zlib_source=$(fetch_source zlib)
[ -f "$zlib_source/inflate.c" ] || { echo "build-web: $zlib_source holds no inflate.c" >&2; exit 1; }

# The data folder comes from the native asset generator, the same bytes as the native show reads;
# the page's icon is the 48x48 desktop icon it draws.
cmake --build "$native" --target data -j "$jobs"
cmake --build "$native" --target desktop-files -j "$jobs"

# The text screen's font: the first of the console fonts the native program looks for
# (src/machine/text_screen.cpp, same order), uncompressed, since the browser build has no zlib.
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

emcmake cmake -S . -B "$out/show" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DSEVENTY_BENCH=OFF \
  -DSEVENTY_WEB_PREFIX="$prefix" -DSEVENTY_WEB_DATA="$root/$native/dati" -DSEVENTY_WEB_FONT="$font" \
  -DSEVENTY_WEB_ZLIB="$zlib_source"
cmake --build "$out/show" -j "$jobs"

site=$out/site
rm -rf "$site"
mkdir -p "$site"
cp src/hosts/web/index.html "$site/index.html"
cp "$out/show/seventy.js" "$out/show/seventy.wasm" "$out/show/seventy.data" "$site/"
cp "$native/icons/hicolor/48x48/apps/seventy.png" "$site/favicon.png"
echo "build-web: $(du -cb "$site"/* | tail -1 | cut -f1) bytes in $site:"
ls -l "$site"
