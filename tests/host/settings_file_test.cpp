// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: what is read from good, damaged and missing files, that
// a write replaces the file whole or not at all, and that only what the
// player changed in the window is kept, never what the command line set.
#include "host/files/save_lock.h"
#include "host/settings/player_settings.h"
#include "host/settings/settings_file.h"
#include "support/file_size_limit.h"
#include "support/game_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using host::PlayerSettings;

// Each of the seven fields set here differs from its default, so a setting that is dropped on the
// way to the file or back shows up as an inequality.
PlayerSettings unusual() {
    PlayerSettings s;
    s.fullscreen = true;
    s.windowSize = {1280, 800};
    s.scaling = host::Scaling::Integer;
    s.aspect = host::Aspect::Square;
    s.volume = 30;
    s.mute = true;
    s.pauseInBackground = false;
    return s;
}

// Both sets go through formatSettings and back through parseSettings. In the default text the
// window size stands on a line that is itself a comment, so that value comes back only because the
// parser starts from the defaults.
TEST(SettingsFile, WhatIsWrittenReadsBackTheSameAndIsCommented) {
    for (const PlayerSettings& settings : {PlayerSettings{}, unusual()}) {
        const std::string text = host::formatSettings(settings);
        std::string complaint;
        EXPECT_EQ(host::parseSettings(text, complaint), settings);
        EXPECT_EQ(complaint, "");
        // The space after the # matters: a setting that is merely commented out, such as
        // #window-size, does not count as an explanation.
        EXPECT_NE(text.find("\n# "), std::string::npos) << "a person can read what each line means";
    }
    // The defaults as the games write them.
    const std::string text = host::formatSettings(PlayerSettings{});
    // The line ends on both sides make each search match a whole line. "volume = 100" inside a
    // longer line or behind a # would not be found.
    for (const char* line : {"\nfullscreen = no\n", "\n#window-size = 960x720\n", "\nscaling = sharp\n",
                             "\naspect = 4:3\n", "\nvolume = 100\n", "\nmute = no\n", "\npause-in-background = yes\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
}

TEST(SettingsFile, EachLineThatIsNotUnderstoodGivesItsDefault) {
    struct Case {
        const char* what;
        const char* text;
        PlayerSettings expected;
        const char* complaintStart;  // empty: no complaint
    };
    PlayerSettings quiet;
    quiet.volume = 40;
    PlayerSettings large;
    large.windowSize = {1920, 1080};
    PlayerSettings smooth;
    smooth.scaling = host::Scaling::Smooth;
    const Case cases[] = {
        {"blanks, tabs, CR LF and comments", "# x\r\n\n  volume\t=  40 \r\n   # volume = 10\n", quiet, ""},
        {"the last of two lines wins", "volume = 10\nvolume = 40\n", quiet, ""},
        {"no end of line", "volume = 40", quiet, ""},
        {"a volume past 100", "volume = 101\n", PlayerSettings{}, "line 1 ('volume = 101')"},
        {"a negative volume", "volume = -5\n", PlayerSettings{}, "line 1 "},
        {"a volume that is no number", "volume = loud\nwindow-size = 1920x1080\n", large, "line 1 "},
        {"a window too small", "window-size = 200x100\n", PlayerSettings{}, "line 1 "},
        {"a window size without x", "window-size = 1920\n", PlayerSettings{}, "line 1 "},
        {"a scaling of another name", "scaling = blurry\nscaling = smooth\n", smooth, "line 1 "},
        {"yes or no in capitals", "\nfullscreen = YES\n", PlayerSettings{}, "line 2 "},
        {"an unknown key", "volume = 40\ncolour = blue\n", quiet, "line 2 ('colour = blue')"},
        {"a line without =", "volume 40\n", PlayerSettings{}, "line 1 "},
        {"several bad lines are told in one", "a\nb\nvolume = 40\nc\n", quiet, "line 1 ('a') is not understood, nor are 2 more"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string complaint;
        EXPECT_EQ(host::parseSettings(c.text, complaint), c.expected);
        // An empty prefix would match any complaint at all, so the cases that expect none need a
        // comparison of their own.
        if (c.complaintStart[0] == '\0') {
            EXPECT_EQ(complaint, "");
        } else {
            // rfind with position 0 looks at the start of the string only, which makes this a test
            // for a prefix.
            EXPECT_EQ(complaint.rfind(c.complaintStart, 0), 0u) << complaint;
            EXPECT_EQ(complaint.find('\n'), std::string::npos) << "one line";
        }
    }
}

TEST(SettingsFile, ReadingGivesTheDefaultsForWhatCannotBeRead) {
    test::ScratchDir dir;
    std::string complaint;
    // Starts as true, so the check for false below shows that the call itself cleared it.
    bool unreadable = true;
    EXPECT_EQ(host::readSettingsFile((dir / "missing.conf").string(), complaint, &unreadable), PlayerSettings{});
    EXPECT_EQ(complaint, "") << "no file yet is no fault";
    EXPECT_FALSE(unreadable);

    // What is no ordinary file is told of in one line, and a fifo is never
    // opened for reading (that would wait for a writer for ever).
    std::filesystem::create_directory(dir / "folder.conf");
    ASSERT_EQ(mkfifo((dir / "fifo.conf").c_str(), 0644), 0);
    // The target is relative to the folder the link is in. What is reported for the link is the
    // kind of its target, a fifo, and not that it is a link.
    std::filesystem::create_symlink("fifo.conf", dir / "link-to-fifo.conf");
    const std::pair<const char*, const char*> others[] = {
        {"folder.conf", "is a folder"}, {"fifo.conf", "is a fifo"}, {"link-to-fifo.conf", "is a fifo"}};
    for (const auto& [name, said] : others) {
        SCOPED_TRACE(name);
        EXPECT_EQ(host::readSettingsFile((dir / name).string(), complaint, &unreadable), PlayerSettings{});
        EXPECT_EQ(complaint.rfind(said, 0), 0u) << complaint;
        EXPECT_EQ(complaint.find('\n'), std::string::npos);
        EXPECT_TRUE(unreadable) << "so it is never replaced";
    }

    // Binary rubbish, however much of it, is one line of complaint.
    std::string rubbish;
    // 7919 is odd, so every 256 steps run through all 256 byte values once, zero and LF among
    // them: i = 1 gives 239, for instance. The text therefore falls into many lines, and yet the
    // complaint must stay a single one.
    for (int i = 0; i < 100000; ++i) rubbish += static_cast<char>((i * 7919) % 256);
    test::writeFile(dir / "rubbish.conf", rubbish);
    EXPECT_EQ(host::readSettingsFile((dir / "rubbish.conf").string(), complaint, &unreadable), PlayerSettings{});
    EXPECT_FALSE(complaint.empty());
    EXPECT_EQ(complaint.find('\n'), std::string::npos) << "complaint: " << complaint;
    EXPECT_TRUE(unreadable) << "too large to be ours, so it is never replaced";
    // With only 3000 bytes of the same rubbish the file is small enough to be read line by line:
    // the volume counts, the rest is complained of, and the file may be rewritten. The LF in front
    // keeps the volume off the last line of rubbish.
    test::writeFile(dir / "rubbish.conf", rubbish.substr(0, 3000) + "\nvolume = 40\n");
    EXPECT_EQ(host::readSettingsFile((dir / "rubbish.conf").string(), complaint, &unreadable).volume, 40);
    EXPECT_EQ(complaint.find('\n'), std::string::npos) << complaint;
    EXPECT_FALSE(unreadable);
}

// Nothing but the settings file (and what the test put there) is left in
// its folder.
void expectOnlyTheFile(const std::filesystem::path& folder, const char* other = "") {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // The default empty name equals no folder entry, so without a second argument everything
        // but settings.conf is reported.
        if (entry.path().filename() == other) continue;
        EXPECT_EQ(entry.path().filename(), "settings.conf") << "left over: " << entry.path();
    }
}

TEST(SettingsFile, ARewriteChangesOnlyTheLinesOfWhatChanged) {
    // Three values differ from the defaults, but editSettings may write only those named by the
    // keys it is given. No case below names the window size, so 800x600 must not turn up in any
    // result.
    PlayerSettings changed;
    changed.volume = 90;
    changed.mute = true;
    changed.windowSize = {800, 600};
    // The key set is made by comparing the defaults with a copy in which one field differs, so it
    // names exactly that field. Sets are joined with |, as the last case does.
    const host::SettingKeys volume = host::differingSettings(PlayerSettings{}, [] {
        PlayerSettings s;
        s.volume = 90;
        return s;
    }());
    const host::SettingKeys mute = host::differingSettings(PlayerSettings{}, [] {
        PlayerSettings s;
        s.mute = true;
        return s;
    }());
    struct Case {
        const char* what;
        const char* text;
        host::SettingKeys keys;
        const char* expected;
    };
    // In the first case the later "volume = loud" is not understood, so the line that counts is
    // the one with 40, and its spaces, tab and CR survive the change to 90. A last line without an
    // end is ended before anything is added, and a blank line already there is not doubled. New
    // keys come in the order of the file, volume before mute, whatever the order in which the keys
    // were joined.
    const Case cases[] = {
        {"the player's lines stay, the value changes where it stands",
         "# my own comment\n\n  volume\t=  40 \r\nfuture-option = 7\nthis is no setting\nvolume = loud\nmute = no\n",
         volume, "# my own comment\n\n  volume\t=  90 \r\nfuture-option = 7\nthis is no setting\nvolume = loud\nmute = no\n"},
        {"of two lines the one that counts", "volume = 10\nvolume = 20\n", volume, "volume = 10\nvolume = 90\n"},
        {"a byte order mark stays", "\xEF\xBB\xBFvolume = 20\n", volume, "\xEF\xBB\xBFvolume = 90\n"},
        {"a new key at the end, commented, after a blank line", "volume = 20", mute,
         "volume = 20\n\n# Sound off: yes or no (F7 while playing).\nmute = yes\n"},
        {"a key whose only line is not understood is added", "mute = perhaps\n\n", mute | volume,
         "mute = perhaps\n\n# Volume 0 to 100 (F8 and F9 while playing).\nvolume = 90\n"
         "# Sound off: yes or no (F7 while playing).\nmute = yes\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::editSettings(c.text, changed, c.keys), c.expected);
    }
    // An empty file becomes a whole new one with the changed values only.
    PlayerSettings expected;
    expected.volume = 90;
    std::string complaint;
    EXPECT_EQ(host::editSettings("", changed, volume), host::formatSettings(expected));
    EXPECT_EQ(host::parseSettings("\xEF\xBB\xBFvolume = 90\n", complaint), expected);
    EXPECT_EQ(complaint, "") << "the byte order mark is passed over";
}
// Every setting, for a write of all of them.
constexpr host::SettingKeys kAllSettings = ~0u;

// Covers three writes in turn: into folders that do not exist yet, over a file whose mode the
// player has narrowed beside a stale temporary file, and to a path that cannot be made.
TEST(SettingsFile, WritingMakesTheFoldersKeepsTheModeAndLeavesNoTemporaryFile) {
    test::ScratchDir dir;
    const auto path = dir / "config/korvalinx/settings.conf";
    std::string error;
    ASSERT_TRUE(host::updateSettingsFile(path.string(), unusual(), kAllSettings, error)) << error;
    std::string complaint;
    EXPECT_EQ(host::readSettingsFile(path.string(), complaint), unusual());
    EXPECT_EQ(test::readFile(path), host::formatSettings(unusual())) << "a new file is the whole commented file";

    // The player's own mode stays; a temporary file of a game that was
    // killed while it wrote goes.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto stale = path.parent_path() / "settings.conf.999999999.0123abcd.tmp";
    test::writeFile(stale, "half");
    // Everything but the window size is at its default here. As all keys are written, each unusual
    // value from the first write has to go back to its default as well.
    PlayerSettings small;
    small.windowSize = {640, 480};
    ASSERT_TRUE(host::updateSettingsFile(path.string(), small, kAllSettings, error)) << error;
    EXPECT_EQ(host::readSettingsFile(path.string(), complaint), small);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    expectOnlyTheFile(path.parent_path());

    // A file where the folder should be: the write fails and says why.
    test::writeFile(dir / "blocked", "x");
    EXPECT_FALSE(host::updateSettingsFile((dir / "blocked/korvalinx/settings.conf").string(), unusual(), kAllSettings,
                                          error));
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
}

// A path may be a link, and the write has to act on what the link leads to. Where that is not an
// ordinary file, the write must refuse without making, replacing or opening anything that could
// block.
TEST(SettingsFile, ALinkHasItsTargetReplacedAndWhatIsNoFileIsLeftAlone) {
    test::ScratchDir dir;
    std::filesystem::create_directories(dir / "dotfiles");
    std::filesystem::create_directories(dir / "config");
    test::writeFile(dir / "dotfiles/settings.conf", "# mine\nvolume = 40\n");
    std::filesystem::create_symlink("../dotfiles/settings.conf", dir / "config/settings.conf");
    std::string error;
    PlayerSettings loud;
    loud.volume = 90;
    ASSERT_TRUE(host::updateSettingsFile((dir / "config/settings.conf").string(), loud, host::differingSettings(PlayerSettings{}, loud), error))
        << error;
    // Renaming a new file onto the link's own path would have turned the link into an ordinary
    // file and left the one in dotfiles with its old volume.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "config/settings.conf"));
    EXPECT_EQ(test::readFile(dir / "dotfiles/settings.conf").rfind("# mine\nvolume = 90\n", 0), 0u);
    expectOnlyTheFile(dir / "dotfiles");

    // Refused, with nothing written and nothing waited on.
    std::filesystem::create_symlink("../dotfiles/gone.conf", dir / "config/dangling.conf");
    std::filesystem::create_directory(dir / "config/folder.conf");
    ASSERT_EQ(mkfifo((dir / "config/fifo.conf").c_str(), 0644), 0);
    // Longer than any path may be: told without a folder of it made.
    const std::string tooLong = (dir / "config" / std::string(300, 'x') / "settings.conf").string();
    const std::pair<std::string, const char*> refused[] = {
        {(dir / "config/dangling.conf").string(), "leads to no file"},
        {(dir / "config/folder.conf").string(), "is a folder"},
        {(dir / "config/fifo.conf").string(), "is a fifo"},
        {tooLong, "File name too long"},
    };
    for (const auto& [path, said] : refused) {
        SCOPED_TRACE(path.substr(0, 80));
        EXPECT_FALSE(host::updateSettingsFile(path, loud, kAllSettings, error));
        EXPECT_NE(error.find(said), std::string::npos) << error;
        // The last path alone is longer than 300 bytes, so the bound keeps a message from
        // repeating such a path several times over.
        EXPECT_LT(error.size(), 400u) << error;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "config/dangling.conf"));
    EXPECT_FALSE(std::filesystem::exists(dir / "dotfiles/gone.conf"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "config/fifo.conf"));
    // A name cut to 255 letters would be the longest that could have been made. Asking for all 300
    // would be an error in itself instead of a plain no.
    EXPECT_FALSE(std::filesystem::exists(dir / "config" / std::string(300, 'x').substr(0, 255)));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir / "config")) ++entries;
    // The four are settings.conf, dangling.conf, folder.conf and fifo.conf, all put there by the
    // test.
    EXPECT_EQ(entries, 4) << "nothing was added beside them";
}

