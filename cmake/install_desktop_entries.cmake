# SPDX-License-Identifier: GPL-3.0-or-later
# Run by `cmake --install` (see install.cmake): the desktop entries, which
# start the installed starter by its full path, so that they work when its
# folder is not on the PATH.
include("${CMAKE_CURRENT_LIST_DIR}/install_paths.cmake")
kl_full_path("${KL_PROGRAMS_DIR}" programs_dir)

# Exec= of a desktop entry: the starter's path, quoted when it holds a
# character that the entry's rules reserve (a space, say); inside quotes ",
# `, $ and \ take a backslash, and every backslash is doubled again because
# the whole value is an escaped string. % is always doubled.
set(starter "${programs_dir}/korvalinx-start")
string(REPLACE "%" "%%" starter "${starter}")
if(starter MATCHES "[^-A-Za-z0-9_./+,:=@%]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" starter "${starter}")
  string(REPLACE "\\" "\\\\" starter "${starter}")
  set(starter "\"${starter}\"")
endif()
set(KL_EXEC_STARTER "${starter}")

file(REMOVE_RECURSE "${KL_WORK_DIR}")
file(MAKE_DIRECTORY "${KL_WORK_DIR}")
foreach(game korvalinx korvalinx-classic)
  configure_file("${KL_SOURCE_DIR}/data/desktop/${game}.desktop.in" "${KL_WORK_DIR}/${game}.desktop" @ONLY)
  file(INSTALL "${KL_WORK_DIR}/${game}.desktop" DESTINATION "${CMAKE_INSTALL_PREFIX}/${KL_DATADIR}/applications"
       FILE_PERMISSIONS ${KL_FILE_PERMISSIONS})
endforeach()
