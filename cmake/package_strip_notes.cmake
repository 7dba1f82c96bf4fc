# SPDX-License-Identifier: GPL-3.0-or-later
# Run by CPack before it packs the staging folder: CPack strips the programs
# of their symbols; this also drops the compiler's .comment and the .note
# section, which a Debian package does not carry (as dh_strip does).
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/korvalinx"
                   "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/korvalinx-classic"
                   "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/korvalinx-server"
                   "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games/korvalinx-submit"
                   "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/libexec/korvalinx/korvalinx-replayer")
if(NOT programs)
  message(FATAL_ERROR "no programs to strip in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/games")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_KL_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip failed on ${program}")
  endif()
endforeach()
