// SPDX-License-Identifier: GPL-3.0-or-later
// The title at the top of the menu screen: the picture from korvalin.ttl, or
// the text title when there is no usable picture.
#include <gtest/gtest.h>

#include "support/game_runner.h"
#include "support/shot_text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kPictureOffset = 2331;
constexpr int kScreenBytes = 64000;
constexpr uint8_t kStar = 15;

// Picture bytes that are never black or star white, so that stars cannot
// touch them and they cannot be mistaken for either.
uint8_t pictureByte(int i) { return static_cast<uint8_t>(16 + (i * 13) % 240); }

std::string titleFile(int headerLength, int imageBytes, uint8_t marker = 0xFD) {
    std::string bytes;
    bytes += static_cast<char>(marker);
    bytes += "\x34\x12";  // segment and offset, which the game ignores
    bytes += std::string(2, '\0');
    bytes += static_cast<char>(headerLength & 0xFF);
    bytes += static_cast<char>((headerLength >> 8) & 0xFF);
    for (int i = 0; i < imageBytes; ++i) bytes += static_cast<char>(pictureByte(i));
    return bytes;
}

const char* const kMenuShot = "at 0.3 shot menu.png\n";

// Pixels of the menu screen that neither the labels, the marker, nor the
// credit line ever cover.
bool outsideMenuDrawing(int x, int y) { return y < 65 || y >= 192 || x < 75 || x >= 280; }

// Glyph pixels in the colour, every other pixel of the cells black or a star.
void expectTextTitle(const test::Shot& shot) {
    EXPECT_TRUE(test::drawnText(shot, 16, 1, 11, 10, "*** KORVA LINX ***"));
    // The menu below is back in the 8x8 font.
    EXPECT_TRUE(test::drawnText(shot, 8, 9, 14, 31, "Spiel starten"));
    EXPECT_TRUE(test::drawnText(shot, 8, 11, 14, 25, "Steuerung"));
}

