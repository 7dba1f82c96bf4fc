// SPDX-License-Identifier: GPL-3.0-or-later
// Runs game code in the test process on a headless back end, for tests that
// call the games' operations directly.
#pragma once

#include "host/headless/headless_backend.h"
#include "host/pc/machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace test {

class HeadlessFixture : public testing::Test {
protected:
    // Installs a back end fed by scriptText (settings and events as in a
    // scripted run). The default gives an hour of waiting before the end.
    void startHost(const std::string& scriptText = "at 3600 close\n") {
        host::Script script;
        std::string error;
        ASSERT_TRUE(host::parseScript(scriptText, script, error)) << error;
        host::resetMachine();
        backend_ = host::HeadlessBackend::create(std::move(script), "", error);
        ASSERT_TRUE(backend_) << error;
        host::installBackend(backend_.get());
    }
    void SetUp() override { startHost(); }
    void TearDown() override { host::installBackend(nullptr); }
    int64_t virtualTimeUs() const { return backend_->virtualTimeUs(); }

    std::unique_ptr<host::HeadlessBackend> backend_;
};

}  // namespace test
