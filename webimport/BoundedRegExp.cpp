#include "BoundedRegExp.h"

#include "ParserLogging.h"

#include <QElapsedTimer>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How often the child's processor time is looked at while it matches.
constexpr int kCpuSliceMs = 10;

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

BoundedRegExp::Match BoundedRegExp::indexIn(const QString &pattern, const QString &text, int limitMs)
{
    Match match;
    QRegExp rx(pattern);
    // Compiled here: the child then only matches, and touches none of Qt's shared state (the
    // cache of compiled patterns and its lock, which another thread may hold while it forks).
    if (!rx.isValid())
        return match;

    // Taken before the fork: the child compares it with its parent once it has asked to end
    // with it, so a parent that died in between is seen too.
    const pid_t parent = ::getpid();
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        match.stopped = true;
        return match;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        closeQuietly(fds[0]);
        closeQuietly(fds[1]);
        match.stopped = true;
        return match;
    }
    if (child == 0) {
        // The child: the match, its result down the pipe, and out without any of the parent's
        // clean-up (its threads are not here). It ends with the program: a match may run for
        // hours, and nothing else would stop it once the program is gone. (The signal comes when
        // the forking thread ends; it waits here for the child until it is done.)
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(1);
        ::close(fds[0]);
        const int result[2] = {rx.indexIn(text), rx.matchedLength()};
        const ssize_t written = ::write(fds[1], result, sizeof result);
        ::_exit(written == ssize_t(sizeof result) ? 0 : 1);
    }
    ::close(fds[1]);

    int result[2] = {-1, 0};
    size_t got = 0;
    // The child's own clock, where the system gives one; the clock on the wall otherwise.
    clockid_t cpuClock = 0;
    const bool hasCpuClock = ::clock_getcpuclockid(child, &cpuClock) == 0;
    const auto cpuMs = [&]() -> qint64 {
        timespec t{};
        if (!hasCpuClock || ::clock_gettime(cpuClock, &t) != 0)
            return -1;
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    const int wallMs = hasCpuClock ? wallLimitMs(limitMs) : limitMs;
    QElapsedTimer clock;
    clock.start();
    while (got < sizeof result) {
        const qint64 left = wallMs - clock.elapsed();
        if (left <= 0)
            break;
        pollfd wait{fds[0], POLLIN, 0};
        // The child's processor time is looked at between short waits: a result that came is
        // taken first, whatever the child used for it.
        const int ready = ::poll(&wait, 1, int(qMin<qint64>(left, hasCpuClock ? kCpuSliceMs : left)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0 && cpuMs() > limitMs)
            break;
        if (ready == 0)
            continue;
        if (ready < 0)
            break;
        const ssize_t n = ::read(fds[0], reinterpret_cast<char *>(result) + got, sizeof result - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    ::close(fds[0]);
    if (got != sizeof result)
        ::kill(child, SIGKILL);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }

    if (got != sizeof result) {
        qCDebug(lcParser).noquote() << "Script error: a regular expression ran too long and was stopped";
        match.stopped = true;
        return match;
    }
    if (result[0] >= 0 && result[0] <= text.size() && result[1] >= 0 && result[1] <= text.size() - result[0]) {
        match.position = result[0];
        match.length = result[1];
    }
    return match;
}
