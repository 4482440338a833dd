#pragma once

#include <QList>
#include <QProcess>

// The processes a test case started; whatever still runs when the case ends is killed, so
// that a failed check never leaves a program behind.
class StartedProcesses
{
public:
    StartedProcesses() = default;
    StartedProcesses(const StartedProcesses &) = delete;
    StartedProcesses &operator=(const StartedProcesses &) = delete;
    ~StartedProcesses() { endAll(); }

    QProcess *add()
    {
        m_processes.append(new QProcess);
        return m_processes.last();
    }

    void endAll()
    {
        for (QProcess *p : qAsConst(m_processes)) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(30000);
            }
        }
        qDeleteAll(m_processes);
        m_processes.clear();
    }

private:
    QList<QProcess *> m_processes;
};
