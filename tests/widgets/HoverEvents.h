#pragma once

#include <QApplication>
#include <QEvent>
#include <QWidget>

// The pointer entering or leaving a widget, delivered directly: offscreen there is no pointer
// to move over it.
inline void sendEnter(QWidget *w)
{
    QEvent e(QEvent::Enter);
    QApplication::sendEvent(w, &e);
}

inline void sendLeave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}
