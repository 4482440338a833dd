#include "CScriptRunner.h"

#include "CScriptAction.h"
#include "CScriptOrigin.h"
#include "ScriptHostDispatch.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSet>

#include <cerrno>
#include <climits>
#include <cstring>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char **environ;

// Under the data layer's category, which start-up rules switch as one.
Q_LOGGING_CATEGORY(ztScriptProcess, "zt.document")

namespace {

const char *const kProgramName = "zentari-script";
// How long a process may take to start (loading its libraries on a busy machine).
constexpr int kStartMs = 15000;
// A process that has used this much processor time is replaced at the next request, well
// before its own backstop ends it; ZT_SCRIPT_RETIRE_CPU_MS sets another point.
constexpr qint64 kRetireCpuMs = 600 * 1000;
// While waiting, the process's processor time is looked at this often.
constexpr int kPollSliceMs = 20;
// An answer to a host call this long takes the process a noticeable while to take in: a stop
// while it may still be doing so is the program's (awaitReply).
constexpr qint64 kLongAnswerBytes = 1024 * 1024;
// A batch goes out in frames of about this size (at least one job each), so that no write
// takes long and none comes near the frame bound.
constexpr int kBatchFrameBytes = 8 * 1024 * 1024;
// How long writing a frame to a live process may take on the clock: the process reads while it
// waits, so only a process that no longer reads reaches this. Not counted against any script.
constexpr int kWriteMs = 15000;

qint64 envMs(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 v = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && v >= 0 ? v : fallback;
}

qint64 callingThreadCpuNs()
{
    timespec t{};
    if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0)
        return 0;
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// What ProgramWork scopes on this thread have taken, in all.
thread_local qint64 programWorkNs = 0;
// The refusal a host method gave the call it answers (refuseCall).
thread_local QString callRefusal;

// Callbacks arrive with the process's number only; the runner adds which process made them.
void stampCallbacks(QVariant *value, quint32 generation)
{
    const int type = value->userType();
    if (type == qMetaTypeId<CScriptCallback>()) {
        CScriptCallback f = value->value<CScriptCallback>();
        f.generation = generation;
        *value = QVariant::fromValue(f);
    } else if (type == QMetaType::QVariantList) {
        QVariantList list = value->toList();
        for (QVariant &v : list)
            stampCallbacks(&v, generation);
        *value = list;
    } else if (type == QMetaType::QVariantMap) {
        QVariantMap map = value->toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            stampCallbacks(&it.value(), generation);
        *value = map;
    }
}

} // namespace

CScriptRunner::CScriptRunner()
    : m_retireCpuMs(envMs("ZT_SCRIPT_RETIRE_CPU_MS", kRetireCpuMs)),
      m_clockBackstopSetMs(envMs("ZT_SCRIPT_CLOCK_BACKSTOP_MS", -1))
{
}

CScriptRunner::~CScriptRunner()
{
    // Starting a process (loading its libraries) costs far more than a fresh engine: the
    // origin keeps a few for its next runner, and only its own.
    if (m_origin) {
        m_origin->m_runners.removeOne(this);
        QVector<Process> &idle = m_origin->m_idle;
        if (m_pid > 0 && m_depth == 0 && m_inBuffer.isEmpty() && idle.size() < CScriptOrigin::kIdleMax
            && processCpuMs() - m_readyCpuMs < m_retireCpuMs / 2
            && sendFrame(ScriptWire::frameOf(ScriptWire::Reset), kStartMs)) {
            // What it said since its last request is this runner's to log, not the next one's.
            m_errors.drain();
            idle.append({m_pid, m_toChild, m_fromChild, m_errors, m_readyCpuMs});
            m_pid = 0;
            m_toChild = m_fromChild = -1;
            m_errors = ScriptErrorOutput();
            return;
        }
    }
    kill("its runner is gone");
}

void CScriptRunner::setOrigin(CScriptOrigin *origin)
{
    if (origin == m_origin)
        return;
    kill("its runner serves another origin");
    if (m_origin)
        m_origin->m_runners.removeOne(this);
    m_origin = origin;
    if (m_origin)
        m_origin->m_runners.append(this);
}

void CScriptRunner::endForOrigin()
{
    if (m_pid <= 0)
        return;
    if (m_depth > 0)
        m_endedByProgram = true;
    kill("its origin ended");
}

qint64 CScriptRunner::clockBackstopMs(int limitMs) const
{
    // Room for a machine busy with other work: a longer wait is better than a wrong stop.
    return m_clockBackstopSetMs >= 0 ? m_clockBackstopSetMs : qint64(limitMs) * kClockFactor + kClockSpareMs;
}

const QString &CScriptRunner::connectRefusedText()
{
    static const QString text = QStringLiteral("A script may not connect to the signals of the program");
    return text;
}

const QString &CScriptRunner::stoppedText()
{
    static const QString text = QStringLiteral("The script was stopped");
    return text;
}

QString CScriptRunner::programPath()
{
    if (QCoreApplication::instance()) {
        const QString beside = QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kProgramName);
        if (QFileInfo(beside).isExecutable())
            return beside;
    }
    const QString named = qEnvironmentVariable("ZT_SCRIPT_PROGRAM");
    if (!named.isEmpty() && QFileInfo(named).isExecutable())
        return named;
    return QString();
}

