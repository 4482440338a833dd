#pragma once

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe that no reader waits on for good. Opening a pipe for reading waits for a writer,
// which is the fault the tests look for; so that such a test ends all the same, a writer comes
// once `releaseMs` have passed and goes again at once (the reader then sees an empty file), and
// released() tells that it had to. Code that refuses the pipe never opens it: released() stays
// false.
class NamedPipe
{
public:
    explicit NamedPipe(const QString &path, int releaseMs = 3000)
        : m_path(QFile::encodeName(path)), m_made(::mkfifo(m_path.constData(), 0600) == 0)
    {
        if (m_made)
            m_writer = std::thread([this, releaseMs] { run(releaseMs); });
    }
    ~NamedPipe()
    {
        m_stop = true;
        if (m_writer.joinable())
            m_writer.join();
        ::unlink(m_path.constData());
    }
    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    bool made() const { return m_made; }
    bool released() const { return m_released; }

private:
    void run(int releaseMs)
    {
        using namespace std::chrono;
        const auto due = steady_clock::now() + milliseconds(releaseMs);
        while (!m_stop) {
            std::this_thread::sleep_for(milliseconds(20));
            if (steady_clock::now() < due)
                continue;
            // Succeeds only while a reader has the pipe open, waiting in its open or its read.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_released = true;
            }
        }
    }

    QByteArray m_path;
    bool m_made;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_released{false};
    std::thread m_writer;
};
