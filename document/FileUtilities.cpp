#include "FileUtilities.h"

#include <QEventLoop>
#include <QTimer>

void waitMs(int ms)
{
    QTimer *timer = new QTimer;
    timer->setSingleShot(true);
    QEventLoop loop;
    QObject::connect(timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer->start(ms);
    loop.exec();
    delete timer;
}
