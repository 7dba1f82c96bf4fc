// What --version prints in every program of the project: its name and
// version, then the copyright and the licence, as GNU's programs give them.
// KL_VERSION and KL_COPYRIGHT come from the build (CMakeLists.txt).
#pragma once

#include <cstdio>

namespace host {

inline void printVersion(const char* program) {
    std::printf("%s %s\nCopyright (C) %s\n"
                "Licence GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n",
                program, KL_VERSION, KL_COPYRIGHT);
}

}  // namespace host
