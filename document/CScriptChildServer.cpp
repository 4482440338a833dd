#include "CScriptChildServer.h"

#include "CScriptCallback.h"
#include "CScriptRunner.h"
#include "ScriptResources.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJSValueIterator>
#include <QQmlEngine>
#include <QTimeZone>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/futex.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// What the process may map in all: the engine, its collector's heap and a script's data. A
// script that wants more fails there, or the process ends, instead of the machine swapping.
constexpr rlim_t kAddressSpaceBytes = rlim_t(1) << 30;

// A build with the address or thread checker (tools/sanitize.sh) reserves the checker's shadow
// memory and its allocator's space, terabytes of address space, before main runs, and maps
// more beside it while the process lives. There the bound is what the process has mapped
// when it sets the bound, the checker's reserve, plus kAddressSpaceBytes: a script still has
// the same room as in the normal build for what it maps itself.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kCheckerReservesAddressSpace = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kCheckerReservesAddressSpace = true;
#else
constexpr bool kCheckerReservesAddressSpace = false;
#endif
#else
constexpr bool kCheckerReservesAddressSpace = false;
#endif
// Processor seconds in the process's whole life: a backstop behind the program's own bounds,
// which retires a process long before it (CScriptRunner).
constexpr rlim_t kProcessorSeconds = 900;
// What one memory file of its own may hold (the engine's compiled code takes some pages each):
// a memory file's pages are no address space, so without this bound a few of them, written
// and never mapped, would fill the machine's memory past the process's own bound.
constexpr rlim_t kMemoryFileBytes = rlim_t(64) << 20;

// Batch results go out at least this often, so that the program sees the batch moving and
// bounds only the job in hand.
constexpr qint64 kBatchReportNs = 25 * 1000 * 1000;
constexpr int kBatchReportBytes = 64 * 1024;
constexpr int kCompiledMax = 1024;
constexpr int kSettersMax = 256;
// How long on the clock a reading of the thread's processor time stands for the next job's start.
constexpr qint64 kCpuReadingReuseNs = 250 * 1000;

// The address space the process has mapped, from /proc/self/statm (its first field, in pages);
// 0 when it cannot be read.
rlim_t mappedBytes()
{
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    const unsigned long long pages = std::strtoull(text, nullptr, 10);
    const long pageBytes = ::sysconf(_SC_PAGESIZE);
    return pageBytes > 0 ? rlim_t(pages) * rlim_t(pageBytes) : 0;
}

// The bound of the process's address space (see kCheckerReservesAddressSpace).
rlim_t addressSpaceBound()
{
    if (!kCheckerReservesAddressSpace)
        return kAddressSpaceBytes;
    return mappedBytes() + kAddressSpaceBytes;
}

qint64 threadCpuNs()
{
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
        return 0;
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

} // namespace

CScriptChildServer::CScriptChildServer(CScriptWatchdog *watchdog) : m_watchdog(*watchdog)
{
    m_watchdog.watch(&m_engine);
    QQmlEngine::setObjectOwnership(this, QQmlEngine::CppOwnership);
    enter(5000);
    // Stand-ins for the published objects (ScriptStandIn.js): each method sends its arguments
    // as one list through the bridge, which only that closure holds.
    QJSValue make = m_engine.evaluate(ScriptResources::standIn());
    m_makeStandIn = make.call({m_engine.newQObject(this)});
    leave();
}

CScriptChildServer::~CScriptChildServer()
{
    m_watchdog.watch(nullptr);
}

bool CScriptChildServer::confine(qint64 parentPid)
{
    // 0 and 1 are the program's pipes, 2 the process's own error output (a pipe the program
    // reads into its log); the program's own descriptors were closed as it started.
#ifdef SYS_close_range
    if (::syscall(SYS_close_range, 3u, ~0u, 0u) != 0)
#endif
    {
        const long most = qMin(::sysconf(_SC_OPEN_MAX), 65536L);
        for (long fd = 3; fd < most; ++fd)
            ::close(int(fd));
    }
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != pid_t(parentPid))
        return false;
    ::prctl(PR_SET_DUMPABLE, 0);
    // Nothing it could start would gain rights (and the system-call filter needs it).
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    const rlim_t bound = addressSpaceBound();
    const rlimit space{bound, bound};
    const rlimit cpu{kProcessorSeconds, kProcessorSeconds};
    const rlimit none{0, 0};
    const rlimit fileBytes{kMemoryFileBytes, kMemoryFileBytes};
    ::setrlimit(RLIMIT_AS, &space);
    ::setrlimit(RLIMIT_CPU, &cpu);
    ::setrlimit(RLIMIT_CORE, &none);
    ::setrlimit(RLIMIT_FSIZE, &fileBytes);
    return true;
}

void CScriptChildServer::closeTheDoor()
{
    // From here the process cannot open more than a few descriptors: the engine's memory
    // files of compiled code. A script has no way to open one anyway (the engine has no files,
    // sockets or modules).
    const int next = ::dup(0);
    if (next < 0)
        return;
    ::close(next);
    const rlim_t most = rlim_t(next) + 8;
    const rlimit few{most, most};
    ::setrlimit(RLIMIT_NOFILE, &few);
}

