# SPDX-License-Identifier: GPL-3.0-or-later
# `make package`: a Debian package of what install.cmake installs, under /usr,
# built by CPack as build/korvalinx_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvalinx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Korva Linx developers")
set(CPACK_PACKAGE_CONTACT "The Korva Linx developers <korvalinx@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "two small arcade games: steer the ball, dodge what falls")
set(CPACK_PACKAGE_DESCRIPTION "Two small arcade games with German texts, first made for DOS PCs, here for
today's desktops. In both you steer a ball left and right at the bottom of
the field and dodge what falls from the top; the seconds you survive are
your score.
.
korvalinx is the 256-colour game: a menu, coloured squares falling down a
scrolling grid, ten units of energy, a level every 30 seconds and a table of
the ten best runs. korvalinx-classic is the older 16-colour game, steered
with the mouse, with large falling circles and its own top-ten list.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_KL_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_strip_notes.cmake)
# The desktop entries name the starter by its final path: the install runs
# with CMAKE_INSTALL_PREFIX=/usr and the staging folder as DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# Everything but the programs' bin/ variant, whose place the package's own
# component takes (install.cmake).
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${CMAKE_BINARY_DIR};korvalinx;Unspecified;/"
    "${CMAKE_BINARY_DIR};korvalinx;debian;/")
include(CPack)
