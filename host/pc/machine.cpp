// SPDX-License-Identifier: GPL-3.0-or-later
#include "host/pc/machine.h"

#include <memory>
#include <type_traits>

namespace host {

bool KeyBuffer::push(BiosKey key) {
    if (count_ == kKeyBufferCapacity) return false;
    keys_[(head_ + count_) % kKeyBufferCapacity] = key;
    ++count_;
    return true;
}

bool KeyBuffer::pop(BiosKey& key) {
    if (count_ == 0) return false;
    key = keys_[head_];
    head_ = (head_ + 1) % kKeyBufferCapacity;
    --count_;
    return true;
}

// Constant-initialised: ready before any other global is built.
constinit Machine machineRecord;

void resetMachine() {
    Machine& m = machine();
    // Built again where it stands: an assignment from a temporary would put
    // the whole record (its video memories) on the stack first.
    static_assert(std::is_trivially_destructible_v<Machine>);
    std::construct_at(&m);
    setVideoMode(VideoMode::Text80x25);
}

const uint8_t* egaPalette() { return defaultVgaPalette(); }

}  // namespace host