bool CScriptChildServer::sealSystemCalls()
{
    // From here, for every thread, only the calls the engine needs after its start: memory
    // (with the anonymous memory files and executable mappings its compiler puts its code in),
    // the locks and event queues of the threads it has, the clocks, signals to itself, and reads
    // and writes on the descriptors it already holds. Everything else fails: files and paths,
    // sockets, programs, new processes and new threads, the kernel's submission rings, and any
    // other process: a call that names a process (its limits, its processors, its scheduling,
    // its lock list, its processor clock, a signal) is allowed for this process only, 0 or its
    // own id, and of the lock calls only those that name no task. Its own limits it may read,
    // not set. A refused call fails with EPERM; clone3 and
    // the rings say they do not exist, so that a library falls back at once (to clone, refused).
    //
    // The threads are bounded by the kernel, not by a count the process keeps: every thread it
    // will have (the main one and its watchdog's) exists before the seal, and clone is refused
    // after it. A per-user bound (RLIMIT_NPROC) would not do: it counts every process of the
    // user, so the engine's need would depend on what else the user runs, and root passes it.
#if defined(__x86_64__)
    constexpr quint32 arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr quint32 arch = AUDIT_ARCH_AARCH64;
#else
    return false;
#endif
    const int allowed[] = {
        // The calls of every request first, each let through after one comparison or a few.
        __NR_read, __NR_write, __NR_ppoll, __NR_rt_sigprocmask, __NR_mmap, __NR_munmap,
        __NR_madvise, __NR_mprotect,
        // Reading and writing what it holds: its pipes, the error output, its memory files.
        __NR_readv, __NR_writev, __NR_pread64, __NR_pwrite64, __NR_close, __NR_fstat, __NR_lseek, __NR_ftruncate, __NR_memfd_create, __NR_eventfd2, __NR_pipe2,
#ifdef __NR_poll
        __NR_poll,
#endif
#ifdef __NR_select
        __NR_select,
#endif
#ifdef __NR_eventfd
        __NR_eventfd,
#endif
#ifdef __NR_pipe
        __NR_pipe,
#endif
        __NR_pselect6,
        // Memory and the calling thread's own settings.
        __NR_mremap, __NR_brk, __NR_mincore, __NR_membarrier, __NR_set_robust_list, __NR_set_tid_address,
        __NR_rseq, __NR_sched_yield, __NR_sched_get_priority_max, __NR_sched_get_priority_min, __NR_getrlimit,
        __NR_getrusage, __NR_getrandom, __NR_exit, __NR_exit_group, __NR_restart_syscall,
#ifdef __NR_arch_prctl
        __NR_arch_prctl,
#endif
        // Signals, to itself only (kill and tgkill are checked below).
        __NR_rt_sigaction, __NR_rt_sigreturn, __NR_rt_sigtimedwait, __NR_sigaltstack,
        // Clocks (those that name a process are checked below) and who it is.
        __NR_nanosleep, __NR_gettimeofday, __NR_getpid, __NR_gettid,
        __NR_getppid, __NR_getuid, __NR_geteuid, __NR_getgid, __NR_getegid, __NR_uname, __NR_sysinfo,
#ifdef __NR_time
        __NR_time,
#endif
    };
    QVector<sock_filter> program;
    const auto statement = [&program](quint16 code, quint32 k) { program.append(BPF_STMT(code, k)); };
    const auto jump = [&program](quint16 code, quint32 k, quint8 yes, quint8 no) {
        program.append(BPF_JUMP(code, k, yes, no));
    };
    const quint32 allow = SECCOMP_RET_ALLOW;
    const quint32 refuse = SECCOMP_RET_ERRNO | (EPERM & SECCOMP_RET_DATA);
    const quint32 missing = SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA);
    const quint32 self = quint32(::getpid());
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch));
    jump(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0);
    statement(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS);
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr));
#ifdef __x86_64__
    // The x32 numbers of the same calls.
    jump(BPF_JMP | BPF_JGE | BPF_K, 0x40000000u, 0, 1);
    statement(BPF_RET | BPF_K, refuse);
