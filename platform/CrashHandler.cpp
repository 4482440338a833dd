#include "CrashHandler.h"

#include "PlatformFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
const int kSignalCount = int(sizeof(kSignals) / sizeof(kSignals[0]));
const int kMaxFrames = 64;

// Everything the handler needs is prepared at install in fixed buffers: a signal handler
// may not allocate, lock or call into Qt.
struct State
{
    bool installed = false;
    char path[4096] = {};
    char head[512] = {}; // the report's first lines: name and version
    struct sigaction previous[kSignalCount];
    stack_t previousStack{};
    void *altStack = nullptr;
};

State &state()
{
    static State s;
    return s;
}

void writeText(int fd, const char *text)
{
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = ::write(fd, text, left);
        if (n <= 0)
            return;
        text += n;
        left -= size_t(n);
    }
}

void writeNumber(int fd, long long value)
{
    char digits[32];
    int i = int(sizeof(digits)) - 1;
    digits[i] = '\0';
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[--i] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 && i > 1);
    if (negative)
        digits[--i] = '-';
    writeText(fd, digits + i);
}

const char *signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

int indexOf(int sig)
{
    for (int i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == sig)
            return i;
    }
    return -1;
}

void onFault(int sig, siginfo_t *, void *)
{
    State &s = state();
    // A report is a new file: whatever took its name meanwhile (a link to another of the
    // user's files) is left as it is, and no report is written.
    const int fd = ::open(s.path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        writeText(fd, s.head);
        writeText(fd, "Signal: ");
        writeText(fd, signalName(sig));
        writeText(fd, " (");
        writeNumber(fd, sig);
        writeText(fd, ")\nTime: ");
        // The precise clock, as everyone else reads it: time() may read a coarse copy that is
        // still on the second before. (clock_gettime is safe in a signal handler.)
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        writeNumber(fd, (long long)now.tv_sec);
        writeText(fd, " seconds since 1970-01-01 UTC\nBacktrace:\n");
        void *frames[kMaxFrames];
        const int count = ::backtrace(frames, kMaxFrames);
        ::backtrace_symbols_fd(frames, count, fd);
        ::close(fd);
    }
    // The handler that was there before (normally the default one) ends the process, with the
    // signal's own exit status and core dump.
    const int i = indexOf(sig);
    if (i >= 0)
        ::sigaction(sig, &s.previous[i], nullptr);
    else
        ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

bool CrashHandler::install(const QString &appName, const QString &version, const QString &reportFolder,
                           QString *errorText)
{
    State &s = state();
    auto fail = [errorText](const QString &text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (s.installed)
        return fail(QStringLiteral("The crash handler is installed already."));
    if (reportFolder.isEmpty() || !QDir().mkpath(reportFolder))
        return fail(QStringLiteral("Cannot create the crash report folder \"%1\".").arg(reportFolder));

    const QString file = QDir(reportFolder).absoluteFilePath(
        QStringLiteral("crash-%1-%2.txt")
            .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")))
            .arg(::getpid()));
    const QByteArray path = QFile::encodeName(file);
    const QByteArray head = QStringLiteral("Application: %1\nVersion: %2\n").arg(appName, version).toUtf8();
    if (path.size() >= int(sizeof(s.path)) || head.size() >= int(sizeof(s.head)))
        return fail(QStringLiteral("The crash report path or the application name is too long."));

    // The first call of backtrace loads its unwinder, which must not happen inside the handler.
    void *warmUp[2];
    ::backtrace(warmUp, 2);

    const size_t stackSize = size_t(qMax<long>(SIGSTKSZ, 64 * 1024));
    void *altStack = ::malloc(stackSize);
    if (!altStack)
        return fail(QStringLiteral("No memory for the crash handler's stack."));
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = stackSize;
    if (::sigaltstack(&stack, &s.previousStack) != 0) {
        ::free(altStack);
        return fail(QStringLiteral("Cannot set the crash handler's stack: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    }

    std::memset(s.path, 0, sizeof(s.path));
    std::memcpy(s.path, path.constData(), size_t(path.size()));
    std::memset(s.head, 0, sizeof(s.head));
    std::memcpy(s.head, head.constData(), size_t(head.size()));

    struct sigaction action{};
    action.sa_sigaction = &onFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) {
        if (::sigaction(kSignals[i], &action, &s.previous[i]) != 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            for (int j = 0; j < i; ++j)
                ::sigaction(kSignals[j], &s.previous[j], nullptr);
            ::sigaltstack(&s.previousStack, nullptr);
            ::free(altStack);
            return fail(QStringLiteral("Cannot install the crash handler: %1").arg(why));
        }
    }
    s.altStack = altStack;
    s.installed = true;
    return true;
}

void CrashHandler::uninstall()
{
    State &s = state();
    if (!s.installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &s.previous[i], nullptr);
    // The old stack (normally none) takes over before ours is freed.
    stack_t none{};
    none.ss_flags = SS_DISABLE;
    ::sigaltstack((s.previousStack.ss_flags & SS_DISABLE) ? &none : &s.previousStack, nullptr);
    ::free(s.altStack);
    s.altStack = nullptr;
    s.path[0] = '\0';
    s.installed = false;
}

bool CrashHandler::isInstalled()
{
    return state().installed;
}

QString CrashHandler::reportPath()
{
    return state().installed ? QFile::decodeName(state().path) : QString();
}

QString CrashHandler::defaultReportFolder()
{
    return PlatformFolders::perUserDataFolder() + QStringLiteral("/OrvaneZT/crashreports");
}
