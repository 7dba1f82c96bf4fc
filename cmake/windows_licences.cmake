# Writes OUT, the licences that go with the Windows edition: the project's and
# the fonts' (as in the Debian package), then those of the libraries built
# into the programs.
file(READ "${SOURCE_DIR}/data/package/copyright.head" head)
file(READ "${SOURCE_DIR}/data/fonts/LICENSE" fonts)
file(READ "${PREFIX}/licenses/SDL2.txt" sdl2)
file(READ "${PREFIX}/licenses/libpng.txt" libpng)
file(READ "${ZLIB}" zlib)
set(rule "=======================================================================")
file(WRITE "${OUT}" "${head}${fonts}
${rule}

The programs hold SDL2, libpng and zlib, built from Debian's sources.

${rule}
SDL2

${sdl2}
${rule}
libpng

${libpng}
${rule}
zlib (Debian's copyright file of its MinGW-w64 package)

${zlib}")
