// SPDX-License-Identifier: GPL-3.0-or-later
// The replay workers with jobs made to misbehave: each runs in a fresh
// process with clean globals, and one that crashes, spins, sleeps, eats
// memory or reaches for files harms nothing and is told apart.
#include "server/replay_pool.h"

#include "server/replay_job.h"
#include "server_fixtures.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Ending = server::ReplayOutcome::Ending;

// Pools of worker processes are given a job whose request word picks how it behaves, and the tests
// compare the ending, answer and times that run() reports. The fixture starts a pool of three
// workers with tight limits for its tests; the later tests start pools of their own, some from the
// replayer program instead of a fork. Several of those count the children of this process, so they
// need a process with no other children running. The last tests check how the replayer takes its
// arguments and its control socket.
int timesRun = 0;  // a global of the job's, as the games keep their state

// Runs in a worker's process, so what it does to globals, memory or descriptors stays there. A
// request that is none of the words is answered with its length, which shows that it arrived whole
// without sending it back.
std::string job(const std::string& request) {
    ++timesRun;
    if (request == "count") return std::to_string(timesRun);
    if (request == "crash") std::abort();
    if (request == "spin") {
        // Volatile keeps the loop from being optimised away; it uses CPU time without a break,
        // where pause() below uses almost none.
        volatile uint64_t n = 0;
        for (;;) n = n + 1;
    }
    if (request == "sleep") {
        for (;;) pause();
    }
    if (request == "eat") {
        std::vector<std::string> heap;
        // Filling the strings with a letter touches their memory instead of just reserving it.
        // Eight of them at 64 MiB alone make up the 512 MiB of limits().
        for (;;) heap.emplace_back(size_t{64} << 20, 'x');
    }
    if (request == "open") {
        const int fd = open("/etc/hostname", O_RDONLY);
        return fd < 0 ? "refused" : "opened";
    }
    if (request == "write") {
        // Past the descriptors it was left: a file would need one more.
        const int fd = open("/tmp", O_TMPFILE | O_WRONLY, 0600);
        // The open alone proves nothing, as the write may still fail; "written" means that a byte
        // got through. O_TMPFILE gives the file no name, so nothing stays in /tmp.
        return fd < 0 ? "refused" : (write(fd, "x", 1) == 1 ? "written" : "refused");
    }
    if (request == "fork") return fork() < 0 ? "refused" : "forked";
    if (request == "descriptors") {
        std::string open;
        // F_GETFD fails on a number that is not open and changes nothing on one that is.
        for (int fd = 0; fd < 4096; ++fd)
            if (fcntl(fd, F_GETFD) >= 0) open += (open.empty() ? "" : " ") + std::to_string(fd);
        return open;
    }
    return "echo " + std::to_string(request.size());
}

server::ReplayLimits limits() {
    server::ReplayLimits limits;
    limits.workers = 3;
    limits.cpuSeconds = 1;
    limits.wallMs = 3000;
    limits.memoryBytes = size_t{512} << 20;
    return limits;
}

class ReplayPoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        pool_ = server::ReplayPool::start(limits(), job, error);
        // A fatal failure in SetUp keeps the test's body from running, so the tests use pool_
        // without a check for null.
        ASSERT_TRUE(pool_) << error;
    }
    std::unique_ptr<server::ReplayPool> pool_;
};

TEST_F(ReplayPoolTest, EveryJobStartsWithTheGlobalsOfAFreshProgram) {
    for (int i = 0; i < 3; ++i) {
        // A process that served two jobs would answer "2" the second time, since the job counts
        // before it answers.
        const server::ReplayOutcome outcome = pool_->run("count");
        ASSERT_EQ(outcome.ending, Ending::Answered);
        EXPECT_EQ(outcome.answer, "1");
    }
    EXPECT_EQ(timesRun, 0) << "the server's own globals are untouched";
}

TEST_F(ReplayPoolTest, ALargeRequestArrivesWhole) {
    // 9 MiB are 9437184 bytes, so the answer has to be "echo 9437184".
    const server::ReplayOutcome outcome = pool_->run(std::string(size_t{9} << 20, 'r'));
    ASSERT_EQ(outcome.ending, Ending::Answered);
    EXPECT_EQ(outcome.answer, "echo " + std::to_string(size_t{9} << 20));
}

