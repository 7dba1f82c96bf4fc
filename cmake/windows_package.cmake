# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build's icon, and what `make windows` ships: a ZIP of the
# programs to run from any folder, and a per-user NSIS installer.
set(ico_sizes 16 24 32 48 64 256)
set(ico_pictures)
foreach(size IN LISTS ico_sizes)
  list(APPEND ico_pictures ${KL_ICON_DIR}/${size}x${size}/apps/korvalinx.png)
endforeach()
add_custom_command(OUTPUT ${KL_ICON_ICO}
                   COMMAND sh ${CMAKE_SOURCE_DIR}/tools/windows/make-ico.sh ${KL_ICON_ICO} ${ico_pictures}
                   DEPENDS korvalinx_icon ${CMAKE_SOURCE_DIR}/tools/windows/make-ico.sh
                   COMMENT "Packing the Windows icon"
                   VERBATIM)
add_custom_target(korvalinx_ico DEPENDS ${KL_ICON_ICO})
add_dependencies(korvalinx korvalinx_ico)
add_dependencies(korvalinx-classic korvalinx_ico)

set(KL_WINDOWS_NAME korvalinx-${PROJECT_VERSION}-win64)
set(stage ${CMAKE_BINARY_DIR}/${KL_WINDOWS_NAME})
set(zip ${CMAKE_BINARY_DIR}/${KL_WINDOWS_NAME}.zip)
set(setup ${CMAKE_BINARY_DIR}/${KL_WINDOWS_NAME}-setup.exe)
set(licences ${stage}/LICENCES.txt)
set(readme ${CMAKE_SOURCE_DIR}/data/windows/README.txt)
# What the ZIP holds and the installer installs.
set(shipped ${stage}/korvalinx.exe ${stage}/korvalinx-classic.exe ${stage}/korvalin.ttl ${stage}/README.txt
    ${licences})
# Debian's copyright files of zlib, of MinGW-w64 (its run time and
# winpthreads) and of GCC for MinGW-w64 (libstdc++, libgcc).
set(zlib_copyright /usr/share/doc/libz-mingw-w64-dev/copyright)
set(mingw_copyright /usr/share/doc/mingw-w64-x86-64-dev/copyright)
set(gcc_copyright /usr/share/doc/gcc-mingw-w64-base/copyright)

# The players' README with Windows' line ends, and the licences of
# everything in the programs (cmake/windows_licences.cmake).
add_custom_command(
  OUTPUT ${shipped}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}
  # (strip writes the time SOURCE_DATE_EPOCH gives into a program's header,
  # else the time of day: the programs hold none, as linked.)
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_STRIP} -o ${stage}/korvalinx.exe $<TARGET_FILE:korvalinx>
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_STRIP} -o ${stage}/korvalinx-classic.exe
          $<TARGET_FILE:korvalinx-classic>
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/play/korvalin.ttl ${stage}/korvalin.ttl
  COMMAND ${CMAKE_COMMAND} -DIN=${readme} -DOUT=${stage}/README.txt -P ${CMAKE_SOURCE_DIR}/cmake/windows_text.cmake
  COMMAND ${CMAKE_COMMAND} -DOUT=${licences} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DPREFIX=${KL_WINDOWS_PREFIX}
          -DZLIB=${zlib_copyright} -DMINGW=${mingw_copyright} -DGCC=${gcc_copyright}
          -DCOPYRIGHT=${KL_COPYRIGHT} -DHOMEPAGE=${CMAKE_PROJECT_HOMEPAGE_URL}
          -P ${CMAKE_SOURCE_DIR}/cmake/windows_licences.cmake
  DEPENDS korvalinx korvalinx-classic title_picture ${CMAKE_BINARY_DIR}/play/korvalin.ttl ${readme}
          ${zlib_copyright} ${mingw_copyright} ${gcc_copyright}
          ${CMAKE_SOURCE_DIR}/cmake/windows_text.cmake ${CMAKE_SOURCE_DIR}/cmake/windows_licences.cmake
          ${CMAKE_SOURCE_DIR}/COPYING ${CMAKE_SOURCE_DIR}/data/fonts/LICENSE
  COMMENT "Putting the Windows edition together"
  VERBATIM)

# The date of every file in the ZIP and the installer: SOURCE_DATE_EPOCH as
# `make release` gives it (the commit's date), else the last commit's, so
# that two builds of one commit pack the same bytes.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(KL_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${CMAKE_SOURCE_DIR} log -1 --format=%ct OUTPUT_VARIABLE KL_SOURCE_DATE_EPOCH
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT KL_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
    string(TIMESTAMP KL_SOURCE_DATE_EPOCH "%s" UTC)
  endif()
endif()

# The ZIP, packed the same way whatever the files' dates and order
# (tools/release/zip-tree.sh); it dates the folder's files as it packs
# them, and the installer takes them so dated.
add_custom_command(
  OUTPUT ${zip}
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${KL_SOURCE_DATE_EPOCH}
          sh ${CMAKE_SOURCE_DIR}/tools/release/zip-tree.sh ${stage} ${zip}
  DEPENDS ${shipped} ${CMAKE_SOURCE_DIR}/tools/release/zip-tree.sh
  COMMENT "Packing ${KL_WINDOWS_NAME}.zip"
  VERBATIM)

# The installer: the whole version in four numbers (KL_VERSION_QUAD,
# cmake/windows.cmake) and the copyright line of the programs.
add_custom_command(
  OUTPUT ${setup}
  COMMAND makensis -V2 -INPUTCHARSET UTF8 -DVERSION=${PROJECT_VERSION} -DVERSION_QUAD=${KL_VERSION_QUAD}
          "-DCOPYRIGHT=${KL_WINDOWS_COPYRIGHT}" -DSTAGE=${stage} -DICON=${KL_ICON_ICO} -DOUTFILE=${setup}
          ${CMAKE_SOURCE_DIR}/tools/windows/installer.nsi
  DEPENDS ${shipped} ${zip} ${KL_ICON_ICO} ${CMAKE_SOURCE_DIR}/tools/windows/installer.nsi
  COMMENT "Making the installer ${KL_WINDOWS_NAME}-setup.exe"
  VERBATIM)
add_custom_target(windows_packages ALL DEPENDS ${zip} ${setup})