#endif
    // A clock is one of the system's (below 16) or a processor clock of this process or its
    // threads: a processor clock id holds a process id (~pid << 3, the kind in the low three
    // bits), and another process's would tell its time, whether it exists, and (to sleep on)
    // when it runs. The kernel itself keeps a thread's clock to the threads of the process.
    // First, as the watchdog reads the processor clock at every run.
    const quint32 clockOfProcess = ~quint32(7);
    for (const int nr : {__NR_clock_gettime, __NR_clock_getres, __NR_clock_nanosleep}) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, quint32(nr), 0, 7);
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));
        jump(BPF_JMP | BPF_JGE | BPF_K, 16, 0, 4);
        statement(BPF_ALU | BPF_AND | BPF_K, clockOfProcess);
        jump(BPF_JMP | BPF_JEQ | BPF_K, (~quint32(0) << 3) & clockOfProcess, 2, 0);
        jump(BPF_JMP | BPF_JEQ | BPF_K, (~self << 3) & clockOfProcess, 1, 0);
        statement(BPF_RET | BPF_K, refuse);
        statement(BPF_RET | BPF_K, allow);
    }
    // Of the locks' calls, the operations its threads use (the C library's mutexes and
    // condition variables, the engine's and Qt's locks; found by tracing the process as it runs
    // scripts), private to the process or not, timed by either clock. None of them names a task.
    // The others are refused, and so is the wait on several locks at once (futex_waitv), which
    // nothing here makes: those with priority inheritance read a task's id from the lock word
    // (trying such a lock whose word holds another process's id tells whether that process
    // exists, and taking it waits on that process), and the requeueing ones are not used.
    const quint32 futexOperations[] = {
        FUTEX_WAIT,        // a lock taken, a condition waited for, without a deadline
        FUTEX_WAIT_BITSET, // the same with a deadline (a condition's timed wait)
        FUTEX_WAKE,        // a lock released, a condition signalled
    };
    constexpr int futexCount = int(sizeof futexOperations / sizeof futexOperations[0]);
    jump(BPF_JMP | BPF_JEQ | BPF_K, quint32(__NR_futex), 0, futexCount + 4);
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]));
    statement(BPF_ALU | BPF_AND | BPF_K, ~quint32(FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME));
    for (int i = 0; i < futexCount; ++i)
        jump(BPF_JMP | BPF_JEQ | BPF_K, futexOperations[i], quint8(futexCount - i), 0);
    statement(BPF_RET | BPF_K, refuse);
    statement(BPF_RET | BPF_K, allow);
    for (const int nr : allowed) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, quint32(nr), 0, 1);
        statement(BPF_RET | BPF_K, allow);
    }
    for (const int nr : {__NR_clone3, __NR_io_uring_setup, __NR_io_uring_enter, __NR_io_uring_register}) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, quint32(nr), 0, 1);
        statement(BPF_RET | BPF_K, missing);
    }
    // A signal goes to this process only (an abort, a thread's wake-up); 0 is not itself here
    // but its process group, which holds the program. The process id is the call's first
    // argument, an int in the low half of the word, of which the kernel reads no more.
    for (const int nr : {__NR_kill, __NR_tgkill}) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, quint32(nr), 0, 4);
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));
        jump(BPF_JMP | BPF_JEQ | BPF_K, self, 0, 1);
        statement(BPF_RET | BPF_K, allow);
        statement(BPF_RET | BPF_K, refuse);
    }
    // Questions about a process (its processors, its scheduling, its lock list) are about this
    // one: 0 or its own id.
    for (const int nr : {__NR_sched_getaffinity, __NR_sched_getparam, __NR_sched_getscheduler, __NR_get_robust_list}) {
        jump(BPF_JMP | BPF_JEQ | BPF_K, quint32(nr), 0, 5);
        statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));
        jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 2, 0);
        jump(BPF_JMP | BPF_JEQ | BPF_K, self, 1, 0);
        statement(BPF_RET | BPF_K, refuse);
        statement(BPF_RET | BPF_K, allow);
    }
    // Limits: its own, read only (no new limits: the third argument is null). Another
    // process's limits would end it (a processor limit of a second, a file-size limit of 0 at
    // its next save); its own, raised, would undo the bounds set at its start.
    jump(BPF_JMP | BPF_JEQ | BPF_K, quint32(__NR_prlimit64), 0, 9);
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]));
    jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 5);
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2]) + 4);
    jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 0, 3);
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));
    jump(BPF_JMP | BPF_JEQ | BPF_K, 0, 2, 0);
    jump(BPF_JMP | BPF_JEQ | BPF_K, self, 1, 0);
    statement(BPF_RET | BPF_K, refuse);
    statement(BPF_RET | BPF_K, allow);
    // Of a descriptor's settings, its flags and a memory file's seals: not its owner or signal,
    // through which a descriptor would signal another process.
    const quint32 descriptorCommands[] = {F_GETFD, F_SETFD, F_GETFL, F_SETFL, F_DUPFD_CLOEXEC, F_ADD_SEALS, F_GET_SEALS};
    constexpr int commandCount = int(sizeof descriptorCommands / sizeof descriptorCommands[0]);
    jump(BPF_JMP | BPF_JEQ | BPF_K, quint32(__NR_fcntl), 0, commandCount + 3);
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1]));
    for (int i = 0; i < commandCount; ++i)
        jump(BPF_JMP | BPF_JEQ | BPF_K, descriptorCommands[i], quint8(commandCount - i), 0);
    statement(BPF_RET | BPF_K, refuse);
    statement(BPF_RET | BPF_K, allow);
    // Of the process's settings, only a thread's name.
    jump(BPF_JMP | BPF_JEQ | BPF_K, quint32(__NR_prctl), 0, 5);
    statement(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0]));
    jump(BPF_JMP | BPF_JEQ | BPF_K, PR_SET_NAME, 2, 0);
    jump(BPF_JMP | BPF_JEQ | BPF_K, PR_GET_NAME, 1, 0);
    statement(BPF_RET | BPF_K, refuse);
    statement(BPF_RET | BPF_K, allow);
    statement(BPF_RET | BPF_K, refuse);
    sock_fprog filter{quint16(program.size()), program.data()};
    return ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_TSYNC, &filter) == 0;
}

