// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/replay_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace server {

namespace {

// The sanitizers reserve terabytes of address space for their shadow
// memory, and look at memory through pipes of their own: a limit on either
// would stop them, so those builds go without the address space limit and
// leave their checks a few descriptors.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The one message on the control socket: a job, with its request (a sealed
// memory file) and the socket for its answer as descriptors.
struct JobHeader {
    uint32_t magic;
};
constexpr uint32_t kJobMagic = 0x4b4c5250;

// The messages on a job's socket: the child's answer, then the zygote's
// report of how the child ended.
constexpr char kAnswerMessage = 'A';
constexpr char kEndMessage = 'E';
struct EndReport {
    int32_t how;  // 0 exited, 1 killed by a signal, 2 killed for its wall time
    int32_t code; // the exit status or the signal
    int64_t cpuUs;
    int64_t wallUs;
};

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool sendWithFds(int socket, const void* data, size_t size, const int* fds, int count) {
    iovec part{const_cast<void*>(data), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int) * 2)] = {};
    if (count > 0) {
        message.msg_control = room;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * static_cast<size_t>(count));
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * static_cast<size_t>(count));
        std::memcpy(CMSG_DATA(header), fds, sizeof(int) * static_cast<size_t>(count));
    }
    for (;;) {
        const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent >= 0) return static_cast<size_t>(sent) == size;
        if (errno != EINTR) return false;
    }
}

// Reads a job message; false at the end of the control socket.
bool receiveJob(int socket, int fds[2]) {
    for (;;) {
        JobHeader header{};
        iovec part{&header, sizeof header};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        alignas(cmsghdr) char room[CMSG_SPACE(sizeof(int) * 2)] = {};
        message.msg_control = room;
        message.msg_controllen = sizeof room;
        const ssize_t got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        int count = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            count = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            if (count == 2) std::memcpy(fds, CMSG_DATA(c), sizeof(int) * 2);
        }
        if (count == 2 && header.magic == kJobMagic) return true;
        // Not a job of ours: whatever came with it is closed.
        if (count == 2) {
            close(fds[0]);
            close(fds[1]);
        }
    }
}

bool readAll(int fd, std::string& out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        out.append(buffer, static_cast<size_t>(got));
    }
}

void setLimit(int resource, rlim_t soft, rlim_t hard) {
    rlimit limit{soft, hard};
    setrlimit(resource, &limit);
}

// In the fresh child: the job's request from memory, then nothing more from
// outside but the answer's socket; the limits; the job.
[[noreturn]] void runChild(const ReplayLimits& limits, ReplayJob job, int requestFd, int answerFd, int nullFd) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Standard input, output and error on /dev/null: the game's own lines
    // about a recording go nowhere, and nothing of the server's shows through.
    dup2(nullFd, 0);
    dup2(nullFd, 1);
    dup2(nullFd, 2);
    // The two descriptors of the job at 3 and 4, and nothing else open.
    constexpr int kHigh = 1000;
    if (dup2(requestFd, kHigh) < 0 || dup2(answerFd, kHigh + 1) < 0) _exit(120);
    close_range(3, kHigh - 1, 0);
    close_range(kHigh + 2, ~0U, 0);
    dup2(kHigh, 3);
    dup2(kHigh + 1, 4);
    close(kHigh);
    close(kHigh + 1);
    std::string request;
    lseek(3, 0, SEEK_SET);
    if (!readAll(3, request)) _exit(121);
    close(3);

    setLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1);
    if (!kSanitized) setLimit(RLIMIT_AS, limits.memoryBytes, limits.memoryBytes);
    setLimit(RLIMIT_FSIZE, 0, 0);    // no byte written to any file
    // 0, 1, 2 and the answer's 4 are open: no new descriptor, so no file,
    // socket or pipe can be opened.
    const rlim_t descriptors = kSanitized ? 16 : 3;
    setLimit(RLIMIT_NOFILE, descriptors, descriptors);
    setLimit(RLIMIT_NPROC, 0, 0);    // no process of its own
    setLimit(RLIMIT_CORE, 0, 0);

    std::string answer;
    try {
        answer = job(request);
    } catch (const std::exception&) {
        _exit(122);
    }
    if (answer.size() > kReplayAnswerMaxBytes) _exit(123);
    answer.insert(answer.begin(), kAnswerMessage);
    if (send(4, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size())) _exit(124);
    _exit(0);
}

