// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/game_runner.h"

#include "host/pc/cp437.h"
#include "host/host.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <png.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

// Starts a game as a child process in a given folder and turns its wait status and captured
// standard error into a RunResult. The headless variants put script.txt there first and remove it
// after the run. Under root, the AsPlayer variants start a copy of the game as nobody through
// setpriv. The readers parse what a run left behind: screenshots, tone logs and cell dumps. A
// failed start, a bad PNG or a cell dump of the wrong length is reported with ADD_FAILURE, which
// does not stop the test, so callers still get a default value back.
extern char** environ;

namespace test {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    static std::mt19937_64 generator{std::random_device{}()};
    fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path candidate = base / ("korvalinx-test-" + std::to_string(generator()));
        std::error_code error;
        // True only when this call made the folder; a name already taken gives false and another
        // number is tried, so no two instances share a folder.
        if (fs::create_directory(candidate, error)) {
            path_ = candidate;
            return;
        }
    }
}

ScratchDir::~ScratchDir() {
    std::error_code error;
    // A test may have closed the folder; without the owner's rights remove_all could not list or
    // empty it.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

std::string programPath(Game game) {
    const char* chosen = std::getenv(game == Game::Korvalinx ? "KL_TEST_KORVALINX" : "KL_TEST_CLASSIC");
    if (chosen != nullptr && *chosen != '\0') return chosen;
    return game == Game::Korvalinx ? KORVALINX_EXE : CLASSIC_EXE;
}

namespace {

bool runningAsRoot() { return geteuid() == 0; }

// A folder under /tmp that everyone may enter, removed at the end.
fs::path makeReachableFolder(const char* stem) {
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    // On success mkdtemp replaces the six X in place, so from here on pattern holds the real path.
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a folder " << pattern;
        return {};
    }
    // mkdtemp gives mode 0700, which would keep the user nobody out.
    chmod(pattern.c_str(), 0755);
    return pattern;
}

// The games as the ordinary user can start them: the build folder may lie
// where nobody cannot reach (a root's home), so root's runs use copies.
class PlayerExecutables {
public:
    // Each game is copied at most once, on its first request under root; an empty copy path means
    // not yet copied.
    const std::string& of(Game game) {
        const std::string& built = game == Game::Korvalinx ? korvalinx_ : classic_;
        if (!runningAsRoot()) return built;
        std::string& copy = game == Game::Korvalinx ? korvalinxCopy_ : classicCopy_;
        if (copy.empty()) {
            if (folder_.empty()) folder_ = makeReachableFolder("korvalinx-games");
            const fs::path target = folder_ / fs::path(built).filename();
            std::error_code error;
            fs::copy_file(built, target, fs::copy_options::overwrite_existing, error);
            if (error) ADD_FAILURE() << "cannot copy " << built << ": " << error.message();
            chmod(target.c_str(), 0755);
            copy = target.string();
        }
        return copy;
    }
    ~PlayerExecutables() {
        std::error_code error;
        if (!folder_.empty()) fs::remove_all(folder_, error);
    }

private:
    std::string korvalinx_ = programPath(Game::Korvalinx);
    std::string classic_ = programPath(Game::Classic);
    std::string korvalinxCopy_;
    std::string classicCopy_;
    fs::path folder_;
};

PlayerExecutables& playerExecutables() {
    static PlayerExecutables executables;
    return executables;
}

}  // namespace

StartedProgram startProgram(Game game, const fs::path& dir, const std::vector<std::string>& arguments,
                            bool asPlayer, const fs::path& errorFile) {
    std::string exe = programPath(game);
    StartedProgram started;
    started.errorFile = errorFile.empty() ? dir / ".stderr.txt" : errorFile;
    std::vector<std::string> words;
    if (asPlayer && runningAsRoot()) {
        words = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
        exe = playerExecutables().of(game);
    }
    words.push_back(exe);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, so words must be complete before this loop and
    // untouched until the spawn: a later push_back could move them.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries these out in order: after the change to dir, relative paths, that of the
    // error file included, are resolved there.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Opened before setpriv changes the user, so with the rights of the test process: errors are
    // captured even where the user nobody may not write.
    posix_spawn_file_actions_addopen(&actions, 2, started.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawnp returns the error number instead of setting errno. Under setpriv, a game that
    // cannot be executed shows only in the exit status, as setpriv itself did start.
    int spawnError = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawnError);
        return started;
    }
    started.pid = pid;
    return started;
}

