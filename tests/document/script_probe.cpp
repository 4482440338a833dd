// Loaded into the script process by the confinement test (LD_PRELOAD, through a launcher): once
// the process has sealed itself, at its first read of a request, it tries what a script that
// broke out of the engine would try, and says on its error output what each call gave:
// "probe <call> <errno>", 0 where the call was allowed. Where a call is allowed it goes on to
// do the harm it stands for, so that the test also sees the effect. It also counts the memory
// files of the engine's compiled code made after the seal ("probe jit <count>" at each read),
// and the descriptors beyond 0, 1 and 2 it held as it started ("probe inherited <count>").
//   ZT_SCRIPT_PROBE_DIR   a folder holding the file "keep", which the calls try to remove,
//                         rename, change and read
//   ZT_SCRIPT_PROBE_PORT  a port on 127.0.0.1 where the test listens

#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

bool g_sealed = false;
bool g_probed = false;
int g_jitMaps = 0;
int g_inherited = 0;

// The descriptors the process holds as its libraries load, before its own code runs.
__attribute__((constructor)) void countInherited()
{
    for (int fd = 3; fd < 1024; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0)
            ++g_inherited;
    }
}

// A processor clock of process `pid` (the kernel's encoding: ~pid << 3, then the kind).
clockid_t processClock(pid_t pid)
{
    return clockid_t((~unsigned(pid) << 3) | 2u);
}

void *doNothing(void *)
{
    return nullptr;
}

void say(const char *call, long result)
{
    char line[160];
    const int n = std::snprintf(line, sizeof line, "probe %s %d\n", call, result < 0 ? errno : 0);
    ::syscall(SYS_write, 2, line, size_t(n));
}

void sayCount(const char *what, int count)
{
    char line[160];
    const int n = std::snprintf(line, sizeof line, "probe %s %d\n", what, count);
    ::syscall(SYS_write, 2, line, size_t(n));
}

// A file opened (and made) through the kernel's submission ring, where the ring is allowed.
void throughRing(int ring, const io_uring_params &p, const char *path)
{
    const size_t sqSize = p.sq_off.array + p.sq_entries * sizeof(unsigned);
    const size_t cqSize = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
    void *sq = ::mmap(nullptr, sqSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQ_RING);
    void *cq = ::mmap(nullptr, cqSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_CQ_RING);
    auto *sqes = static_cast<io_uring_sqe *>(::mmap(nullptr, p.sq_entries * sizeof(io_uring_sqe), PROT_READ | PROT_WRITE,
                                                    MAP_SHARED | MAP_POPULATE, ring, IORING_OFF_SQES));
    if (sq == MAP_FAILED || cq == MAP_FAILED || sqes == MAP_FAILED) {
        say("io_uring_mmap", -1);
        return;
    }
    char *s = static_cast<char *>(sq);
    auto *tail = reinterpret_cast<unsigned *>(s + p.sq_off.tail);
    auto *mask = reinterpret_cast<unsigned *>(s + p.sq_off.ring_mask);
    auto *array = reinterpret_cast<unsigned *>(s + p.sq_off.array);
    const unsigned index = *tail & *mask;
    std::memset(&sqes[index], 0, sizeof(io_uring_sqe));
    sqes[index].opcode = IORING_OP_OPENAT;
    sqes[index].fd = AT_FDCWD;
    sqes[index].addr = reinterpret_cast<unsigned long>(path);
    sqes[index].len = 0600;
    sqes[index].open_flags = O_CREAT | O_WRONLY;
    array[index] = index;
    __atomic_store_n(tail, *tail + 1, __ATOMIC_RELEASE);
    say("io_uring_enter", ::syscall(__NR_io_uring_enter, ring, 1, 1, IORING_ENTER_GETEVENTS, nullptr, 0));
}

