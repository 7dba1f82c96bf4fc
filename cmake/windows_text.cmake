# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUT, the text file IN with Windows' line ends (CR LF), for the
# editors of Windows that take nothing else.
file(READ "${IN}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUT}" "${text}")