void CScriptChildServer::prepareProcess(CScriptWatchdog *watchdog)
{
    // The promise jobs are looked for once, in a probe engine on a thread of its own; and the
    // process's watchdog thread starts: both before the door closes. Past the seal no thread is
    // made, so these are all the threads the process ever has.
    QJSEngine probe;
    watchdog->watch(&probe);
    watchdog->arm(5000);
    probe.evaluate(QStringLiteral("Promise.resolve(1).then(function () {});"));
    watchdog->settle();
    watchdog->disarm();
    // The local time zone is read now, while its files may still be opened, and named in TZ
    // for the rest of the process's life: the C library, with TZ unset, reads its file again at
    // every conversion, and Qt looks the zone's name up in the file system for every engine,
    // which the filter of system calls refuses (local times would turn into UTC).
    if (qEnvironmentVariableIsEmpty("TZ")) {
        const QByteArray zone = QTimeZone::systemTimeZoneId();
        qputenv("TZ", !zone.isEmpty() && QTimeZone(zone).isValid() ? zone : QByteArray(":/etc/localtime"));
    }
    ::tzset();
    probe.evaluate(QStringLiteral("new Date(0).toString();"));
    watchdog->watch(nullptr);
}

namespace {

// What the last read from the program brought beyond the frame it completed; the process's
// one input, whichever server reads it.
QByteArray &inputBuffer()
{
    static QByteArray buffer;
    return buffer;
}

} // namespace

int CScriptChildServer::serve()
{
    send(ScriptWire::frameOf(ScriptWire::Ready));
    QByteArray frame;
    while (ScriptWire::readFrame(0, &frame, &inputBuffer())) {
        if (!frame.isEmpty() && quint8(frame.at(0)) == ScriptWire::Reset)
            return kReset;
        handle(frame);
    }
    return 0;
}

void CScriptChildServer::send(const QByteArray &payload)
{
    // A program that stopped listening has killed this process or is gone.
    if (!ScriptWire::writeFrame(1, payload))
        ::_exit(0);
}

void CScriptChildServer::handle(const QByteArray &frame)
{
    QDataStream in(frame);
    ScriptWire::prepare(in);
    quint8 type = 0;
    quint32 request = 0;
    if (!ScriptWire::readHeader(in, &type, &request))
        return;
    switch (type) {
    case ScriptWire::DefineHost:
        defineHost(in);
        break;
    case ScriptWire::Evaluate:
        runRequest(in, false, request);
        break;
    case ScriptWire::CallFunction:
        runRequest(in, true, request);
        break;
    case ScriptWire::Release: {
        ScriptWire::FunctionRelease release;
        if (ScriptWire::FunctionRelease::read(in, &release))
            m_functions.remove(release.id);
        break;
    }
    case ScriptWire::Batch:
        runBatch(in, request);
        break;
    default:
        break;
    }
}

void CScriptChildServer::enter(int limitMs, qint64 threadCpuNs)
{
    if (m_depth++ == 0) {
        m_runCopiedBytes = 0;
        m_refusal.clear();
        m_connectRefusals = m_watchdog.refusals();
        m_watchdog.arm(limitMs, threadCpuNs);
    }
}

bool CScriptChildServer::leave()
{
    if (--m_depth == 0)
        return m_watchdog.disarm();
    return false;
}

void CScriptChildServer::defineHost(QDataStream &in)
{
    ScriptWire::HostDefinition definition;
    if (!ScriptWire::HostDefinition::read(in, &definition))
        return;
    // The names as script arrays; a property as [name, flags].
    const auto arrayOf = [this](const QStringList &names) {
        QJSValue array = m_engine.newArray(uint(names.size()));
        for (int i = 0; i < names.size(); ++i)
            array.setProperty(quint32(i), names.at(i));
        return array;
    };
    const QString &name = definition.name;
    const QJSValue methods = arrayOf(definition.methods);
    QJSValue properties = m_engine.newArray(uint(definition.properties.size()));
    for (int i = 0; i < definition.properties.size(); ++i) {
        QJSValue entry = m_engine.newArray(2);
        entry.setProperty(0, definition.properties.at(i));
        entry.setProperty(1, int(definition.propertyFlags.at(i)));
        properties.setProperty(quint32(i), entry);
    }
    const QJSValue signalNames = arrayOf(definition.signalNames);
    enter(5000);
    const QJSValue standIn = m_makeStandIn.call({QJSValue(name), methods, properties, signalNames});
    m_engine.globalObject().setProperty(name, standIn);
    leave();
}

