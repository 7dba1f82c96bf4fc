# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build (cmake/windows-toolchain.cmake, `make windows`): SDL2 and
# libpng built statically into KL_WINDOWS_PREFIX, and the programs' build-time
# tools run under Wine.
find_package(SDL2 CONFIG REQUIRED)
# MinGW's zlib as its static library: FindZLIB takes the import library of
# zlib1.dll first, a DLL that Windows does not have. Set before libpng asks
# for zlib, so that libpng's link names it too; the names shadow what an
# earlier configure cached.
find_library(KL_ZLIB_STATIC NAMES libz.a REQUIRED)
set(ZLIB_LIBRARY ${KL_ZLIB_STATIC})
set(ZLIB_LIBRARY_RELEASE ${KL_ZLIB_STATIC})
set(ZLIB_LIBRARY_DEBUG "")
find_package(PNG REQUIRED)
# Under the name the rest of the build links.
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::SDL2 INTERFACE SDL2::SDL2-static)

# GCC 12 for MinGW at -O3 takes to_chars' writes for none (maybe-uninitialized
# on a buffer it fills); the native build checks the same code.
add_compile_options(-Wno-maybe-uninitialized)

# The few POSIX calls of the shared host code, in Windows terms, in every file.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/host/windows/posix_calls.h)
include_directories(SYSTEM ${CMAKE_SOURCE_DIR}/host/windows/include)
# No DLL of the compiler's run time is needed beside the programs: they
# import only DLLs of Windows itself (tests/windows/package_test.py).
add_link_options(-static)
# No time stamp in the programs' headers: two builds give the same bytes.
add_link_options(-Wl,--no-insert-timestamp)

set(KL_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/windows/wine-run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KL_WINE_RUN} CACHE FILEPATH "runs the build's Windows tools" FORCE)

# The project's whole version as Windows gives versions, four numbers
# (1.1.1 is 1.1.1.0), and the copyright line of the version information.
include(${CMAKE_SOURCE_DIR}/cmake/windows_version.cmake)
kl_windows_version(${PROJECT_VERSION} KL_VERSION_QUAD)
string(REPLACE "." "," KL_VERSION_COMMAS "${KL_VERSION_QUAD}")
set(KL_WINDOWS_COPYRIGHT "Copyright © ${KL_COPYRIGHT}")

# The manifest: the version, the UTF-8 code page (so that the C library's
# calls in the libraries take names beyond ASCII too), DPI awareness.
set(KL_MANIFEST ${CMAKE_BINARY_DIR}/generated/korvalinx.manifest)
configure_file(${CMAKE_SOURCE_DIR}/host/windows/korvalinx.manifest.in ${KL_MANIFEST} @ONLY)

# The icon, the version information and a manifest (KL_MANIFEST unless
# MANIFEST names another) of a program; each program holds the mutex that
# tells the installer it runs.
function(kl_windows_program target description)
  cmake_parse_arguments(ARG "" "MANIFEST" "" ${ARGN})
  set(KL_RC_DESCRIPTION ${description})
  set(KL_RC_NAME ${target})
  set(KL_RC_MANIFEST ${KL_MANIFEST})
  if(ARG_MANIFEST)
    set(KL_RC_MANIFEST ${ARG_MANIFEST})
  endif()
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/host/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc} ${CMAKE_SOURCE_DIR}/host/windows/console_attach.cpp
                 ${CMAKE_SOURCE_DIR}/host/windows/running_mark.cpp)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${KL_ICON_ICO};${KL_RC_MANIFEST}")
  # The map of the link names every library the program holds
  # (tests/windows/package_test.py holds it against LICENCES.txt).
  target_link_options(${target} PRIVATE -Wl,-Map=${CMAKE_BINARY_DIR}/${target}.map)
endfunction()
# The system's random generator (host/windows/windows_calls.cpp).
link_libraries(bcrypt)
set(KL_ICON_ICO ${CMAKE_BINARY_DIR}/generated/korvalinx.ico)