TEST(SettingsFile, AWriteThatFailsLeavesTheOldFileWhole) {
    test::ScratchDir dir;
    const auto path = dir / "settings.conf";
    std::string error;
    ASSERT_TRUE(host::updateSettingsFile(path.string(), unusual(), kAllSettings, error)) << error;
    const std::string before = test::readFile(path);

    // The disk takes no more than 100 bytes of a file: the write stops
    // halfway, as on a full disk.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    small.rlim_cur = 100;
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit return an
    // error that the code can handle, so this has to come before the limit is set.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = host::updateSettingsFile(path.string(), PlayerSettings{}, kAllSettings, error);
    // The limit holds for every file the process writes, so it is lifted before the checks, whose
    // output may itself go to a file, and before the signal gets its old handler back.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::readFile(path), before);
    expectOnlyTheFile(dir.path());
}

TEST(SettingsFile, OnlyWhatThePlayerChangedIsKept) {
    test::ScratchDir dir;
    const auto path = dir / "settings.conf";
    // The keeper is told the file said volume 70, though no file exists. The first write must
    // therefore show the default volume, neither this 70 nor the 20 of the command line.
    PlayerSettings fromFile;
    fromFile.volume = 70;
    host::SettingsFileKeeper keeper("test", path.string(), fromFile);

    // This run: fullscreen, square pixels and volume 20 from the command line.
    PlayerSettings now = fromFile;
    now.fullscreen = true;
    now.aspect = host::Aspect::Square;
    now.volume = 20;
    now.mute = true;
    // The whole current state is handed over, but the first argument says which setting the player
    // touched. Fullscreen, aspect and volume differ from the file as well and must not be taken
    // along.
    keeper.playerChanged(host::PlayerChange::Mute, now);
    std::string complaint;
    PlayerSettings kept = host::readSettingsFile(path.string(), complaint);
    PlayerSettings expected;
    expected.mute = true;
    EXPECT_EQ(kept, expected) << "the mute only (the file was missing)";

    now.volume = 30;
    now.mute = false;
    // Reported as a volume change only, yet the mute that was kept before has gone off with it,
    // and the file must follow in both.
    keeper.playerChanged(host::PlayerChange::Volume, now);
    now.windowSize = {1000, 700};
    keeper.playerChanged(host::PlayerChange::WindowSize, now);
    expected.volume = 30;
    expected.mute = false;
    expected.windowSize = {1000, 700};
    EXPECT_EQ(host::readSettingsFile(path.string(), complaint), expected);

    now.fullscreen = false;
    // Turning fullscreen off brings it back to what the file already says, so the file reads the
    // same as before. The square aspect is never reported as a change and so never appears.
    keeper.playerChanged(host::PlayerChange::Fullscreen, now);
    EXPECT_EQ(host::readSettingsFile(path.string(), complaint), expected) << "fullscreen was never kept on";
}