void CScriptChildServer::runRequest(QDataStream &in, bool isCall, quint32 request)
{
    // Host calls made meanwhile carry this request's number; a nested request has its own.
    const RequestScope scope(&m_request, request);
    QString script;
    QJSValue function;
    QJSValueList args;
    qint32 limitMs = 0;
    bool wantValue = false;
    if (isCall) {
        ScriptWire::FunctionCall call;
        qint64 items = 0;
        if (!ScriptWire::FunctionCall::read(in, &call, quint32(m_limits.maxItems), [&](QDataStream &s) {
                bool ok = true;
                args.append(readJs(s, 0, &items, &ok));
                return ok;
            }))
            return;
        function = m_functions.value(call.id);
        limitMs = call.limitMs;
        wantValue = call.wantValue;
    } else {
        ScriptWire::EvaluateRequest evaluate;
        if (!ScriptWire::EvaluateRequest::read(in, &evaluate))
            return;
        script = evaluate.script;
        limitMs = evaluate.limitMs;
        wantValue = evaluate.wantValue;
    }

    const qint64 startNs = threadCpuNs();
    const qint64 creditedBefore = m_creditedNs;
    enter(limitMs, startNs);
    QJSValue r;
    if (!isCall)
        r = m_engine.evaluate(script, QString(), 1);
    else if (function.isCallable())
        r = function.call(args);
    else
        r = m_engine.evaluate(QStringLiteral("throw new TypeError('The function is no longer there')"));
    if (m_depth == 1)
        m_watchdog.settle();
    // A connection the guards refused (and the script may have caught) refuses the run.
    if (m_depth == 1 && m_refusal.isEmpty() && m_watchdog.refusals() != m_connectRefusals)
        m_refusal = CScriptRunner::connectRefusedText();
    QString text = r.toString();
    const double number = r.isError() ? qQNaN() : r.toNumber();
    const bool isError = r.isError();
    QByteArray value;
    bool hasValue = false;
    if (wantValue && m_refusal.isEmpty()) {
        QDataStream v(&value, QIODevice::WriteOnly);
        ScriptWire::prepare(v);
        qint64 items = 0;
        hasValue = writeJs(v, r, 0, &items);
        // The result's frame stays within the bound the program reads.
        const qint64 room = qint64(ScriptWire::kMaxFrameBytes) - 64 - 2 * qint64(qMin(text.size(), m_limits.maxTextChars));
        if (hasValue && value.size() > room) {
            hasValue = false;
            if (m_refusal.isEmpty())
                m_refusal = QStringLiteral("The result is larger than the program takes");
        }
        if (!hasValue)
            value.clear();
    }
    const bool stopped = leave();
    const QString refusal = m_depth == 0 ? m_refusal : QString();

    ScriptWire::RunResult answer;
    answer.stopped = stopped;
    answer.refused = !refusal.isEmpty();
    answer.isError = isError;
    answer.text = (refusal.isEmpty() ? text : refusal).left(m_limits.maxTextChars);
    answer.number = number;
    if (hasValue)
        answer.valueBytes = value;
    answer.cpuNs = threadCpuNs() - startNs - (m_creditedNs - creditedBefore);
    send(answer.frame(request));
}

