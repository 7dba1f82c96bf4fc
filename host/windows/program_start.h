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

// A window run started in the folder of the installed copy (the folder the
// user's uninstall entry names: a double click there, the Run box, a package
// manager's link) goes on in the games' folder, %APPDATA%\korvalinx (made if
// need be), as one started from the Start menu does: its tables stay with
// the player's, and the uninstaller leaves none behind. A copy unpacked
// anywhere else (the ZIP) keeps them where it is started. The files the
// command line names (paths) are made absolute first, so that they still
// name what they named.
void leaveInstallFolder(const std::vector<std::string*>& paths);

}  // namespace host
