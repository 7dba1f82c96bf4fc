# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install` (see install.cmake): the manual pages, compressed
# as Debian wants them (korvalinx-start is described in korvalinx(6)), and in
# share/doc the copyright of the whole (Debian's machine-readable form: the
# project's, then the fonts' with their licence text) and the changelog.
include("${CMAKE_CURRENT_LIST_DIR}/install_paths.cmake")
kl_full_path("${KL_DATADIR}" KL_FULL_DATADIR)
kl_full_path("${KL_DOCDIR}" KL_FULL_DOCDIR)

function(kl_gzip input output)
  execute_process(COMMAND "${KL_GZIP}" -9 -n -c INPUT_FILE "${input}" OUTPUT_FILE "${output}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${input}")
  endif()
endfunction()

file(REMOVE_RECURSE "${KL_WORK_DIR}")
file(MAKE_DIRECTORY "${KL_WORK_DIR}")

foreach(game korvalinx korvalinx-classic ${KL_SERVER_PAGES})
  configure_file("${KL_SOURCE_DIR}/data/man/${game}.6.in" "${KL_WORK_DIR}/${game}.6" @ONLY)
  kl_gzip("${KL_WORK_DIR}/${game}.6" "${KL_WORK_DIR}/${game}.6.gz")
endforeach()
# The world table's server and the sending command, where the build has them.
foreach(page ${KL_SERVER_PAGES})
  file(INSTALL "${KL_WORK_DIR}/${page}.6.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KL_MANDIR}/man6"
       FILE_PERMISSIONS ${KL_FILE_PERMISSIONS})
endforeach()
file(WRITE "${KL_WORK_DIR}/korvalinx-start.6" ".so man6/korvalinx.6\n")
kl_gzip("${KL_WORK_DIR}/korvalinx-start.6" "${KL_WORK_DIR}/korvalinx-start.6.gz")
file(INSTALL "${KL_WORK_DIR}/korvalinx.6.gz" "${KL_WORK_DIR}/korvalinx-classic.6.gz"
     "${KL_WORK_DIR}/korvalinx-start.6.gz" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KL_MANDIR}/man6"
     FILE_PERMISSIONS ${KL_FILE_PERMISSIONS})

kl_gzip("${KL_SOURCE_DIR}/data/package/changelog" "${KL_WORK_DIR}/changelog.gz")
file(INSTALL "${KL_SOURCE_DIR}/data/package/copyright" "${KL_WORK_DIR}/changelog.gz"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/${KL_DOCDIR}" FILE_PERMISSIONS ${KL_FILE_PERMISSIONS})