void CScriptRunner::publish(const QString &name, QObject *host)
{
    for (Host &h : m_hosts) {
        if (h.name == name) {
            h.object = host;
            return;
        }
    }
    m_hosts.append({name, host});
    if (isRunning())
        defineHost(m_hosts.last());
}

void CScriptRunner::defineHost(const Host &host)
{
    ScriptWire::HostDefinition definition;
    definition.name = host.name;
    ScriptHostDispatch::describe(host.object, &definition.methods, &definition.properties,
                                 &definition.propertyFlags, &definition.signalNames);
    const QByteArray out = definition.frame();
    sendFrame(out, kWriteMs);
}

void CScriptRunner::retireIfDue()
{
    // Only between requests: a retirement ends no request (and no request of the fresh process).
    if (m_pid > 0 && m_depth == 0 && m_retirementHolds == 0 && processCpuMs() - m_readyCpuMs > m_retireCpuMs)
        kill("it reached its retirement, a fresh one serves the next request");
}

bool CScriptRunner::ensureStarted()
{
    retireIfDue();
    if (m_pid > 0)
        return true;
    while (m_origin && !m_origin->m_idle.isEmpty()) {
        const Process p = m_origin->m_idle.takeLast();
        m_pid = p.pid;
        m_toChild = p.toChild;
        m_fromChild = p.fromChild;
        m_errors = p.errors;
        m_readyCpuMs = p.readyCpuMs;
        // One past its retirement (a runner of another point handed it on) is not taken, held
        // or not: it holds no globals of this runner's.
        if (awaitReady()) {
            if (m_depth > 0 || processCpuMs() - m_readyCpuMs <= m_retireCpuMs)
                return true;
            kill("it reached its retirement, a fresh one serves the next request");
        }
    }
    const QString path = programPath();
    if (path.isEmpty()) {
        reportProblem(QStringLiteral("The script process %1 was not found beside the program: scripts cannot run.")
                          .arg(QLatin1String(kProgramName)));
        return false;
    }
    int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1}, errorsOfChild[2] = {-1, -1};
    const auto closeBoth = [](int (&pipe)[2]) {
        for (int &fd : pipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    };
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0 || ::pipe2(errorsOfChild, O_CLOEXEC) != 0) {
        closeBoth(toChild);
        closeBoth(fromChild);
        closeBoth(errorsOfChild);
        return false;
    }
    // The process's error output is its own pipe, not the program's (ScriptErrorOutput); its
    // end never blocks, so that an idle process nobody reads cannot stall on it.
    ::fcntl(errorsOfChild[1], F_SETFL, ::fcntl(errorsOfChild[1], F_GETFL) | O_NONBLOCK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errorsOfChild[1], 2);
