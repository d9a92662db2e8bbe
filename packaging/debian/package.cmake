# What a program installed in the system layout carries besides itself, as
# Debian's policy asks of a package: the copyright file (machine-readable),
# the changelog and the manual page; and the Debian package made of it all
# by CPack (./kelvora.sh package). Included by CMakeLists.txt for the
# system layout on Linux.

set(KELVORA_DEBIAN ${CMAKE_SOURCE_DIR}/packaging/debian)
set(KELVORA_DEBIAN_OUT ${CMAKE_BINARY_DIR}/debian)

# The addresses the build was given, or none where they are the
# placeholders: the package's texts never send anyone to example.com.
set(KELVORA_MAIL_IS_PLACEHOLDER OFF)
if(KELVORA_MAIL_ADDRESS MATCHES "@([^@]*\\.)?example\\.(com|net|org)$")
  set(KELVORA_MAIL_IS_PLACEHOLDER ON)
endif()
set(KELVORA_COPYRIGHT_ADDRESSES "")
if(NOT KELVORA_MAIL_IS_PLACEHOLDER)
  string(APPEND KELVORA_COPYRIGHT_ADDRESSES "Upstream-Contact: Kelvora <${KELVORA_MAIL_ADDRESS}>\n")
endif()
if(NOT KELVORA_WEB_IS_PLACEHOLDER)
  string(APPEND KELVORA_COPYRIGHT_ADDRESSES "Source: ${KELVORA_WEB_ADDRESS}\n")
endif()
if(KELVORA_MAIL_IS_PLACEHOLDER AND KELVORA_WEB_IS_PLACEHOLDER)
  set(KELVORA_MAN_REPORTING "Report a problem to whoever gave you the program, with the version shown on the information screen.")
else()
  set(KELVORA_MAN_REPORTING "Report a problem at the addresses shown on the information screen")
  if(NOT KELVORA_MAIL_IS_PLACEHOLDER)
    string(APPEND KELVORA_MAN_REPORTING " (mail: ${KELVORA_MAIL_ADDRESS})")
  endif()
  if(NOT KELVORA_WEB_IS_PLACEHOLDER)
    string(APPEND KELVORA_MAN_REPORTING " (web: ${KELVORA_WEB_ADDRESS})")
  endif()
  string(APPEND KELVORA_MAN_REPORTING ", with the version it shows.")
endif()

# The histories name the versions they describe: the newest entry of the
# changelog and of the metainfo must be the build's version, so that a new
# version is not released without its entry.
file(STRINGS ${KELVORA_DEBIAN}/changelog.in changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^kelvora \\(([^)]*)\\) ")
  message(FATAL_ERROR "packaging/debian/changelog.in does not start with a 'kelvora (VERSION) ...' line: '${changelog_top}'")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL KELVORA_VERSION_TEXT)
  message(FATAL_ERROR "the newest entry of packaging/debian/changelog.in is ${CMAKE_MATCH_1}, but the build's version is ${KELVORA_VERSION_TEXT}: add an entry for ${KELVORA_VERSION_TEXT}")
endif()
file(READ ${KELVORA_METAINFO} metainfo)
if(NOT metainfo MATCHES "<release version=\"([^\"]*)\"")
  message(FATAL_ERROR "${KELVORA_METAINFO} names no release")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL KELVORA_VERSION_TEXT)
  message(FATAL_ERROR "the newest release in ${KELVORA_METAINFO} is ${CMAKE_MATCH_1}, but the build's version is ${KELVORA_VERSION_TEXT}: add a release for ${KELVORA_VERSION_TEXT}")
endif()

configure_file(${KELVORA_DEBIAN}/copyright.in ${KELVORA_DEBIAN_OUT}/copyright @ONLY)
configure_file(${KELVORA_DEBIAN}/changelog.in ${KELVORA_DEBIAN_OUT}/changelog @ONLY)
configure_file(${KELVORA_DEBIAN}/kelvora.1.in ${KELVORA_DEBIAN_OUT}/kelvora.1 @ONLY)

# Compressed as Debian's tools compress them: at the highest level, with no
# name or time stamp in the header, so that the same input gives the same
# bytes.
find_program(KELVORA_GZIP gzip REQUIRED)
set(KELVORA_DEBIAN_GZ "")
foreach(file changelog kelvora.1)
  add_custom_command(OUTPUT ${KELVORA_DEBIAN_OUT}/${file}.gz
    COMMAND ${KELVORA_GZIP} -9nkf ${KELVORA_DEBIAN_OUT}/${file}
    DEPENDS ${KELVORA_DEBIAN_OUT}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND KELVORA_DEBIAN_GZ ${KELVORA_DEBIAN_OUT}/${file}.gz)
endforeach()
add_custom_target(kelvora_debian_files ALL DEPENDS ${KELVORA_DEBIAN_GZ})

install(FILES ${KELVORA_DEBIAN_OUT}/copyright ${KELVORA_DEBIAN_OUT}/changelog.gz DESTINATION ${KELVORA_DOC_DEST})
install(FILES ${KELVORA_DEBIAN_OUT}/kelvora.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# What lintian says of the package but is not so, each with its reason.
install(FILES ${KELVORA_DEBIAN}/lintian-overrides DESTINATION ${KELVORA_SHARE_DEST}/lintian/overrides RENAME kelvora)

# A stripped install (CPack's, or `cmake --install --strip`) also drops the
# compiler's notes (.comment), which nothing reads, as Debian's dh_strip
# does.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(file \"${KELVORA_BIN_DEST}/kelvora\" \"${KELVORA_LIB_DEST}/kelvora-audio.so\")
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
        RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"could not drop the .comment section of \${file}\")
      endif()
    endforeach()
  endif()")

# The package: the system layout under /usr, stripped, with the libraries'
# packages found by dpkg-shlibdeps, and the two packages the program loads
# at run time where no tool can see them: the Japanese font and Qt's
# Japanese texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelvora)
set(CPACK_PACKAGE_VERSION ${KELVORA_VERSION_TEXT})
set(CPACK_PACKAGE_VENDOR Kelvora)
set(CPACK_PACKAGE_CONTACT "Kelvora <${KELVORA_MAIL_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "flash mental arithmetic trainer (フラッシュ暗算)")
set(CPACK_PACKAGE_DESCRIPTION "Numbers flash one at a time at a fixed interval, positive or negative,
told apart only by colour, and the player types their sum. Training mode
with the digits, count and interval of the player's choice; challenge
mode with 155 levels, a time bonus and a five-place ranking. Japanese
captions and messages.")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
if(NOT KELVORA_WEB_IS_PLACEHOLDER)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${KELVORA_WEB_ADDRESS})
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, qt6-translations-l10n")
# For a Wayland desktop without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
include(CPack)
