// SPDX-License-Identifier: GPL-3.0-or-later
#include "server/replay_pool.h"

#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <stdexcept>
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

// Replays each zygote forks the children for: a fork costs its zygote some
// 50 µs to 100 µs, and several zygotes fork side by side.
constexpr int kWorkersPerZygote = 4;

// The one message from the server on the control socket, which the
// zygote's waiting children read (each message reaches one of them): a job,
// with its request (a sealed memory file) and the socket for its answer as
// descriptors.
struct JobHeader {
    uint32_t magic;
};
constexpr uint32_t kJobMagic = 0x4b4c5250;
// A child's word to its zygote that it took a job, with the answer's socket.
constexpr uint32_t kTakenMagic = 0x4b4c5254;

// The zygote's first message on the control socket: it runs; or, from the
// replayer program's start, that it could not be started (with errno).
constexpr char kReadyMessage = 'R';
constexpr char kExecFailedMessage = 'X';

// The messages on a job's socket: the child's answer (with its CPU time);
// and the zygote's report of how the child ended, which the server reads
// when no answer came.
constexpr char kAnswerMessage = 'A';
constexpr char kEndMessage = 'E';
struct EndReport {
    int32_t how;  // 0 exited, 1 killed by a signal, 2 killed for its wall time
    int32_t code; // the exit status or the signal
    int64_t cpuUs;
    int64_t wallUs;
};

int64_t cpuUsOf(const rusage& usage) {
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * int64_t{1000000} + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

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

// Reads a message of the kind magic with count descriptors; false at the
// end of the socket. Other messages are passed over, and what came with
// them closed.
bool receiveWithFds(int socket, uint32_t magic, int* fds, int count) {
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
        int received[2] = {-1, -1};
        int found = 0;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
            found = static_cast<int>((c->cmsg_len - CMSG_LEN(0)) / sizeof(int));
            if (found <= 2) std::memcpy(received, CMSG_DATA(c), sizeof(int) * static_cast<size_t>(found));
        }
        if (found == count && got == sizeof header && header.magic == magic) {
            std::memcpy(fds, received, sizeof(int) * static_cast<size_t>(count));
            return true;
        }
        for (int i = 0; i < found && i < 2; ++i) close(received[i]);
    }
}

// The whole file from its start, wherever its offset stands.
bool readWhole(int fd, std::string& out) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = pread(fd, buffer, sizeof buffer, static_cast<off_t>(out.size()));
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

// Maps the pages from start to end (page-aligned outwards) as a first read
// or write would, leaving their contents as they are.
void populate(uintptr_t start, uintptr_t end, int advice) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = start & ~(page - 1);
    const uintptr_t to = (end + page - 1) & ~(page - 1);
    if (to > from) madvise(reinterpret_cast<void*>(from), to - from, advice);
}

// The heap below its top that a job is likely to reuse.
constexpr uintptr_t kHeapReusedBytes = uintptr_t{64} << 10;

// A forked child finds none of its parent's pages its own: the first write
// to each copies it, and the program's code is mapped anew as it runs, at a
// fault each. A job would pay a few hundred of them (and its first
// exception, which the games' end is, looks through every library for its
// unwind tables); the child pays them while it waits for its job instead:
// it writes (with MADV_POPULATE_WRITE, which changes no byte) the program's
// own data, where the games keep their globals and the machine its video
// memory, and the top of the heap, maps the program's code and constants,
// and throws one exception. No global of the program changes, so the job
// still starts as a fresh program does.
void faultInWhileWaiting() {
#if defined(MADV_POPULATE_READ) && defined(MADV_POPULATE_WRITE)
    // The first object listed is the program itself.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            uintptr_t relroEnd = 0;  // made read-only once relocated
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type == PT_GNU_RELRO) relroEnd = info->dlpi_addr + segment.p_vaddr + segment.p_memsz;
            }
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_LOAD) continue;
                uintptr_t start = info->dlpi_addr + segment.p_vaddr;
                const uintptr_t end = start + segment.p_memsz;
                if (!(segment.p_flags & PF_W)) {
                    populate(start, end, MADV_POPULATE_READ);
                } else {
                    if (relroEnd > start && relroEnd < end) start = relroEnd;
                    populate(start, end, MADV_POPULATE_WRITE);
                }
            }
            return 1;
        },
        nullptr);
    const auto top = reinterpret_cast<uintptr_t>(sbrk(0));
    const struct mallinfo2 heap = mallinfo2();
    populate(top - std::min<uintptr_t>(heap.arena, heap.keepcost + kHeapReusedBytes), top, MADV_POPULATE_WRITE);
