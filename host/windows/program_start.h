// SPDX-License-Identifier: GPL-3.0-or-later
// What a program does first on Windows, before it reads its options.
#pragma once

#include <string>
#include <vector>

namespace host {

// The command line in UTF-8, as every name in the programs is. The C
// library gives main its arguments in the ANSI code page, in which a name
// beyond it is lost; these come from Windows' wide command line and stand
// in for argc and argv while the object lives.
class Utf8Arguments {
public:
    Utf8Arguments(int& argc, char**& argv);
    Utf8Arguments(const Utf8Arguments&) = delete;
    Utf8Arguments& operator=(const Utf8Arguments&) = delete;

private:
    std::vector<std::string> texts_;
    std::vector<char*> pointers_;
};

// A window run of the installed copy (the program in the folder that the
// user's uninstall entry names) goes on in the games' folder,
// %APPDATA%\korvalinx (made if need be), wherever it was started (a double
// click in the install folder, the Run box, a package manager's link from
// any folder), as one started from the Start menu does: its tables and
// title picture are always there, and the uninstaller leaves no table
// behind. A copy unpacked anywhere else (the ZIP) plays in the folder it is
// started in. The files the command line names (paths) are made absolute
// first, so that they still name what they named.
void playInGamesFolderWhenInstalled(const std::vector<std::string*>& paths);

}  // namespace host
