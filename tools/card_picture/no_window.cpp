// SPDX-License-Identifier: GPL-3.0-or-later
// The programs built to draw the page's cards run only headless: there is
// no window to open.
#include "host/startup/window_backend.h"

namespace host {

std::unique_ptr<Backend> createWindowBackend(const WindowSettings&, std::string& error) {
    error = "this build runs only headless (--headless SCRIPT)";
    return nullptr;
}

}  // namespace host