#endif
    try {
        throw std::runtime_error("the unwinder's first search");
    } catch (const std::runtime_error&) {
    }
}

// In a fresh child, before its job is known: everything but the zygote's
// sockets closed (the jobs' and this child's own channel), standard input,
// output and error on /dev/null (the game's own lines about a recording go
// nowhere, and nothing of the server's shows through), the limits. Then the
// first job that comes; the zygote told, and its sockets closed, before
// anything of the job is read: then the job's request from memory, nothing
// more from outside but the answer's socket, and no new descriptor; the job.
[[noreturn]] void runChild(const ReplayLimits& limits, ReplayJob job, int jobs, int channel, int nullFd,
                           pid_t zygote) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != zygote) _exit(119);  // the zygote ended before the line above
    prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    signal(SIGPIPE, SIG_IGN);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    dup2(nullFd, 0);
    dup2(nullFd, 1);
    dup2(nullFd, 2);
    constexpr int kJobs = 1000;
    constexpr int kChannel = 1001;
    if (dup2(jobs, kJobs) < 0 || dup2(channel, kChannel) < 0) _exit(120);
    close_range(3, kJobs - 1, 0);
    close_range(kChannel + 1, ~0U, 0);
    // The CPU time counts from here, the wait for the job (which takes none)
    // and the faults taken beforehand with it.
    setLimit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpuSeconds), static_cast<rlim_t>(limits.cpuSeconds) + 1);
    if (!kSanitized) setLimit(RLIMIT_AS, limits.memoryBytes, limits.memoryBytes);
    setLimit(RLIMIT_FSIZE, 0, 0);    // no byte written to any file
    setLimit(RLIMIT_NPROC, 0, 0);    // no process of its own
    setLimit(RLIMIT_CORE, 0, 0);
    // Unless a job is there already (the others' children all busy).
    pollfd jobWaiting{kJobs, POLLIN, 0};
    if (poll(&jobWaiting, 1, 0) == 0) faultInWhileWaiting();

    int fds[2] = {-1, -1};
    if (!receiveWithFds(kJobs, kJobMagic, fds, 2)) _exit(0);  // the server ends
    const JobHeader taken{kTakenMagic};
    if (!sendWithFds(kChannel, &taken, sizeof taken, &fds[1], 1)) _exit(125);
    close(kJobs);
    close(kChannel);
    const int requestFd = fds[0];
    const int answerFd = fds[1];
    std::string request;
    if (!readWhole(requestFd, request)) _exit(121);
    close(requestFd);
    // 0, 1, 2 and the answer's socket are open: no new descriptor, so no
    // file, socket or pipe can be opened (nor any descriptor received).
    const rlim_t descriptors = kSanitized ? 16 : 3;
    setLimit(RLIMIT_NOFILE, descriptors, descriptors);

    std::string answer;
    try {
        answer = job(request);
    } catch (const std::exception&) {
        _exit(122);
    }
    if (answer.size() > kReplayAnswerMaxBytes) _exit(123);
    // The answer is whole once it is sent: the server need not wait for the
    // end of this process, so it comes with the CPU time used.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const int64_t cpuUs = cpuUsOf(usage);
    std::string message(1 + sizeof cpuUs, kAnswerMessage);
    std::memcpy(message.data() + 1, &cpuUs, sizeof cpuUs);
    message += answer;
    if (send(answerFd, message.data(), message.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(message.size()))
        _exit(124);
    _exit(0);
}

// A child of the zygote: waiting for a job (its channel open), or running
// one whose answer goes to answerFd.
struct Child {
    int channel = -1;   // while waiting
    int answerFd = -1;  // once running
    int64_t startUs = 0;
    int64_t deadlineUs = 0;
    bool killedForTime = false;
    bool running() const { return answerFd >= 0; }
};

}  // namespace

