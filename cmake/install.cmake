# SPDX-License-Identifier: GPL-3.0-or-later
# What `cmake --install` and the Debian package put in place: both programs,
# the starter that runs them in the per-user folder, the title picture, the
# desktop entries, the icon in every hicolor size, the AppStream metadata, the
# manual pages and the documents.
#
# The programs go to bin/ (component "programs"), where ~/.local/bin and
# /usr/local/bin put them on the PATH; the package takes them from the
# component "debian" instead, which puts them in /usr/games as Debian keeps
# games. Only the package installs that component (package.cmake).
include(GNUInstallDirs)

set(KL_GAMES_DIR games)
foreach(variant programs debian)
  if(variant STREQUAL "programs")
    set(programs_dir ${CMAKE_INSTALL_BINDIR})
    set(only_when_asked)
  else()
    set(programs_dir ${KL_GAMES_DIR})
    set(only_when_asked EXCLUDE_FROM_ALL)
  endif()
  install(TARGETS korvalinx korvalinx-classic RUNTIME DESTINATION ${programs_dir}
          COMPONENT ${variant} ${only_when_asked})
  # The world table's server, and the command that sends a run to one; the
  # server's replayer program where the server looks for it, in libexec/
  # beside the programs' folder.
  if(KL_SERVER)
    install(TARGETS korvalinx-server korvalinx-submit RUNTIME DESTINATION ${programs_dir}
            COMPONENT ${variant} ${only_when_asked})
    install(TARGETS korvalinx-replayer RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/korvalinx
            COMPONENT ${variant} ${only_when_asked})
  endif()
  install(PROGRAMS data/desktop/korvalinx-start DESTINATION ${programs_dir}
          COMPONENT ${variant} ${only_when_asked})
  # The desktop entries name the starter by its installed path, so they are
  # made while installing, for the prefix installed to (`cmake --install
  # --prefix`, or /usr in the package) rather than the one configured.
  install(CODE "
set(KL_SOURCE_DIR [[${CMAKE_SOURCE_DIR}]])
set(KL_WORK_DIR [[${CMAKE_BINARY_DIR}/installing/${variant}]])
set(KL_PROGRAMS_DIR [[${programs_dir}]])
set(KL_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
" COMPONENT ${variant} ${only_when_asked})
  install(SCRIPT cmake/install_desktop_entries.cmake COMPONENT ${variant} ${only_when_asked})
endforeach()

install(FILES ${CMAKE_BINARY_DIR}/play/korvalin.ttl DESTINATION ${CMAKE_INSTALL_DATADIR}/korvalinx)
foreach(size IN LISTS KL_ICON_SIZES)
  install(FILES ${KL_ICON_DIR}/${size}x${size}/apps/korvalinx.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
# The AppStream metadata with the home page and the changelog's releases.
configure_file(data/metainfo/io.github.korvalinx.korvalinx.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/generated/io.github.korvalinx.korvalinx.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/generated/io.github.korvalinx.korvalinx.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages name the installed title picture; they, the copyright and
# the changelog are compressed or put together while installing.
find_program(KL_GZIP gzip REQUIRED)
# The server's and the sending command's pages come with them.
set(kl_server_pages)
if(KL_SERVER)
  set(kl_server_pages korvalinx-server korvalinx-submit)
endif()
install(CODE "
set(KL_SOURCE_DIR [[${CMAKE_SOURCE_DIR}]])
set(KL_WORK_DIR [[${CMAKE_BINARY_DIR}/installing/documents]])
set(KL_GZIP [[${KL_GZIP}]])
set(KL_VERSION [[${PROJECT_VERSION}]])
set(KL_DATE [[${KL_RELEASE_DATE}]])
set(KL_COPYRIGHT [[${KL_COPYRIGHT}]])
set(KL_HOMEPAGE [[${CMAKE_PROJECT_HOMEPAGE_URL}]])
set(KL_DATADIR [[${CMAKE_INSTALL_DATADIR}]])
set(KL_MANDIR [[${CMAKE_INSTALL_MANDIR}]])
set(KL_DOCDIR [[${CMAKE_INSTALL_DOCDIR}]])
set(KL_SERVER_PAGES [[${kl_server_pages}]])
")
install(SCRIPT cmake/install_documents.cmake)
