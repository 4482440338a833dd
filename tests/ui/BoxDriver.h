#pragma once

#include "CInfoDlg.h"
#include "CInfoDlgWin.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Runs act on the next message box that is open and modal, from inside its event loop, the way
// a person would answer it. A box that never opens within 30 s is reported; one that
// act leaves open is closed after a few seconds, so a failing test cannot hang.
inline void whenBoxOpens(std::function<void(CInfoDlgWin *)> act)
{
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, act] {
        auto *win = qobject_cast<CInfoDlgWin *>(QApplication::activeModalWidget());
        if (win && win->isVisible()) {
            timer->stop();
            timer->deleteLater();
            act(win);
            if (win->isVisible()) {
                QTimer::singleShot(3000, win, [win] {
                    qWarning("box left open by the test; closing it");
                    win->close();
                });
            }
            return;
        }
        // Generous: a box that opens after the driver gave up would wait for a click forever.
        if (clock->elapsed() > 30000) {
            qWarning("no box opened within 30 s");
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

// The push button (not hidden) of the box whose text is the translation of english.
inline QPushButton *boxButton(CInfoDlgWin *win, const QString &english)
{
    const QString text = translateText(english);
    for (QPushButton *b : win->body->findChildren<QPushButton *>()) {
        if (b->text() == text && !b->isHidden())
            return b;
    }
    return nullptr;
}

inline void clickBoxButton(CInfoDlgWin *win, const QString &english)
{
    QPushButton *b = boxButton(win, english);
    if (!b) {
        qWarning("no button %s", qPrintable(english));
        return;
    }
    QTest::mouseClick(b, Qt::LeftButton);
}

// Installs a seam handler for the scope of one test and restores the previous one after it.
class ScopedSeam
{
public:
    explicit ScopedSeam(ModalSeam::Handler handler)
        : previous(ModalSeam::install(std::move(handler)))
    {
    }
    ~ScopedSeam() { ModalSeam::install(previous); }

private:
    ModalSeam::Handler previous;
};

inline ModalSeam::Answer answerWith(int result)
{
    ModalSeam::Answer a;
    a.answered = true;
    a.result = result;
    return a;
}
