# What `cmake --install` puts where, and the packages cpack makes of it (scripts/package
# builds both). Everything belongs to the component "zrk"; the packages take only that,
# so test programs and third-party code never end up in them.
#
#   Debian package (a Linux build)          Windows zip (a Windows build)
#   bin/zrk                                 zrk-<version>-win32/: what
#   share/zrk/zrkcombine.exe                packaging/zip-contents lists
#   share/zrk/x64/zrkcombine.exe
#   share/man/man1/zrk.1.gz
#   share/bash-completion/completions/zrk
#   share/doc/zrk/README.md, copyright, changelog.gz
#
# zrk looks for the program beside itself and in ../share/zrk, the x64 one (split --arch
# x64) under x64/ in both (tools/zrk/stub_search.h), so any prefix works. On Linux the
# Windows programs are data that zrk copies, not programs to run.
#
# The x64 program comes from the windows64 build, given by its path.
set(ZRK_STUB_PROGRAM_X64 "" CACHE FILEPATH "zrkcombine.exe of the x64 Windows build, for x64/ beside the 32-bit one")
set(ZRK_PACKAGE_MAINTAINER "ZRK developers <zrk-devel@lists.zrk.dev>")
if(WIN32)
  # Each line of the list: a program of this build by its target's name, the x64 one,
  # or a text of packaging/windows or the source root. packaging/check-zip holds the
  # zip to the same list.
  file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/zip-contents zip_files REGEX "^[^#]")
  foreach(file IN LISTS zip_files)
    string(REGEX MATCH "^[a-z]+" target ${file})
    if(file STREQUAL "x64/zrkcombine.exe")
      if(ZRK_STUB_PROGRAM_X64)
        install(PROGRAMS ${ZRK_STUB_PROGRAM_X64} DESTINATION x64 COMPONENT zrk)
      endif()
    elseif(file STREQUAL "${target}.exe" AND TARGET "${target}")
      install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT zrk)
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/packaging/windows/${file})
      install(FILES ${CMAKE_SOURCE_DIR}/packaging/windows/${file} DESTINATION . COMPONENT zrk)
    elseif(EXISTS ${CMAKE_SOURCE_DIR}/${file})
      install(FILES ${CMAKE_SOURCE_DIR}/${file} DESTINATION . COMPONENT zrk)
    else()
      message(FATAL_ERROR "packaging/zip-contents lists ${file}, which no target or file of ours provides")
    endif()
  endforeach()
else()
  install(TARGETS zrk RUNTIME DESTINATION bin COMPONENT zrk)
  # Debian's strip leaves the compiler's notes; they are of no use in a package.
  install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/zrk\" COMMAND_ERROR_IS_FATAL ANY)"
          COMPONENT zrk)
  # A Linux build does not make the Windows programs; the two builds' are given here.
  set(ZRK_STUB_PROGRAM "" CACHE FILEPATH "zrkcombine.exe of the 32-bit Windows build, for share/zrk")
  if(ZRK_STUB_PROGRAM)
    install(FILES ${ZRK_STUB_PROGRAM} DESTINATION share/zrk COMPONENT zrk)
  endif()
  if(ZRK_STUB_PROGRAM_X64)
    install(FILES ${ZRK_STUB_PROGRAM_X64} DESTINATION share/zrk/x64 COMPONENT zrk)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/zrk.bash-completion DESTINATION share/bash-completion/completions
          RENAME zrk COMPONENT zrk)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION share/doc/zrk COMPONENT zrk)

  # Debian's machine-readable copyright file, its terms those of LICENSE.
  file(READ ${CMAKE_SOURCE_DIR}/LICENSE license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" ZRK_COPYRIGHT "${license}")
  set(ZRK_COPYRIGHT "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" terms "${license}")
  string(STRIP "${terms}" terms)
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " ZRK_LICENSE_TERMS " ${terms}")
  configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright.in ${CMAKE_BINARY_DIR}/copyright @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/copyright DESTINATION share/doc/zrk COMPONENT zrk)

  set(changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
                     COMMAND gzip -9n < ${CMAKE_SOURCE_DIR}/packaging/changelog > ${changelog}
                     DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
                     COMMENT "Compressing the changelog")
  add_custom_target(zrk_changelog ALL DEPENDS ${changelog})
  install(FILES ${changelog} DESTINATION share/doc/zrk COMPONENT zrk)

  # The manual page, made from the tool's own --help: only in a build without
  # sanitizers (the packaged one) that can run the tool.
  find_program(ZRK_HELP2MAN help2man)
  if(NOT CMAKE_CROSSCOMPILING AND NOT ZRK_SANITIZE AND ZRK_HELP2MAN)
    set(page ${CMAKE_BINARY_DIR}/zrk.1.gz)
    add_custom_command(OUTPUT ${page}
                       COMMAND ${CMAKE_SOURCE_DIR}/packaging/make-manpage $<TARGET_FILE:zrk> ${page}
                       DEPENDS zrk ${CMAKE_SOURCE_DIR}/packaging/make-manpage
                       COMMENT "Making the manual page from zrk --help")
    add_custom_target(zrk_manpage ALL DEPENDS ${page})
    install(FILES ${page} DESTINATION share/man/man1 COMPONENT zrk)
  elseif(NOT CMAKE_CROSSCOMPILING AND NOT ZRK_SANITIZE)
    message(WARNING "help2man not found: the package will have no manual page (scripts/deps installs it)")
  endif()
endif()

set(CPACK_PACKAGE_NAME zrk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZRK")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "splits a file into volumes plus a Windows program that rebuilds it")
set(CPACK_PACKAGE_DESCRIPTION
    "zrk cuts a large file of any kind into volumes plus one small Windows\n"
    "program that rebuilds the original with its name, time and attributes,\n"
    "optionally encrypted with a password or a key file. zrk also rebuilds,\n"
    "describes and checks such archives.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};ZRK;zrk;/")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME zrk-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME zrk-${PROJECT_VERSION}-win32)
  endif()
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZRK_PACKAGE_MAINTAINER})
endif()
include(CPack)
