# The Windows program's folder, laid out as windeployqt lays one out: the Qt
# libraries the program and its audio library use, the platform plug-in,
# the mingw runtime, a qt.conf that makes Qt look for its parts beside the
# program, and beside them what the Linux folder holds too (SE/, "READ
# ME.txt") with the fonts the screens are drawn in and Qt's Japanese texts
# for its own dialogs. The build's folder (build-windows/Kelvora) runs as it
# is; `cmake --install` lays out the same folder for the zip and the
# installer, which the targets kelvora_zip and kelvora_setup make.
#
# Not carried: Qt Multimedia's media plug-in (players, cameras), which the
# audio does not use and which is not built; the image format, style and
# TLS plug-ins, which nothing of the program loads (its pictures are built
# in, its style is its own over Fusion, it opens no connection).

set(KELVORA_QT_DLLS "")
foreach(module Core Gui Widgets Network Multimedia)
  list(APPEND KELVORA_QT_DLLS $<TARGET_FILE:Qt6::${module}>)
endforeach()
set(KELVORA_PLATFORM_PLUGIN $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin>)

# The IPA fonts and their licence, which asks that it travel with them.
set(KELVORA_FONT_FILES ${KELVORA_WINDOWS_FONTS}/ipagp.ttf ${KELVORA_WINDOWS_FONTS}/ipag.ttf)
set(KELVORA_FONT_LICENCE_TEXT /usr/share/doc/fonts-ipafont-gothic/copyright)
# As a Windows text, as the read-me.
set(KELVORA_FONT_LICENCE ${CMAKE_BINARY_DIR}/IPA_Font_License.txt)
# Qt's Japanese texts (the colour chooser's), from Debian's Qt of the same
# version.
set(KELVORA_QT_TEXTS /usr/share/qt6/translations/qtbase_ja.qm)
foreach(file ${KELVORA_FONT_LICENCE_TEXT} ${KELVORA_QT_TEXTS})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: the Windows program carries it")
  endif()
endforeach()
add_custom_command(OUTPUT ${KELVORA_FONT_LICENCE}
  COMMAND ${CMAKE_COMMAND} -DIN=${KELVORA_FONT_LICENCE_TEXT} -DOUT=${KELVORA_FONT_LICENCE}
    -P ${CMAKE_SOURCE_DIR}/packaging/windows/windows-text.cmake
  DEPENDS ${KELVORA_FONT_LICENCE_TEXT} ${CMAKE_SOURCE_DIR}/packaging/windows/windows-text.cmake)
add_custom_target(kelvora_windows_texts ALL DEPENDS ${KELVORA_FONT_LICENCE})
add_dependencies(kelvora kelvora_windows_texts)
set(KELVORA_QT_CONF ${CMAKE_BINARY_DIR}/qt.conf)
file(WRITE ${KELVORA_QT_CONF} "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")

add_custom_command(TARGET kelvora POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELVORA_QT_DLLS} ${KELVORA_RUNTIME_DLLS} ${KELVORA_QT_CONF}
    ${KELVORA_APP_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELVORA_APP_DIR}/platforms ${KELVORA_APP_DIR}/fonts
    ${KELVORA_APP_DIR}/translations
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELVORA_PLATFORM_PLUGIN} ${KELVORA_APP_DIR}/platforms
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELVORA_FONT_FILES} ${KELVORA_APP_DIR}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELVORA_FONT_LICENCE} ${KELVORA_APP_DIR}/fonts/IPA_Font_License.txt
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KELVORA_QT_TEXTS} ${KELVORA_APP_DIR}/translations
  COMMENT "Laying out the Windows program's folder")

install(FILES ${KELVORA_QT_DLLS} ${KELVORA_RUNTIME_DLLS} ${KELVORA_QT_CONF} DESTINATION .)
install(FILES ${KELVORA_PLATFORM_PLUGIN} DESTINATION platforms)
install(FILES ${KELVORA_FONT_FILES} DESTINATION fonts)
install(FILES ${KELVORA_FONT_LICENCE} DESTINATION fonts RENAME IPA_Font_License.txt)
install(FILES ${KELVORA_QT_TEXTS} DESTINATION translations)

# The zip of the portable folder and the installer, from the installed
# folder: both in the build folder, named after the version.
set(KELVORA_STAGE ${CMAKE_BINARY_DIR}/stage/Kelvora)
set(KELVORA_ZIP ${CMAKE_BINARY_DIR}/kelvora-${KELVORA_VERSION_TEXT}-windows.zip)
set(KELVORA_SETUP ${CMAKE_BINARY_DIR}/kelvora-${KELVORA_VERSION_TEXT}-setup.exe)
# Qt's libraries come with their symbols, half their size: the folder a
# player gets holds them stripped, as it holds the program.
add_custom_target(kelvora_stage
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/stage
  COMMAND ${CMAKE_COMMAND} --install ${CMAKE_BINARY_DIR} --prefix ${KELVORA_STAGE}
  COMMAND ${CMAKE_STRIP} --strip-unneeded ${KELVORA_STAGE}/*.exe ${KELVORA_STAGE}/*.dll ${KELVORA_STAGE}/platforms/*.dll
  COMMAND ${CMAKE_COMMAND} -DSTAGE=${KELVORA_STAGE} -DOUT=${CMAKE_BINARY_DIR}/uninstall-files.nsh
    -P ${CMAKE_SOURCE_DIR}/packaging/windows/uninstall-files.cmake
  COMMENT "Installing the program's folder into stage/Kelvora")
add_dependencies(kelvora_stage kelvora kelvora_audio kelvora_files)
add_custom_target(kelvora_zip
  COMMAND ${CMAKE_COMMAND} -E rm -f ${KELVORA_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR}/stage ${CMAKE_COMMAND} -E tar cf ${KELVORA_ZIP} --format=zip Kelvora
  COMMENT "Zipping the portable folder: ${KELVORA_ZIP}")
add_dependencies(kelvora_zip kelvora_stage)

# The icon and the version are those of the program itself.
configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/kelvora.nsi.in ${CMAKE_BINARY_DIR}/kelvora.nsi @ONLY)
find_program(KELVORA_MAKENSIS makensis)
add_custom_target(kelvora_setup
  COMMAND ${KELVORA_MAKENSIS} -V2 -NOCD ${CMAKE_BINARY_DIR}/kelvora.nsi
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Making the installer: ${KELVORA_SETUP}")
add_dependencies(kelvora_setup kelvora_stage kelvora_icons)
