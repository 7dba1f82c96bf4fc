# SPDX-License-Identifier: GPL-3.0-or-later
# The releases named in data/package/changelog, newest first: each entry's
# version and day. The project's version must have an entry there to be
# released (tools/release/release.sh refuses one without); a build of a
# version without one says so and calls its day "unreleased".
#
# Sets KL_RELEASE_DATE (YYYY-MM-DD of the project version's entry, for the
# manual pages) and KL_APPSTREAM_RELEASES (the <release/> elements of the
# AppStream metadata).
set(changelog ${CMAKE_CURRENT_SOURCE_DIR}/data/package/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
file(STRINGS ${changelog} lines)

set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(versions)
set(KL_RELEASE_DATE unreleased)
set(KL_APPSTREAM_RELEASES "")
foreach(line IN LISTS lines)
  if(line MATCHES "^korvalinx \\(([^)]+)\\) ")
    set(version ${CMAKE_MATCH_1})
  elseif(line MATCHES "^ -- .*>  [A-Z][a-z][a-z], ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day ${CMAKE_MATCH_1})
    list(FIND months ${CMAKE_MATCH_2} month)
    if(NOT version OR month LESS 0)
      message(FATAL_ERROR "data/package/changelog: a sign-off line without its entry: ${line}")
    endif()
    math(EXPR month "${month} + 1")
    if(month LESS 10)
      set(month 0${month})
    endif()
    if(day LESS 10)
      set(day 0${day})
    endif()
    set(date ${CMAKE_MATCH_3}-${month}-${day})
    list(APPEND versions ${version})
    string(APPEND KL_APPSTREAM_RELEASES "    <release version=\"${version}\" date=\"${date}\"/>\n")
    if(version STREQUAL PROJECT_VERSION)
      set(KL_RELEASE_DATE ${date})
    endif()
    set(version)
  endif()
endforeach()
string(STRIP "${KL_APPSTREAM_RELEASES}" KL_APPSTREAM_RELEASES)
if(NOT PROJECT_VERSION IN_LIST versions)
  message(WARNING "data/package/changelog has no entry for version ${PROJECT_VERSION}: "
                  "this build is no release (docs/releasing.md)")
endif()