TEST(SettingsFile, TwoGamesAtOnceNeverUndoEachOthersChanges) {
    test::ScratchDir dir;
    const auto path = dir / "settings.conf";
    test::writeFile(path, "volume = 100\nmute = no\n");
    std::string complaint;
    const PlayerSettings atStart = host::readSettingsFile(path.string(), complaint);
    host::SettingsFileKeeper first("first", path.string(), atStart);
    host::SettingsFileKeeper second("second", path.string(), atStart);

    PlayerSettings firstNow = atStart;
    firstNow.volume = 90;
    first.playerChanged(host::PlayerChange::Volume, firstNow);
    // The second game still believes the volume is 100. Writing its whole state would undo the
    // first game's 90, so it may change the mute line only.
    PlayerSettings secondNow = atStart;
    secondNow.mute = true;
    second.playerChanged(host::PlayerChange::Mute, secondNow);
    EXPECT_EQ(test::readFile(path), "volume = 90\nmute = yes\n");
    // And a change the player edited in meanwhile stays too.
    test::writeFile(path, "volume = 90\nmute = yes\nfullscreen = yes\n");
    // secondNow still has fullscreen off, while the file now says yes. Only the reported mute may
    // be written from this outdated copy.
    secondNow.mute = false;
    second.playerChanged(host::PlayerChange::Mute, secondNow);
    EXPECT_EQ(test::readFile(path), "volume = 90\nmute = no\nfullscreen = yes\n");
}

