// SPDX-License-Identifier: GPL-3.0-or-later
// The lines by which a recording carries what it needs (its program, the
// files its session started with, its end and digest) and the digest and
// encoding behind them.
#include "host/headless/script.h"
#include "host/recording/base64.h"
#include "host/recording/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using host::CarriedKind;
using host::RecordingEnd;

// name becomes the suffix of the test's name, so it must be unique in the suite and hold only
// letters and digits. text is a std::string so that a case can hold zero bytes. hex is compared as
// text with what hexOf gives, so it has to be in lower case.
struct DigestCase {
    const char* name;
    std::string text;
    const char* hex;
};

// GoogleTest finds this by argument lookup when it prints a parameter. Without it a failure would
// show the struct's raw bytes instead of the case's name.
void PrintTo(const DigestCase& c, std::ostream* out) { *out << c.name; }

class Sha256Vectors : public testing::TestWithParam<DigestCase> {};

// The standard's own examples, and lengths about the block's end, where the
// length field moves into a block of its own.
INSTANTIATE_TEST_SUITE_P(
    Known, Sha256Vectors,
    testing::Values(
        DigestCase{"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase{"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase{"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase{"MillionA", std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        DigestCase{"Bytes55", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        DigestCase{"Bytes56", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        DigestCase{"Bytes64", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        DigestCase{"EveryByte",
                   [] {
                       // Built a character at a time because a literal passed as const char* would
                       // end at the zero byte, which is the very first value here.
                       std::string all;
                       for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
                       return all;
                   }(),
                   "40aff2e9d2d8922e47afd4648e6967497158785fbd1da870e7110266bf944880"}),
    [](const testing::TestParamInfo<DigestCase>& param) { return std::string(param.param.name); });

TEST_P(Sha256Vectors, GivesTheKnownDigest) {
    EXPECT_EQ(host::hexOf(host::sha256Of(GetParam().text)), GetParam().hex);
    host::Sha256Digest back{};
    // An assertion that stops the test, since comparing back means nothing once the parse has
    // failed. Reading the hex back and hashing the text again must meet at the same 32 bytes.
    ASSERT_TRUE(host::digestFromHex(GetParam().hex, back));
    EXPECT_EQ(back, host::sha256Of(GetParam().text));
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    std::string text;
    // The factor 7 is odd, so the 200 bytes all differ modulo 256, and a byte dropped, doubled or
    // moved at a cut changes the text being hashed. At 200 bytes the text fills three blocks of 64
    // and leaves 8 over.
    for (int i = 0; i < 200; ++i) text += static_cast<char>(i * 7 + 3);
    const host::Sha256Digest whole = host::sha256Of(text);
    // The bound is inclusive: cuts at 0 and at 200 hand add an empty piece, which must change
    // nothing. The cuts between them fall inside blocks as well as exactly on their edges at 64,
    // 128 and 192.
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        host::Sha256 pieces;
        pieces.add(std::string_view(text).substr(0, cut));
        pieces.add(std::string_view(text).substr(cut));
        ASSERT_EQ(pieces.finish(), whole) << "cut at " << cut;
        // Once finished, it starts afresh.
        pieces.add("abc");
        // The same object is used again on purpose. Bytes or a length left from the 200-byte text
        // would give something other than the digest of "abc" alone.
        ASSERT_EQ(pieces.finish(), host::sha256Of("abc"));
    }
}

TEST(Sha256, HexOfAnyOtherFormIsRefused) {
    host::Sha256Digest digest{};
    // Sixty-four digits, the one length accepted. The refusals below are 63 digits, 65 digits, 64
    // characters of which the first is no hex digit, and nothing at all.
    const std::string good = "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855";
    EXPECT_TRUE(host::digestFromHex(good, digest)) << "upper case";
    EXPECT_FALSE(host::digestFromHex(good.substr(1), digest));
    EXPECT_FALSE(host::digestFromHex(good + "0", digest));
    EXPECT_FALSE(host::digestFromHex("g" + good.substr(1), digest));
    EXPECT_FALSE(host::digestFromHex("", digest));
}

TEST(Base64, TheStandardsExamplesBothWays) {
    // The lengths run from 0 to 6, so each remainder modulo 3 comes up twice or more: none left
    // over takes no padding, one byte takes "==", two take "=".
    const std::pair<const char*, const char*> examples[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},
                                                            {"foo", "Zm9v"},   {"foob", "Zm9vYg=="},  {"fooba", "Zm9vYmE="},
                                                            {"foobar", "Zm9vYmFy"}};
    for (const auto& [bytes, text] : examples) {
        EXPECT_EQ(host::base64Of(bytes), text);
        std::string back;
        EXPECT_TRUE(host::bytesFromBase64(text, back)) << text;
        EXPECT_EQ(back, bytes);
    }
    std::string all;
    // Descending values put bytes with the high bit set first. 256 is 85 groups of three and one
    // byte over, so the encoded text also ends in padding.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(255 - i);
    std::string back;
    ASSERT_TRUE(host::bytesFromBase64(host::base64Of(all), back));
    EXPECT_EQ(back, all);
}

