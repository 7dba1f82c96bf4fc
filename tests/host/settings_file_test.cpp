// The settings file: what is read from good, damaged and missing files, that
// a write replaces the file whole or not at all, and that only what the
// player changed in the window is kept, never what the command line set.
#include "host/player_settings.h"
#include "host/settings_file.h"
#include "support/game_runner.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using host::PlayerSettings;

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

TEST(SettingsFile, WhatIsWrittenReadsBackTheSameAndIsCommented) {
    for (const PlayerSettings& settings : {PlayerSettings{}, unusual()}) {
        const std::string text = host::formatSettings(settings);
        std::string complaint;
        EXPECT_EQ(host::parseSettings(text, complaint), settings);
        EXPECT_EQ(complaint, "");
        EXPECT_NE(text.find("\n# "), std::string::npos) << "a person can read what each line means";
    }
    // The defaults as the games write them.
    const std::string text = host::formatSettings(PlayerSettings{});
    for (const char* line : {"\nfullscreen = no\n", "\nwindow-size = 960x720\n", "\nscaling = sharp\n",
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
        if (c.complaintStart[0] == '\0') {
            EXPECT_EQ(complaint, "");
        } else {
            EXPECT_EQ(complaint.rfind(c.complaintStart, 0), 0u) << complaint;
            EXPECT_EQ(complaint.find('\n'), std::string::npos) << "one line";
        }
    }
}

TEST(SettingsFile, ReadingGivesTheDefaultsForWhatCannotBeRead) {
    test::ScratchDir dir;
    std::string complaint;
    EXPECT_EQ(host::readSettingsFile((dir / "missing.conf").string(), complaint), PlayerSettings{});
    EXPECT_EQ(complaint, "") << "no file yet is no fault";

    std::filesystem::create_directory(dir / "folder.conf");
    EXPECT_EQ(host::readSettingsFile((dir / "folder.conf").string(), complaint), PlayerSettings{});
    EXPECT_NE(complaint.find("cannot be read"), std::string::npos) << complaint;

    // Binary rubbish, however much of it, is one line of complaint.
    std::string rubbish;
    for (int i = 0; i < 100000; ++i) rubbish += static_cast<char>((i * 7919) % 256);
    test::writeFile(dir / "rubbish.conf", rubbish);
    EXPECT_EQ(host::readSettingsFile((dir / "rubbish.conf").string(), complaint), PlayerSettings{});
    EXPECT_FALSE(complaint.empty());
    EXPECT_EQ(complaint.find('\n'), std::string::npos) << "complaint: " << complaint;
    test::writeFile(dir / "rubbish.conf", rubbish.substr(0, 3000) + "\nvolume = 40\n");
    EXPECT_EQ(host::readSettingsFile((dir / "rubbish.conf").string(), complaint).volume, 40);
    EXPECT_EQ(complaint.find('\n'), std::string::npos) << complaint;
}

// Nothing but the settings file is left in its folder.
void expectOnlyTheFile(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "settings.conf") << "left over: " << entry.path();
}

TEST(SettingsFile, WritingMakesTheFoldersAndLeavesNoTemporaryFile) {
    test::ScratchDir dir;
    const auto path = dir / "config/korvalinx/settings.conf";
    std::string error;
    ASSERT_TRUE(host::writeSettingsFile(path.string(), unusual(), error)) << error;
    std::string complaint;
    EXPECT_EQ(host::readSettingsFile(path.string(), complaint), unusual());
    ASSERT_TRUE(host::writeSettingsFile(path.string(), PlayerSettings{}, error)) << error;
    EXPECT_EQ(host::readSettingsFile(path.string(), complaint), PlayerSettings{});
    expectOnlyTheFile(path.parent_path());

    // A file where the folder should be: the write fails and says why.
    test::writeFile(dir / "blocked", "x");
    EXPECT_FALSE(host::writeSettingsFile((dir / "blocked/korvalinx/settings.conf").string(), unusual(), error));
    EXPECT_NE(error.find("blocked"), std::string::npos) << error;
}

TEST(SettingsFile, AWriteThatFailsLeavesTheOldFileWhole) {
    test::ScratchDir dir;
    const auto path = dir / "settings.conf";
    std::string error;
    ASSERT_TRUE(host::writeSettingsFile(path.string(), unusual(), error)) << error;
    const std::string before = test::readFile(path);

    // The disk takes no more than 100 bytes of a file: the write stops
    // halfway, as on a full disk.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = 100;
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = host::writeSettingsFile(path.string(), PlayerSettings{}, error);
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
    PlayerSettings fromFile;
    fromFile.volume = 70;
    host::SettingsFileKeeper keeper("test", path.string(), fromFile);

    // This run: fullscreen, square pixels and volume 20 from the command line.
    PlayerSettings now = fromFile;
    now.fullscreen = true;
    now.aspect = host::Aspect::Square;
    now.volume = 20;
    now.mute = true;
    keeper.playerChanged(host::PlayerChange::Mute, now);
    std::string complaint;
    PlayerSettings kept = host::readSettingsFile(path.string(), complaint);
    PlayerSettings expected = fromFile;
    expected.mute = true;
    EXPECT_EQ(kept, expected) << "the mute only";

    now.volume = 30;
    now.mute = false;
    keeper.playerChanged(host::PlayerChange::Volume, now);
    now.windowSize = {1000, 700};
    keeper.playerChanged(host::PlayerChange::WindowSize, now);
    expected.volume = 30;
    expected.mute = false;
    expected.windowSize = {1000, 700};
    EXPECT_EQ(host::readSettingsFile(path.string(), complaint), expected);

    now.fullscreen = false;
    keeper.playerChanged(host::PlayerChange::Fullscreen, now);
    EXPECT_EQ(host::readSettingsFile(path.string(), complaint), expected) << "fullscreen was never kept on";
}

// Sets an environment variable for the length of a scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsFile, ItsPlaceFollowsTheBaseDirectoryRules) {
    struct Case {
        const char* config;
        const char* home;
        const char* path;
    };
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
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(host::settingsFilePath(), c.path);
    }
}

}  // namespace
