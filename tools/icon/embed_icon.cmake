# cmake -DINPUT=icon.png -DOUTPUT=game_icon.cpp -P embed_icon.cmake
# Writes the bytes of the icon file as a C++ array (common/game_icon.h).
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n" bytes "${bytes}")
file(WRITE ${OUTPUT}.new
     "// Generated from ${INPUT}; do not edit.\n#include \"common/game_icon.h\"\n\n"
     "const uint8_t kGameIconPng[] = {\n${bytes}\n};\nconst size_t kGameIconPngSize = ${size};\n")
file(RENAME ${OUTPUT}.new ${OUTPUT})
