// SPDX-License-Identifier: GPL-3.0-or-later
#include "server_fixtures.h"

#include "support/recordings.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <iterator>
#include <mutex>
#include <cstdlib>
#include <fstream>
#include <sstream>

// Builds what the server tests run on: recordings as text, folders under /tmp, a PostgreSQL
// cluster and the server as a child process. Under root the programs are started through setpriv
// as nobody and the folders are handed to that user, since PostgreSQL refuses to run as root. One
// cluster is made at the first call of shared() and serves the whole test program, with a new
// database for each request. A ServerProcess learns its port from the first line the child prints,
// so its constructor returns once that line came or the child closed its output.
extern char** environ;

namespace serverTest {

namespace fs = std::filesystem;

namespace {

bool runningAsRoot() { return geteuid() == 0; }

// The settings follow as they are, so they must be whole lines with their newlines. The first line
// names program and version even when the program line is left out.
std::string header(const std::string& program, bool withProgram, const std::string& settings,
                   const std::string& version = KL_VERSION) {
    std::string text = "# A session of " + program + " " + version + ", made by the server's tests.\n";
    if (withProgram) text += "program " + program + " " + version + "\n";
    text += "start 12:00:00\nmouse yes\njoystick yes\n" + settings;
    return text;
}

// The owner of the folders the server and PostgreSQL run in.
void handToNobody(const fs::path& path) {
    // Without root the programs run as the current user, who already owns the folder.
    if (!runningAsRoot()) return;
    const passwd* user = getpwnam("nobody");
    if (!user || chown(path.c_str(), user->pw_uid, user->pw_gid) != 0)
        ADD_FAILURE() << "cannot hand " << path << " to nobody";
}

fs::path reachableFolder(const char* stem) {
    std::string pattern = std::string("/tmp/") + stem + "-XXXXXX";
    // mkdtemp writes the final name into the string, which is why it gets writable data.
    if (!mkdtemp(pattern.data())) {
        ADD_FAILURE() << "cannot make " << pattern;
        return {};
    }
    // mkdtemp makes the folder with mode 0700; other users have to be able to enter it and run the
    // programs copied there.
    chmod(pattern.c_str(), 0755);
    handToNobody(pattern);
    return pattern;
}

// Runs argv (as nobody when root and asked), waits, returns the status.
int runCommand(std::vector<std::string> argv, bool asOwner, const fs::path& output = "/dev/null") {
    // setpriv changes the user and then becomes the command by exec, so the pid and the exit
    // status are the command's own.
    if (asOwner && runningAsRoot())
        argv.insert(argv.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"});
    std::vector<char*> words;
    for (std::string& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Appended, so that several commands can share a log. The file is opened before setpriv runs,
    // thus with the rights of the test program.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    // A command that could not be spawned and one ended by a signal both give -1; the callers here
    // just ask whether it is 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folders of the copies below, removed when the test program ends
// (every test is a program of its own, and each copy is some 50 MB).
struct CopiesRemovedAtExit {
    std::vector<fs::path> folders;
    pid_t owner = getpid();  // not by a forked child that ends
    ~CopiesRemovedAtExit() {
        if (getpid() != owner) return;
        for (const fs::path& folder : folders) {
            // With an error code remove_all reports a failure instead of throwing, and an
            // exception leaving a destructor would end the program.
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }
};

// A copy of the programs in a folder nobody can reach: the build folder may
// lie where nobody cannot (a root's home).
std::string copiedPrograms(const char* stem, const std::vector<std::string>& programs) {
    static std::mutex copying;
    static CopiesRemovedAtExit copies;
    // serverProgram() and serverProgramAlone() have separate statics, so two threads may get here
    // at once and add to the same list.
    std::lock_guard<std::mutex> lock(copying);
    const fs::path folder = reachableFolder(stem);
    // Noted before the copying, so that the folder is removed even when copy_file throws.
    copies.folders.push_back(folder);
    for (const std::string& program : programs) {
        const fs::path copy = folder / fs::path(program).filename();
        fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
        chmod(copy.c_str(), 0755);
    }
    // Holds only if the list of programs has one with this file name, as both callers see to.
    return (folder / "korvalinx-server").string();
}

}  // namespace

// Root's runs use a copy, with the replayer program beside it as in the
// build folder.
const std::string& serverProgram() {
    static const std::string path =
        runningAsRoot() ? copiedPrograms("korvalinx-server-exe", {KORVALINX_SERVER_EXE, KORVALINX_REPLAYER_EXE})
                        : std::string(KORVALINX_SERVER_EXE);
    return path;
}

// Copied without root too, because the point is a folder that has no replayer program beside the
// server.
const std::string& serverProgramAlone() {
    static const std::string path = copiedPrograms("korvalinx-server-alone", {KORVALINX_SERVER_EXE});
    return path;
}

std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // The process may have ended since the folder was listed; the text is then empty, no
        // parenthesis is found and the entry is passed over.
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // pid (comm) state ppid ...: comm may hold blanks and parentheses.
        const size_t close = text.rfind(')');
        if (close == std::string::npos) continue;
        // For "12 (a) b) S 7 ..." the rest after the last parenthesis is " S 7 ...", which gives
        // the state S and the parent 7.
        std::istringstream rest(text.substr(close + 1));
        std::string state;
        pid_t parent = 0;
        if (rest >> state >> parent && parent == pid) children.push_back(std::stoi(name));
    }
    return children;
}

// The end line is made last, over the finished text. A test that alters the result with changed()
// needs resealed() for an end line that fits again.
std::string sealed(const std::string& program, const std::string& events, const std::string& settings) {
    return test::withEndLine(header(program, true, settings) + events);
}

std::string sealedBy(const std::string& version, const std::string& program, const std::string& events,
                     const std::string& settings) {
    return test::withEndLine(header(program, true, settings, version) + events);
}

std::string sealedWithout(const std::string& program, const std::string& events) {
    return test::withEndLine(header(program, false, "") + events);
}

std::string unsealed(const std::string& program, const std::string& events, const std::string& settings) {
    return header(program, true, settings) + events;
}

std::string changed(std::string text, const std::string& from, const std::string& to) {
    // Just the first place is changed. If there is none, the test fails but goes on with the text
    // as it was.
    const size_t at = text.find(from);
    if (at == std::string::npos) {
        ADD_FAILURE() << "no " << from << " to change";
        return text;
    }
    return text.replace(at, from.size(), to);
}

std::string resealed(const std::string& text) {
    // Searched from the back, so that the same words earlier in the text do not cut it short. Text
    // without an end line is kept whole and gets one.
    const size_t end = text.rfind("end sha256 ");
    return test::withEndLine(text.substr(0, end == std::string::npos ? text.size() : end));
}

std::string emptyHighScores() {
    std::string table;
    for (int i = 0; i < 10; ++i) table += "\"          \",0\r\n";
    return table;
}

// The name becomes part of an event line, so a newline in it would begin another event.
std::string korvalinxSession(const std::string& typedName, const std::string& table) {
    // The title, the menu's first entry; the ball standing still is hit
    // within three seconds, and the table asks for the name at 7 s.
    return sealed("korvalinx",
                  "at 1 key Enter\nat 2 key Enter\nat 8 type " + typedName + "\nat 8.5 key Enter\nat 10 key Esc\n",
                  test::carriedWhole("korvalin.bst", table) + test::carriedNone("korvalin.ttl"));
}

std::string classicSession(const std::string& typedName) {
    return sealed("korvalinx-classic",
                  "at 0.5 key Enter\nat 5 type " + typedName + "\nat 5 key Enter\nat 6 key x\nat 7 key Esc\n",
                  test::carriedNone("korva.bst"));
}

// ---- PostgreSQL

Postgres* Postgres::shared() {
    // Tried once for the whole program: a null result is kept as well, and later calls return it
    // without another search.
    static Postgres* server = [] {
        auto* made = new Postgres();
        if (!made->init()) {
            delete made;
            return static_cast<Postgres*>(nullptr);
        }
        // Stopped as the test program ends.
        std::atexit([] { delete shared(); });
        return made;
    }();
    return server;
}

std::string Postgres::binary(const std::string& name) const { return bin_ + "/" + name; }

int Postgres::runAsOwner(const std::vector<std::string>& command) const {
    return runCommand(command, true, folder_ / "log.txt");
}

bool Postgres::init() {
    // The newest version found is taken. With none installed init returns false without a failure,
    // which lets tests skip, while an initdb that fails is reported.
    for (const char* version : {"17", "16", "15", "14", "13"}) {
        const std::string bin = std::string("/usr/lib/postgresql/") + version + "/bin";
        if (access((bin + "/initdb").c_str(), X_OK) == 0) {
            bin_ = bin;
            break;
        }
    }
    if (bin_.empty()) return false;
    folder_ = reachableFolder("korvalinx-pg");
    const fs::path data = folder_ / "data";
    fs::create_directory(data);
    // PostgreSQL refuses a data folder that others can write to or that belongs to another user.
    chmod(data.c_str(), 0700);
    handToNobody(data);
    // With trust the server asks for no password, and the connection strings below carry none.
    // No-sync saves time on data that is thrown away.
    if (runAsOwner({binary("initdb"), "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8", "--locale=C",
                    "--no-sync"}) != 0) {
        ADD_FAILURE() << "initdb failed: " << std::ifstream(folder_ / "log.txt").rdbuf();
        return false;
    }
    start();
    return true;
}

void Postgres::start() {
    // Only its socket in the folder: no port of the machine is taken.
    const std::string options = "-k " + folder_.string() + " -c listen_addresses=''";
    // Waits until the server takes connections, so newDatabase can connect straight after.
    if (runAsOwner({binary("pg_ctl"), "-D", folder_ / "data", "-o", options, "-l", folder_ / "server.log", "-w",
                    "start"}) != 0)
        ADD_FAILURE() << "PostgreSQL does not start: " << std::ifstream(folder_ / "server.log").rdbuf();
}

// Ends open sessions but shuts down in order and leaves the data, so start() can follow on the
// same folder.
void Postgres::stop() { runAsOwner({binary("pg_ctl"), "-D", folder_ / "data", "-m", "fast", "-w", "stop"}); }

Postgres::~Postgres() {
    // Immediate skips the orderly shutdown, as the data is deleted next; the wait keeps the server
    // from still using the folder then.
    runAsOwner({binary("pg_ctl"), "-D", folder_ / "data", "-m", "immediate", "-w", "stop"});
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string Postgres::newDatabase() {
    // The counter keeps the names apart, as in world1_4242. Lower-case letters, digits and an
    // underscore need no quoting in the SQL below.
    const std::string name = "world" + std::to_string(++databases_) + "_" + std::to_string(getpid());
    const std::string socket = "host=" + folder_.string() + " user=postgres";
    if (runCommand({binary("psql"), "-X", "-q", "-d", "dbname=postgres " + socket, "-c", "CREATE DATABASE " + name},
                   false, folder_ / "psql.log") != 0)
        ADD_FAILURE() << "cannot make database " << name;
    // The URL has no host before the path; a host parameter that begins with a slash makes libpq
    // use the socket in that folder.
    return "postgresql:///" + name + "?host=" + folder_.string() + "&user=postgres";
}

// ---- The server program

std::string kindName(Kind kind) { return kind == Kind::Sqlite ? "Sqlite" : "Postgres"; }

std::string freshDatabase(Kind kind, const ServerFolder& folder) {
    if (kind == Kind::Sqlite) return (folder / "world.db").string();
    Postgres* postgres = Postgres::shared();
    return postgres ? postgres->newDatabase() : std::string();
}

ServerFolder::ServerFolder() : path_(reachableFolder("korvalinx-world")) {}

ServerFolder::~ServerFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

ServerProcess::ServerProcess(const std::vector<std::string>& options) : ServerProcess(options, serverProgram()) {}

ServerProcess::ServerProcess(const std::vector<std::string>& options, const std::string& program) {
    static std::atomic<int> count{0};
    errorFile_ = fs::temp_directory_path() / ("korvalinx-server-" + std::to_string(getpid()) + "-" +
                                              std::to_string(++count) + ".err");
    std::vector<std::string> argv;
    // As setpriv becomes the server by exec, pid_ is the server's own pid and the signals below
    // reach it directly.
    if (runningAsRoot()) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
    argv.push_back(program);
    // Port 0 lets the system pick a free port, so servers of several tests can run side by side.
    argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<char*> words;
    for (std::string& word : argv) words.push_back(word.data());
    words.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int failed = posix_spawnp(&pid_, words[0], &actions, nullptr, words.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this end still open, the read below would wait forever on a server that ended without
    // printing a line.
    close(out[1]);
    if (failed != 0) {
        close(out[0]);
        // posix_spawnp leaves the pid undefined when it fails; -1 keeps the destructor from
        // sending a signal.
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << program;
        return;
    }
    // Its first line names the port; it comes once the server listens.
    std::string line;
    char c = 0;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const size_t colon = line.rfind(':');
    const size_t slash = line.find('/', colon == std::string::npos ? 0 : colon);
    if (colon == std::string::npos || slash == std::string::npos) {
        ADD_FAILURE() << "the server did not start: " << line << errorOutput();
        return;
    }
    port_ = std::stoi(line.substr(colon + 1, slash - colon - 1));
}

void ServerProcess::killHard() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    int status = 0;
    // Waiting makes sure the process is gone, and with it its hold on the database, before a
    // caller opens that again. The pid of -1 then makes a second call and the destructor leave it
    // alone.
    waitpid(pid_, &status, 0);
    pid_ = -1;
    port_ = 0;
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) {
        // SIGTERM lets the server shut down by itself, and the wait has no time limit. A
        // ServerFolder declared before the process is removed after this.
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    std::error_code ignored;
    fs::remove(errorFile_, ignored);
}

std::string ServerProcess::errorOutput() const {
    // Read anew at each call, so it gives what the server has written up to now; it works after
    // killHard too, as the file stays until the destructor.
    std::ifstream in(errorFile_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace serverTest
