# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUT, the licences that go with the Windows edition: the project's
# notice and the GNU GPL's text (which Windows does not carry), the fonts'
# (as in the Debian package), then those of every library linked into the
# programs, each under its name after a rule line
# (tests/windows/package_test.py holds the names against the programs' link
# maps). ZLIB, MINGW and GCC are the copyright files of Debian's packages of
# zlib, of MinGW-w64 (its run time and winpthreads) and of GCC for MinGW-w64;
# COPYRIGHT and HOMEPAGE are the project's.
file(READ "${SOURCE_DIR}/COPYING" gpl)
file(READ "${SOURCE_DIR}/data/fonts/LICENSE" fonts)
file(READ "${PREFIX}/licenses/SDL2.txt" sdl2)
file(READ "${PREFIX}/licenses/libpng.txt" libpng)
file(READ "${ZLIB}" zlib)
file(READ "${MINGW}" mingw)
file(READ "${GCC}" gcc)

# GCC's copyright file covers all of GCC; of it, the exception under which
# its run-time libraries are linked in.
set(exception_start "GCC RUNTIME LIBRARY EXCEPTION")
set(exception_end "requirements of the license of GCC.")
string(FIND "${gcc}" "${exception_start}" start)
string(FIND "${gcc}" "${exception_end}" end)
if(start LESS 0 OR end LESS start)
  message(FATAL_ERROR "${GCC} holds no GCC Runtime Library Exception")
endif()
string(LENGTH "${exception_end}" end_length)
math(EXPR length "${end} + ${end_length} - ${start}")
string(SUBSTRING "${gcc}" ${start} ${length} exception)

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

The programs hold SDL2, libpng and zlib, built from Debian's sources, and
the run-time libraries of the compiler, Debian's MinGW-w64 and GCC for
MinGW-w64: MinGW-w64's run time, winpthreads (its POSIX threads), and GCC's
libstdc++ and libgcc. They use no other library but Windows' own.

${rule}
SDL2

${sdl2}
${rule}
libpng

${libpng}
${rule}
zlib (Debian's copyright file of its MinGW-w64 package)

${zlib}
${rule}
MinGW-w64's run time and winpthreads (Debian's copyright file of its
package mingw-w64-x86-64-dev; winpthreads is mingw-w64-libraries/winpthreads)

${mingw}
${rule}
GCC's run-time libraries (libstdc++, libgcc)

libstdc++ and libgcc are under the GNU General Public License, version 3 or
later, with version 3.1 of the GCC Runtime Library Exception, which lets
programs compiled by GCC hold them under terms of their own. The exception:

${exception}
")
