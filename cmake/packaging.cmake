# Installation rules (programs, man pages, documentation) and the Debian package built by CPack.
# Included at the end of the top CMakeLists.txt, after the korax and telk-sim targets exist.

include(GNUInstallDirs)

install(TARGETS korax telk-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Man pages go in gzipped, as Debian and most distributions keep them. -n leaves the name and
# time out of the gzip header, so the same page always gives the same bytes.
set(korax_man_pages korax.1 telk-sim.1)
find_program(KORAX_GZIP gzip)
set(korax_man_files)
foreach(page IN LISTS korax_man_pages)
  set(source ${CMAKE_SOURCE_DIR}/man/${page})
  if(KORAX_GZIP)
    set(plain ${CMAKE_BINARY_DIR}/man/${page})
    add_custom_command(
      OUTPUT ${plain}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
      COMMAND ${KORAX_GZIP} -9 -n -f ${plain}
      DEPENDS ${source}
      COMMENT "Compressing man page ${page}"
      VERBATIM)
    list(APPEND korax_man_files ${plain}.gz)
  else()
    list(APPEND korax_man_files ${source})
  endif()
endforeach()
add_custom_target(korax_man_pages ALL DEPENDS ${korax_man_files})
install(FILES ${korax_man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# CMAKE_INSTALL_DOCDIR is share/doc/korax. The Hershey fonts' licence asks for their
# acknowledgement to travel with anything that uses the font data.
install(
  FILES ${CMAKE_SOURCE_DIR}/README.md
        ${CMAKE_SOURCE_DIR}/LICENSE
        ${CMAKE_SOURCE_DIR}/docs/options.md
        ${CMAKE_SOURCE_DIR}/docs/telk-sim.md
        ${CMAKE_SOURCE_DIR}/packaging/hershey-fonts.txt
        ${CMAKE_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# --- the Debian package ---

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The KORAX developers")
set(CPACK_PACKAGE_CONTACT "The KORAX developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for TELK servo drives")
# Lines of the long description stay under 80 columns, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "KORAX is the interactive service tool for TELK servo drives, run in a\n"
  "terminal over a serial line: a terminal to the drive, its 64 system\n"
  "parameters and 48-entry data table (read, edit, send, save, compare,\n"
  "print), its status registers, a live strip chart of its answers and file\n"
  "transfer.\n"
  "\n"
  "It includes telk-sim, a simulated drive on a pseudo-terminal, so every\n"
  "screen can be tried without a drive.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korax_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The KORAX developers")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Libraries (ncursesw, chafa, glib, libserialport, the C++ runtime) come from dpkg-shlibdeps.
# The fonts are read at run time, so they are named here: the stroked title font, and the
# 8 x 14 console font for text on the graphics screen. The code prefers the Unicode VGA faces
# of console-setup-linux and falls back to console-data's cp850 face.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hershey-fonts-data, console-data | console-setup-linux")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "console-setup-linux")
# The printer LPT1 goes to the default print queue through lp unless KORAX_LPT1 names a device.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")

# A source package is not built from here; keep build trees and git out in case one is asked for.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