TEST(Base64, AnythingButWhatTheEncoderMakesIsRefused) {
    // Besides wrong lengths and misplaced padding, this holds texts whose unused bits are not
    // zero. "f" encodes to "Zg==", and "Zh==" differs from it only in the low bits that a lenient
    // decoder drops; "Zm9=" does the same to "Zm8=". Refusing them leaves one text for one run of
    // bytes. The URL alphabet's "-" and "_", spaces and line ends are refused too.
    for (const char* text : {"Zg=", "Zh==", "Zm9=", "Z===", "====", "Zm9v=", "Zg==Zg==", "Zm9-", "Zm9_", "Zm 9",
                             "Zm9v\n", "=Zm9"}) {
        // Starts out filled so that the check for emptiness shows a refusal clears the output,
        // rather than leaving old or half-decoded bytes there.
        std::string bytes = "left over";
        EXPECT_FALSE(host::bytesFromBase64(text, bytes)) << text;
        EXPECT_TRUE(bytes.empty()) << text;
    }
}

// ---- The lines in a script ------------------------------------------------

const char* const kKorvalinxFiles[] = {"korvalin.bst", "korvalin.ttl", nullptr};
// The rules hold the parser to one program name and to the listed files. No count is passed along
// with the list, so the nullptr marks its end and must stay last.
const host::ScriptRules kKorvalinx{"korvalinx", kKorvalinxFiles};

// A recording's text up to its end, and the end line for it.
std::string withEnd(const std::string& body) { return body + "end sha256 " + host::hexOf(host::sha256Of(body)) + "\n"; }

// Defined before kRecording, whose initializer reads it: globals in one source file are
// initialized in the order they are written.
const std::string kTitleDigest = host::hexOf(host::sha256Of("the title"));

const std::string kRecording = "# A session of korvalinx 1.0.0, recorded in its window.\n"
                               "program korvalinx 1.0.0\n"
                               "start 12:00:00\n"
                               "mouse yes\n"
                               "joystick yes\n"
                               "file korvalin.bst base64 IkFubmEgICAgICAiLDQxDQo=\n"
                               "file korvalin.ttl sha256 " +
                               kTitleDigest +
                               "\n"
                               "at 0.85 key Enter\n"
                               "at 63.2 shot run.png\n"
                               "at 63.2 close\n";

TEST(RecordingLines, AreRead) {
    host::Script script;
    std::string error;
    ASSERT_TRUE(host::parseScript(withEnd(kRecording), script, error, kKorvalinx)) << error;
    EXPECT_TRUE(script.isRecording());
    EXPECT_EQ(script.programName, "korvalinx");
    EXPECT_EQ(script.programVersion, "1.0.0");
    // Lines are counted from 1 and the leading comment counts, so errors and stored line numbers
    // agree with what an editor shows.
    EXPECT_EQ(script.programLine, 2);
    ASSERT_EQ(script.files.size(), 2u);
    EXPECT_EQ(script.files[0].name, "korvalin.bst");
    EXPECT_EQ(script.files[0].kind, CarriedKind::Bytes);
    EXPECT_EQ(script.files[0].bytes, "\"Anna      \",41\r\n");
    // A file carried as bytes gets its digest filled in as well, so a reader can compare by digest
    // whichever of the two kinds it meets.
    EXPECT_EQ(script.files[0].digest, host::sha256Of(script.files[0].bytes));
    EXPECT_EQ(script.files[0].line, 6);
    EXPECT_EQ(script.files[1].kind, CarriedKind::Digest);
    EXPECT_EQ(script.files[1].digest, host::sha256Of("the title"));
    // The result points into script.files itself and is no copy, so it holds only as long as that
    // vector is left unchanged. A name the recording does not carry gives nullptr.
    EXPECT_EQ(script.carried("korvalin.ttl"), &script.files[1]);
    EXPECT_EQ(script.carried("korva.bst"), nullptr);
    EXPECT_EQ(script.events.size(), 3u);
    EXPECT_EQ(script.end, RecordingEnd::Matches);
}

