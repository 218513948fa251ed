# What `cmake --install` puts where, and the packages CPack makes of it
# (scripts/package.sh writes them into dist/).
include(GNUInstallDirs)

option(PITCARD_DEBIAN_LAYOUT
  "Install the documentation as a Debian package has it (copyright, compressed man page and changelog)" OFF)

# Stripping is the installer's choice: `cmake --install build --strip`
# (the packages strip through CPACK_STRIP_FILES below).
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
install(TARGETS pitcard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(PITCARD_DEBIAN_LAYOUT)
  # Debian's names: the licence as copyright, the changelog and the man
  # page compressed with gzip -9n (no name, no time: the same bytes each
  # time).
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(debian_doc ${PROJECT_BINARY_DIR}/debian-doc)
  file(MAKE_DIRECTORY ${debian_doc})
  add_custom_command(OUTPUT ${debian_doc}/pitcard.1.gz ${debian_doc}/changelog.Debian.gz ${debian_doc}/README.md.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_BINARY_DIR}/man/pitcard.1 > ${debian_doc}/pitcard.1.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${debian_doc}/changelog.Debian.gz
    COMMAND ${GZIP_PROGRAM} -9n -c ${PROJECT_SOURCE_DIR}/README.md > ${debian_doc}/README.md.gz
    DEPENDS ${PROJECT_BINARY_DIR}/man/pitcard.1 ${PROJECT_SOURCE_DIR}/packaging/changelog ${PROJECT_SOURCE_DIR}/README.md
    VERBATIM)
  add_custom_target(debian_doc ALL DEPENDS ${debian_doc}/pitcard.1.gz)
  # Stripped as Debian's own packages are: the compiler's notes go too.
  install(CODE "execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pitcard\" COMMAND_ERROR_IS_FATAL ANY)")
  install(FILES ${debian_doc}/pitcard.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${debian_doc}/changelog.Debian.gz ${debian_doc}/README.md.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
else()
  install(FILES ${PROJECT_BINARY_DIR}/man/pitcard.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The menu entry, which the desktop opens in a terminal of its own, and
# the program's icon (the Windows exe carries the same picture).
if(NOT WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/pitcard.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/pitcard.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# --- Packages -------------------------------------------------------------
# Every CPACK_ value reaches cpack exactly as written here.
set(CPACK_VERBATIM_VARIABLES TRUE)
set(CPACK_PACKAGE_NAME pitcard)
set(CPACK_PACKAGE_VENDOR "the Pitcard Creator authors")
set(CPACK_PACKAGE_CONTACT "the Pitcard Creator authors <pitcard@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "write a Pitcard about a Grand Prix 2 hot lap")
set(CPACK_PACKAGE_DESCRIPTION
  "A full-screen terminal form for Grand Prix 2 hot laps. Given a hotlap\n\
recording and the car setup, it takes you once through a keyboard-driven\n\
form about the lap, writes the Pitcard (a plain-text sheet with the setup\n\
decoded around a text picture of the car) beside the hotlap, can pack\n\
hotlap and Pitcard into a ZIP file, and remembers the form for next time.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES TRUE)

# The Debian package: the program in /usr/bin with its man page and
# documentation, its dependencies computed from the shared libraries it
# links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The source tarball: what the repository holds, none of the build
# folders, dist/ or editor files.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" source_dir_pattern "${PROJECT_SOURCE_DIR}")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION})
set(CPACK_SOURCE_IGNORE_FILES
  "^${source_dir_pattern}/\\.git(/|$)"
  "^${source_dir_pattern}/build[^/]*/"
  "^${source_dir_pattern}/dist/"
  # What the README's first command writes: the example's Pitcard and ZIP.
  "^${source_dir_pattern}/examples/[^/]*\\.HTA$"
  "^${source_dir_pattern}/GP2BRA1_18_532\\.ZIP$"
  "^${source_dir_pattern}/out/"
  "\\.swp$")
include(CPack)
