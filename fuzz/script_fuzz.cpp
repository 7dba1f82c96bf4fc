// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a headless script: parsing either succeeds or names a line,
// alone and as korvalinx holds a recording to its program and files; a file
// a recording carries whole is the one its text encodes.
#include "host/headless/script.h"
#include "host/recording/base64.h"
#include "host/recording/sha256.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const char* const kDataFiles[] = {"korvalin.bst", "korvalin.ttl", nullptr};
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const host::ScriptRules& rules : {host::ScriptRules{}, host::ScriptRules{"korvalinx", kDataFiles}}) {
        host::Script script;
        std::string error;
        if (!host::parseScript(text, script, error, rules)) {
            if (error.empty()) __builtin_trap();
            continue;
        }
        for (const host::CarriedFile& file : script.files) {
            if (file.kind != host::CarriedKind::Bytes) continue;
            std::string back;
            if (file.bytes.size() > host::kCarriedFileMaxBytes || host::sha256Of(file.bytes) != file.digest ||
                !host::bytesFromBase64(host::base64Of(file.bytes), back) || back != file.bytes)
                __builtin_trap();
        }
    }
    return 0;
}
