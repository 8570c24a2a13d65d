# Run first by cmake --install: stops before anything is copied when the build lacks a file it installs.
foreach(built IN LISTS SEVENTY_BUILT)
  if(NOT EXISTS "${built}")
    message(FATAL_ERROR "seventy: ${built} is not built, so nothing was installed; build first "
      "(cmake --build ${SEVENTY_BUILD_DIR}, or make)")
  endif()
endforeach()
