// A script process that lies about its batches, for the runner's bounds: it says it is ready,
// then answers a batch by the way ZT_SCRIPT_STANDIN names, burning processor time as it goes,
// and never sends the batch's end:
//   "empty parts": a part that finished no job, again and again;
//   "a job a part": each job "run" in 100 ms of processor time and reported alone, then empty
//   parts;
//   "talkative": 1 MiB on its error output first (a line of terminal escapes, a line of 5,000
//   characters, then short lines), then every job run at once, and the batch's end;
//   "last words": every job run at once and the batch's end, then a line on its error output
//   after that, its last request, and it stops itself (SIGSTOP), so that a test sees the
//   line written before the process is dropped or ended.
// It gives up after 40 s on the clock by ending the batch as if all were well, so that a runner
// that never ends it sees a batch that was not stopped (and no test waits for ever).
#include "ScriptWire.h"

#include <QByteArray>
#include <QDataStream>
#include <QElapsedTimer>
#include <QIODevice>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void burn(int ms)
{
    const qint64 end = threadCpuMs() + ms;
    while (threadCpuMs() < end) {
    }
}

QByteArray part(quint32 request, quint32 jobs)
{
    QByteArray frame = ScriptWire::frameOf(ScriptWire::BatchPart, request);
    QDataStream out(&frame, QIODevice::Append);
    ScriptWire::prepare(out);
    ScriptWire::BatchReport::writeCount(out, jobs);
    ScriptWire::BatchReport::JobResult ran;
    ran.outcome = ScriptWire::BatchReport::Ran;
    ran.text = QStringLiteral("1");
    ran.number = 1;
    for (quint32 i = 0; i < jobs; ++i)
        ScriptWire::BatchReport::writeResult(out, ran);
    return frame;
}

void talk()
{
    QByteArray out = "\x1b[2J\x1b]0;taken\x07 the screen cleared\n" + QByteArray(5000, 'L') + '\n';
    while (out.size() < (1 << 20))
        out += "a line of the stand-in\n";
    const char *data = out.constData();
    qint64 left = out.size();
    while (left > 0) {
        const ssize_t n = ::write(2, data, size_t(left));
        if (n > 0) {
            data += n;
            left -= n;
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd room{2, POLLOUT, 0};
            ::poll(&room, 1, 100);
        } else {
            return;
        }
    }
}

} // namespace

int main()
{
    const QByteArray mode = qgetenv("ZT_SCRIPT_STANDIN");
    if (!ScriptWire::writeFrame(1, ScriptWire::frameOf(ScriptWire::Ready)))
        return 1;
    QByteArray buffer, frame;
    while (ScriptWire::readFrame(0, &frame, &buffer)) {
        quint8 type = 0;
        quint32 request = 0;
        if (!ScriptWire::headerOf(frame, &type, &request) || type != ScriptWire::Batch)
            continue;
        QDataStream in(frame);
        ScriptWire::prepare(in);
        ScriptWire::readHeader(in, &type, &request);
        ScriptWire::BatchRequest batch;
        quint32 jobs = 0;
        if (!ScriptWire::BatchRequest::readHead(in, &batch, &jobs))
            return 1;
        if (mode == "talkative" || mode == "last words") {
            if (mode == "talkative")
                talk();
            if (!ScriptWire::writeFrame(1, part(request, jobs)) || !ScriptWire::writeFrame(1, ScriptWire::BatchFinish().frame(request)))
                return 0;
            if (mode == "last words") {
                const char words[] = "the stand-in's last words\n";
                if (::write(2, words, sizeof words - 1) < 0)
                    return 0;
                ::raise(SIGSTOP);
            }
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        quint32 reported = 0;
        while (clock.elapsed() < 40000) {
            const bool oneJob = mode == "a job a part" && reported < jobs;
            burn(oneJob ? 100 : 5);
            if (!ScriptWire::writeFrame(1, part(request, oneJob ? 1 : 0)))
                return 0;
            reported += oneJob ? 1 : 0;
        }
        ScriptWire::BatchFinish finish;
        if (!ScriptWire::writeFrame(1, finish.frame(request)))
            return 0;
    }
    return 0;
}
