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

LongJob::~LongJob()
{
    m_controller->runningJob = m_outer;
    if (m_outer || !m_controller->exitAfterJobEnds)
        return;
    m_controller->exitAfterJobEnds = false;
    // After the job's own clean-up, which runs once this returns.
    CCollector *controller = m_controller;
    QTimer::singleShot(0, controller, [controller] { emit controller->exitAfterJob(); });
}

void LongJob::stop()
{
    if (m_outer)
        m_outer->stop();
    if (m_stop)
        m_stop();
}

void LongJob::cancelShownProgress()
{
    if (auto *progress = qobject_cast<CProgressDialog *>(QApplication::activeModalWidget()))
        progress->cancel();
}