TEST_F(ReplayPoolTest, ACrashIsToldAndTheNextJobRuns) {
    const server::ReplayOutcome crashed = pool_->run("crash");
    EXPECT_EQ(crashed.ending, Ending::Crashed);
    EXPECT_EQ(crashed.signal, SIGABRT);
    EXPECT_EQ(pool_->run("x").ending, Ending::Answered);
}

TEST_F(ReplayPoolTest, AJobPastItsCpuTimeIsEnded) {
    // A wall time far past the CPU time, so that a machine whose cores are
    // all busy still lets the spinning job use up its CPU second first.
    server::ReplayLimits patient = limits();
    patient.wallMs = 300000;
    std::string error;
    const std::unique_ptr<server::ReplayPool> pool = server::ReplayPool::start(patient, job, error);
    ASSERT_TRUE(pool) << error;
    const server::ReplayOutcome outcome = pool->run("spin");
    EXPECT_EQ(outcome.ending, Ending::OutOfCpu);
    // Microseconds: half of the one second allowed, a loose bound that still shows the job was
    // spinning and not waiting.
    EXPECT_GT(outcome.cpuUs, 500000);
}

TEST_F(ReplayPoolTest, AJobPastItsWallTimeIsKilled) {
    const server::ReplayOutcome outcome = pool_->run("sleep");
    EXPECT_EQ(outcome.ending, Ending::OutOfTime);
    // The 3000 ms of limits() in microseconds; a job ended earlier was not ended by its wall time.
    EXPECT_GE(outcome.wallUs, 3000000);
}

TEST_F(ReplayPoolTest, AJobCanNeitherOpenNorWriteFilesNorStartProcesses) {
#if !defined(__SANITIZE_ADDRESS__)
    // (The sanitizers' builds leave their checks descriptors of their own.)
    EXPECT_EQ(pool_->run("open").answer, "refused");
#endif
    // Not compared with "refused", because a job that is ended at the write and leaves no answer
    // is just as good.
    EXPECT_NE(pool_->run("write").answer, "written");
    if (geteuid() != 0) {
        EXPECT_EQ(pool_->run("fork").answer, "refused") << "(root is not held by RLIMIT_NPROC)";
    }
}

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(ReplayPoolTest, AJobThatEatsMemoryEndsAtItsLimit) {
    const server::ReplayOutcome outcome = pool_->run("eat");
    EXPECT_EQ(outcome.ending, Ending::Crashed) << "bad_alloc ends it without an answer";
}
#endif

#if !defined(__SANITIZE_ADDRESS__)
TEST_F(ReplayPoolTest, AJobHoldsNoDescriptorButItsAnswersAndTheStandardOnes) {
    // Its child waited for it beside others, with the zygote's sockets to
    // them open there.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pool_->run("descriptors").answer, "0 1 2 4");
}
#endif

TEST_F(ReplayPoolTest, ManyThreadsShareTheWorkers) {
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&, t] {
            // The lengths 0 to 11 give twelve different answers, so one handed to the wrong thread
            // is not counted. Thread 0 also sends the empty request.
            const server::ReplayOutcome outcome = pool_->run(std::string(static_cast<size_t>(t), 'q'));
            if (outcome.ending == Ending::Answered && outcome.answer == "echo " + std::to_string(t)) ++answered;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answered, 12);
}

// The zygotes of a pool and their children, from this process down.
std::vector<pid_t> processesBelow(pid_t top) {
    // Goes down depth first, each process ahead of its own children. It is a snapshot of /proc: a
    // process that starts or ends meanwhile may be missed.
    std::vector<pid_t> found;
    for (pid_t child : serverTest::childrenOf(top)) {
        found.push_back(child);
        for (pid_t below : processesBelow(child)) found.push_back(below);
    }
    return found;
}

