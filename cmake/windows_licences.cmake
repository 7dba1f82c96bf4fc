# Writes OUT, the licences that go with the Windows edition: the project's
# (the GNU GPL, whose text Windows does not carry) and the fonts' (as in the
# Debian package), then those of the libraries built into the programs.
file(READ "${SOURCE_DIR}/COPYING" gpl)
file(READ "${SOURCE_DIR}/data/fonts/LICENSE" fonts)
file(READ "${PREFIX}/licenses/SDL2.txt" sdl2)
file(READ "${PREFIX}/licenses/libpng.txt" libpng)
file(READ "${ZLIB}" zlib)
set(rule "=======================================================================")
file(WRITE "${OUT}" "Korva Linx: two small arcade games with German texts, first made for DOS PCs,
here in C++ for today's desktops (korvalinx.exe and korvalinx-classic.exe).

Copyright ${COPYRIGHT}

The programs, the title picture, the icon and the documents are free
software: you can redistribute them and/or modify them under the terms of
the GNU General Public License as published by the Free Software Foundation,
either version 3 of the License, or (at your option) any later version. They
come WITHOUT ANY WARRANTY. The licence's text follows; the source code is at
${HOMEPAGE}.

The ROM fonts built into both programs (the tables of host/pc/rom_font_data.cpp)
are shared under the Creative Commons Attribution-ShareAlike 4.0 licence; their
origin, copyright and licence follow the GPL's text.

${rule}
GNU General Public License, version 3

${gpl}
${rule}

${fonts}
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
