# seventy-pack: its library (everything in tools/pack but main.cpp) and the thin executable.
pkg_check_modules(JPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(TOMLPLUSPLUS REQUIRED IMPORTED_TARGET tomlplusplus)
pkg_check_modules(TINYOBJLOADER REQUIRED IMPORTED_TARGET tinyobjloader)
file(GLOB PACK_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/pack/*.cpp)
list(FILTER PACK_SOURCES EXCLUDE REGEX "/tools/pack/main\\.cpp$")
add_library(seventy_pack STATIC ${PACK_SOURCES})
target_include_directories(seventy_pack PUBLIC ${CMAKE_SOURCE_DIR}/tools/pack)
target_link_libraries(seventy_pack PUBLIC seventy_show seventy_assetgen PkgConfig::PNG PkgConfig::JPEG
  PkgConfig::TOMLPLUSPLUS PkgConfig::TINYOBJLOADER PkgConfig::ZLIB)
add_executable(seventy-pack ${CMAKE_SOURCE_DIR}/tools/pack/main.cpp)
target_link_libraries(seventy-pack PRIVATE seventy_pack)

# The sample pack's sources, made by code at build time (tests build, check and play it).
add_executable(samplepack ${CMAKE_SOURCE_DIR}/tools/pack/sample/samplepack.cpp)
target_link_libraries(samplepack PRIVATE seventy_pack)
set(SAMPLE_PACK_STAMP ${CMAKE_BINARY_DIR}/sample-pack/.stamp)
add_custom_command(OUTPUT ${SAMPLE_PACK_STAMP}
  COMMAND samplepack ${CMAKE_BINARY_DIR}/sample-pack
  COMMAND ${CMAKE_COMMAND} -E touch ${SAMPLE_PACK_STAMP}
  DEPENDS samplepack
  COMMENT "Writing the sources of the sample pack")
add_custom_target(sample-pack DEPENDS ${SAMPLE_PACK_STAMP})

# Its manual page, compressed as Debian's rules want it.
set(PACK_MANPAGE ${CMAKE_BINARY_DIR}/man/seventy-pack.1.gz)
add_custom_command(OUTPUT ${PACK_MANPAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/doc/seventy-pack.1 ${CMAKE_BINARY_DIR}/man/seventy-pack.1
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/seventy-pack.1
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/seventy-pack.1
  COMMENT "Compressing the manual page of seventy-pack")
add_custom_target(seventy-pack-manpage ALL DEPENDS ${PACK_MANPAGE})
install(FILES ${PACK_MANPAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 OPTIONAL)