struct Child {
    int answerFd;
    int64_t startUs;
    int64_t deadlineUs;
    bool killedForTime = false;
};

// The zygote's loop: jobs in from the control socket, children out, each
// reaped and reported. Ends, with every child, when the server closes its
// end of the control socket.
[[noreturn]] void runZygote(const ReplayLimits& limits, ReplayJob job, int control) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, SIG_IGN);  // Ctrl+C ends the server, which then ends this
    const int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    sigset_t childSignals;
    sigemptyset(&childSignals);
    sigaddset(&childSignals, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childSignals, nullptr);
    const int childFd = signalfd(-1, &childSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (nullFd < 0 || childFd < 0) _exit(1);
    std::map<pid_t, Child> children;
    bool serverGone = false;

    auto reap = [&] {
        for (;;) {
            int status = 0;
            rusage usage{};
            const pid_t pid = wait4(-1, &status, WNOHANG, &usage);
            if (pid <= 0) return;
            auto found = children.find(pid);
            if (found == children.end()) continue;
            EndReport report{};
            if (found->second.killedForTime) {
                report.how = 2;
            } else if (WIFSIGNALED(status)) {
                report.how = 1;
                report.code = WTERMSIG(status);
            } else {
                report.code = WEXITSTATUS(status);
            }
            report.cpuUs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * int64_t{1000000} + usage.ru_utime.tv_usec +
                           usage.ru_stime.tv_usec;
            report.wallUs = nowUs() - found->second.startUs;
            char message[1 + sizeof report];
            message[0] = kEndMessage;
            std::memcpy(message + 1, &report, sizeof report);
            send(found->second.answerFd, message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT);
            close(found->second.answerFd);
            children.erase(found);
        }
    };

    while (!serverGone || !children.empty()) {
        int timeoutMs = -1;
        const int64_t now = nowUs();
        for (auto& [pid, child] : children) {
            if (child.killedForTime) continue;
            if (child.deadlineUs <= now) {
                kill(pid, SIGKILL);
                child.killedForTime = true;
                continue;
            }
            const int left = static_cast<int>((child.deadlineUs - now + 999) / 1000);
            if (timeoutMs < 0 || left < timeoutMs) timeoutMs = left;
        }
        pollfd waiting[2] = {{childFd, POLLIN, 0}, {serverGone ? -1 : control, POLLIN, 0}};
        const int ready = poll(waiting, 2, timeoutMs);
        if (ready < 0 && errno != EINTR) _exit(1);
        if (waiting[0].revents & POLLIN) {
            signalfd_siginfo info{};
            while (read(childFd, &info, sizeof info) > 0) {
            }
        }
        reap();
        if (!serverGone && (waiting[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            int fds[2] = {-1, -1};
            if (!receiveJob(control, fds)) {
                serverGone = true;
                for (auto& [pid, child] : children) kill(pid, SIGKILL);
                continue;
            }
            const pid_t pid = fork();
            if (pid == 0) {
                close(control);
                close(childFd);
                runChild(limits, job, fds[0], fds[1], nullFd);
            }
            close(fds[0]);
            if (pid < 0) {
                close(fds[1]);  // the server reads the end of its socket: a crash
                continue;
            }
            const int64_t start = nowUs();
            children[pid] = Child{fds[1], start, start + int64_t{limits.wallMs} * 1000};
        }
    }
    _exit(0);
}

}  // namespace

std::unique_ptr<ReplayPool> ReplayPool::start(const ReplayLimits& limits, ReplayJob job, std::string& error) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("cannot make the replay workers' socket: ") + std::strerror(errno);
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start the replay workers: ") + std::strerror(errno);
        close(pair[0]);
        close(pair[1]);
        return nullptr;
    }
    if (pid == 0) {
        close(pair[0]);
        runZygote(limits, job, pair[1]);
    }
    close(pair[1]);
    return std::unique_ptr<ReplayPool>(new ReplayPool(limits, pair[0], pid));
}