TEST(RecordingLines, AnEmptyFileAndNoFileAtAll) {
    host::Script script;
    std::string error;
    // "base64" with nothing after it is a file of zero bytes, while "none" says there was no file.
    // The two must stay apart as Bytes and None.
    ASSERT_TRUE(host::parseScript("program korvalinx 1.0.0\nfile korvalin.bst base64\nfile korvalin.ttl none\n", script,
                                  error, kKorvalinx))
        << error;
    ASSERT_EQ(script.files.size(), 2u);
    EXPECT_EQ(script.files[0].kind, CarriedKind::Bytes);
    EXPECT_EQ(script.files[0].bytes, "");
    EXPECT_EQ(script.files[1].kind, CarriedKind::None);
    EXPECT_EQ(script.end, RecordingEnd::None) << "no end line: cut short";
}

TEST(RecordingLines, TheEndTellsChangedAndDamagedBytes) {
    const std::string whole = withEnd(kRecording);
    // A text here parses in each case, and what differs is the verdict in script.end: Matches,
    // Differs, or None when there is no end line.
    struct Change {
        const char* what;
        std::string text;
        RecordingEnd end;
    } changes[] = {
        {"as written", whole, RecordingEnd::Matches},
        {"CR LF line ends", [&] {
             std::string crlf;
             // withEnd hashes the text with its carriage returns in place, so a match shows that
             // the parser digests the bytes as they came, not the lines after trimming. The byte
             // order mark in the next case counts in the same way.
             for (char c : kRecording) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return withEnd(crlf);
         }(), RecordingEnd::Matches},
        {"with a byte order mark", withEnd("\xEF\xBB\xBF" + kRecording), RecordingEnd::Matches},
        {"blank lines after the end", whole + "\n  \n", RecordingEnd::Matches},
        {"a line added by hand", [&] {
             std::string edited = whole;
             // 12.5 falls between the events at 0.85 and 63.2, so the times still rise and the
             // script stays well formed. Only the digest gives the added line away.
             edited.insert(edited.find("at 63.2 shot"), "at 12.5 shot x.png\n");
             return edited;
         }(), RecordingEnd::Differs},
        {"a comment changed", [&] {
             std::string edited = whole;
             // Index 2 is the "A" of "# A session". Comments have no effect on the session, yet
             // the digest covers them.
             edited[2] = 'a';
             return edited;
         }(), RecordingEnd::Differs},
        {"the table changed", [&] {
             std::string edited = whole;
             // "LDQx" is a whole group of four that decodes to ",41", and "LDQy" decodes to ",42".
             // The line remains good base64 of the same length, so nothing but the digest can show
             // the change.
             edited.replace(edited.find("LDQx"), 4, "LDQy");
             return edited;
         }(), RecordingEnd::Differs},
        {"the tones setting put first", "tones t.log\n" + whole, RecordingEnd::Differs},
        {"the end line cut off", kRecording, RecordingEnd::None},
    };
    for (const Change& c : changes) {
        host::Script script;
        std::string error;
        // A digest that differs is not a parse error: parseScript still returns true, and the
        // caller has to look at script.end to learn of it.
        ASSERT_TRUE(host::parseScript(c.text, script, error, kKorvalinx)) << c.what << ": " << error;
        EXPECT_EQ(script.end, c.end) << c.what;
    }
}

// A script read in pieces (a pipe, a fifo) ends the same way as one read whole.
TEST(RecordingLines, TheDigestDoesNotDependOnHowTheTextArrives) {
    const std::string whole = withEnd(kRecording);
    // Size 1 cuts at every place, between "end" and its digest and inside numbers too. The others
    // let pieces straddle line ends, and substr shortens the last piece when the size does not
    // divide the text.
    for (size_t size : {1u, 2u, 7u, 64u}) {
        host::Script script;
        host::ScriptParser parser(script, kKorvalinx);
        std::string error;
        for (size_t at = 0; at < whole.size(); at += size)
            ASSERT_TRUE(parser.feed(std::string_view(whole).substr(at, size), error)) << error;
        // finish comes after the last piece and before script.end is read, as it tells the parser
        // that no more text will follow.
        ASSERT_TRUE(parser.finish(error)) << error;
        EXPECT_EQ(script.end, RecordingEnd::Matches) << size;
    }
}

// With kKorvalinx both lines would be refused, one for naming another program and one for a file
// not on its list. Without rules they pass, and "2.0~rc1" shows that a version may hold "~" and
// letters.
TEST(RecordingLines, WithoutRulesOnlyTheirFormIsHeld) {
    host::Script script;
    std::string error;
    EXPECT_TRUE(host::parseScript("program korvalinx-classic 2.0~rc1\nfile korva.bst none\n", script, error)) << error;
    EXPECT_EQ(script.programVersion, "2.0~rc1");
}

