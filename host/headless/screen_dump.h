// Screenshots and text-cell dumps of the current video mode.
#pragma once

#include <string>

namespace host {

bool writeScreenshot(const std::string& path, std::string& error);
// Writes nothing (and succeeds) outside text mode.
bool writeCellDump(const std::string& path, std::string& error);

}  // namespace host