ReplayPool::~ReplayPool() {
    close(control_);
    int status = 0;
    while (waitpid(zygote_, &status, 0) < 0 && errno == EINTR) {
    }
}

ReplayOutcome ReplayPool::run(const std::string& request) {
    {
        std::unique_lock<std::mutex> lock(slots_);
        if (!slotFreed_.wait_for(lock, std::chrono::milliseconds(limits_.queueWaitMs),
                                 [&] { return running_ < limits_.workers; })) {
            ReplayOutcome busy;
            busy.ending = ReplayOutcome::Ending::Busy;
            return busy;
        }
        ++running_;
    }
    ReplayOutcome outcome = runOnWorker(request);
    {
        std::lock_guard<std::mutex> lock(slots_);
        --running_;
    }
    slotFreed_.notify_one();
    return outcome;
}

ReplayOutcome ReplayPool::runOnWorker(const std::string& request) {
    ReplayOutcome outcome;
    outcome.ending = ReplayOutcome::Ending::Unavailable;
    // The request in a sealed memory file: any size, and no file on disk.
    const int requestFd = memfd_create("replay-request", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (requestFd < 0) return outcome;
    for (size_t written = 0; written < request.size();) {
        const ssize_t n = write(requestFd, request.data() + written, request.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            close(requestFd);
            return outcome;
        }
        written += static_cast<size_t>(n);
    }
    fcntl(requestFd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    int answer[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, answer) != 0) {
        close(requestFd);
        return outcome;
    }
    const JobHeader header{kJobMagic};
    const int fds[2] = {requestFd, answer[1]};
    bool sent = false;
    {
        std::lock_guard<std::mutex> lock(sending_);
        sent = sendWithFds(control_, &header, sizeof header, fds, 2);
    }
    close(requestFd);
    close(answer[1]);
    if (!sent) {
        close(answer[0]);
        return outcome;
    }
    // The zygote ends every child by its wall time; this wait only keeps a
    // thread from hanging should the zygote itself be stopped.
    const int64_t giveUpUs = nowUs() + int64_t{limits_.wallMs} * 1000 + 10000000;
    outcome.ending = ReplayOutcome::Ending::Crashed;
    bool ended = false;
    std::string message(kReplayAnswerMaxBytes + 1, '\0');
    while (!ended) {
        const int64_t left = giveUpUs - nowUs();
        pollfd waiting{answer[0], POLLIN, 0};
        const int ready = poll(&waiting, 1, left > 0 ? static_cast<int>(left / 1000) + 1 : 0);
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            outcome.ending = ReplayOutcome::Ending::Unavailable;
            break;
        }
        const ssize_t got = recv(answer[0], message.data(), message.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // no report: the zygote could not start the child
        if (message[0] == kAnswerMessage) {
            outcome.answer.assign(message.data() + 1, static_cast<size_t>(got) - 1);
            outcome.ending = ReplayOutcome::Ending::Answered;
        } else if (message[0] == kEndMessage && static_cast<size_t>(got) == 1 + sizeof(EndReport)) {
            EndReport report{};
            std::memcpy(&report, message.data() + 1, sizeof report);
            outcome.cpuUs = report.cpuUs;
            outcome.wallUs = report.wallUs;
            const bool pastCpu = report.cpuUs >= int64_t{limits_.cpuSeconds} * 1000000;
            if (report.how == 2) {
                outcome.ending = ReplayOutcome::Ending::OutOfTime;
            } else if (report.how == 1) {
                outcome.signal = report.code;
                outcome.ending = (report.code == SIGXCPU || (report.code == SIGKILL && pastCpu))
                                     ? ReplayOutcome::Ending::OutOfCpu
                                     : ReplayOutcome::Ending::Crashed;
            } else {
                outcome.exitStatus = report.code;
                if (report.code != 0) outcome.ending = ReplayOutcome::Ending::Crashed;
            }
            if (outcome.ending != ReplayOutcome::Ending::Answered) outcome.answer.clear();
            ended = true;
        }
    }
    close(answer[0]);
    return outcome;
}

}  // namespace server
