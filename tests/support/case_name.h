// SPDX-License-Identifier: GPL-3.0-or-later
// Names of the cases of a parameterised test, made from the words that
// describe them, so that a failing case's name says what it checks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace test {

// The description as GoogleTest takes a name: letters and digits kept (ä as
// ae, ß as ss), every run of anything else one underscore ("Enter on an
// empty name" gives Enter_on_an_empty_name).
std::string caseName(std::string_view description);

// Names each case by what its PrintTo prints.
struct NamedByPrinter {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return caseName(::testing::PrintToString(info.param));
    }
};

}  // namespace test
