#include "ScriptErrorOutput.h"

#include <QLoggingCategory>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// CScriptRunner's category: the script process's words are the runner's to log.
Q_DECLARE_LOGGING_CATEGORY(ztScriptProcess)

ScriptErrorOutput::ScriptErrorOutput(int fd, qint64 pid) : m_fd(fd), m_pid(pid)
{
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
}

bool ScriptErrorOutput::drain()
{
    bool came = false;
    char chunk[16384];
    while (m_fd >= 0) {
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Its end closed (it ended, or closed its error output): nothing more can come, and
            // a closed pipe would wake every wait at once.
            if (n == 0 || errno != EAGAIN) {
                ::close(m_fd);
                m_fd = -1;
            }
            break;
        }
        came = true;
        if (m_logged >= kLoggedMaxBytes)
            continue;
        qint64 from = 0;
        for (qint64 i = 0; i < n; ++i) {
            if (chunk[i] != '\n')
                continue;
            m_line.append(chunk + from, int(qMin<qint64>(i - from, qMax(0, kLineMaxBytes - m_line.size()))));
            log(m_line);
            m_line.clear();
            from = i + 1;
        }
        m_line.append(chunk + from, int(qMin<qint64>(n - from, qMax(0, kLineMaxBytes - m_line.size()))));
    }
    return came;
}

void ScriptErrorOutput::close()
{
    drain();
    if (!m_line.isEmpty())
        log(m_line);
    m_line.clear();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void ScriptErrorOutput::log(const QByteArray &line)
{
    if (m_logged >= kLoggedMaxBytes)
        return;
    m_logged += line.size() + 1;
    // Its bytes are no commands to whatever shows the log (a terminal's escapes).
    QString text = QString::fromUtf8(line);
    for (QChar &c : text) {
        if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7f)
            c = QChar::ReplacementCharacter;
    }
    qCWarning(ztScriptProcess).noquote() << "The script process" << m_pid << "said:" << text;
    if (m_logged >= kLoggedMaxBytes)
        qCWarning(ztScriptProcess) << "The script process" << m_pid << "said more than" << kLoggedMaxBytes
                                   << "bytes on its error output: the rest is dropped";
}
