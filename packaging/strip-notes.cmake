# Run by CPack after staging the package: takes the compilers' .comment and .note sections out of
# the program, as Debian's own packaging tools do.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/seventy")
foreach(program IN LISTS programs)
  execute_process(COMMAND ${CPACK_SEVENTY_STRIP} --remove-section=.comment --remove-section=.note ${program}
    RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${program}: strip failed")
  endif()
endforeach()
