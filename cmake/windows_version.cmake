# SPDX-License-Identifier: GPL-3.0-or-later
# kl_windows_version(VERSION OUT): VERSION (two to four numbers, 1.1.1) as
# the four numbers Windows' version fields take (1.1.1.0); the missing ones
# are 0, so that no part of the version is lost.
function(kl_windows_version version out)
  if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)(\\.[0-9]+)?(\\.[0-9]+)?$")
    message(FATAL_ERROR "not a version of two to four numbers: '${version}'")
  endif()
  string(REPLACE "." ";" parts "${version}")
  list(LENGTH parts count)
  while(count LESS 4)
    list(APPEND parts 0)
    math(EXPR count "${count} + 1")
  endwhile()
  list(JOIN parts "." quad)
  set(${out} ${quad} PARENT_SCOPE)
endfunction()
