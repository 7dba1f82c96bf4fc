// SPDX-License-Identifier: GPL-3.0-or-later
// While a game runs it holds a named mutex of the session, which the
// installer and the uninstaller look for (tools/windows/installer.nsi):
// they ask the player to close the game, or end with an error when silent,
// before they touch a file, rather than replace all but the running program.
// Linked into each program itself, so this runs before main; the mutex goes
// with the process.
#include <windows.h>

namespace {

[[maybe_unused]] const HANDLE kRunning = CreateMutexW(nullptr, FALSE, L"Local\\korvalinx-running");

}  // namespace
