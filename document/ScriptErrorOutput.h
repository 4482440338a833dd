#pragma once

#include <QByteArray>
#include <QtGlobal>

// The script process's error output, a pipe of its own (never the program's: a process that
// held the program's would empty it, overwrite it and change its flags). What arrives goes to
// the program's log a line at a time, each cut to kLineMaxBytes, up to kLoggedMaxBytes in the
// process's life; the rest is read and dropped, so that the process can neither flood the log
// nor stall on a full pipe. The process's end does not block: what it writes while nobody
// reads (an idle process) past the pipe's room is lost.
class ScriptErrorOutput
{
public:
    static constexpr int kLineMaxBytes = 1024;
    static constexpr qint64 kLoggedMaxBytes = 64 * 1024;

    ScriptErrorOutput() = default;
    // Takes the program's end of the pipe of process `pid` (made non-blocking here).
    ScriptErrorOutput(int fd, qint64 pid);

    // The descriptor to wait on, or -1 once the process's end is closed.
    int fd() const { return m_fd; }
    // Reads what is there without waiting, logging each whole line. True when bytes came.
    bool drain();
    // Reads what is left, logs the last line even when unfinished, and closes the pipe.
    void close();

private:
    void log(const QByteArray &line);

    int m_fd = -1;
    qint64 m_pid = 0;
    QByteArray m_line;
    qint64 m_logged = 0;
};
