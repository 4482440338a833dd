#include "WaitMs.h"

#include <QEventLoop>
#include <QTimer>

void waitMs(int ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop loop;
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // a negative interval would leave the timer stopped and the loop running for ever
    timer.start(qMax(0, ms));
    loop.exec();
}