TEST(SettingsFile, ChangesThatCouldNotBeWrittenReachTheFileLater) {
    test::ScratchDir dir;
    const auto path = dir / "settings.conf";
    // A folder in the place of the file makes updates fail without harm to anything. It is empty,
    // so the plain remove below can clear the way.
    std::filesystem::create_directory(path);
    host::SettingsFileKeeper keeper("test", path.string(), PlayerSettings{}, true);
    PlayerSettings now;
    now.volume = 50;
    keeper.playerChanged(host::PlayerChange::Volume, now);
    EXPECT_TRUE(std::filesystem::is_directory(path)) << "left alone";
    std::filesystem::remove(path);
    now.mute = true;
    // Only the mute is reported this time. That the volume arrives too shows that the keeper
    // remembers a change until a write of it succeeds.
    keeper.playerChanged(host::PlayerChange::Mute, now);
    std::string complaint;
    EXPECT_EQ(host::readSettingsFile(path.string(), complaint), now) << "the volume as well as the mute";
}

// Sets an environment variable for the length of a scope.
class ScopedEnv {
public:
    // A null value means the variable is unset for the scope, which differs from setting it to "".
    // The old value is copied before the change, because the text getenv points to may not outlast
    // a setenv.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Tells a variable that was unset from one that was empty: the first is removed again, the
    // second gets its empty text back.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // The pointer is kept, not the text, so the name must outlive the object. String literals do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsFile, ItsPlaceFollowsTheBaseDirectoryRules) {
    struct Case {
        const char* config;
        const char* home;
        const char* path;
    };
    // Only an absolute XDG_CONFIG_HOME is followed. Unset, empty and relative values all fall back
    // to .config under HOME, and with neither variable there is no place at all, told by an empty
    // path.
    const Case cases[] = {
        {"/cfg", "/home/p", "/cfg/korvalinx/settings.conf"},
        {nullptr, "/home/p", "/home/p/.config/korvalinx/settings.conf"},
        {"", "/home/p", "/home/p/.config/korvalinx/settings.conf"},
        {"relative/cfg", "/home/p", "/home/p/.config/korvalinx/settings.conf"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "XDG_CONFIG_HOME " << (c.config ? c.config : "unset") << ", HOME "
                                        << (c.home ? c.home : "unset"));
        // Both objects end with each turn of the loop, so every case starts from the environment
        // the test was run in.
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(host::settingsFilePath(), c.path);
    }
}

}  // namespace

