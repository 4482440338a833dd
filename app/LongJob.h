#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class CCollector;
class CProgressDialog;

// A job of the controller that lets events through while it runs, its progress window up (a
// report, an import, a calculation over every item). While one is open a close of the program's
// window does not end the program under it: CCollector::OnExit asks whether to stop the job,
// calls its stop when the answer is Yes, and once the job has ended the controller emits
// exitAfterJob, on which the window closes again with the usual save question.
//
// Open one on the stack for the length of the job, or as a child of the job's progress window,
// which ends it; `stop` only asks the job to end soon (it is called from within the job's own
// event handling) and the job leaves what it changed as it was before it started.
//
// A job that says how it went in a box ends (end()) before the box: it stays open, so that a
// close at its end message still reaches the controller past the modal box, but that close is
// then the usual one, with "Save changes?", and the job's stop can no longer reach a progress
// window that is gone.
class LongJob : public QObject
{
public:
    LongJob(CCollector *controller, std::function<void()> stop, QObject *parent = nullptr);
    // A job stopped by the Cancel of its progress window `window`, while that window is there.
    LongJob(CCollector *controller, CProgressDialog *window, QObject *parent = nullptr);
    // A backup's or restore's copy, whose progress windows another part of the program makes:
    // it runs while one of them is the modal window shown (its questions and messages are
    // no run), and its stop is that window's Cancel (cancelShownProgress).
    enum ShownProgressTag { ShownProgress };
    LongJob(CCollector *controller, ShownProgressTag);
    ~LongJob() override;
    LongJob(const LongJob &) = delete;
    LongJob &operator=(const LongJob &) = delete;

    // The job has done its work: from here on it is no running job for a close, and a close
    // that stopped it goes on. Called again, or by the destructor after it, it does nothing.
    void end();
    bool ended() const { return m_ended; }
    // Whether a close now finds a job to stop: this one or one it runs within.
    bool isRunning() const;
    void stop();

    // The stop of a job whose progress window another part of the program makes (a backup's
    // copy): the Cancel of the modal progress window shown, if one is.
    static void cancelShownProgress();
    // Whether the modal window shown is such a progress window.
    static bool progressShown();

private:
    CCollector *m_controller;
    std::function<void()> m_stop;
    // Null for a job that runs until it ends.
    std::function<bool()> m_running;
    LongJob *m_outer;
    bool m_ended = false;
};