// The zygote's loop. Its waiting children read the jobs from the control
// socket themselves, so that a job never waits for the zygote, nor for a
// fork: each says when it took one, and the zygote starts its clock and
// forks the next. Children are reaped and, when they sent no answer,
// reported. Ends, with every child, when the server closes its end of the
// control socket.
void serveReplays(const ReplayLimits& limits, ReplayJob job, int control) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGINT, SIG_IGN);  // Ctrl+C ends the server, which then ends this
    const pid_t zygote = getpid();
    const int nullFd = open("/dev/null", O_RDWR | O_CLOEXEC);
    sigset_t childSignals;
    sigemptyset(&childSignals);
    sigaddset(&childSignals, SIGCHLD);
    sigprocmask(SIG_BLOCK, &childSignals, nullptr);
    const int childFd = signalfd(-1, &childSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (nullFd < 0 || childFd < 0) _exit(1);
    std::map<pid_t, Child> children;
    size_t waitingChildren = 0;
    const size_t childrenToWait = static_cast<size_t>(std::max(limits.workers, 1));
    bool serverGone = false;

    // A new child, waiting for a job; false when none can be made now.
    auto forkWaitingChild = [&]() -> bool {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return false;
        const pid_t pid = fork();
        if (pid == 0) runChild(limits, job, control, pair[1], nullFd, zygote);
        close(pair[1]);
        if (pid < 0) {
            close(pair[0]);
            return false;
        }
        children[pid].channel = pair[0];
        ++waitingChildren;
        return true;
    };
    // A waiting child's word that it took a job (or its end).
    auto takeWord = [&](Child& child) {
        int answerFd = -1;
        const bool taken = receiveWithFds(child.channel, kTakenMagic, &answerFd, 1);
        close(child.channel);
        child.channel = -1;
        --waitingChildren;
        if (!taken) return;  // it ended, and is reaped as it ends
        child.answerFd = answerFd;
        child.startUs = nowUs();
        child.deadlineUs = child.startUs + int64_t{limits.wallMs} * 1000;
    };

    auto reap = [&] {
        for (;;) {
            int status = 0;
            rusage usage{};
            const pid_t pid = wait4(-1, &status, WNOHANG, &usage);
            if (pid <= 0) return;
            auto found = children.find(pid);
            if (found == children.end()) continue;
            Child& child = found->second;
            if (child.channel >= 0) {
                close(child.channel);
                --waitingChildren;
            }
            if (child.running()) {
                EndReport report{};
                if (child.killedForTime) {
                    report.how = 2;
                } else if (WIFSIGNALED(status)) {
                    report.how = 1;
                    report.code = WTERMSIG(status);
                } else {
                    report.code = WEXITSTATUS(status);
                }
                report.cpuUs = cpuUsOf(usage);
                report.wallUs = nowUs() - child.startUs;
                char message[1 + sizeof report];
                message[0] = kEndMessage;
                std::memcpy(message + 1, &report, sizeof report);
                send(child.answerFd, message, sizeof message, MSG_NOSIGNAL | MSG_DONTWAIT);
                close(child.answerFd);
            }
            children.erase(found);
        }
    };

    // The server waits for this before it sends a job.
    const char running = kReadyMessage;
    if (send(control, &running, 1, MSG_NOSIGNAL) != 1) _exit(1);
    int64_t retryForkUs = 0;  // after a fork that failed
    std::vector<pollfd> watched;
    std::vector<pid_t> watchedChildren;
    while (!serverGone || !children.empty()) {
        // The children for the next jobs.
        while (!serverGone && waitingChildren < childrenToWait && nowUs() >= retryForkUs) {
            if (!forkWaitingChild()) retryForkUs = nowUs() + 100000;
        }
        int timeoutMs = -1;
        const int64_t now = nowUs();
        if (!serverGone && waitingChildren < childrenToWait)
            timeoutMs = static_cast<int>(std::max<int64_t>(retryForkUs - now, 0) / 1000) + 1;
        for (auto& [pid, child] : children) {
            if (!child.running() || child.killedForTime) continue;
            if (child.deadlineUs <= now) {
                kill(pid, SIGKILL);
                child.killedForTime = true;
                continue;
            }
            const int left = static_cast<int>((child.deadlineUs - now + 999) / 1000);
            if (timeoutMs < 0 || left < timeoutMs) timeoutMs = left;
        }
        // The signals of ended children; the server's end of the control
        // socket (its jobs are the children's to read: only its hang-up
        // counts here); each waiting child's channel.
        watched.assign({{childFd, POLLIN, 0}, {serverGone ? -1 : control, 0, 0}});
        watchedChildren.assign({0, 0});
        for (auto& [pid, child] : children) {
            if (child.channel < 0) continue;
            watched.push_back({child.channel, POLLIN, 0});
            watchedChildren.push_back(pid);
        }
        const int ready = poll(watched.data(), watched.size(), timeoutMs);
        if (ready < 0 && errno != EINTR) _exit(1);
        if (ready <= 0) continue;
        for (size_t i = 2; i < watched.size(); ++i) {
            if (!(watched[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            auto found = children.find(watchedChildren[i]);
            if (found != children.end() && found->second.channel == watched[i].fd)
                takeWord(found->second);
        }
        if (watched[0].revents & POLLIN) {
            signalfd_siginfo info{};
            while (read(childFd, &info, sizeof info) > 0) {
            }
        }
        reap();
        if (!serverGone && (watched[1].revents & (POLLHUP | POLLERR))) {
            serverGone = true;
            for (auto& [pid, child] : children) kill(pid, SIGKILL);
        }
    }
    _exit(0);
}

namespace {

// Waits for the zygote's first message: false, with the reason, when it is
// not that it runs.
bool zygoteReady(int control, pid_t zygote, const std::string& shown, std::string& error) {
    char message[1 + sizeof(int)] = {};
    ssize_t got = -1;
    pollfd waiting{control, POLLIN, 0};
    for (;;) {
        const int ready = poll(&waiting, 1, 30000);
        if (ready < 0 && errno == EINTR) continue;
        got = ready > 0 ? recv(control, message, sizeof message, MSG_DONTWAIT) : -1;
        if (got < 0 && errno == EINTR) continue;
        break;
    }
    if (got == 1 && message[0] == kReadyMessage) return true;
    kill(zygote, SIGKILL);
    int status = 0;
    while (waitpid(zygote, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    if (got == 1 + static_cast<ssize_t>(sizeof failure) && message[0] == kExecFailedMessage) {
        std::memcpy(&failure, message + 1, sizeof failure);
        error = "cannot start the replay workers' program " + shown + ": " + std::strerror(failure);
    } else {
        error = "the replay workers ended as they started";
    }
    return false;
}

struct Launched {
    int control = -1;
    pid_t zygote = -1;
};

// Forks the zygote, which runs zygote(control) and never returns, and waits
// until it runs.
template <typename Zygote>
bool launch(const Zygote& zygote, const std::string& shown, Launched& launched, std::string& error) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        error = std::string("cannot make the replay workers' socket: ") + std::strerror(errno);
        return false;
    }
    const pid_t server = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start the replay workers: ") + std::strerror(errno);
        close(pair[0]);
        close(pair[1]);
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != server) _exit(1);  // the server ended before the line above
        // The control socket at its place, and nothing else open but
        // standard input, output and error (not the sockets of the other
        // zygotes, whose ends would then never come).
        const int control = pair[1];
        if (control == kReplayControlFd ? fcntl(control, F_SETFD, 0) != 0
                                        : dup2(control, kReplayControlFd) != kReplayControlFd)
            _exit(1);
        close_range(kReplayControlFd + 1, ~0U, 0);
        zygote(kReplayControlFd);
        _exit(1);
    }
    close(pair[1]);
    if (!zygoteReady(pair[0], pid, shown, error)) {
        close(pair[0]);
        return false;
    }
    launched = Launched{pair[0], pid};
    return true;
}

}  // namespace

std::vector<std::string> replayerArguments(const std::string& program, const ReplayLimits& limits) {
    return {program,
            "--workers",      std::to_string(limits.workers),
            "--cpu-seconds",  std::to_string(limits.cpuSeconds),
            "--wall-ms",      std::to_string(limits.wallMs),
            "--memory-bytes", std::to_string(limits.memoryBytes)};
}

bool readReplayerArguments(int argc, const char* const* argv, ReplayLimits& limits) {
    if (argc != 9) return false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = std::strtoull(argv[i + 1], &end, 10);
        if (errno != 0 || end == argv[i + 1] || *end != '\0' || argv[i + 1][0] == '-' || value == 0) return false;
        constexpr unsigned long long kMostInt = 1U << 30;
        if (option == "--workers" && value <= kMostInt) {
            limits.workers = static_cast<int>(value);
        } else if (option == "--cpu-seconds" && value <= kMostInt) {
            limits.cpuSeconds = static_cast<int>(value);
        } else if (option == "--wall-ms" && value <= kMostInt) {
            limits.wallMs = static_cast<int>(value);
        } else if (option == "--memory-bytes" && value <= SIZE_MAX) {
            limits.memoryBytes = static_cast<size_t>(value);
        } else {
            return false;
        }
    }
    return true;
}

