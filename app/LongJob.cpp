#include "LongJob.h"

#include "CCollector.h"
#include "CProgressDialog.h"

#include <QApplication>

#include <QTimer>

LongJob::LongJob(CCollector *controller, std::function<void()> stop, QObject *parent)
    : QObject(parent), m_controller(controller), m_stop(std::move(stop)), m_outer(controller->runningJob)
{
    m_controller->runningJob = this;
}

LongJob::LongJob(CCollector *controller, CProgressDialog *window, QObject *parent)
    : LongJob(controller, std::function<void()>(), parent)
{
    // The window may be deleted before the job ends: its stop then reaches nothing.
    const QPointer<CProgressDialog> guarded(window);
    m_stop = [guarded] {
        if (guarded)
            guarded->cancel();
    };
}

LongJob::LongJob(CCollector *controller, ShownProgressTag)
    : LongJob(controller, &LongJob::cancelShownProgress)
{
    m_running = &LongJob::progressShown;
}

LongJob::~LongJob()
{
    m_controller->runningJob = m_outer;
    end();
}

void LongJob::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_stop = nullptr;
    // A close that stopped the job goes on once the outermost job has ended.
    if ((m_outer && !m_outer->ended()) || !m_controller->exitAfterJobEnds)
        return;
    m_controller->exitAfterJobEnds = false;
    // After the job's own clean-up, which runs once this returns.
    CCollector *controller = m_controller;
    QTimer::singleShot(0, controller, [controller] { emit controller->exitAfterJob(); });
}

bool LongJob::isRunning() const
{
    if (!m_ended && (!m_running || m_running()))
        return true;
    return m_outer && m_outer->isRunning();
}

void LongJob::stop()
{
    if (m_outer)
        m_outer->stop();
    if (!m_ended && m_stop)
        m_stop();
}

void LongJob::cancelShownProgress()
{
    if (auto *progress = qobject_cast<CProgressDialog *>(QApplication::activeModalWidget()))
        progress->cancel();
}

bool LongJob::progressShown()
{
    return qobject_cast<CProgressDialog *>(QApplication::activeModalWidget()) != nullptr;
}
