// SPDX-License-Identifier: GPL-3.0-or-later
// The programs are Windows GUI programs, started from the Start menu without
// a console window. Started from a console, they write --help, --version and
// their messages to it; output sent to a file or pipe stays where it goes.
// Linked into each program itself, so this runs before main.
#include <windows.h>

#include <cstdio>

namespace {

bool hasHandle(DWORD which) {
    HANDLE handle = GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

struct ConsoleAttach {
    ConsoleAttach() {
        const bool out = hasHandle(STD_OUTPUT_HANDLE);
        const bool err = hasHandle(STD_ERROR_HANDLE);
        if ((out && err) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
        if (!out) std::freopen("CONOUT$", "w", stdout);
        if (!err) std::freopen("CONOUT$", "w", stderr);
    }
};

const ConsoleAttach kAttach;

}  // namespace