TEST(ReplayPool, SeveralZygotesShareTheWorkersAndEndWithThePool) {
    server::ReplayLimits many = limits();
    many.workers = 9;  // three zygotes, each with its children waiting
    std::string error;
    std::unique_ptr<server::ReplayPool> pool = server::ReplayPool::start(many, job, error);
    ASSERT_TRUE(pool) << error;
    // Only direct children are counted, so the zygotes' own children do not add to the three.
    EXPECT_EQ(serverTest::childrenOf(getpid()).size(), 3u);
    std::atomic<int> fresh{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 27; ++t) {
        threads.emplace_back([&] {
            const server::ReplayOutcome outcome = pool->run("count");
            if (outcome.ending == Ending::Answered && outcome.answer == "1") ++fresh;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(fresh, 27);
    // Listed before the pool goes, because afterwards there is no parent left to find the
    // processes by.
    const std::vector<pid_t> processes = processesBelow(getpid());
    EXPECT_GE(processes.size(), 3u + 9u);
    pool.reset();
    // A process that has ended but was not waited for keeps its entry in /proc, so this asks for
    // both.
    for (pid_t pid : processes) EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << pid;
}

// The replayer program, as the server starts it.
std::unique_ptr<server::ReplayPool> replayerPool(const std::string& program, std::string& error) {
    return server::ReplayPool::startProgram(limits(), program, error);
}

TEST(ReplayPool, TheReplayerProgramAnswersAsAForkOfThisProcessDoes) {
    std::string error;
    std::unique_ptr<server::ReplayPool> program = replayerPool(KORVALINX_REPLAYER_EXE, error);
    ASSERT_TRUE(program) << error;
    std::unique_ptr<server::ReplayPool> forked = server::ReplayPool::start(limits(), server::runReplayJob, error);
    ASSERT_TRUE(forked) << error;
    // One zygote for each of the two pools. Their exe links tell them apart: the started one shows
    // the replayer, the forked one this test program.
    const std::vector<pid_t> zygotes = serverTest::childrenOf(getpid());
    ASSERT_EQ(zygotes.size(), 2u);
    std::vector<std::string> programs;
    for (pid_t zygote : zygotes)
        programs.push_back(std::filesystem::read_symlink("/proc/" + std::to_string(zygote) + "/exe").filename());
    // The order in /proc is not fixed, hence the sort. Index 0 is the replayer as long as the test
    // program's own name sorts after it.
    std::sort(programs.begin(), programs.end());
    EXPECT_EQ(programs[0], "korvalinx-replayer");

    for (const std::string& request : {server::replayRequest("korvalinx-classic", serverTest::classicSession("Anna")),
                                       server::replayRequest("korvalinx", serverTest::korvalinxSession("Bert")),
                                       server::replayRequest("korvalinx", "not a recording"),
                                       server::replayRequest("tetris", "")}) {
        const server::ReplayOutcome there = program->run(request);
        const server::ReplayOutcome here = forked->run(request);
        // Even text that is not a recording has to end as Answered, with an answer
        // readReplayAnswer takes; a bad request is not a crash.
        ASSERT_EQ(there.ending, Ending::Answered);
        ASSERT_EQ(here.ending, Ending::Answered);
        EXPECT_EQ(there.answer, here.answer);
        server::ReplayAnswer answer;
        EXPECT_TRUE(server::readReplayAnswer(there.answer, answer)) << there.answer;
    }
    server::ReplayAnswer anna;
    ASSERT_TRUE(server::readReplayAnswer(
        program->run(server::replayRequest("korvalinx-classic", serverTest::classicSession("Anna"))).answer, anna));
    ASSERT_EQ(anna.runs.size(), 1u);
    EXPECT_EQ(anna.runs[0].nameCp437.substr(0, 4), "Anna");
}

TEST(ReplayPool, AReplayerProgramThatCannotStartIsToldAtOnce) {
    std::string error;
    EXPECT_FALSE(replayerPool("/nonexistent/korvalinx-replayer", error));
    EXPECT_NE(error.find("/nonexistent/korvalinx-replayer"), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    // A program that is no replayer ends without saying it runs.
    EXPECT_FALSE(replayerPool("/bin/true", error));
    EXPECT_FALSE(error.empty());
    // A child that ended but was not waited for would still be listed here, so a failed start has
    // to reap its process too.
    EXPECT_TRUE(serverTest::childrenOf(getpid()).empty());
}

TEST(ReplayPool, TheReplayerProgramRefusesToBeRunByHand) {
    struct Case {
        std::vector<std::string> arguments;
        bool withSocket;
    };
    const std::vector<std::string> good = server::replayerArguments(KORVALINX_REPLAYER_EXE, limits());
    // Each case lacks one thing: the first has the right words but no socket, the other two have
    // the socket but not the words.
    const Case cases[] = {{good, false}, {{KORVALINX_REPLAYER_EXE}, true}, {{KORVALINX_REPLAYER_EXE, "--help"}, true}};
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const std::string& word : c.arguments) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (c.withSocket) {
            posix_spawn_file_actions_adddup2(&actions, pair[1], server::kReplayControlFd);
        } else {
            // Closed on purpose, so that a descriptor this process happens to have inherited under
            // that number cannot pass for the socket.
            posix_spawn_file_actions_addclose(&actions, server::kReplayControlFd);
        }
        pid_t pid = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Both ends are closed before the wait. A replayer that did accept the socket would then
        // see its other end closed, where an open end here could keep both waiting.
        close(pair[0]);
        close(pair[1]);
        int status = 0;
        waitpid(pid, &status, 0);
        // A crash does not pass as a refusal: the program has to exit by itself, with status 2.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.arguments.size() << " words";
    }
}

TEST(ReplayPool, TheReplayerArgumentsCarryTheLimitsAndNothingElse) {
    server::ReplayLimits sent;
    sent.workers = 7;
    sent.cpuSeconds = 3600;
    sent.wallMs = 3600000;
    // 2^40 does not fit in 32 bits, so a size cut short on the way would be noticed.
    sent.memoryBytes = size_t{1} << 40;
    const std::vector<std::string> words = server::replayerArguments("replayer", sent);
    std::vector<const char*> argv;
    // The pointers lead into the strings of words, which must stay unchanged while argv is used.
    for (const std::string& word : words) argv.push_back(word.c_str());
    server::ReplayLimits read;
    ASSERT_TRUE(server::readReplayerArguments(static_cast<int>(argv.size()), argv.data(), read));
    EXPECT_EQ(read.workers, 7);
    EXPECT_EQ(read.cpuSeconds, 3600);
    EXPECT_EQ(read.wallMs, 3600000);
    EXPECT_EQ(read.memoryBytes, size_t{1} << 40);

    struct Case {
        const char* name;
        std::vector<std::string> words;
    };
    auto with = [&](size_t index, const std::string& value) {
        std::vector<std::string> changed = words;
        changed[index] = value;
        return changed;
    };
    // Word 0 is the program, then option names stand at odd places and their values at even ones,
    // so with(1) spoils a name and with(2) a value. Dropping the last two words takes out one
    // whole limit. 4294967296 is 2^32, which would become 0 if cut to 32 bits, and the last value
    // has 23 digits where 64 bits hold at most 20.
    const Case refused[] = {
        {"nothing", {"replayer"}},
        {"a limit left out", std::vector<std::string>(words.begin(), words.end() - 2)},
        {"a word more", [&] { auto more = words; more.push_back("x"); return more; }()},
        {"an unknown option", with(1, "--files")},
        {"no number", with(2, "many")},
        {"a negative number", with(2, "-1")},
        {"zero", with(4, "0")},
        {"a number and more", with(6, "30s")},
        {"past an int", with(2, "4294967296")},
        {"past any number", with(8, "99999999999999999999999")},
    };
    for (const Case& c : refused) {
        std::vector<const char*> words2;
        for (const std::string& word : c.words) words2.push_back(word.c_str());
        server::ReplayLimits ignored;
        EXPECT_FALSE(server::readReplayerArguments(static_cast<int>(words2.size()), words2.data(), ignored)) << c.name;
    }
}

}  // namespace
