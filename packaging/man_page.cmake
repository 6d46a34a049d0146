# photonsim_man_page(TARGET NAME): the man page of a runner, made at build
# time by help2man from its --help, so that it never disagrees with the program.
find_program(HELP2MAN_EXECUTABLE help2man)
if(NOT HELP2MAN_EXECUTABLE)
  message(FATAL_ERROR "help2man makes the man pages: run scripts/install-deps.sh")
endif()

function(photonsim_man_page target name)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  # The runners have no --version; the project's version stands in.
  add_custom_command(OUTPUT ${page}
    COMMAND ${HELP2MAN_EXECUTABLE} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            --name=${name} --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target}
    COMMENT "Man page of ${target}"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
