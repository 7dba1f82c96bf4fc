// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a game headless from a script in a scratch folder and reads back what
// it drew, sounded and wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

enum class Game { Korvalinx, Classic };

// The program a test starts: the one this build made, unless KL_TEST_KORVALINX
// or KL_TEST_CLASSIC name another command (the Windows programs under Wine).
std::string programPath(Game game);

// A fresh empty folder, removed again with everything in it.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct RunResult {
    int exitStatus = -1;
    std::string errorOutput;  // what the program wrote to standard error
};

// Writes `script` to script.txt in dir and runs the game there with
// --headless script.txt (and any extra options).
RunResult runHeadless(Game game, const std::filesystem::path& dir, const std::string& script,
                      const std::vector<std::string>& extraOptions = {});

// Runs the executable with the given arguments in dir.
RunResult runProgram(Game game, const std::filesystem::path& dir, const std::vector<std::string>& arguments);

// The two halves of runProgram, for callers that watch the program while it
// runs: the game started in dir with standard error going to a file there
// (pid -1, and the test failed, when it cannot start), and the result read
// once the program's wait status is known.
struct StartedProgram {
    int pid = -1;
    std::filesystem::path errorFile;
};
// errorFile: where standard error goes (dir/.stderr.txt when empty).
StartedProgram startProgram(Game game, const std::filesystem::path& dir, const std::vector<std::string>& arguments,
                            bool asPlayer = false, const std::filesystem::path& errorFile = {});
RunResult programResult(const StartedProgram& started, int waitStatus);

// ---- Runs as an ordinary user, for what file permissions decide: as nobody
// (through setpriv) when the tests run as root, as CI runs them, else as the
// user who runs the tests.

// A scratch folder under /tmp that the ordinary user can reach, holding a
// folder game() that the user owns (mode 0755) to run the game in.
class PlayerFolder {
public:
    PlayerFolder();
    ~PlayerFolder();
    PlayerFolder(const PlayerFolder&) = delete;
    PlayerFolder& operator=(const PlayerFolder&) = delete;
    const std::filesystem::path& outer() const { return outer_; }
    const std::filesystem::path& game() const { return game_; }
    std::filesystem::path operator/(const std::string& name) const { return game_ / name; }

private:
    std::filesystem::path outer_;
    std::filesystem::path game_;
};

// Makes the ordinary user the owner of path (nothing to do when the tests do
// not run as root).
void handToPlayer(const std::filesystem::path& path);

// As runHeadless and runProgram, with the game run as the ordinary user. The
// script file is left readable for that user.
RunResult runHeadlessAsPlayer(Game game, const std::filesystem::path& dir, const std::string& script,
                              const std::vector<std::string>& extraOptions = {});
RunResult runProgramAsPlayer(Game game, const std::filesystem::path& dir, const std::vector<std::string>& arguments);

// A PNG screenshot: palette indices and the palette as 8-bit RGB.
struct Shot {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> index;    // width*height palette indices
    std::vector<uint8_t> palette;  // 3 bytes per entry
    int colourType = -1;
    int bitDepth = -1;
    int interlace = -1;

    uint8_t at(int x, int y) const { return index[static_cast<size_t>(y) * width + x]; }
    // Counts the pixels of colour in the rectangle x0..x1, y0..y1 inclusive.
    int count(uint8_t colour, int x0, int y0, int x1, int y1) const;
};

Shot readShot(const std::filesystem::path& file);  // fails the test if unreadable

std::string readFile(const std::filesystem::path& file);
std::vector<std::string> readLines(const std::filesystem::path& file);  // split on LF
void writeFile(const std::filesystem::path& file, const std::string& bytes);

// A tone-log line: time in ms, frequency, duration in 1/32 tick.
struct ToneEntry {
    int64_t timeMs;
    int frequencyHz;
    int units;
    bool operator==(const ToneEntry&) const = default;
};
std::vector<ToneEntry> readToneLog(const std::filesystem::path& file);

// The text of cells (row, column) counted from 1 in a text-mode cell dump.
struct CellDump {
    std::vector<std::u32string> rows;       // 25 rows of 80 characters
    std::vector<std::vector<uint8_t>> attributes;  // 25 rows of 80 attribute bytes
    uint8_t attribute(int row, int column) const { return attributes[row - 1][column - 1]; }
    char32_t character(int row, int column) const { return rows[row - 1][column - 1]; }
    std::string text(int row, int column, int length) const;  // UTF-8
};
CellDump readCells(const std::filesystem::path& file);

// The text the ROM font draws: true where the glyph of `code` in the 8xH font
// sets pixel (px, py) of its cell, read from the committed font data.
bool glyphPixel(int cellHeight, uint8_t code, int px, int py);

}  // namespace test
