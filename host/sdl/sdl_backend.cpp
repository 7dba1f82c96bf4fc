// Stand-in until the window back end is in.
#include "host/sdl/sdl_backend.h"

namespace host {

std::unique_ptr<Backend> createSdlBackend(const SdlSettings&, std::string& error) {
    error = "cannot open a window here; use --headless SCRIPT to run without one";
    return nullptr;
}

}  // namespace host
