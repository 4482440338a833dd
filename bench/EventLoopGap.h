#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The longest time the event loop did not turn while a command ran: a timer due every
// millisecond notes each turn of whatever loop runs it (the command's own event handling
// included), and the longest stretch between two notes is the longest the window could not
// repaint or take a click.
class EventLoopGap
{
public:
    EventLoopGap()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        m_longestNs = 0;
        m_last.start();
        m_timer.start();
    }
    // Stops watching; the longest gap in milliseconds.
    double stopMs()
    {
        note();
        m_timer.stop();
        return m_longestNs / 1e6;
    }

private:
    void note()
    {
        m_longestNs = qMax(m_longestNs, m_last.nsecsElapsed());
        m_last.start();
    }

    QTimer m_timer;
    QElapsedTimer m_last;
    qint64 m_longestNs = 0;
};
