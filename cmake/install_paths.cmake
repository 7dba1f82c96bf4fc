# SPDX-License-Identifier: GPL-3.0-or-later
# For the scripts run while installing: the full path of a folder given
# relative to the prefix. CMAKE_INSTALL_PREFIX is the final prefix there (the
# package sets DESTDIR for its staging folder), so these are the paths the
# installed files will have.
function(kl_full_path relative out)
  if(IS_ABSOLUTE "${relative}")
    set(${out} "${relative}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${relative}" PARENT_SCOPE)
  endif()
endfunction()

set(KL_FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