// Every pixel the menu leaves alone holds the picture where its `shown` bytes
// landed and nothing but black or stars elsewhere.
void expectPicture(const test::Shot& shot, int shown) {
    int wrong = 0;
    for (int offset = 0; offset < kScreenBytes; ++offset) {
        const int x = offset % 320;
        const int y = offset / 320;
        if (!outsideMenuDrawing(x, y)) continue;
        const uint8_t pixel = shot.at(x, y);
        const bool inPicture = offset >= kPictureOffset && offset < kPictureOffset + shown;
        const bool ok = inPicture ? pixel == pictureByte(offset - kPictureOffset) : (pixel == 0 || pixel == kStar);
        if (!ok && ++wrong <= 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << int{pixel};
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_TRUE(test::drawnText(shot, 8, 9, 14, 31, "Spiel starten"));
}

struct PictureCase {
    const char* name;
    int headerLength;
    int imageBytes;
    int shownBytes;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

const PictureCase kPictureCases[] = {
    {"band_of_the_logo", 17189, 17189, 17189},
    {"length_100_with_300_bytes", 100, 300, 100},
    {"length_beyond_the_file", 1000, 300, 300},
    {"whole_screen_64000", 64000, 64000, kScreenBytes - kPictureOffset},
    {"largest_length", 65535, 65535, kScreenBytes - kPictureOffset},
    {"length_0", 0, 50, 0},
};

class TitlePicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(TitlePicture, IsCopiedFromOffset2331AndCutAtTheEndOfTheScreen) {
    const PictureCase& c = GetParam();
    test::ScratchDir dir;
    test::writeFile(dir / "korvalin.ttl", titleFile(c.headerLength, c.imageBytes));
    const test::RunResult result = test::runHeadless(test::Game::Korvalinx, dir.path(), kMenuShot);
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
    expectPicture(test::readShot(dir / "menu.png"), c.shownBytes);
}

INSTANTIATE_TEST_SUITE_P(Lengths, TitlePicture, ::testing::ValuesIn(kPictureCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(TitlePicture, IsFoundWhateverTheCaseOfItsName) {
    for (const char* name : {"KORVALIN.TTL", "Korvalin.Ttl", "korvalin.TTL"}) {
        SCOPED_TRACE(name);
        test::ScratchDir dir;
        test::writeFile(dir / name, titleFile(400, 400));
        ASSERT_EQ(test::runHeadless(test::Game::Korvalinx, dir.path(), kMenuShot).exitStatus, 0);
        expectPicture(test::readShot(dir / "menu.png"), 400);
    }
}

struct TextTitleCase {
    const char* name;
    void (*prepare)(const fs::path& dir);
};

void PrintTo(const TextTitleCase& c, std::ostream* out) { *out << c.name; }

const TextTitleCase kTextTitleCases[] = {
    {"no_file", [](const fs::path&) {}},
    {"wrong_marker", [](const fs::path& dir) { test::writeFile(dir / "korvalin.ttl", titleFile(300, 300, 0xFC)); }},
    {"empty_file", [](const fs::path& dir) { test::writeFile(dir / "korvalin.ttl", ""); }},
    {"shorter_than_its_header",
     [](const fs::path& dir) { test::writeFile(dir / "korvalin.ttl", titleFile(300, 0).substr(0, 6)); }},
    {"directory", [](const fs::path& dir) { fs::create_directory(dir / "korvalin.ttl"); }},
    {"other_name", [](const fs::path& dir) { test::writeFile(dir / "korvalin.ttl.bak", titleFile(300, 300)); }},
};

class TextTitle : public ::testing::TestWithParam<TextTitleCase> {};

TEST_P(TextTitle, IsShownInsteadOfThePicture) {
    test::ScratchDir dir;
    GetParam().prepare(dir.path());
    const test::RunResult result = test::runHeadless(test::Game::Korvalinx, dir.path(), kMenuShot);
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;
    expectTextTitle(test::readShot(dir / "menu.png"));
}

INSTANTIATE_TEST_SUITE_P(Files, TextTitle, ::testing::ValuesIn(kTextTitleCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Waits for the program to write a shot into the named pipe and reads it to
// the end; the program is held in its wait until then.
bool drainPipe(const fs::path& pipe) {
    const int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (fd < 0) return false;
    bool seenWriter = false;
    char buffer[4096];
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, 30000) <= 0) break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) seenWriter = true;
        if (n == 0 && (seenWriter || (waiting.revents & POLLHUP))) break;
    }
    close(fd);
    return seenWriter;
}

TEST(TitlePicture, DeletedWhileTheProgramRunsGivesTheTextTitleAtTheNextMenu) {
    test::ScratchDir dir;
    test::writeFile(dir / "korvalin.ttl", titleFile(400, 400));
    // Two shots into named pipes hold the program after its first menu until
    // the file is gone.
    ASSERT_EQ(mkfifo((dir / "past_first_menu.png").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "file_deleted.png").c_str(), 0600), 0);
    const std::string script =
        "at 0.3 shot before.png\n"
        "at 0.3 shot past_first_menu.png\n"
        "at 0.3 shot file_deleted.png\n"
        "at 0.4 key Down\n"
        "at 0.5 key Enter\n"
        "at 0.6 key Esc\n"
        "at 0.8 shot after.png\n";
    test::RunResult result;
    std::thread program([&] { result = test::runHeadless(test::Game::Korvalinx, dir.path(), script); });
    const bool pastFirstMenu = drainPipe(dir / "past_first_menu.png");
    fs::remove(dir / "korvalin.ttl");
    const bool released = drainPipe(dir / "file_deleted.png");
    program.join();
    ASSERT_TRUE(pastFirstMenu);
    ASSERT_TRUE(released);
    ASSERT_EQ(result.exitStatus, 0) << result.errorOutput;

    expectPicture(test::readShot(dir / "before.png"), 400);
    const test::Shot after = test::readShot(dir / "after.png");
    EXPECT_TRUE(test::drawnText(after, 16, 1, 11, 10, "*** KORVA LINX ***"));
    EXPECT_TRUE(test::drawnText(after, 8, 11, 14, 31, "Steuerung"));
}

// The picture the build makes for `make play` lies in the band from (91, 7)
// and ends above the menu.
TEST(TitlePicture, ShippedPictureLeavesTheMenuRowsFree) {
    const fs::path shipped = fs::path(test::programPath(test::Game::Korvalinx)).parent_path() / "play" / "korvalin.ttl";
    ASSERT_TRUE(fs::is_regular_file(shipped)) << shipped;
    const std::string bytes = test::readFile(shipped);
    ASSERT_GE(bytes.size(), 7u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[0]), 0xFD);
    const int length = static_cast<uint8_t>(bytes[5]) | (static_cast<uint8_t>(bytes[6]) << 8);
    EXPECT_EQ(bytes.size(), 7u + static_cast<size_t>(length));
    EXPECT_LE(kPictureOffset + length, 65 * 320) << "runs into the marker and label rows";

    test::ScratchDir dir;
    fs::copy_file(shipped, dir / "korvalin.ttl");
    ASSERT_EQ(test::runHeadless(test::Game::Korvalinx, dir.path(), kMenuShot).exitStatus, 0);
    const test::Shot shot = test::readShot(dir / "menu.png");
    int colours[256] = {};
    for (int y = 7; y < 65; ++y)
        for (int x = 0; x < 320; ++x) ++colours[shot.at(x, y)];
    int distinct = 0;
    for (int c = 16; c < 256; ++c) distinct += colours[c] > 0;
    EXPECT_GE(distinct, 9) << "a colourful logo";
    EXPECT_TRUE(test::drawnText(shot, 8, 9, 14, 31, "Spiel starten"));
}

}  // namespace