namespace {

// Three games change one setting each, many times over, all at the same
// moment: each game's last value of its setting is in the file afterwards.
TEST(SettingsFile, GamesChangingSettingsAtOnceEachKeepTheirLastChange) {
    test::ScratchDir dir;
    const auto path = dir / "settings.conf";
    test::writeFile(path, "# mine\nvolume = 100\nmute = no\nfullscreen = no\n");
    // Must be even: the mute and fullscreen games write yes on even turns, so their last value is
    // yes, which differs from the no the file starts with.
    constexpr int kChanges = 60;
    std::vector<pid_t> games;
    for (int game = 0; game < 3; ++game) {
        // The parent notes the child and goes on to start the next one. The child falls through to
        // the code below and never comes back to the loop.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid > 0) {
            games.push_back(pid);
            continue;
        }
        std::string complaint;
        // Each game reads for itself, so its copy of the other games' settings soon grows old.
        // None of that may be written back.
        const PlayerSettings atStart = host::readSettingsFile(path.string(), complaint);
        host::SettingsFileKeeper keeper("game", path.string(), atStart);
        PlayerSettings now = atStart;
        for (int k = 1; k <= kChanges; ++k) {
            if (game == 0) {
                now.volume = k;
                keeper.playerChanged(host::PlayerChange::Volume, now);
            } else if (game == 1) {
                now.mute = k % 2 == 0;
                keeper.playerChanged(host::PlayerChange::Mute, now);
            } else {
                now.fullscreen = k % 2 == 0;
                keeper.playerChanged(host::PlayerChange::Fullscreen, now);
            }
        }
        // Leaves without running destructors, exit handlers or the rest of the test program, so
        // the child's copy of dir is not destroyed while the other games still use the folder, and
        // buffered output inherited from the parent is not printed twice.
        _exit(0);
    }
    // The file is read only after all three have ended, and a game that crashed or failed is
    // noticed here by its status.
    for (pid_t pid : games) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The volume game never touched the mute (it was off all along).
    std::string complaint;
    const PlayerSettings after = host::readSettingsFile(path.string(), complaint);
    EXPECT_EQ(complaint, "");
    EXPECT_EQ(after.volume, kChanges);
    EXPECT_TRUE(after.mute);
    EXPECT_TRUE(after.fullscreen);
    EXPECT_EQ(test::readFile(path).rfind("# mine\n", 0), 0u) << "the player's own line stays";
    expectOnlyTheFile(dir.path());
}

