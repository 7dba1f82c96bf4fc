// Any bytes as a headless script: parsing either succeeds or names a line.
#include "host/headless/script.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Script script;
    std::string error;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!host::parseScript(text, script, error) && error.empty()) __builtin_trap();
    return 0;
}