void CScriptChildServer::runBatch(QDataStream &in, quint32 request)
{
    const RequestScope scope(&m_request, request);
    ScriptWire::BatchRequest batch;
    quint32 nJobs = 0;
    bool ok = ScriptWire::BatchRequest::readHead(in, &batch, &nJobs);
    const qint32 limitMs = batch.limitMs, maxStops = batch.maxStops;
    const qint32 maxValueChars = qBound(0, batch.maxValueChars, m_limits.maxTextChars);
    const qint64 budgetMs = batch.budgetMs;
    qint64 charsLeft = batch.charsLeft;
    const bool reportEach = batch.reportEach;
    const QSet<quint32> stoppedIndexes(batch.skipped.cbegin(), batch.skipped.cend());
    const QStringList &names = batch.names, &scripts = batch.scripts;
    const qint64 batchStartNs = threadCpuNs();
    const qint64 creditedBefore = m_creditedNs;
    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 cpuRead = batchStartNs, cpuReadAtNs = 0;
    QSet<QString> stoppedHere;
    int stops = 0;
    bool budgetSpent = false;
    QVector<quint32> globalNames;
    QJSValueList globalValues;
    GlobalSetters setters;

    // The results since the last report, written after the part's header, which flush()
    // fills in: one stream for the whole batch rather than one for each job.
    QByteArray part = ScriptWire::frameOf(ScriptWire::BatchPart, request);
    const int partHeader = part.size();
    QBuffer partBuffer(&part);
    partBuffer.open(QIODevice::WriteOnly);
    QDataStream partOut(&partBuffer);
    ScriptWire::prepare(partOut);
    auto startPart = [&] {
        part.resize(partHeader);
        partBuffer.seek(partHeader);
        ScriptWire::BatchReport::writeCount(partOut, 0);
    };
    startPart();
    quint32 inPart = 0;
    QElapsedTimer sinceReport;
    sinceReport.start();
    // Writes the count of results into the part's header.
    auto sealPart = [&] {
        const int end = part.size();
        partBuffer.seek(partHeader);
        ScriptWire::BatchReport::writeCount(partOut, inPart);
        partBuffer.seek(end);
    };
    auto flush = [&] {
        sealPart();
        send(part);
        startPart();
        inPart = 0;
        sinceReport.restart();
    };

    for (quint32 j = 0; ok && j < nJobs; ++j) {
        ScriptWire::BatchRequest::Job job;
        if (!ScriptWire::BatchRequest::readJob(in, batch, &job))
            break;
        const quint32 scriptIndex = job.script, nGlobals = job.globals;
        const quint8 jobFlags = job.flags;
        // The lists keep their nodes from one job to the next.
        globalNames.resize(0);
        while (globalValues.size() > int(nGlobals))
            globalValues.removeLast();
        qint64 items = 0;
        for (quint32 g = 0; ok && g < nGlobals; ++g) {
            quint32 nameIndex = 0;
            ok = ScriptWire::BatchRequest::readGlobalName(in, batch, &nameIndex);
            if (!ok)
                break;
            if (int(g) < globalValues.size())
                globalValues[int(g)] = readJs(in, 0, &items, &ok);
            else
                globalValues.append(readJs(in, 0, &items, &ok));
            globalNames.append(nameIndex);
        }
        if (!ok)
            break;
        const QString &script = scripts.at(int(scriptIndex));

        using Report = ScriptWire::BatchReport;
        using Flag = ScriptWire::BatchRequest;
        Report::JobResult result;
        QString &text = result.text;
        double number = qQNaN();
        if (stoppedIndexes.contains(scriptIndex) || stoppedHere.contains(script)) {
            result.outcome = Report::Stopped;
        } else if (!budgetSpent && (maxStops <= 0 || stops < maxStops)) {
            int limit = limitMs;
            bool budgetBound = false;
            // Reading the thread's processor time is a system call, in a virtual machine about a
            // microsecond, as much as a short formula: a reading taken less than
            // kCpuReadingReuseNs ago on the clock stands for the job's start. The thread cannot
            // have used more processor time since than has passed on the clock, so the job's
            // limit counts from a little earlier than its start (never later), and the batch's
            // time so far is that reading plus the time on the clock since (never less).
            const qint64 wallNs = sinceStart.nsecsElapsed();
            if (wallNs - cpuReadAtNs > kCpuReadingReuseNs) {
                cpuRead = threadCpuNs();
                cpuReadAtNs = wallNs;
            }
            const qint64 jobStartNs = cpuRead;
            if (budgetMs >= 0) {
                const qint64 left = budgetMs - (cpuRead + (wallNs - cpuReadAtNs) - batchStartNs) / 1000000;
                if (left < limit) {
                    limit = int(qMax<qint64>(0, left));
                    budgetBound = true;
                }
            }
            const bool compile = jobFlags & Flag::Compile;
            const bool numberOnly = jobFlags & Flag::NumberOnly;
            const auto known = compile ? m_compiled.find(script) : m_compiled.end();
            const bool seen = known != m_compiled.end();
            enter(limit, jobStartNs);
            setGlobals(names, globalNames, globalValues, &setters);
            const QJSValue r = seen && known->isCallable() ? known->call() : m_engine.evaluate(script, QString(), 1);
            m_watchdog.settle();
            // A number's text is only its form, which a caller that reads the number alone
            // does not need; any other value's conversion runs as before (it may run code).
            if (!(numberOnly && r.isNumber()))
                text = r.toString();
            number = r.isError() ? qQNaN() : r.toNumber();
            const bool decide = compile && !seen && !(r.isError() && r.errorType() == QJSValue::SyntaxError);
            QJSValue compiled;
            if (decide && (jobFlags & Flag::AsFunction)) {
                compiled = m_engine.evaluate(QStringLiteral("(function () { return (") + script
                                             + QStringLiteral("\n); })"));
                if (!compiled.isCallable())
                    compiled = QJSValue();
            }
            // A value longer than a job may hand back ends the job as a stop; one past what the
            // batch may still hand back in all ends the batch as its budget does.
            const bool tooLong = text.size() > maxValueChars;
            const bool pastTotal = !tooLong && charsLeft >= 0 && text.size() > charsLeft;
            if (pastTotal)
                budgetBound = true;
            if (leave() || tooLong || pastTotal) {
                result.outcome = budgetBound ? Report::StoppedByBudget : Report::Stopped;
                text.clear();
                ++stops;
                if (budgetBound)
                    budgetSpent = true;
                else
                    stoppedHere.insert(script);
            } else {
                result.outcome = Report::Ran;
                if (charsLeft >= 0)
                    charsLeft -= text.size();
                if (decide) {
                    if (m_compiled.size() >= kCompiledMax)
                        m_compiled.clear();
                    m_compiled.insert(script, compiled);
                    result.compiled = Report::CompiledNow | (compiled.isCallable() ? Report::Callable : 0);
                }
            }
        }
        if ((jobFlags & Flag::EndsBatchOnNaN) && (result.outcome != Report::Ran || std::isnan(number)))
            budgetSpent = true;
        result.number = number;
        Report::writeResult(partOut, result);
        ++inPart;
        if (reportEach || part.size() - partHeader >= kBatchReportBytes || sinceReport.nsecsElapsed() >= kBatchReportNs)
            flush();
    }
    ScriptWire::BatchFinish finish;
    finish.cpuNs = threadCpuNs() - batchStartNs - (m_creditedNs - creditedBefore);
    const QByteArray end = finish.frame(request);
    // The last results and the end go out together, in one write.
    if (inPart > 0) {
        sealPart();
        if (!ScriptWire::writeFrames(1, {part, end}))
            ::_exit(0);
    } else {
        send(end);
    }
}

