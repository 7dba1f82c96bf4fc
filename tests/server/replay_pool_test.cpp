// SPDX-License-Identifier: GPL-3.0-or-later
// The replay workers with jobs made to misbehave: each runs in a fresh
// process with clean globals, and one that crashes, spins, sleeps, eats
// memory or reaches for files harms nothing and is told apart.
#include "server/replay_pool.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using Ending = server::ReplayOutcome::Ending;

int timesRun = 0;  // a global of the job's, as the games keep their state

std::string job(const std::string& request) {
    ++timesRun;
    if (request == "count") return std::to_string(timesRun);
    if (request == "crash") std::abort();
    if (request == "spin") {
        volatile uint64_t n = 0;
        for (;;) n = n + 1;
    }
    if (request == "sleep") {
        for (;;) pause();
    }
    if (request == "eat") {
        std::vector<std::string> heap;
        for (;;) heap.emplace_back(size_t{64} << 20, 'x');
    }
    if (request == "open") {
        const int fd = open("/etc/hostname", O_RDONLY);
        return fd < 0 ? "refused" : "opened";
    }
    if (request == "write") {
        // Past the descriptors it was left: a file would need one more.
        const int fd = open("/tmp", O_TMPFILE | O_WRONLY, 0600);
        return fd < 0 ? "refused" : (write(fd, "x", 1) == 1 ? "written" : "refused");
    }
    if (request == "fork") return fork() < 0 ? "refused" : "forked";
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
        ASSERT_TRUE(pool_) << error;
    }
    std::unique_ptr<server::ReplayPool> pool_;
};

TEST_F(ReplayPoolTest, EveryJobStartsWithTheGlobalsOfAFreshProgram) {
    for (int i = 0; i < 3; ++i) {
        const server::ReplayOutcome outcome = pool_->run("count");
        ASSERT_EQ(outcome.ending, Ending::Answered);
        EXPECT_EQ(outcome.answer, "1");
    }
    EXPECT_EQ(timesRun, 0) << "the server's own globals are untouched";
}

TEST_F(ReplayPoolTest, ALargeRequestArrivesWhole) {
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
    const server::ReplayOutcome outcome = pool_->run("spin");
    EXPECT_EQ(outcome.ending, Ending::OutOfCpu);
    EXPECT_GT(outcome.cpuUs, 500000);
}

TEST_F(ReplayPoolTest, AJobPastItsWallTimeIsKilled) {
    const server::ReplayOutcome outcome = pool_->run("sleep");
    EXPECT_EQ(outcome.ending, Ending::OutOfTime);
    EXPECT_GE(outcome.wallUs, 3000000);
}

TEST_F(ReplayPoolTest, AJobCanNeitherOpenNorWriteFilesNorStartProcesses) {
#if !defined(__SANITIZE_ADDRESS__)
    // (The sanitizers' builds leave their checks descriptors of their own.)
    EXPECT_EQ(pool_->run("open").answer, "refused");
#endif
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

TEST_F(ReplayPoolTest, ManyThreadsShareTheWorkers) {
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t) {
        threads.emplace_back([&, t] {
            const server::ReplayOutcome outcome = pool_->run(std::string(static_cast<size_t>(t), 'q'));
            if (outcome.ending == Ending::Answered && outcome.answer == "echo " + std::to_string(t)) ++answered;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answered, 12);
}

}  // namespace
