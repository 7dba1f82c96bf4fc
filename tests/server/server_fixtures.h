// SPDX-License-Identifier: GPL-3.0-or-later
// What the server's tests share: recordings made here in the format the
// games write, a PostgreSQL server of their own, and the server program
// started as a player would start it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace serverTest {

// A recording of program (this version) with the given events: its program
// line, start time, settings (file lines and the like), the events and its
// end line with the digest of all before.
std::string sealed(const std::string& program, const std::string& events, const std::string& settings = "");
// The same as recorded by another version.
std::string sealedBy(const std::string& version, const std::string& program, const std::string& events,
                     const std::string& settings);
// The same without the program line, or without the end line.
std::string sealedWithout(const std::string& program, const std::string& events);
std::string unsealed(const std::string& program, const std::string& events, const std::string& settings = "");
// text with the first `from` replaced by `to`.
std::string changed(std::string text, const std::string& from, const std::string& to);
// The end line made again for text whose end line was removed or changed:
// what someone who edits a recording on purpose sends.
std::string resealed(const std::string& text);

// korvalin.bst with ten empty places of 0 seconds: any run enters it.
std::string emptyHighScores();

// A korvalinx session: one run started from the menu, the ball left
// standing, and the name typed into the table (a table of 0 seconds, so
// that the short run enters it); then the menu ends the program.
std::string korvalinxSession(const std::string& typedName, const std::string& table = emptyHighScores());
// A korvalinx-classic session in a folder without a list: one run, the
// name typed at place 1 of a new list, the intro ended.
std::string classicSession(const std::string& typedName);

// A PostgreSQL server for the tests of one program, started by the first
// call in a folder of its own (as nobody when the tests run as root) and
// stopped at the end. Empty when PostgreSQL is not installed (the caller
// skips).
class Postgres {
public:
    static Postgres* shared();
    // A fresh database on it; its URL.
    std::string newDatabase();
    // Stops and starts the server, for a database that cannot be reached.
    void stop();
    void start();
    ~Postgres();

private:
    Postgres() = default;
    bool init();
    std::string binary(const std::string& name) const;
    int runAsOwner(const std::vector<std::string>& command) const;

    std::filesystem::path folder_;
    std::string bin_;
    int databases_ = 0;
};

// The two databases the world table runs on, each test of the server on both.
enum class Kind { Sqlite, Postgres };
std::string kindName(Kind kind);

class ServerFolder;
// A fresh database of that kind: a file in folder, or a database on the
// shared PostgreSQL server. Empty when PostgreSQL is not installed (the
// caller skips).
std::string freshDatabase(Kind kind, const ServerFolder& folder);

// korvalinx-server started with the options on a free port, as nobody when
// the tests run as root; waits until it listens.
class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& options);
    // The same of another copy of the program.
    ServerProcess(const std::vector<std::string>& options, const std::string& program);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Ends it with SIGKILL, at once.
    void killHard();
    // What it wrote to standard error.
    std::string errorOutput() const;

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::filesystem::path errorFile_;
};

// The server program as built, with the replayer program beside it; and a
// copy of it alone, without the replayer.
const std::string& serverProgram();
const std::string& serverProgramAlone();
// The processes whose parent is pid.
std::vector<pid_t> childrenOf(pid_t pid);

// A folder under /tmp that the server, run as nobody, may write in.
class ServerFolder {
public:
    ServerFolder();
    ~ServerFolder();
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace serverTest
