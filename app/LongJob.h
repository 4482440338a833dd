#pragma once

#include <QObject>

#include <functional>

class CCollector;

// A job of the controller that lets events through while it runs, its progress window up (a
// report, an import, a calculation over every item). While one is open a close of the program's
// window does not end the program under it: CCollector::OnExit asks whether to stop the job,
// calls its stop when the answer is Yes, and once the job has ended the controller emits
// exitAfterJob, on which the window closes again with the usual save question.
//
// Open one on the stack for the length of the job, or as a child of the job's progress window,
// which ends it; `stop` only asks the job to end soon (it is called from within the job's own
// event handling) and the job leaves what it changed as it was before it started.
class LongJob : public QObject
{
public:
    LongJob(CCollector *controller, std::function<void()> stop, QObject *parent = nullptr);
    ~LongJob() override;
    LongJob(const LongJob &) = delete;
    LongJob &operator=(const LongJob &) = delete;

    void stop();

    // The stop of a job whose progress window another part of the program makes (a backup's
    // copy): the Cancel of the modal progress window shown, if one is.
    static void cancelShownProgress();

private:
    CCollector *m_controller;
    std::function<void()> m_stop;
    LongJob *m_outer;
};
