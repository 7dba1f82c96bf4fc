// SPDX-License-Identifier: GPL-3.0-or-later
// What the server takes as a submission and a recording before any replay:
// every limit and every broken form is refused with its reason and status.
#include "server_fixtures.h"

#include "server/submission.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using server::Refusal;
using server::Submission;
using server::SubmissionLimits;

struct BodyCase {
    const char* name;
    const char* contentType;
    std::string body;
    int status;          // 0: taken
    const char* reason;  // a part of the reason
};

class BodyTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(BodyTest, IsTakenOrRefusedWithItsReason) {
    const BodyCase& c = GetParam();
    Submission submission;
    Refusal refusal;
    SubmissionLimits limits;
    limits.maxBytes = 4096;
    const bool taken = server::parseSubmission(c.contentType, c.body, limits, submission, refusal);
    if (c.status == 0) {
        EXPECT_TRUE(taken) << refusal.reason;
    } else {
        ASSERT_FALSE(taken);
        EXPECT_EQ(refusal.status, c.status);
        EXPECT_NE(refusal.reason.find(c.reason), std::string::npos) << refusal.reason;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, BodyTest,
    ::testing::Values(
        BodyCase{"Json", "application/json", R"({"recording":"x","name":"Anna","seconds":95})", 0, ""},
        BodyCase{"JsonWithCharset", "Application/JSON; charset=utf-8", R"({"recording":"x"})", 0, ""},
        BodyCase{"PlainText", "text/plain", "program korvalinx 1.0.0\n", 0, ""},
        BodyCase{"UnknownKeysAreLeft", "application/json", R"({"recording":"x","client":"page 2"})", 0, ""},
        BodyCase{"NoContentType", "", R"({"recording":"x"})", 415, "application/json or text/plain"},
        BodyCase{"Form", "application/x-www-form-urlencoded", "recording=x", 415, "not"},
        BodyCase{"Binary", "application/json", std::string("{\"recording\":\"\x01\xff\xfe\"}", 17), 400, "not UTF-8"},
        BodyCase{"NotUtf8", "application/json", "{\"recording\":\"\xc3\x28\"}", 400, "not UTF-8"},
        BodyCase{"NulByte", "application/json", std::string("{\"recording\":\"a\0b\"}", 19), 400, "not UTF-8"},
        BodyCase{"BrokenJson", "application/json", R"({"recording":"x")", 400, "not well-formed JSON"},
        BodyCase{"NotAnObject", "application/json", R"("x")", 400, "not a JSON object"},
        BodyCase{"Nested", "application/json", R"({"recording":{"a":1}})", 400, "texts and numbers"},
        BodyCase{"DeepArrays", "application/json", std::string(2000, '['), 400, "texts and numbers"},
        BodyCase{"NoRecording", "application/json", R"({"name":"Anna"})", 400, "no \"recording\""},
        BodyCase{"RecordingNumber", "application/json", R"({"recording":5})", 400, "must be a text"},
        BodyCase{"SecondsText", "application/json", R"({"recording":"x","seconds":"95"})", 400, "whole number"},
        BodyCase{"SecondsFraction", "application/json", R"({"recording":"x","seconds":9.5})", 400, "whole number"},
        BodyCase{"SecondsNegative", "application/json", R"({"recording":"x","seconds":-1})", 400, "0 to 32767"},
        BodyCase{"SecondsHuge", "application/json", R"({"recording":"x","seconds":99999999999})", 400, "0 to 32767"},
        BodyCase{"KeyTwice", "application/json", R"({"recording":"x","recording":"y"})", 400, "comes twice"},
        BodyCase{"NameTooLong", "application/json", "{\"recording\":\"x\",\"name\":\"" + std::string(65, 'A') + "\"}",
                 400, "longer than 64"},
        BodyCase{"TooLong", "text/plain", std::string(4097, 'a'), 413, "longer than 4096"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Submission, JsonGivesTheRecordingAndTheClaims) {
    Submission submission;
    Refusal refusal;
    ASSERT_TRUE(server::parseSubmission("application/json",
                                        R"({"recording":"a\nb\n","name":"B\u00e4r","seconds":42})", {}, submission,
                                        refusal));
    EXPECT_EQ(submission.recording, "a\nb\n");
    EXPECT_EQ(submission.claimedName, "B\xc3\xa4r");
    EXPECT_EQ(submission.claimedSeconds, 42);
}

struct RecordingCase {
    const char* name;
    std::string text;
    int status;
    const char* reason;
};

class RecordingTest : public ::testing::TestWithParam<RecordingCase> {};

TEST_P(RecordingTest, IsRefusedWithItsReason) {
    const RecordingCase& c = GetParam();
    SubmissionLimits limits;
    limits.maxBytes = 1 << 16;
    limits.maxLines = 40;
    limits.maxLineBytes = 200;
    limits.maxSessionUs = 600 * int64_t{1000000};
    server::RecordingFacts facts;
    Refusal refusal;
    ASSERT_FALSE(server::checkRecording(c.text, limits, facts, refusal));
    EXPECT_EQ(refusal.status, c.status);
    EXPECT_NE(refusal.reason.find(c.reason), std::string::npos) << refusal.reason;
}

const std::string kEvents = "at 1 key Enter\nat 2 key Esc\n";

INSTANTIATE_TEST_SUITE_P(
    Recordings, RecordingTest,
    ::testing::Values(
        RecordingCase{"Empty", "", 422, "empty"},
        RecordingCase{"NotUtf8", serverTest::sealed("korvalinx", "at 1 type \xe4\n"), 422, "UTF-8"},
        RecordingCase{"ControlCharacter", serverTest::sealed("korvalinx", "at 1 key \x1b\n"), 422, "UTF-8"},
        RecordingCase{"TooManyLines", serverTest::sealed("korvalinx", std::string(41, '\n')), 413, "more than 40 lines"},
        RecordingCase{"LineTooLong", serverTest::sealed("korvalinx", "# " + std::string(300, 'x') + "\n"), 413,
                      "longer than 200"},
        RecordingCase{"NoProgramLine", serverTest::sealedWithout("korvalinx", kEvents), 422, "does not name its program"},
        RecordingCase{"OtherProgram", serverTest::sealed("tetris", kEvents), 422, "not of korvalinx"},
        RecordingCase{"CutShort", serverTest::unsealed("korvalinx", kEvents), 422, "cut short"},
        RecordingCase{"ChangedKeyTime", serverTest::changed(serverTest::sealed("korvalinx", kEvents), "at 1 ", "at 1.5 "),
                      422, "changed or damaged"},
        RecordingCase{"DamagedByte", serverTest::changed(serverTest::sealed("korvalinx", kEvents), "Esc", "Tab"), 422,
                      "changed or damaged"},
        RecordingCase{"BrokenLine", serverTest::sealed("korvalinx", "at 1 jump\n"), 422, "unknown action"},
        RecordingCase{"LineAfterEnd", serverTest::sealed("korvalinx", kEvents) + "at 9 key Esc\n", 422, "line"},
        RecordingCase{"FileTheGameDoesNotRead", serverTest::sealed("korvalinx-classic", kEvents, "file korvalin.bst none\n"),
                      422, "reads no file korvalin.bst"},
        RecordingCase{"SessionTooLong", serverTest::sealed("korvalinx", "at 601 key Esc\n"), 413, "longer than 600 s"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Recording, AWholeRecordingGivesItsProgramVersionAndLength) {
    server::RecordingFacts facts;
    Refusal refusal;
    ASSERT_TRUE(server::checkRecording(serverTest::sealed("korvalinx-classic", "at 1 key Enter\nat 12.5 key Esc\n"), {},
                                       facts, refusal))
        << refusal.reason;
    EXPECT_EQ(facts.program, "korvalinx-classic");
    EXPECT_EQ(facts.version, KL_VERSION);
    EXPECT_EQ(facts.sessionUs, 12500000);
}

}  // namespace
