# photonsim_man_page(TARGET NAME): the man page of a runner, made at build
# time by help2man from its --help, so that it never disagrees with the program,
# with the examples and cross-references of packaging/TARGET.h2m.in.
find_program(HELP2MAN_EXECUTABLE help2man)
if(NOT HELP2MAN_EXECUTABLE)
  message(FATAL_ERROR "help2man makes the man pages: run scripts/install-deps.sh")
endif()

# The pages point to the documentation, installed beside them.
set(PHOTONSIM_DOCS ${CMAKE_INSTALL_FULL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

function(photonsim_man_page target name)
  set(page ${CMAKE_CURRENT_BINARY_DIR}/${target}.1)
  set(sections ${CMAKE_CURRENT_BINARY_DIR}/${target}.h2m)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${target}.h2m.in ${sections} @ONLY)
  # The version from the build: help2man then runs each program only for --help.
  add_custom_command(OUTPUT ${page}
    COMMAND ${HELP2MAN_EXECUTABLE} --no-info --no-discard-stderr --version-string=${PROJECT_VERSION}
            --include=${sections}
            --name=${name} --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target} ${sections}
    COMMENT "Man page of ${target}"
    VERBATIM)
  add_custom_target(${target}-man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# The window has no --help (Qt's application starts it): its page is written by hand.
configure_file(${PROJECT_SOURCE_DIR}/packaging/photonsim.1.in ${PROJECT_BINARY_DIR}/photonsim.1 @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/photonsim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
