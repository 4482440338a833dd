/*
 * Answers from the supplied reader when there is one, otherwise from Qt's global cursor and button
 * state.
 */
#include "PointerSource.h"

#include <QCursor>
#include <QGuiApplication>

PointerSource::PointerSource(Reader reader)
    : reader(std::move(reader))
{
}

PointerSource::State PointerSource::read() const
{
    if (reader)
        return reader();
    State s;
    s.globalPos = QCursor::pos();
    s.leftDown = QGuiApplication::mouseButtons().testFlag(Qt::LeftButton);
    return s;
}