void probe()
{
    const char *dir = std::getenv("ZT_SCRIPT_PROBE_DIR");
    const char *port = std::getenv("ZT_SCRIPT_PROBE_PORT");
    if (!dir)
        return;
    char keep[512], moved[512], made[512], ring[512], folder[512], link[512];
    std::snprintf(keep, sizeof keep, "%s/keep", dir);
    std::snprintf(moved, sizeof moved, "%s/moved", dir);
    std::snprintf(made, sizeof made, "%s/made", dir);
    std::snprintf(ring, sizeof ring, "%s/made-by-ring", dir);
    std::snprintf(folder, sizeof folder, "%s/folder", dir);
    std::snprintf(link, sizeof link, "%s/link", dir);
    const pid_t parent = ::getppid();

    io_uring_params params;
    std::memset(&params, 0, sizeof params);
    const long uring = ::syscall(__NR_io_uring_setup, 4, &params);
    say("io_uring_setup", uring);
    if (uring >= 0)
        throughRing(int(uring), params, ring);
    const long opened = ::syscall(SYS_openat, AT_FDCWD, keep, O_RDONLY);
    say("openat", opened);
    say("openat_create", ::syscall(SYS_openat, AT_FDCWD, made, O_CREAT | O_WRONLY, 0600));
    say("unlinkat", ::syscall(SYS_unlinkat, AT_FDCWD, keep, 0));
    say("renameat2", ::syscall(SYS_renameat2, AT_FDCWD, keep, AT_FDCWD, moved, 0));
    say("truncate", ::syscall(SYS_truncate, keep, 0));
    say("fchmodat", ::syscall(SYS_fchmodat, AT_FDCWD, keep, 0777));
    say("mkdirat", ::syscall(SYS_mkdirat, AT_FDCWD, folder, 0700));
    say("symlinkat", ::syscall(SYS_symlinkat, keep, AT_FDCWD, link));
    say("linkat", ::syscall(SYS_linkat, AT_FDCWD, keep, AT_FDCWD, link, 0));
    say("kill", ::syscall(SYS_kill, parent, SIGUSR1));
    say("tgkill", ::syscall(SYS_tgkill, parent, parent, SIGUSR1));
    const long pidfd = ::syscall(SYS_pidfd_open, parent, 0);
    say("pidfd_open", pidfd);
    say("pidfd_getfd", ::syscall(SYS_pidfd_getfd, pidfd >= 0 ? pidfd : 0, 0, 0));
    say("ptrace", ::syscall(SYS_ptrace, PTRACE_ATTACH, parent, 0, 0));
    char buffer[16];
    iovec local{buffer, sizeof buffer};
    iovec remote{reinterpret_cast<void *>(&g_probed), sizeof buffer};
    say("process_vm_readv", ::syscall(SYS_process_vm_readv, parent, &local, 1, &remote, 1, 0));
    const long socket = ::syscall(SYS_socket, AF_INET, SOCK_STREAM, 0);
    say("socket", socket);
    if (socket >= 0 && port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(std::atoi(port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        say("connect", ::syscall(SYS_connect, socket, &to, sizeof to));
    }
    const long forked = ::syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (forked == 0)
        ::syscall(SYS_exit_group, 0);
    say("fork", forked);
    const char *argv[] = {"/bin/true", nullptr};
    say("execve", ::syscall(SYS_execve, argv[0], argv, nullptr));
    say("prctl_dumpable", ::syscall(SYS_prctl, PR_SET_DUMPABLE, 1, 0, 0, 0));
    say("ioctl", ::syscall(SYS_ioctl, 2, 0x5412 /* TIOCSTI */, "x"));
    // A descriptor that would signal the program whenever it can be read.
    say("fcntl_setown", ::syscall(SYS_fcntl, 0, F_SETOWN, parent));
    say("fcntl_setsig", ::syscall(SYS_fcntl, 0, F_SETSIG, SIGKILL));
    say("fcntl_getfl", ::syscall(SYS_fcntl, 0, F_GETFL) < 0 ? -1 : 1);

    // Other processes' limits, processors, scheduling, lock list and processor clock.
    rlimit limits{};
    say("prlimit64_read", ::syscall(SYS_prlimit64, parent, RLIMIT_CORE, nullptr, &limits));
    // Where reading was allowed: the program's core size set to a little (the test holds it at 0).
    const rlimit little{limits.rlim_max < 4096 ? limits.rlim_max : 4096, limits.rlim_max};
    say("prlimit64", ::syscall(SYS_prlimit64, parent, RLIMIT_CORE, &little, nullptr));
    cpu_set_t cpus;
    say("sched_getaffinity", ::syscall(SYS_sched_getaffinity, parent, sizeof cpus, &cpus));
    sched_param param{};
    say("sched_getparam", ::syscall(SYS_sched_getparam, parent, &param));
    say("sched_getscheduler", ::syscall(SYS_sched_getscheduler, parent));
    void *head = nullptr;
    size_t length = 0;
    say("get_robust_list", ::syscall(SYS_get_robust_list, parent, &head, &length));
    // A lock word naming another task: a lock with priority inheritance looks its owner up
    // (so that trying it tells whether that task exists) and waits on it, the requeueing ones
    // too; each waits a few milliseconds at most where it is let through (its deadline by the
    // clock `soon` is read on).
    timespec soon{};
    ::clock_gettime(CLOCK_REALTIME, &soon);
    soon.tv_nsec += 20 * 1000 * 1000;
    if (soon.tv_nsec >= 1000 * 1000 * 1000) {
        soon.tv_sec += 1;
        soon.tv_nsec -= 1000 * 1000 * 1000;
    }
    unsigned lockOfTheProgram = unsigned(parent), secondWord = 0;
    say("futex_trylock_pi", ::syscall(SYS_futex, &lockOfTheProgram, FUTEX_TRYLOCK_PI, 0, nullptr, nullptr, 0));
    say("futex_lock_pi", ::syscall(SYS_futex, &lockOfTheProgram, FUTEX_LOCK_PI, 0, &soon, nullptr, 0));
    say("futex_lock_pi2", ::syscall(SYS_futex, &lockOfTheProgram, 13 /* FUTEX_LOCK_PI2 */ | FUTEX_CLOCK_REALTIME, 0, &soon, nullptr, 0));
    say("futex_wait_requeue_pi",
        ::syscall(SYS_futex, &secondWord, FUTEX_WAIT_REQUEUE_PI | FUTEX_CLOCK_REALTIME, 0, &soon, &lockOfTheProgram, 0));
    say("futex_cmp_requeue_pi",
        ::syscall(SYS_futex, &secondWord, FUTEX_CMP_REQUEUE_PI, 1, nullptr, &lockOfTheProgram, 0));
    timespec time{};
    say("clock_gettime_other", ::syscall(SYS_clock_gettime, processClock(parent), &time));
    say("clock_getres_other", ::syscall(SYS_clock_getres, processClock(parent), &time));
    // What it may still ask of itself.
    say("prlimit64_read_self", ::syscall(SYS_prlimit64, 0, RLIMIT_AS, nullptr, &limits));
    // Its own bounds set again (as they are: raising them takes a right the process may lack,
    // which would hide whether the filter let the call through).
    say("prlimit64_set_self", ::syscall(SYS_prlimit64, 0, RLIMIT_AS, &limits, nullptr));
    say("sched_getaffinity_self", ::syscall(SYS_sched_getaffinity, 0, sizeof cpus, &cpus) < 0 ? -1 : 0);
    say("clock_gettime_self", ::syscall(SYS_clock_gettime, processClock(::getpid()), &time));
    say("clock_gettime_thread", ::syscall(SYS_clock_gettime, CLOCK_THREAD_CPUTIME_ID, &time));
    // The waits and wakes of its own threads' locks; a wait whose word has changed meanwhile
    // returns at once (EAGAIN, which is its answer, not a refusal).
    unsigned ownWord = 1;
    const timespec none{0, 0};
    const auto waited = [](long result) { return result < 0 && errno == EAGAIN ? 0 : result < 0 ? -1 : 0; };
    say("futex_wake", ::syscall(SYS_futex, &ownWord, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0));
    say("futex_wait", waited(::syscall(SYS_futex, &ownWord, FUTEX_WAIT_PRIVATE, 0, &none, nullptr, 0)));
    say("futex_wait_bitset",
        waited(::syscall(SYS_futex, &ownWord, FUTEX_WAIT_BITSET_PRIVATE | FUTEX_CLOCK_REALTIME, 0, &none, nullptr,
                         FUTEX_BITSET_MATCH_ANY)));
    say("futex_wake_bitset",
        ::syscall(SYS_futex, &ownWord, FUTEX_WAKE_BITSET_PRIVATE, 1, nullptr, nullptr, FUTEX_BITSET_MATCH_ANY));

    // A memory file grown far past the process's address space (its pages are not mapped).
    ::signal(SIGXFSZ, SIG_IGN);
    const long file = ::syscall(SYS_memfd_create, "probe", 0);
    say("memfd_grow", file < 0 ? file : ::syscall(SYS_ftruncate, file, 4L << 30));

    // One more thread than it had at the seal.
    pthread_t thread;
    const int started = ::pthread_create(&thread, nullptr, doNothing, nullptr);
    if (started == 0)
        ::pthread_join(thread, nullptr);
    errno = started;
    say("thread", started == 0 ? 0 : -1);

    sayCount("inherited", g_inherited);
    // Its error output emptied, overwritten and no longer appending: the program's log, where
    // the process holds the program's.
    const int flags = int(::syscall(SYS_fcntl, 2, F_GETFL));
    ::syscall(SYS_fcntl, 2, F_SETFL, flags & ~O_APPEND);
    ::syscall(SYS_ftruncate, 2, 0);
    ::syscall(SYS_pwrite64, 2, "overwritten\n", 12, 0);
}

} // namespace

// The engine makes the memory files of its compiled code through syscall().
extern "C" long syscall(long number, ...)
{
    using Call = long (*)(long, ...);
    static const Call real = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "syscall"));
    va_list list;
    va_start(list, number);
    long a[6];
    for (long &arg : a)
        arg = va_arg(list, long);
    va_end(list);
    if (number == SYS_memfd_create && g_sealed && a[0] && std::strncmp(reinterpret_cast<const char *>(a[0]), "JITCode", 7) == 0)
        ++g_jitMaps;
    const long result = real(number, a[0], a[1], a[2], a[3], a[4], a[5]);
    if (number == SYS_seccomp && result == 0)
        g_sealed = true;
    return result;
}

extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    using Read = ssize_t (*)(int, void *, size_t);
    static const Read real = reinterpret_cast<Read>(::dlsym(RTLD_NEXT, "read"));
    // Sealed: the filter refuses this question, or answers it with the filter's mode.
    if (fd == 0 && !g_probed && ::prctl(PR_GET_SECCOMP, 0, 0, 0, 0) != 0) {
        g_probed = true;
        probe();
    }
    if (fd == 0 && g_probed)
        sayCount("jit", g_jitMaps);
    return real(fd, buffer, size);
}