void CScriptChildServer::setGlobals(const QStringList &names, const QVector<quint32> &which,
                                    const QJSValueList &values, GlobalSetters *setters)
{
    // One call of a function made for these names sets them all: setting a global by its name
    // from here makes a new engine string of the name each time, which costs more than the
    // formula. The function assigns them in the same order, each as a property of the global
    // object (setters and all), and goes on after one that throws, as setProperty does.
    constexpr int kSetterMaxNames = 64;
    QJSValue *setter = which == setters->lastNames ? &setters->last : nullptr;
    if (!setter && which.size() <= kSetterMaxNames) {
        QStringList key;
        key.reserve(which.size());
        for (const quint32 i : which)
            key.append(names.at(int(i)));
        auto known = m_setters.find(key);
        if (known == m_setters.end()) {
            QString code = QStringLiteral("(function (g) { return function (");
            for (int i = 0; i < which.size(); ++i)
                code += (i ? QStringLiteral(", v") : QStringLiteral("v")) + QString::number(i);
            code += QStringLiteral(") {");
            for (int i = 0; i < which.size(); ++i) {
                code += QStringLiteral(" try { g[\"");
                // The name as a string literal: every character that is not plain ASCII, a
                // quote or a backslash as its escape.
                for (const QChar c : names.at(int(which.at(i)))) {
                    const ushort u = c.unicode();
                    if (u >= 0x20 && u < 0x7f && c != QLatin1Char('"') && c != QLatin1Char('\\'))
                        code += c;
                    else
                        code += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
                }
                code += QStringLiteral("\"] = v") + QString::number(i) + QStringLiteral("; } catch (e) {}");
            }
            code += QStringLiteral(" }; })");
            QJSValue made = m_engine.evaluate(code);
            if (made.isCallable())
                made = made.call({m_engine.globalObject()});
            // Made while the job's limit runs: a job stopped meanwhile sets its globals one by
            // one, and the next job tries again.
            if (made.isCallable()) {
                if (m_setters.size() >= kSettersMax)
                    m_setters.clear();
                known = m_setters.insert(key, made);
            }
        }
        if (known != m_setters.end()) {
            setters->lastNames = which;
            setters->last = *known;
            setter = &setters->last;
        }
    }
    if (setter && setter->isCallable()) {
        setter->call(values);
        return;
    }
    QJSValue global = m_engine.globalObject();
    for (int i = 0; i < which.size(); ++i)
        global.setProperty(names.at(int(which.at(i))), values.at(i));
}

QJSValue CScriptChildServer::hostCall(const QString &object, const QString &method, const QJSValue &args)
{
    if (!m_refusal.isEmpty()) {
        refuse(m_refusal);
        return QJSValue();
    }
    const quint32 request = m_request;
    ScriptWire::HostCallRequest call;
    call.object = object;
    call.method = method;
    QByteArray out;
    qint64 written = 0;
    // Writing the call and reading its answer hand values across: not the script's time, as long
    // as the run's calls and answers are within ScriptWire::kFreeCopyBytes. What that took is let
    // off as measured (a busy machine's shared memory makes it slower, which is nobody's script);
    // the bytes are what bounds it.
    const auto letOff = [this](qint64 bytes) {
        m_runCopiedBytes += bytes;
        const qint64 credit =
            m_watchdog.resume(m_runCopiedBytes <= ScriptWire::kFreeCopyBytes ? std::numeric_limits<qint64>::max() : 0);
        m_creditedNs += credit;
    };
    m_watchdog.pause();
    if (!call.write(&out, request, [&](QDataStream &o) { return writeJs(o, args, 0, &written); })) {
        letOff(out.size());
        return QJSValue();
    }
    // Within the bound the program reads: a longer message would end the process.
    if (quint32(out.size()) > ScriptWire::kMaxFrameBytes) {
        letOff(out.size());
        refuse(QStringLiteral("The values handed to the program in %1.%2 are larger than it takes").arg(object, method));
        return QJSValue();
    }
    send(out);
    m_runCopiedBytes += out.size();
    QByteArray frame;
    for (;;) {
        if (!ScriptWire::readFrame(0, &frame, &inputBuffer()))
            ::_exit(0);
        quint8 type = 0;
        quint32 number = 0;
        if (!ScriptWire::headerOf(frame, &type, &number))
            continue;
        if (type != ScriptWire::HostAnswer || number != request) {
            // The program calls back into the engine while it works on the call: that run is
            // the script's (an answer to another call is not this one's, and is dropped).
            letOff(0);
            if (type != ScriptWire::HostAnswer)
                handle(frame);
            m_watchdog.pause();
            continue;
        }
        QDataStream in(frame);
        ScriptWire::prepare(in);
        ScriptWire::readHeader(in, &type, &number);
        ScriptWire::HostCallAnswer answer;
        QJSValue value;
        qint64 items = 0;
        const bool taken = ScriptWire::HostCallAnswer::read(in, &answer, [&](QDataStream &s) {
            bool ok = true;
            value = readJs(s, 0, &items, &ok);
            return ok;
        });
        letOff(frame.size());
        if (answer.outcome == ScriptWire::HostCallAnswer::Returned) {
            if (!taken) {
                // Never undefined in its place: the run ends, saying why.
                refuse(QStringLiteral("A value from the program in %1.%2 is larger than the script process takes "
                                      "(texts of up to %3 characters, %4 elements in all)")
                           .arg(object, method)
                           .arg(m_limits.maxTextChars)
                           .arg(m_limits.maxItems));
                return QJSValue();
            }
            return value;
        }
        if (!taken)
            refuse(QStringLiteral("The program's answer in %1.%2 was malformed").arg(object, method));
        else if (answer.outcome == ScriptWire::HostCallAnswer::Refused)
            refuse(answer.message);
        else
            m_engine.throwError(answer.message);
        return QJSValue();
    }
}

void CScriptChildServer::refuse(const QString &why)
{
    // The run ends here: the script may not catch a refusal and go on.
    if (m_refusal.isEmpty())
        m_refusal = why;
    m_engine.throwError(QJSValue::RangeError, why);
    m_engine.setInterrupted(true);
}