template <typename Launch>
std::unique_ptr<ReplayPool> ReplayPool::startZygotes(const ReplayLimits& limits, const Launch& launchOne,
                                                     std::string& error) {
    std::unique_ptr<ReplayPool> pool(new ReplayPool(limits));
    // Each zygote forks the children of its share of the workers.
    const int count = (std::max(limits.workers, 1) + kWorkersPerZygote - 1) / kWorkersPerZygote;
    for (int i = 0; i < count; ++i) {
        ReplayLimits share = limits;
        share.workers = std::max(limits.workers, 1) / count + (i < std::max(limits.workers, 1) % count ? 1 : 0);
        Launched launched;
        if (!launchOne(share, launched, error)) return nullptr;  // the pool ends those started
        pool->zygotes_.push_back(std::make_unique<Zygote>(launched.control, launched.zygote));
    }
    return pool;
}

std::unique_ptr<ReplayPool> ReplayPool::start(const ReplayLimits& limits, ReplayJob job, std::string& error) {
    return startZygotes(
        limits,
        [&](const ReplayLimits& share, Launched& launched, std::string& failure) {
            return launch([&](int control) { serveReplays(share, job, control); }, "", launched, failure);
        },
        error);
}

std::unique_ptr<ReplayPool> ReplayPool::startProgram(const ReplayLimits& limits, const std::string& program,
                                                     std::string& error) {
    return startZygotes(
        limits,
        [&](const ReplayLimits& share, Launched& launched, std::string& failure) {
            // Its arguments, made before the fork.
            const std::vector<std::string> words = replayerArguments(program, share);
            std::vector<char*> argv;
            for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
            argv.push_back(nullptr);
            auto zygote = [&](int) {
                execv(argv[0], argv.data());
                char message[1 + sizeof(int)];
                message[0] = kExecFailedMessage;
                const int cause = errno;
                std::memcpy(message + 1, &cause, sizeof cause);
                send(kReplayControlFd, message, sizeof message, MSG_NOSIGNAL);
            };
            return launch(zygote, program, launched, failure);
        },
        error);
}