// A file as large as the games read stays one they read: an edit that would
// make it larger is refused, and the file is left as it is.
TEST(SettingsFile, NeverGrowsPastWhatTheGamesReadBack) {
    struct Case {
        size_t commentBytes;  // of the player's own comment line, LF included
        bool written;
    };
    const std::string settingLines = "volume = 100\nmute = no\n";
    // The setting lines take 23 bytes. A comment of 65513 makes 65536 in all, and the longer "yes"
    // would make 65537: refused. One byte less gives 65535 before and 65536 after, which is still
    // allowed, so the limit itself is a valid size.
    for (const Case c : {Case{65536 - settingLines.size(), false}, Case{65536 - settingLines.size() - 1, true},
                         Case{1000, true}}) {
        test::ScratchDir dir;
        const auto path = dir / "settings.conf";
        // The # and the LF are two of the comment's bytes, which leaves commentBytes - 2 for the
        // filling.
        const std::string before = "#" + std::string(c.commentBytes - 2, 'x') + "\n" + settingLines;
        test::writeFile(path, before);
        std::string complaint;
        PlayerSettings settings = host::readSettingsFile(path.string(), complaint);
        // Even the file of exactly 65536 bytes has to be read without complaint, or the refusal
        // below would not be about growth.
        ASSERT_EQ(complaint, "") << before.size();
        settings.mute = true;  // "no" becomes "yes": one byte more
        std::string error;
        EXPECT_EQ(host::updateSettingsFile(path.string(), settings, host::differingSettings(PlayerSettings{}, settings),
                                           error),
                  c.written)
            << before.size();
        if (!c.written) {
            EXPECT_NE(error.find("would grow past 65536 bytes"), std::string::npos) << error;
            EXPECT_EQ(test::readFile(path), before);
        }
        EXPECT_EQ(host::readSettingsFile(path.string(), complaint).mute, c.written) << before.size();
        EXPECT_EQ(complaint, "") << "every file the games write, they read back";
    }
}