struct BrokenRecording {
    const char* name;
    std::string text;
    const char* prefix;  // of the error
};

// Prints the name alone, as some of the texts run to many kilobytes.
void PrintTo(const BrokenRecording& c, std::ostream* out) { *out << c.name; }

class BrokenRecordingLines : public testing::TestWithParam<BrokenRecording> {};

TEST_P(BrokenRecordingLines, AreScriptErrorsNamingTheLine) {
    host::Script script;
    std::string error;
    EXPECT_FALSE(host::parseScript(GetParam().text, script, error, kKorvalinx));
    // rfind with position 0 tries a match at the very start and nowhere else, so it gives 0 when
    // the message begins with the prefix and npos otherwise.
    EXPECT_EQ(error.rfind(GetParam().prefix, 0), 0u) << error;
}

// A correct line by itself, so in the cases that use it the error must come from where it stands
// or from the line that follows it.
const std::string kOneTable = "file korvalin.bst base64 " + host::base64Of("x") + "\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, BrokenRecordingLines,
    testing::Values(
        BrokenRecording{"OtherProgram", "# by the other game\nprogram korvalinx-classic 1.0.0\n",
                        "line 2: the recording is of korvalinx-classic, not of korvalinx"},
        BrokenRecording{"ProgramWithoutVersion", "program korvalinx\n", "line 1: program takes"},
        BrokenRecording{"SecondProgramLine", "program korvalinx 1.0.0\nprogram korvalinx 1.0.0\n", "line 2:"},
        BrokenRecording{"VersionWithSlash", "program korvalinx 1.0/2\n", "line 1:"},
        BrokenRecording{"ProgramAfterAnEvent", "at 1 key a\nprogram korvalinx 1.0.0\n", "line 2: setting"},
        BrokenRecording{"FileAfterAnEvent", "at 1 key a\n" + kOneTable, "line 2: setting"},
        BrokenRecording{"FileOfAnotherProgram", "file korva.bst none\n", "line 1: korvalinx reads no file korva.bst"},
        BrokenRecording{"FileInAFolder", "file ../korvalin.bst none\n", "line 1:"},
        BrokenRecording{"FileByAPath", "file /etc/passwd none\n", "line 1:"},
        BrokenRecording{"FileInCapitals", "file KORVALIN.BST none\n", "line 1:"},
        BrokenRecording{"FileNamedTwice", kOneTable + "file korvalin.bst none\n", "line 2: a second file line"},
        BrokenRecording{"UnknownKind", "file korvalin.bst gzip AAAA\n", "line 1:"},
        BrokenRecording{"NotBase64", "file korvalin.bst base64 Zm9v!\n", "line 1: the data of korvalin.bst is not base64"},
        BrokenRecording{"Base64CutShort", "file korvalin.bst base64 Zm9vYmF\n", "line 1:"},
        BrokenRecording{"FileTooLarge",
                        "file korvalin.bst base64 " + host::base64Of(std::string(host::kCarriedFileMaxBytes + 1, 'x')) +
                            "\n",
                        "line 1: a carried file holds at most 64 KiB"},
        BrokenRecording{"FileFarTooLarge",
                        "file korvalin.bst base64 " + host::base64Of(std::string(host::kCarriedFileMaxBytes * 4, 'x')) +
                            "\n",
                        "line 1: a carried file holds at most 64 KiB"},
        BrokenRecording{"DigestTooShort", "file korvalin.ttl sha256 abcd\n", "line 1: sha256 takes"},
        BrokenRecording{"NoneWithData", "file korvalin.ttl none AAAA\n", "line 1:"},
        BrokenRecording{"FileWithoutKind", "file korvalin.ttl\n", "line 1:"},
        BrokenRecording{"EndWithoutDigest", "at 1 key a\nend sha256\n", "line 2: end takes"},
        BrokenRecording{"EndOfAnotherKind", "at 1 key a\nend md5 " + std::string(64, '0') + "\n", "line 2: end takes"},
        BrokenRecording{"EventAfterTheEnd", withEnd("at 1 key a\n") + "at 12.5 shot x.png\n",
                        "line 3: nothing may follow the end line"},
        BrokenRecording{"CommentAfterTheEnd", withEnd("at 1 key a\n") + "# more\n", "line 3:"},
        BrokenRecording{"SecondEnd", withEnd(withEnd("at 1 key a\n")), "line 3:"}),
    [](const testing::TestParamInfo<BrokenRecording>& param) { return std::string(param.param.name); });

}  // namespace
