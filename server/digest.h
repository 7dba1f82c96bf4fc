// SHA-256, written as 64 lower-case hex digits: the key of a recording and
// the check of its end line.
#pragma once

#include <string>
#include <string_view>

namespace server {

std::string sha256Hex(std::string_view bytes);

}  // namespace server