ReplayPool::~ReplayPool() {
    for (const std::unique_ptr<Zygote>& zygote : zygotes_) close(zygote->control);
    for (const std::unique_ptr<Zygote>& zygote : zygotes_) {
        int status = 0;
        while (waitpid(zygote->pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

ReplayOutcome ReplayPool::run(const std::string& request) {
    Zygote* chosen = nullptr;
    {
        std::unique_lock<std::mutex> lock(slots_);
        if (!slotFreed_.wait_for(lock, std::chrono::milliseconds(limits_.queueWaitMs),
                                 [&] { return running_ < limits_.workers; })) {
            ReplayOutcome busy;
            busy.ending = ReplayOutcome::Ending::Busy;
            return busy;
        }
        ++running_;
        // The zygote with the fewest replays running has children waiting.
        for (const std::unique_ptr<Zygote>& zygote : zygotes_)
            if (!chosen || zygote->running < chosen->running) chosen = zygote.get();
        ++chosen->running;
    }
    ReplayOutcome outcome = runOnWorker(*chosen, request);
    {
        std::lock_guard<std::mutex> lock(slots_);
        --running_;
        --chosen->running;
    }
    slotFreed_.notify_one();
    return outcome;
}

ReplayOutcome ReplayPool::runOnWorker(Zygote& zygote, const std::string& request) {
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
        std::lock_guard<std::mutex> lock(zygote.sending);
        sent = sendWithFds(zygote.control, &header, sizeof header, fds, 2);
    }
    close(requestFd);
    close(answer[1]);
    if (!sent) {
        close(answer[0]);
        return outcome;
    }
    // The zygote ends every child by its wall time; this wait only keeps a
    // thread from hanging should the zygote itself be stopped.
    const int64_t sentUs = nowUs();
    const int64_t giveUpUs = sentUs + int64_t{limits_.wallMs} * 1000 + 10000000;
    outcome.ending = ReplayOutcome::Ending::Crashed;
    bool ended = false;
    std::string message(1 + sizeof(int64_t) + kReplayAnswerMaxBytes + 1, '\0');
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
        const auto size = static_cast<size_t>(got);
        if (message[0] == kAnswerMessage && size >= 1 + sizeof(int64_t)) {
            // The job ran to its end: what comes after is only the process's end.
            std::memcpy(&outcome.cpuUs, message.data() + 1, sizeof(int64_t));
            outcome.answer.assign(message.data() + 1 + sizeof(int64_t), size - 1 - sizeof(int64_t));
            outcome.wallUs = nowUs() - sentUs;
            outcome.ending = ReplayOutcome::Ending::Answered;
            ended = true;
        } else if (message[0] == kEndMessage && size == 1 + sizeof(EndReport)) {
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
            }
            ended = true;
        }
    }
    close(answer[0]);
    return outcome;
}

}  // namespace server
