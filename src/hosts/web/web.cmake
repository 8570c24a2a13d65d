# The web page: the show's sources with the web platform, built by emscripten against SDL2 and
# libopenmpt from SEVENTY_WEB_PREFIX; the data folder SEVENTY_WEB_DATA and the text screen's console
# font SEVENTY_WEB_FONT are packed beside it.
set(SEVENTY_WEB_PREFIX "" CACHE PATH "Where SDL2 and libopenmpt for WebAssembly are installed")
set(SEVENTY_WEB_DATA "" CACHE PATH "The generated data folder dati to pack")
if(NOT EXISTS "${SEVENTY_WEB_PREFIX}/lib/libSDL2.a" OR NOT EXISTS "${SEVENTY_WEB_PREFIX}/lib/libopenmpt.a")
  message(FATAL_ERROR "SEVENTY_WEB_PREFIX must hold lib/libSDL2.a and lib/libopenmpt.a (scripts/build-web.sh builds them)")
endif()
if(NOT EXISTS "${SEVENTY_WEB_DATA}/cubi.3dr")
  message(FATAL_ERROR "SEVENTY_WEB_DATA must be a generated data folder dati")
endif()
# Debian's console font (console-setup-linux), uncompressed: the browser build has no zlib. It is
# packed as /consolefonts/<name>.psf, where the text screen looks for it in this build.
set(SEVENTY_WEB_FONT "" CACHE FILEPATH "An uncompressed 8x16 PSF console font (NAME.psf) for the text screen")
if(NOT SEVENTY_WEB_FONT MATCHES "\\.psf$" OR NOT EXISTS "${SEVENTY_WEB_FONT}")
  message(FATAL_ERROR "SEVENTY_WEB_FONT must be an uncompressed console font NAME.psf (scripts/build-web.sh writes one)")
endif()
get_filename_component(WEB_FONT_NAME "${SEVENTY_WEB_FONT}" NAME)
# Debian's zlib source (scripts/build-web.sh unpacks it): its inflate reads the zipped packs
# dropped on the page.
set(SEVENTY_WEB_ZLIB "" CACHE PATH "Debian's zlib source folder (inflate for dropped packs)")
if(NOT EXISTS "${SEVENTY_WEB_ZLIB}/inflate.c")
  message(FATAL_ERROR "SEVENTY_WEB_ZLIB must be zlib's source folder (scripts/build-web.sh unpacks Debian's)")
endif()
add_library(web_zlib STATIC ${SEVENTY_WEB_ZLIB}/adler32.c ${SEVENTY_WEB_ZLIB}/crc32.c ${SEVENTY_WEB_ZLIB}/inflate.c
  ${SEVENTY_WEB_ZLIB}/inffast.c ${SEVENTY_WEB_ZLIB}/inftrees.c ${SEVENTY_WEB_ZLIB}/zutil.c)
target_include_directories(web_zlib PRIVATE ${SEVENTY_WEB_ZLIB})
# Only the zip reader sees zlib's header: the rest of the page keeps reading uncompressed fonts.
set_source_files_properties(${CMAKE_SOURCE_DIR}/tools/pack/zip.cpp PROPERTIES INCLUDE_DIRECTORIES ${SEVENTY_WEB_ZLIB})
target_compile_options(web_zlib PRIVATE -O2 -w)

file(GLOB_RECURSE WEB_SOURCES CONFIGURE_DEPENDS ${SHOW_SOURCE_GLOBS})
list(APPEND WEB_SOURCES ${CMAKE_SOURCE_DIR}/src/web_main.cpp)
# The PNG writer, the ffmpeg recorder, the terminal set-up screen and the SDL window have web
# counterparts in src/hosts/web (frames are hashed and drawn on the page's canvas, no
# recording, no set-up screen, SDL only for the keyboard).
list(FILTER WEB_SOURCES EXCLUDE REGEX "/src/(captures/snapshot|captures/recorder|music/setup_screen|hosts/window|settings/settings)\\.cpp$")
# The page reads dropped packs with the pack tool's own zip reader.
list(APPEND WEB_SOURCES ${CMAKE_SOURCE_DIR}/tools/pack/zip.cpp ${CMAKE_SOURCE_DIR}/tools/pack/pack_path.cpp)
add_executable(seventy ${WEB_SOURCES})
target_include_directories(seventy PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools/pack
  ${SEVENTY_WEB_PREFIX}/include ${SEVENTY_WEB_PREFIX}/include/SDL2)
target_compile_definitions(seventy PRIVATE SEVENTY_VERSION="${PROJECT_VERSION}"
  SEVENTY_CONSOLE_FONT_FOLDER="/consolefonts" SEVENTY_CONSOLE_FONT_SUFFIX=".psf")
target_compile_options(seventy PRIVATE -O2)
set_target_properties(seventy PROPERTIES SUFFIX ".js")
# Asyncify lets the show's blocking loops (every scene waits for retraces and music rows in its
# own loop) hand the browser its turn at every wait and frame, unchanged; a frame step called by
# the browser would have to turn each of those loops inside out.
target_link_options(seventy PRIVATE -O2 -sENVIRONMENT=web -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728
  -sEXPORTED_FUNCTIONS=_main,_seventyDrawTitle,_seventyDrawEightBitTitle,_seventyFramesMade,_seventyFramesShown,_seventyTapKey,_seventyViewerState,_seventyPointer,_seventyArgumentsProblem,_seventyUnpackZip,_seventyGatherPack
  -sEXPORTED_RUNTIME_METHODS=callMain,FS,ccall
  -sMAX_WEBGL_VERSION=1 -lGL -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_CURRENT_LIST_DIR}/library_funcs.json
  "SHELL:--preload-file \"${SEVENTY_WEB_DATA}@/dati\"" "SHELL:--exclude-file \"${SEVENTY_WEB_DATA}/.stamp\""
  "SHELL:--preload-file \"${SEVENTY_WEB_FONT}@/consolefonts/${WEB_FONT_NAME}\"")
# ("SHELL:" keeps CMake from merging the two --preload-file options into one; the quotes keep a
# path with a space in one piece.) The link step packs
# the data: it is made again when dati is written again or the font changes.
set_property(TARGET seventy APPEND PROPERTY LINK_DEPENDS "${SEVENTY_WEB_DATA}/.stamp" "${SEVENTY_WEB_FONT}")
target_link_libraries(seventy PRIVATE ${SEVENTY_WEB_PREFIX}/lib/libSDL2.a ${SEVENTY_WEB_PREFIX}/lib/libopenmpt.a web_zlib)