quint32 CScriptChildServer::keepFunction(const QJSValue &f)
{
    for (auto it = m_functions.constBegin(); it != m_functions.constEnd(); ++it) {
        if (it.value().strictlyEquals(f))
            return it.key();
    }
    const quint32 id = m_nextFunction++;
    m_functions.insert(id, f);
    return id;
}

bool CScriptChildServer::writeJs(QDataStream &out, const QJSValue &value, int depth, qint64 *items)
{
    if (depth > m_limits.maxDepth) {
        refuse(QStringLiteral("A value handed to the program is nested too deeply"));
        return false;
    }
    if (value.isUndefined()) {
        out << quint8(ScriptWire::Undefined);
    } else if (value.isNull()) {
        out << quint8(ScriptWire::Null);
    } else if (value.isBool()) {
        out << quint8(ScriptWire::Bool) << value.toBool();
    } else if (value.isNumber()) {
        out << quint8(ScriptWire::Double) << value.toNumber();
    } else if (value.isString() || value.isError()) {
        const QString s = value.toString();
        if (s.size() > m_limits.maxTextChars) {
            refuse(QStringLiteral("A text handed to the program is too long"));
            return false;
        }
        out << quint8(ScriptWire::Text);
        ScriptWire::writeText(out, s);
    } else if (value.isDate()) {
        const QDateTime t = value.toDateTime();
        out << quint8(ScriptWire::Date) << (t.isValid() ? double(t.toMSecsSinceEpoch()) : qQNaN());
    } else if (value.isCallable()) {
        out << quint8(ScriptWire::Function) << keepFunction(value);
    } else if (value.isArray()) {
        // The length first: a sparse array may claim billions of elements it does not have.
        const double length = value.property(QStringLiteral("length")).toNumber();
        if (!(length >= 0) || length > double(m_limits.maxItems - *items)) {
            refuse(QStringLiteral("A list handed to the program is too long"));
            return false;
        }
        const quint32 n = quint32(length);
        *items += n;
        out << quint8(ScriptWire::List) << n;
        for (quint32 i = 0; i < n; ++i) {
            if (!writeJs(out, value.property(i), depth + 1, items))
                return false;
        }
    } else if (value.isObject()) {
        QStringList keys;
        QJSValueIterator it(value);
        while (it.hasNext()) {
            it.next();
            if (++*items > m_limits.maxItems) {
                refuse(QStringLiteral("An object handed to the program has too many members"));
                return false;
            }
            keys.append(it.name());
        }
        out << quint8(ScriptWire::Map) << quint32(keys.size());
        for (const QString &k : qAsConst(keys)) {
            ScriptWire::writeText(out, k);
            if (!writeJs(out, value.property(k), depth + 1, items))
                return false;
        }
    } else {
        out << quint8(ScriptWire::Undefined);
    }
    return out.status() == QDataStream::Ok;
}

QJSValue CScriptChildServer::readJs(QDataStream &in, int depth, qint64 *items, bool *ok)
{
    quint8 tag = 0;
    in >> tag;
    if (in.status() != QDataStream::Ok || depth > m_limits.maxDepth) {
        *ok = false;
        return QJSValue();
    }
    switch (tag) {
    case ScriptWire::Undefined:
        return QJSValue();
    case ScriptWire::Null:
        return QJSValue(QJSValue::NullValue);
    case ScriptWire::Bool: {
        bool b = false;
        in >> b;
        return QJSValue(b);
    }
    case ScriptWire::Int: {
        qint32 i = 0;
        in >> i;
        return QJSValue(int(i));
    }
    case ScriptWire::Double: {
        double d = 0;
        in >> d;
        return QJSValue(d);
    }
    case ScriptWire::Date: {
        double ms = 0;
        in >> ms;
        return m_engine.toScriptValue(std::isfinite(ms) ? QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC)
                                                         : QDateTime());
    }
    case ScriptWire::Text: {
        QString s;
        if (!ScriptWire::readText(in, &s, m_limits.maxTextChars))
            break;
        return QJSValue(s);
    }
    case ScriptWire::Function: {
        quint32 id = 0;
        in >> id;
        return m_functions.value(id);
    }
    case ScriptWire::List: {
        quint32 n = 0;
        if (!ScriptWire::readCount(in, &n, quint32(m_limits.maxItems), 1) || *items + n > m_limits.maxItems)
            break;
        *items += n;
        QJSValue list = m_engine.newArray(n);
        for (quint32 i = 0; i < n && *ok; ++i)
            list.setProperty(i, readJs(in, depth + 1, items, ok));
        return list;
    }
    case ScriptWire::Map: {
        quint32 n = 0;
        if (!ScriptWire::readCount(in, &n, quint32(m_limits.maxItems), 5) || *items + n > m_limits.maxItems)
            break;
        *items += n;
        QJSValue map = m_engine.newObject();
        for (quint32 i = 0; i < n && *ok; ++i) {
            QString key;
            if (!ScriptWire::readText(in, &key, m_limits.maxTextChars)) {
                *ok = false;
                break;
            }
            map.setProperty(key, readJs(in, depth + 1, items, ok));
        }
        return map;
    }
    default:
        break;
    }
    *ok = false;
    return QJSValue();
}