#if defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    // Nothing of the program's beyond the three (one it opened without O_CLOEXEC, a library's)
    // reaches the process, not even before it closes the rest itself.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    const QByteArray file = QFile::encodeName(path);
    const QByteArray parent = QByteArray::number(qint64(::getpid()));
    char *argv[] = {const_cast<char *>(file.constData()), const_cast<char *>(parent.constData()), nullptr};
    pid_t pid = 0;
    // An environment of its own: none of the program's display, home or session addresses.
    QByteArrayList kept;
    for (char **e = environ; e && *e; ++e) {
        const QByteArray entry(*e);
        if (keepsVariable(entry.left(entry.indexOf('='))))
            kept.append(entry);
    }
    QVector<char *> env;
    for (QByteArray &entry : kept)
        env.append(entry.data());
    env.append(nullptr);
    const int spawned = ::posix_spawn(&pid, file.constData(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    ::close(errorsOfChild[1]);
    if (spawned != 0) {
        ::close(toChild[1]);
        ::close(fromChild[0]);
        ::close(errorsOfChild[0]);
        reportProblem(QStringLiteral("The script process %1 could not be started (%2): scripts cannot run.")
                          .arg(path, QString::fromLocal8Bit(strerror(spawned))));
        return false;
    }
    m_pid = pid;
    m_toChild = toChild[1];
    m_fromChild = fromChild[0];
    m_errors = ScriptErrorOutput(errorsOfChild[0], pid);
    ::fcntl(m_toChild, F_SETFL, ::fcntl(m_toChild, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_fromChild, F_SETFL, ::fcntl(m_fromChild, F_GETFL) | O_NONBLOCK);
    if (awaitReady()) {
        // What it used to start counts toward no retirement.
        m_readyCpuMs = processCpuMs();
        return true;
    }
    reportProblem(QStringLiteral("The script process %1 started but did not answer: scripts cannot run.").arg(path));
    return false;
}

bool CScriptRunner::keepsVariable(const QByteArray &name)
{
    // The language and time zone the scripts format with, the engine's and Qt's own settings,
    // the sanitizers' options in a checking build, and the tests' paths and bounds.
    static const char *const prefixes[] = {"LC_", "QV4_", "QT_LOGGING", "ASAN_", "LSAN_", "UBSAN_", "TSAN_", "ZT_SCRIPT_"};
    if (name == "LANG" || name == "LANGUAGE" || name == "TZ")
        return true;
    for (const char *prefix : prefixes) {
        if (name.startsWith(prefix))
            return true;
    }
    return false;
}

namespace {
std::function<void(const QString &)> &problemReporter()
{
    static std::function<void(const QString &)> reporter;
    return reporter;
}
bool &problemReported()
{
    static bool reported = false;
    return reported;
}
} // namespace

void CScriptRunner::setProblemReporter(std::function<void(const QString &)> reporter)
{
    problemReporter() = std::move(reporter);
    problemReported() = false;
}

void CScriptRunner::reportProblem(const QString &text)
{
    qCWarning(ztScriptProcess).noquote() << text;
    // Said once in the window: every later request meets the same fault.
    if (problemReported() || !problemReporter())
        return;
    problemReported() = true;
    problemReporter()(text);
}

bool CScriptRunner::awaitReady()
{
    m_inBuffer.clear();
    ++m_generation;
    m_hasCpuClock = ::clock_getcpuclockid(pid_t(m_pid), &m_cpuClock) == 0;
    // The process says when it is ready; its start does not count against any script.
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        QByteArray frame;
        bool broken = false;
        if (ScriptWire::takeFrame(&m_inBuffer, &frame, &broken)) {
            if (!frame.isEmpty() && quint8(frame.at(0)) == ScriptWire::Ready)
                break;
            continue;
        }
        const qint64 left = kStartMs - clock.elapsed();
        if (broken || left <= 0) {
            kill(broken ? "it sent a frame past the bound at its start" : "it was not ready in time");
            return false;
        }
        if (readChild(int(left)) < 0) {
            kill("it ended at its start");
            return false;
        }
    }
    for (const Host &h : qAsConst(m_hosts))
        defineHost(h);
    return m_pid > 0;
}

void CScriptRunner::restart()
{
    kill("a fresh one was asked for");
}

void CScriptRunner::kill(const char *why)
{
    if (m_pid <= 0)
        return;
    // A process ended under a request is a death the waits see; one ended between requests
    // (retired, restarted, its runner gone) is not.
    const bool death = m_depth > 0;
    if (death)
        qCWarning(ztScriptProcess) << "The script process" << m_pid << "was ended:" << why;
    Process process{m_pid, m_toChild, m_fromChild, m_errors, m_readyCpuMs};
    endProcess(&process, death ? nullptr : why);
    m_pid = 0;
    m_toChild = m_fromChild = -1;
    m_errors = ScriptErrorOutput();
    m_hasCpuClock = false;
    m_inBuffer.clear();
    if (death)
        m_died = true;
}

void CScriptRunner::endProcess(Process *process, const char *why)
{
    if (why)
        qCDebug(ztScriptProcess) << "The script process" << process->pid << "was ended:" << why;
    ::kill(pid_t(process->pid), SIGKILL);
    while (::waitpid(pid_t(process->pid), nullptr, 0) < 0 && errno == EINTR) {
    }
    ::close(process->toChild);
    ::close(process->fromChild);
    // Its last words (a crash, a sanitizer's report, what it said after its last request) are
    // in the pipe still.
    process->errors.close();
    process->pid = 0;
    process->toChild = process->fromChild = -1;
}

bool CScriptRunner::sendFrame(const QByteArray &payload, int writeMs)
{
    if (m_pid <= 0)
        return false;
    // The bound the process enforces: a longer frame would end it.
    if (quint32(payload.size()) > ScriptWire::kMaxFrameBytes) {
        qCWarning(ztScriptProcess) << "A message of" << payload.size() << "bytes was not sent to the script process:"
                                   << "the bound is" << ScriptWire::kMaxFrameBytes;
        return false;
    }
    QByteArray frame;
    const quint32 length = quint32(payload.size());
    frame.append(reinterpret_cast<const char *>(&length), sizeof length);
    frame.append(payload);

    // A process that died leaves a pipe whose write would end the program with SIGPIPE: the
    // signal is held back for this thread while it writes, and taken away if it came.
    sigset_t pipeSignal, previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool ok = true;
    const char *data = frame.constData();
    qint64 left = frame.size();
    QElapsedTimer clock;
    clock.start();
    while (left > 0) {
        const ssize_t n = ::write(m_toChild, data, size_t(left));
        if (n > 0) {
            data += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            const qint64 wait = writeMs - clock.elapsed();
            pollfd out{m_toChild, POLLOUT, 0};
            if (wait > 0 && ::poll(&out, 1, int(qMin<qint64>(wait, kPollSliceMs))) >= 0)
                continue;
            if (wait > 0)
                continue;
        }
        ok = false;
        break;
    }
    if (!ok) {
        const timespec none{0, 0};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (!ok)
        kill(left > 0 && clock.elapsed() >= writeMs ? "it took no message for too long" : "its pipe broke");
    return ok;
}

qint64 CScriptRunner::processCpuMs() const
{
    if (m_pid <= 0)
        return 0;
    // The process's own clock, where the system has one for a child: a call, where reading the
    // process's statistics is a file to open for every host call.
    timespec t{};
    if (m_hasCpuClock && ::clock_gettime(m_cpuClock, &t) == 0)
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(m_pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.read(1024);
    // The fields after the name (which may hold blanks) in brackets: state is the 3rd field,
    // user and system time the 14th and 15th.
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    static const long ticks = ::sysconf(_SC_CLK_TCK);
    const qint64 used = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks > 0 ? used * 1000 / ticks : 0;
}

bool CScriptRunner::awaitReply(quint32 request, int limitMs, qint64 totalMs, QByteArray *reply,
                               const std::function<int(QDataStream &)> &onPart, qint64 *hostNs)
{
    // The clocks of a request, all of them here:
    // - The limit counts processor time: the process's own, and the program's own work inside
    //   the request's host methods (this thread's processor time while a method runs). It
    //   counts from the request's start and, in a batch, from the last part that finished a job
    //   (the bound is on the job in hand; a part that finished none is no progress).
    // - Handing values across the pipe is no script's work: the program's reading of a host call
    //   and writing of its answer count nowhere, and of the process's time, what its reading
    //   and writing of them may take (ScriptWire::copyAllowanceNs of their bytes and of what
    //   the program's side of them took) is let off; its watchdog lets off what it measured,
    //   within the same bytes.
    // - The clock is only the backstop of a process that gets no processor time:
    //   clockBackstopMs(limit) from the same marks. It does not run while the program answers a
    //   host call: the method may wait for a download in a nested event loop, bounded by the
    //   request's own time-outs and the action's wait budget. A request made from within that
    //   loop (a callback into the process) has clocks of its own; the process's processor time
    //   it takes counts for this one too (the process's watchdog counts a nested run against
    //   the run it is in).
    // - Inside an action (`totalMs` at or above zero) the batch as a whole gets no more than
    //   the action had left at its start, on the processor and, as the backstop, on the clock,
    //   whatever its parts report.
    // A stop where the process's own time was within the bound and the program's work took the
    // request past it is the program's (m_endedByProgram), as is an answer that cannot be sent,
    // and one while the process may still be taking in a long answer (kLongAnswerBytes).
    struct Span
    {
        qint64 cpuMs = 0;    // the process's processor time at the mark
        qint64 hostNs = 0;   // the program's work in host methods since the mark
        qint64 copyBytes = 0; // bytes of host calls and answers since the mark
        qint64 copyNs = 0;    // the program's processor time reading and writing them
        qint64 pausedMs = 0; // time on the clock spent answering host calls since the mark
        QElapsedTimer wall;
        void mark(qint64 cpu)
        {
            cpuMs = cpu;
            hostNs = copyBytes = copyNs = pausedMs = 0;
            wall.start();
        }
    };
    Span job, whole;
    job.mark(processCpuMs());
    whole = job;
    const qint64 clockBound = clockBackstopMs(limitMs);
    const qint64 wholeClockBound = totalMs >= 0 ? clockBackstopMs(int(qMin<qint64>(totalMs, INT_MAX))) : -1;
    *hostNs = 0;
    // A long answer handed over and not yet followed by a frame of the process: the process may
    // still be taking it in, which is the program's handing over, whatever it costs there.
    bool longAnswerInFlight = false;
    // False (the process killed) when a span is past its bound.
    const auto withinBounds = [&] {
        const qint64 cpu = processCpuMs();
        const auto check = [&](const Span &span, qint64 bound) {
            const qint64 own = cpu - span.cpuMs - ScriptWire::copyAllowanceNs(span.copyBytes, span.copyNs) / 1000000;
            if (!overLimit(own, span.hostNs / 1000000, bound))
                return true;
            if (longAnswerInFlight)
                m_endedByProgram = true;
            return false;
        };
        return check(job, limitMs) && (totalMs < 0 || check(whole, totalMs));
    };
    QElapsedTimer sinceCheck;
    sinceCheck.start();
    for (;;) {
        QByteArray frame;
        bool broken = false;
        bool progressed = false;
        bool hostCalled = false;
        while (!m_died && ScriptWire::takeFrame(&m_inBuffer, &frame, &broken)) {
            quint8 type = 0;
            quint32 number = 0;
            // A frame of another request (one that ended before its answer came) is dropped.
            if (!ScriptWire::headerOf(frame, &type, &number) || number != request) {
                qCDebug(ztScriptProcess) << "A frame of request" << number << "was dropped while" << request
                                         << "was waited for";
                continue;
            }
            longAnswerInFlight = false;
            if (type == ScriptWire::HostCall) {
                QElapsedTimer answering;
                answering.start();
                const HostWork work = answerHostCall(frame, request);
                const qint64 paused = answering.elapsed();
                longAnswerInFlight = work.answerBytes >= kLongAnswerBytes;
                for (Span *span : {&job, &whole}) {
                    span->hostNs += work.methodNs;
                    span->copyBytes += work.bytes;
                    span->copyNs += work.copyNs;
                    span->pausedMs += paused;
                }
                *hostNs += work.methodNs;
                hostCalled = true;
            } else if (type == ScriptWire::BatchPart && onPart) {
                QDataStream in(frame);
                ScriptWire::prepare(in);
                ScriptWire::readHeader(in, &type, &number);
                progressed = onPart(in) > 0 || progressed;
            } else if (type == ScriptWire::Result || type == ScriptWire::BatchEnd) {
                *reply = frame;
                return true;
            }
        }
        if (m_died)
            return false;
        if (progressed)
            job.mark(processCpuMs());
        if (broken) {
            kill("it sent a frame past the bound");
            return false;
        }
        // After host calls, the bounds are looked at every few milliseconds (reading the clocks
        // costs system calls, a quick call less than that), and every slice however many frames
        // keep coming.
        if (sinceCheck.elapsed() >= (hostCalled ? kPollSliceMs / 4 : kPollSliceMs)) {
            sinceCheck.restart();
            if (!withinBounds())
                return false;
        }
        const qint64 wallLeft = qMin(clockBound - (job.wall.elapsed() - job.pausedMs),
                                     wholeClockBound < 0 ? clockBound
                                                         : wholeClockBound - (whole.wall.elapsed() - whole.pausedMs));
        if (wallLeft <= 0) {
            m_endedByClock = true;
            kill(qPrintable(QStringLiteral("no answer within %1 ms on the clock (its limit %2 ms of processor time)")
                                .arg(clockBound)
                                .arg(limitMs)));
            return false;
        }
        const int got = readChild(int(qMin<qint64>(wallLeft, kPollSliceMs)));
        if (got < 0) {
            kill("it ended under a script (its own limits, a crash or its memory)");
            return false;
        }
        if (got > 0)
            continue;
        sinceCheck.restart();
        if (!withinBounds())
            return false;
    }
}

int CScriptRunner::readChild(int waitMs)
{
    // Its error output is read as it comes, so that it never fills while a request runs.
    pollfd wait[2] = {{m_fromChild, POLLIN, 0}, {m_errors.fd(), POLLIN, 0}};
    const int ready = ::poll(wait, 2, waitMs);
    if (ready <= 0)
        return ready == 0 || errno == EINTR ? 0 : -1;
    if (wait[1].revents && m_errors.drain() && !wait[0].revents)
        return 1;
    if (!wait[0].revents)
        return 0;
    char chunk[65536];
    const ssize_t n = ::read(m_fromChild, chunk, sizeof chunk);
    if (n < 0)
        return errno == EINTR || errno == EAGAIN ? 0 : -1;
    if (n == 0)
        return -1;
    m_inBuffer.append(chunk, int(n));
    return 1;
}

bool CScriptRunner::overLimit(qint64 ownMs, qint64 hostMs, qint64 limitMs)
{
    if (ownMs + hostMs <= limitMs + kCpuMarginMs)
        return false;
    // The script's own time within the bound: the program's work on its calls took it past.
    if (ownMs <= limitMs + kCpuMarginMs)
        m_endedByProgram = true;
    kill(qPrintable(QStringLiteral("it ran past its limit of %1 ms (%2 ms of processor time, and %3 ms of the "
                                   "program's work on its calls)")
                        .arg(limitMs)
                        .arg(ownMs)
                        .arg(hostMs)));
    return true;
}

CScriptRunner::HostWork CScriptRunner::answerHostCall(const QByteArray &frame, quint32 request)
{
    HostWork work;
    work.bytes = frame.size();
    // What the reading and writing took, the method's own work left out, measures the copying.
    const qint64 callStartNs = callingThreadCpuNs();
    qint64 methodAllNs = 0;
    const auto copied = [&] { work.copyNs = qMax<qint64>(0, callingThreadCpuNs() - callStartNs - methodAllNs); };
    QDataStream in(frame);
    ScriptWire::prepare(in);
    quint8 type = 0;
    quint32 number = 0;
    ScriptWire::readHeader(in, &type, &number);
    ScriptWire::HostCallRequest call;
    QVariant args;
    bool argsOk = true;
    const bool taken = ScriptWire::HostCallRequest::read(in, &call, [&](QDataStream &s) {
        argsOk = ScriptWire::readValue(s, &args, limits) && args.userType() == QMetaType::QVariantList;
        return argsOk;
    });
    const QString &objectName = call.object;
    const QString &methodName = call.method;
    quint8 outcome = ScriptWire::HostCallAnswer::Returned;
    QString message;
    QVariant result;
    if (!taken && argsOk) {
        outcome = ScriptWire::HostCallAnswer::Refused;
        message = QStringLiteral("The program refused a malformed call");
    } else if (!taken) {
        outcome = ScriptWire::HostCallAnswer::Refused;
        message = QStringLiteral("The program refused a value too large for it in %1.%2").arg(objectName, methodName);
    } else {
        stampCallbacks(&args, m_generation);
        QObject *object = nullptr;
        for (const Host &h : qAsConst(m_hosts)) {
            if (h.name == objectName)
                object = h.object;
        }
        // The method's own work is the program's part of the request (waiting takes none).
        const qint64 startNs = callingThreadCpuNs();
        const qint64 programBefore = programWorkNs;
        // A call answered inside this one (a request the method made) has a refusal of its own.
        const QString outerRefusal = std::exchange(callRefusal, QString());
        result = ScriptHostDispatch::call(object, objectName, methodName, args.toList(), &outcome, &message);
        methodAllNs = callingThreadCpuNs() - startNs;
        work.methodNs = qMax<qint64>(0, methodAllNs - (programWorkNs - programBefore));
        if (!callRefusal.isEmpty() && outcome == ScriptWire::HostCallAnswer::Returned) {
            outcome = ScriptWire::HostCallAnswer::Refused;
            message = callRefusal;
            result = QVariant();
        }
        callRefusal = outerRefusal;
    }
    // A host object that refused the call (CScriptAction::Budget::hostRefusal) ends the run.
    const CScriptAction::Handle action = CScriptAction::current();
    if (outcome == ScriptWire::HostCallAnswer::Returned && action && !action->hostRefusal.isEmpty()) {
        outcome = ScriptWire::HostCallAnswer::Refused;
        message = action->hostRefusal;
        result = QVariant();
    }
    // A value the process would not take ends the run saying which bound it passed, before it
    // is copied.
    if (outcome == ScriptWire::HostCallAnswer::Returned && !ScriptWire::withinLimits(result, limits)) {
        outcome = ScriptWire::HostCallAnswer::Refused;
        message = QStringLiteral("The program's answer in %1.%2 is larger than the script process takes (texts of up "
                                 "to %3 characters, %4 elements in all, %5 levels)")
                      .arg(objectName, methodName)
                      .arg(limits.maxTextChars)
                      .arg(limits.maxItems)
                      .arg(limits.maxDepth);
        result = QVariant();
    }
    if (m_died) {
        copied();
        return work;
    }
    ScriptWire::HostCallAnswer answer;
    answer.outcome = outcome;
    answer.message = message;
    QByteArray out;
    answer.write(&out, request, [&result](QDataStream &o) {
        ScriptWire::writeValue(o, result);
        return true;
    });
    if (quint32(out.size()) > ScriptWire::kMaxFrameBytes) {
        ScriptWire::HostCallAnswer refusal;
        refusal.outcome = ScriptWire::HostCallAnswer::Refused;
        refusal.message = QStringLiteral("The program's answer in %1.%2 is larger than a message to the script process "
                                         "may be (%3 bytes)")
                              .arg(objectName, methodName)
                              .arg(ScriptWire::kMaxFrameBytes);
        refusal.write(&out, request, {});
    }
    work.bytes += out.size();
    work.answerBytes = out.size();
    // An answer that cannot be sent has ended the process (sendFrame): the run ends with it.
    if (!sendFrame(out, kWriteMs)) {
        m_endedByProgram = true;
        qCWarning(ztScriptProcess) << "The answer to" << objectName << methodName << "could not be handed over";
    }
    copied();
    return work;
}

void CScriptRunner::refuseCall(const QString &message)
{
    callRefusal = message;
}

CScriptRunner::ProgramWork::ProgramWork() : m_startNs(callingThreadCpuNs()) {}

CScriptRunner::ProgramWork::~ProgramWork()
{
    programWorkNs += qMax<qint64>(0, callingThreadCpuNs() - m_startNs);
}

int CScriptRunner::actionLimit(int limitMs) const
{
    const CScriptAction::Handle action = CScriptAction::current();
    if (!action)
        return limitMs;
    // The first run of an action sets its time; a stopped action runs nothing more.
    if (action->leftMs < 0)
        action->leftMs = qMax(0, limitMs);
    if (action->stopped || action->leftMs <= 0) {
        action->stopped = true;
        return -1;
    }
    return int(qMin<qint64>(limitMs, action->leftMs));
}

void CScriptRunner::chargeAction(qint64 cpuNs, bool stopped) const
{
    const CScriptAction::Handle action = CScriptAction::current();
    if (!action)
        return;
    action->charge(cpuNs);
    if (stopped)
        action->stopped = true;
}

CScriptRunner::Result CScriptRunner::resultFrom(const QByteArray &reply, quint32 generation, qint64 hostNs)
{
    QDataStream in(reply);
    ScriptWire::prepare(in);
    quint8 type = 0;
    quint32 number = 0;
    ScriptWire::readHeader(in, &type, &number);
    ScriptWire::RunResult answer;
    const bool ok = ScriptWire::RunResult::read(in, &answer, limits);
    Result r;
    r.refused = answer.refused;
    r.isError = answer.isError;
    r.text = answer.text;
    r.number = answer.number;
    r.value = answer.value;
    stampCallbacks(&r.value, generation);
    r.stopped = answer.stopped || !ok;
    chargeAction(answer.cpuNs + hostNs, r.stopped);
    if (r.stopped) {
        r.isError = false;
        r.text = stoppedText();
        r.number = qQNaN();
        r.value = QVariant();
    }
    return r;
}

CScriptRunner::Result CScriptRunner::evaluate(const QString &script, int limitMs, bool wantValue)
{
    const quint32 number = ++m_lastRequest;
    return request(
        [&](qint32 limit) {
            ScriptWire::EvaluateRequest evaluate;
            evaluate.script = script;
            evaluate.limitMs = limit;
            evaluate.wantValue = wantValue;
            return evaluate.frame(number);
        },
        number, limitMs);
}

CScriptRunner::Result CScriptRunner::call(const CScriptCallback &function, const QVariantList &args, int limitMs,
                                          bool wantValue)
{
    // A function of a process due for retirement goes with it: the caller is told now, before
    // anything is sent to the fresh process, which never had it.
    retireIfDue();
    if (!function.isValid() || function.generation != m_generation || !isRunning()) {
        // Not run at all: the function went with its process, which is nothing the script did.
        Result r;
        r.stopped = true;
        r.stoppedByProgram = true;
        r.text = stoppedText();
        return r;
    }
    const quint32 number = ++m_lastRequest;
    return request(
        [&](qint32 limit) {
            ScriptWire::FunctionCall functionCall;
            functionCall.id = function.id;
            functionCall.arguments = args;
            functionCall.limitMs = limit;
            functionCall.wantValue = wantValue;
            return functionCall.frame(number);
        },
        number, limitMs);
}

CScriptRunner::Result CScriptRunner::request(const std::function<QByteArray(qint32 limit)> &frameFor, quint32 number,
                                             int limitMs)
{
    Result r;
    r.stopped = true;
    r.text = stoppedText();
    const int limit = actionLimit(limitMs);
    if (limit < 0)
        return r;
    if (m_depth == 0) {
        m_died = false;
        m_endedByClock = false;
        m_endedByProgram = false;
    }
    if (!ensureStarted()) {
        chargeAction(0, true);
        return r;
    }
    const QByteArray frame = frameFor(qint32(limit));
    const quint32 generation = m_generation;
    ++m_depth;
    QByteArray reply;
    qint64 hostNs = 0;
    const bool answered = sendFrame(frame, kWriteMs) && awaitReply(number, limit, -1, &reply, {}, &hostNs);
    --m_depth;
    if (!answered || reply.isEmpty() || quint8(reply.at(0)) != ScriptWire::Result) {
        chargeAction(qint64(limit) * 1000000, true);
        r.stoppedByClock = m_endedByClock;
        r.stoppedByProgram = m_endedByProgram && !m_endedByClock;
        return r;
    }
    return resultFrom(reply, generation, hostNs);
}

void CScriptRunner::release(const CScriptCallback &function)
{
    if (!function.isValid() || function.generation != m_generation || !isRunning())
        return;
    ScriptWire::FunctionRelease release;
    release.id = function.id;
    sendFrame(release.frame(), kWriteMs);
}

QVector<CScriptRunner::JobResult> CScriptRunner::run(const Batch &batch)
{
    QVector<JobResult> results(batch.jobs.size());
    if (batch.jobs.isEmpty())
        return results;
    if (actionLimit(batch.limitMs) < 0)
        return results;
    // The jobs go out in parts bounded by bytes. The process reports results in bunches. When
    // it dies, the jobs since its last report are run again in a fresh process that reports
    // each one, so that the job it died on is known; that job counts as stopped, as if the
    // process had stopped it itself, and the batch goes on after it in a fresh process, which
    // skips the jobs of the same script. A job ended by the clock (a process that got no
    // processor time) is stopped as well, but as the clock's, which nothing remembers.
    QSet<int> stoppedScripts, clockStopped;
    qint64 charsLeft = batch.maxTotalChars;
    int from = 0, stops = 0;
    bool careful = false;
    while (from < results.size()) {
        const int maxStops = batch.maxStops > 0 ? batch.maxStops - stops : 0;
        const Part part = runPart(batch, from, careful, maxStops, stoppedScripts + clockStopped, charsLeft, &results);
        const int upTo = part.diedAt >= 0 ? part.diedAt : part.end;
        bool spent = false;
        for (int i = from; i < upTo; ++i) {
            const JobResult &j = results.at(i);
            const int script = batch.jobs.at(i).script;
            if (j.outcome == Stopped && !stoppedScripts.contains(script) && !clockStopped.contains(script)) {
                ++stops;
                stoppedScripts.insert(script);
            } else if (j.outcome == StoppedByBudget) {
                ++stops;
                spent = true;
            } else if (j.outcome == NotRun) {
                spent = true;
            } else if (j.outcome == Ran && charsLeft >= 0) {
                charsLeft -= j.text.size();
            }
        }
        const bool stopsReached = batch.maxStops > 0 && stops >= batch.maxStops;
        if (part.diedAt < 0) {
            if (spent || stopsReached || part.end <= from)
                break;
            from = part.end;
            careful = false;
            continue;
        }
        const Outcome died = m_endedByClock ? StoppedByClock : Stopped;
        if (CScriptAction::current()) {
            // The action is spent: nothing more of it runs.
            results[part.diedAt].outcome = died;
            break;
        }
        if (!careful) {
            careful = true;
            from = part.diedAt;
            continue;
        }
        results[part.diedAt].outcome = died;
        ++stops;
        (died == Stopped ? stoppedScripts : clockStopped).insert(batch.jobs.at(part.diedAt).script);
        if (batch.maxStops > 0 && stops >= batch.maxStops)
            break;
        from = part.diedAt + 1;
        careful = false;
    }
    // The later jobs of a script the clock stopped were skipped as stopped: they are the clock's.
    for (int i = 0; i < results.size() && !clockStopped.isEmpty(); ++i) {
        const int script = batch.jobs.at(i).script;
        if (results.at(i).outcome == Stopped && clockStopped.contains(script) && !stoppedScripts.contains(script))
            results[i].outcome = StoppedByClock;
    }
    return results;
}

CScriptRunner::Part CScriptRunner::runPart(const Batch &batch, int first, bool reportEach, int maxStops,
                                           const QSet<int> &skipped, qint64 charsLeft, QVector<JobResult> *results)
{
    Part part;
    part.end = results->size();
    const CScriptAction::Handle action = CScriptAction::current();
    const int limit = actionLimit(batch.limitMs);
    if (limit < 0)
        return part;
    if (m_depth == 0) {
        m_died = false;
        m_endedByClock = false;
        m_endedByProgram = false;
    }
    if (!ensureStarted()) {
        chargeAction(0, true);
        for (int i = first; i < results->size(); ++i)
            (*results)[i].outcome = Stopped;
        return part;
    }
    const quint32 number = ++m_lastRequest;
    ScriptWire::BatchRequest head;
    head.limitMs = batch.limitMs;
    head.budgetMs = action ? action->leftMs : -1;
    head.maxStops = maxStops;
    head.reportEach = reportEach;
    head.maxValueChars = batch.maxValueChars > 0 ? qMin(batch.maxValueChars, limits.maxTextChars) : limits.maxTextChars;
    head.charsLeft = charsLeft;
    head.skipped.reserve(skipped.size());
    for (const int script : skipped)
        head.skipped.append(quint32(script));
    head.names = batch.names;
    head.scripts = batch.scripts;
    QByteArray out;
    const int countAt = head.writeHead(&out, number);
    // The jobs, most of the frame, written straight into it, as many as the part's bytes allow
    // (one at least); the count goes in front once known.
    out.reserve(out.size() + qMin(batch.jobs.size() - first, 4096) * 48);
    int k = first;
    for (; k < batch.jobs.size(); ++k) {
        const int before = out.size();
        const Job &j = batch.jobs.at(k);
        using Flag = ScriptWire::BatchRequest;
        const quint8 flags = (j.compile ? Flag::Compile : 0) | (j.asFunction ? Flag::AsFunction : 0)
                             | (j.endsBatchOnNaN ? Flag::EndsBatchOnNaN : 0) | (j.numberOnly ? Flag::NumberOnly : 0);
        ScriptWire::BatchRequest::appendJob(&out, quint32(j.script), flags, quint32(j.globals.size()));
        for (const auto &g : j.globals) {
            ScriptWire::BatchRequest::appendGlobal(&out, quint32(g.first));
            ScriptWire::appendValue(&out, g.second);
        }
        if (out.size() > kBatchFrameBytes && k > first) {
            out.truncate(before);
            break;
        }
        if (quint32(out.size()) > ScriptWire::kMaxFrameBytes) {
            qCWarning(ztScriptProcess) << "A job of" << out.size() - before << "bytes is past the bound of a message"
                                       << "to the script process: it is not run";
            (*results)[first].outcome = Stopped;
            part.end = first + 1;
            return part;
        }
    }
    part.end = k;
    ScriptWire::BatchRequest::setJobCount(&out, countAt, quint32(k - first));

    int done = first;
    bool anyStopped = false;
    // Each part's results in turn; a part that finished no job is no progress.
    auto onPart = [&](QDataStream &in) {
        quint32 n = 0;
        if (!ScriptWire::BatchReport::readCount(in, &n))
            return 0;
        const int from = done;
        ScriptWire::BatchReport::JobResult got;
        for (quint32 i = 0; i < n && done < part.end; ++i) {
            if (!ScriptWire::BatchReport::readResult(in, &got, limits.maxTextChars))
                break;
            JobResult &j = (*results)[done];
            j.outcome = Outcome(got.outcome);
            if (j.outcome == Ran) {
                j.text = std::move(got.text);
                j.number = got.number;
                j.compiledNow = got.compiled & ScriptWire::BatchReport::CompiledNow;
                j.callable = got.compiled & ScriptWire::BatchReport::Callable;
            }
            anyStopped = anyStopped || j.outcome == Stopped || j.outcome == StoppedByBudget;
            ++done;
        }
        return done - from;
    };
    ++m_depth;
    QByteArray reply;
    qint64 hostNs = 0;
    // Inside an action, the whole batch gets what the action has left, whatever its parts say.
    const qint64 total = action ? qMax<qint64>(0, action->leftMs) : -1;
    const bool answered = sendFrame(out, kWriteMs) && awaitReply(number, limit, total, &reply, onPart, &hostNs);
    --m_depth;
    if (!answered || reply.isEmpty() || quint8(reply.at(0)) != ScriptWire::BatchEnd) {
        chargeAction(qint64(limit) * 1000000, true);
        part.diedAt = done < part.end ? done : -1;
        return part;
    }
    QDataStream in(reply);
    ScriptWire::prepare(in);
    quint8 type = 0;
    quint32 replyNumber = 0;
    ScriptWire::readHeader(in, &type, &replyNumber);
    ScriptWire::BatchFinish finish;
    ScriptWire::BatchFinish::read(in, &finish);
    chargeAction(finish.cpuNs + hostNs, anyStopped);
    return part;
}
