#pragma once

#include <QObject>

class QWidget;

// Keeps a job's progress window up while the job runs with events let through: Escape and the
// system's close request, which would hide it and hand the window behind it to the user in the
// middle of the job, do nothing; the job's own close() still closes it. For jobs that cannot be
// stopped (their Cancel is hidden). A child of the window, it goes with it.
class ProgressWindowKeeper : public QObject
{
public:
    explicit ProgressWindowKeeper(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
