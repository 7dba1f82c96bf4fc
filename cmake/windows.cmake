# The Windows build (cmake/windows-toolchain.cmake, `make windows`): SDL2 and
# libpng built statically into KL_WINDOWS_PREFIX, and the programs' build-time
# tools run under Wine.
find_package(SDL2 CONFIG REQUIRED)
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
# No DLL of the compiler's run time is needed beside the programs.
add_link_options(-static)

set(KL_WINE_RUN ${CMAKE_SOURCE_DIR}/tools/windows/wine-run.sh)
set(CMAKE_CROSSCOMPILING_EMULATOR ${KL_WINE_RUN} CACHE FILEPATH "runs the build's Windows tools" FORCE)

# The icon, version and manifest (UTF-8 code page, so that file names beyond
# ASCII work with the C library's calls) of a program.
function(kl_windows_program target description)
  set(KL_RC_DESCRIPTION ${description})
  set(KL_RC_NAME ${target})
  string(REPLACE "." "," KL_RC_VERSION_COMMAS "${PROJECT_VERSION}")
  set(rc ${CMAKE_BINARY_DIR}/generated/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/host/windows/program.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc} ${CMAKE_SOURCE_DIR}/host/windows/console_attach.cpp)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS
                              "${KL_ICON_ICO};${CMAKE_SOURCE_DIR}/host/windows/korvalinx.manifest")
endfunction()
# The system's random generator (host/windows/windows_calls.cpp).
link_libraries(bcrypt)
set(KL_ICON_ICO ${CMAKE_BINARY_DIR}/generated/korvalinx.ico)
