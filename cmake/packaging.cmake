# Installation rules (programs, man pages, documentation) and the Debian package built by CPack.
# Included at the end of the top CMakeLists.txt, after the korax and telk-sim targets exist.

include(GNUInstallDirs)

install(TARGETS korax telk-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Stripping, as the package does (CPACK_STRIP_FILES, or cmake --install --strip), also drops the
# .comment section: the compiler's and the C library's start-up objects' version strings, of no
# use to anyone running the program.
find_program(KORAX_OBJCOPY NAMES ${CMAKE_OBJCOPY} objcopy)
if(KORAX_OBJCOPY)
  foreach(program korax telk-sim)
    install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${KORAX_OBJCOPY}\" --remove-section .comment
    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
    COMMAND_ERROR_IS_FATAL ANY)
endif()")
  endforeach()
endif()

# Man pages and the changelog go in gzipped, as Debian keeps them. -n leaves the name and time
# out of the gzip header, so the same text always gives the same bytes.
find_program(KORAX_GZIP gzip)
function(korax_gzipped source name out_var)
  if(NOT KORAX_GZIP)
    set(${out_var} ${source} PARENT_SCOPE)
    return()
  endif()
  set(plain ${CMAKE_BINARY_DIR}/gz/${name})
  add_custom_command(
    OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${KORAX_GZIP} -9 -n -f ${plain}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(${out_var} ${plain}.gz PARENT_SCOPE)
endfunction()

set(korax_man_files)
foreach(page korax.1 telk-sim.1)
  korax_gzipped(${CMAKE_SOURCE_DIR}/man/${page} ${page} file)
  list(APPEND korax_man_files ${file})
endforeach()
# The package's history in Debian's changelog format, which the package tools read.
korax_gzipped(${CMAKE_SOURCE_DIR}/packaging/changelog changelog korax_changelog)
add_custom_target(korax_gzipped_docs ALL DEPENDS ${korax_man_files} ${korax_changelog})
install(FILES ${korax_man_files} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Tab completion of both programs' options and korax's commands, devices, record files and
# serial numbers, where bash-completion loads it when the command is first completed.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/bash-completion/korax
              ${CMAKE_SOURCE_DIR}/packaging/bash-completion/telk-sim
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# CMAKE_INSTALL_DOCDIR is share/doc/korax. copyright carries korax's licence and the shipped
# font's terms, so no separate licence file goes in. The Hershey fonts' licence asks for their
# acknowledgement to travel with anything that uses the font data.
install(
  FILES ${CMAKE_SOURCE_DIR}/docs/user-guide.md
        ${CMAKE_SOURCE_DIR}/docs/options.md
        ${CMAKE_SOURCE_DIR}/docs/telk-sim.md
        ${CMAKE_SOURCE_DIR}/packaging/hershey-fonts.txt
        ${CMAKE_SOURCE_DIR}/packaging/copyright
        ${korax_changelog}
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The plant's nightly run: its service and timer, installed where Debian keeps units, not
# enabled (no maintainer script touches them): the admin enables the timer once the inventory
# is written. The inventory's example goes with the documentation.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/systemd/korax-fleet.service
              ${CMAKE_SOURCE_DIR}/packaging/systemd/korax-fleet.timer
        DESTINATION lib/systemd/system)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/examples/fleet.toml
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The 8 x 14 font for text on the graphics screen travels with korax, copied unchanged from the
# build machine's console-setup-linux: that package's Depends bring keyboard and console set-up
# (kbd, keyboard-configuration, xkb-data and their boot services) for one 5 kB file. Without the
# font here korax still looks in the system's console font directories.
find_file(KORAX_BITMAP_FONT_SOURCE Uni2-VGA14.psf.gz PATHS /usr/share/consolefonts NO_DEFAULT_PATH
          DOC "the 8 x 14 console font installed with korax")
if(KORAX_BITMAP_FONT_SOURCE)
  install(FILES ${KORAX_BITMAP_FONT_SOURCE} DESTINATION ${CMAKE_INSTALL_DATADIR}/korax)
  # The lookup's first place, as installed (the package's prefix is the install prefix).
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/screen/font_files.cpp APPEND PROPERTY
    COMPILE_DEFINITIONS KORAX_BITMAP_FONT="${CMAKE_INSTALL_FULL_DATADIR}/korax/Uni2-VGA14.psf.gz")
else()
  message(STATUS "No Uni2-VGA14.psf.gz (console-setup-linux): korax is installed without its "
                 "own bitmap font and uses the system's console fonts")
endif()

# --- the Debian package ---

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korax)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The KORAX developers")
# A role address, as Debian's Maintainer field wants a name and a mail address.
set(CPACK_PACKAGE_CONTACT "KORAX maintainers <korax@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service tool for TELK servo drives")
# Lines of the long description stay under 80 columns, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "KORAX is the interactive service tool for TELK servo drives, run in a\n"
  "terminal over a serial line: a terminal to the drive, its 64 system\n"
  "parameters and 48-entry data table (read, edit, send, save, compare,\n"
  "print), its status registers, a live strip chart of its answers and file\n"
  "transfer.\n"
  "\n"
  "For a plant, korax fleet reads an inventory of drives and backs them all up\n"
  "at once, keeps the records' history in git and their health for Prometheus,\n"
  "nightly from a systemd timer.\n"
  "\n"
  "It includes telk-sim, a simulated drive on a pseudo-terminal, so every\n"
  "screen can be tried without a drive.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# The package installs where the build was configured to (scripts/package: /usr), so the paths
# compiled into the programs hold.
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # korax_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Libraries (ncursesw, libserialport, zlib, toml++, the C++ runtime) come from dpkg-shlibdeps.
# The stroked title font is read at run time, so it is named here; the 8 x 14 bitmap font is in
# the package itself (above).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hershey-fonts-data")
# The terminal descriptions of kitty, foot, alacritty and many more; without them korax draws
# with a close known one. git keeps a fleet's records' history (git = true in its inventory).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ncurses-term, git")
# The printer LPT1 goes to the default print queue through lp unless KORAX_LPT1 names a device.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")

# A source package is not built from here; keep build trees and git out in case one is asked for.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)