// Only game_ is handed over; outer_ stays with the user of the tests, so a game running as nobody
// cannot add or rename entries beside its folder.
PlayerFolder::PlayerFolder() : outer_(makeReachableFolder("korvalinx-player")), game_(outer_ / "game") {
    fs::create_directory(game_);
    chmod(game_.c_str(), 0755);
    handToPlayer(game_);
}

PlayerFolder::~PlayerFolder() {
    std::error_code error;
    // A test may have left the game's folder closed to listing or writing.
    fs::permissions(game_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(outer_, error);
}

void handToPlayer(const fs::path& path) {
    if (!runningAsRoot()) return;
    const passwd* user = getpwnam("nobody");
    const group* users = getgrnam("nogroup");
    if (user == nullptr || users == nullptr) {
        ADD_FAILURE() << "there is no user nobody or no group nogroup";
        return;
    }
    if (lchown(path.c_str(), user->pw_uid, users->gr_gid) != 0)
        ADD_FAILURE() << "cannot hand " << path << " to nobody: " << std::strerror(errno);
}

RunResult runProgramAsPlayer(Game game, const fs::path& dir, const std::vector<std::string>& arguments) {
    const StartedProgram started = startProgram(game, dir, arguments, true);
    // The failure is already reported. The exitStatus of -1 marks it, since programResult gives
    // only values from 0 up.
    if (started.pid < 0) return RunResult{};
    int status = 0;
    waitpid(started.pid, &status, 0);
    return programResult(started, status);
}

RunResult runHeadlessAsPlayer(Game game, const fs::path& dir, const std::string& script,
                              const std::vector<std::string>& extraOptions) {
    writeFile(dir / "script.txt", script);
    chmod((dir / "script.txt").c_str(), 0644);
    std::vector<std::string> arguments{"--headless", "script.txt"};
    arguments.insert(arguments.end(), extraOptions.begin(), extraOptions.end());
    RunResult result = runProgramAsPlayer(game, dir, arguments);
    fs::remove(dir / "script.txt");
    return result;
}

RunResult programResult(const StartedProgram& started, int waitStatus) {
    RunResult result;
    // As a shell reports it: exit 3 gives 3, death by SIGKILL (9) gives 137, so a game that exits
    // with 137 looks the same.
    result.exitStatus = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    result.errorOutput = readFile(started.errorFile);
    // A program that failed on a full disk could not write why either:
    // the test's message says it instead.
    const fs::path folder = started.errorFile.parent_path();
    struct statvfs disk {};
    if (result.exitStatus != 0 && result.errorOutput.empty() && statvfs(folder.c_str(), &disk) == 0) {
        // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 are 4096000 bytes, below
        // the limit of 64 MiB and shown as 4000 KiB.
        const uint64_t freeBytes = static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
        if (freeBytes < (uint64_t{64} << 20))
            result.errorOutput = "(nothing on standard error, and the disk of " + folder.string() + " has only " +
                                 std::to_string(freeBytes >> 10) + " KiB free)";
    }
    fs::remove(started.errorFile);
    return result;
}

RunResult runProgram(Game game, const fs::path& dir, const std::vector<std::string>& arguments) {
    const StartedProgram started = startProgram(game, dir, arguments);
    if (started.pid < 0) return RunResult{};
    int status = 0;
    waitpid(started.pid, &status, 0);
    return programResult(started, status);
}

RunResult runHeadless(Game game, const fs::path& dir, const std::string& script,
                      const std::vector<std::string>& extraOptions) {
    writeFile(dir / "script.txt", script);
    std::vector<std::string> arguments{"--headless", "script.txt"};
    arguments.insert(arguments.end(), extraOptions.begin(), extraOptions.end());
    RunResult result = runProgram(game, dir, arguments);
    fs::remove(dir / "script.txt");
    return result;
}

int Shot::count(uint8_t colour, int x0, int y0, int x1, int y1) const {
    // Both corners count: 0, 0, 9, 4 visits 50 pixels, and x1 below x0 gives 0. at() checks no
    // bounds, so the rectangle must lie inside the picture.
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += at(x, y) == colour;
    return n;
}

namespace {

struct PngSource {
    const std::string* bytes;
    size_t position;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return: it jumps to the setjmp in readShot, so the copy below never reads
    // past the end.
    if (source->position + count > source->bytes->size()) png_error(png, "truncated");
    std::memcpy(out, source->bytes->data() + source->position, count);
    source->position += count;
}

}  // namespace

Shot readShot(const fs::path& file) {
    Shot shot;
    if (!fs::is_regular_file(file)) {
        ADD_FAILURE() << "no screenshot " << file;
        return shot;
    }
    const std::string bytes = readFile(file);
    PngSource source{&bytes, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns 0 at first; a libpng error from here on jumps back with another value, and an
    // empty Shot is returned instead of a half-filled one.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "bad PNG " << file;
        return Shot{};
    }
    png_set_read_fn(png, &source, readFromMemory);
    png_read_info(png, info);
    shot.width = static_cast<int>(png_get_image_width(png, info));
    shot.height = static_cast<int>(png_get_image_height(png, info));
    shot.colourType = png_get_color_type(png, info);
    shot.bitDepth = png_get_bit_depth(png, info);
    shot.interlace = png_get_interlace_type(png, info);
    png_colorp entries = nullptr;
    int entryCount = 0;
    if (png_get_PLTE(png, info, &entries, &entryCount) != 0) {
        for (int i = 0; i < entryCount; ++i) {
            shot.palette.push_back(entries[i].red);
            shot.palette.push_back(entries[i].green);
            shot.palette.push_back(entries[i].blue);
        }
    }
    // One byte a pixel, as libpng delivers an 8-bit palette picture when no transformation is set.
    shot.index.resize(static_cast<size_t>(shot.width) * shot.height);
    std::vector<png_bytep> rows(shot.height);
    // The row pointers lead into shot.index, so libpng decodes straight into it: at width 640, row
    // 2 starts at byte 1280.
    for (int y = 0; y < shot.height; ++y) rows[y] = shot.index.data() + static_cast<size_t>(y) * shot.width;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    return shot;
}

std::string readFile(const fs::path& file) {
    // A file that cannot be opened gives an empty string, with no test failure; binary mode keeps
    // every byte, CR included.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> readLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::string text = readFile(file);
    size_t start = 0;
    // A last LF adds no empty line, but empty lines in between are kept: "a\n\nb\n" gives a, an
    // empty line and b.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void writeFile(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<ToneEntry> readToneLog(const fs::path& file) {
    std::vector<ToneEntry> tones;
    for (const std::string& line : readLines(file)) {
        std::istringstream words(line);
        ToneEntry tone{};
        words >> tone.timeMs >> tone.frequencyHz >> tone.units;
        tones.push_back(tone);
    }
    return tones;
}

std::string CellDump::text(int row, int column, int length) const {
    std::string out;
    for (int k = 0; k < length; ++k) host::appendUtf8(character(row, column + k), out);
    return out;
}

CellDump readCells(const fs::path& file) {
    CellDump dump;
    std::vector<std::string> lines = readLines(file);
    if (lines.size() != 50) {
        ADD_FAILURE() << "cell dump " << file << " has " << lines.size() << " lines";
        return dump;
    }
    for (int r = 0; r < 25; ++r) {
        std::u32string characters;
        if (!host::decodeUtf8(lines[r], characters))
            ADD_FAILURE() << "cell dump " << file << ": row " << r + 1 << " is not UTF-8";
        dump.rows.push_back(characters);
    }
    for (int r = 25; r < 50; ++r) {
        std::vector<uint8_t> row;
        // Two hexadecimal digits make a cell: 1f07 gives 0x1f and 0x07. The bound k + 1 leaves out
        // an odd digit at the end.
        for (size_t k = 0; k + 1 < lines[r].size(); k += 2)
            row.push_back(static_cast<uint8_t>(std::stoi(lines[r].substr(k, 2), nullptr, 16)));
        dump.attributes.push_back(row);
    }
    return dump;
}

bool glyphPixel(int cellHeight, uint8_t code, int px, int py) {
    // Bit 7 is the leftmost pixel: px 0 tests 0x80, px 7 tests 0x01. px must be 0 to 7 and py
    // below cellHeight.
    return (host::romGlyph(cellHeight, code)[py] & (0x80 >> px)) != 0;
}

}  // namespace test