// A settings file with a second name (a hard link, as a dotfile manager
// makes): a change reaches both names, and a write that fails leaves both
// as they were.
TEST(SettingsFile, AFileOfSeveralNamesKeepsThemTheSame) {
    test::ScratchDir dir;
    const auto path = dir / "settings.conf";
    const auto other = dir / "kept-elsewhere.conf";
    test::writeFile(path, "# mine\nvolume = 100\n");
    // A rename over one name would give it a new file and leave the other name with the old text.
    // The change therefore has to be made in the file both names share, and the link count of 2
    // afterwards shows that they still share it.
    std::filesystem::create_hard_link(path, other);
    PlayerSettings settings;
    settings.volume = 40;
    std::string error;
    ASSERT_TRUE(host::updateSettingsFile(path.string(), settings, host::differingSettings(PlayerSettings{}, settings),
                                         error))
        << error;
    EXPECT_EQ(test::readFile(path), "# mine\nvolume = 40\n");
    EXPECT_EQ(test::readFile(other), "# mine\nvolume = 40\n");
    EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);

    // A disk that takes no more than 30 bytes of a file.
    bool written = true;
    {
        // The present 19 bytes fit under the limit, but all the unusual settings do not: the
        // window size line alone adds 23. The limit ends with this block, before the checks.
        const test::FileSizeLimit fullDisk(30);
        written = host::updateSettingsFile(path.string(), unusual(), kAllSettings, error);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(test::readFile(path), "# mine\nvolume = 40\n");
    EXPECT_EQ(std::filesystem::hard_link_count(path), 2u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

// While a change waits for another game's lock on the settings folder, the
// window goes on answering (the lock's wait service runs), and a change the
// player makes meanwhile reaches the file with the first once the lock is
// let go.
TEST(SettingsFile, AChangeMadeWhileASaveWaitsForTheLockIsKeptToo) {
    test::ScratchDir dir;
    const auto path = dir / "settings.conf";
    test::writeFile(path, "volume = 100\nmute = no\n");
    // A flock belongs to the open file description, not to the process, so this separate opening
    // of the folder shuts the keeper out just as another game would.
    const int otherGame = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(otherGame, 0);
    ASSERT_EQ(flock(otherGame, LOCK_EX), 0);
    std::string complaint;
    host::SettingsFileKeeper keeper("test", path.string(), host::readSettingsFile(path.string(), complaint));
    PlayerSettings now;
    int waits = 0;
    // Called on each wait for the lock in place of a pause, so the test takes no real time. It
    // holds references to locals of this test and must be taken out again before they are gone.
    host::setSaveLockWaitService([&](std::chrono::milliseconds) {
        ++waits;
        if (waits == 1) {
            now.mute = true;  // F7 while the volume waits
            // This call runs inside the outer playerChanged that is still waiting. It must only
            // note the mute and return: the lock is still held, and the check below would see any
            // write.
            keeper.playerChanged(host::PlayerChange::Mute, now);
            EXPECT_EQ(test::readFile(path), "volume = 100\nmute = no\n") << "written while the lock is held";
        }
        // The outer save gets the lock after its third wait, so the count stays at 3, and it must
        // then write both the volume and the mute noted during the first wait.
        if (waits == 3) flock(otherGame, LOCK_UN);
    });
    now.volume = 50;
    keeper.playerChanged(host::PlayerChange::Volume, now);
    host::setSaveLockWaitService(nullptr);
    close(otherGame);
    EXPECT_EQ(waits, 3);
    EXPECT_EQ(test::readFile(path), "volume = 50\nmute = yes\n");
}

}  // namespace
