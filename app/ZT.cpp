#include "ZT.h"

#include "AppLogging.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CListWidget.h"
#include "CMenu.h"
#include "CScriptRunner.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "WindowCloseRequest.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QScreen>
#include <QTimer>

ZT::ZT(QWidget *parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
{
    mainWidget = new CCollector(this);
    // A job that a close stopped has ended: the close goes on, with the usual save question.
    connect(mainWidget, &CCollector::exitAfterJob, this, &QWidget::close);
    QCoreApplication::instance()->installNativeEventFilter(this);
    mainWidget->move(0, 0);

    setMouseTracking(true);
    setMinimumSize(kMinimumWidth, kMinimumHeight);

    QScreen *screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    CAppSettings *settings = mainWidget->settings;
    settings->screenNumber = QGuiApplication::screens().indexOf(screen);
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, kDefaultWidth, kDefaultHeight);

    const Placement p = initialPlacement(available, settings->savePosition, settings->windowX, settings->windowY,
                                         settings->windowWidth, settings->windowHeight);
    maximizedAtStart = p.maximizedAtStart;
    restorePending = p.maximizedAtStart;
    if (p.maximizedAtStart) {
        normalSize = QSize(kDefaultWidth, kDefaultHeight);
        normalPos = QPoint(p.x, p.y);
    } else {
        resize(p.width, p.height);
        normalSize = size();
        move(p.x, p.y);
    }
    layoutController(size());

    // Said once the work in hand has returned to the event loop, not in the middle of it.
    CScriptRunner::setProblemReporter([this](const QString &text) {
        QTimer::singleShot(0, this, [this, text] {
            ModalSeam::infoBox(tr("Scripts cannot run"), text, mainWidget->settings, this);
        });
    });
}

ZT::~ZT()
{
    CScriptRunner::setProblemReporter({});
}

ZT::Placement ZT::initialPlacement(const QRect &available, bool savePosition, int storedX, int storedY,
                                   int storedWidth, int storedHeight)
{
    const QRect &r = available;
    Placement p;
    if (savePosition) {
        p.width = storedWidth;
        p.height = storedHeight;
        if (storedWidth == kMaximizedWidth) {
            p.x = r.x() + (r.width() - kMinimumWidth) / 2;
            p.y = r.y() + (r.height() - kMinimumHeight) / 2;
            p.maximizedAtStart = true;
        } else {
            p.x = storedX;
            p.y = storedY;
        }
    } else {
        p.width = kDefaultWidth;
        p.height = kDefaultHeight;
        p.x = r.x() + (r.width() - kDefaultWidth) / 2;
        p.y = r.y() + (r.height() - kDefaultHeight) / 2;
    }

    // Keep the window on the screen, in this order; a window sticking out to the right or
    // below goes to the area's left or top edge.
    if (p.width > r.width())
        p.width = r.width();
    if (p.height > r.height())
        p.height = r.height();
    if (p.x < r.x())
        p.x = r.x();
    if (p.y < r.y())
        p.y = r.y();
    if (p.x > r.x() + r.width() - p.width)
        p.x = r.x();
    // A maximised start has no height of its own to fit.
    if (!p.maximizedAtStart && p.y > r.y() + r.height() - p.height)
        p.y = r.y();
    return p;
}

void ZT::showMaximizedIfFits()
{
    QMainWindow::show();
    const QSize screen = primaryScreenSize();
    if (screen.width() > minimumWidth() && screen.height() > minimumHeight()) {
        setWindowState(windowState() | Qt::WindowMaximized);
        showMaximized();
        return;
    }
    const QScreen *primary = QGuiApplication::primaryScreen();
    move(primary ? primary->geometry().topLeft() : QPoint(0, 0));
}

void ZT::showAtStart()
{
    if (maximizedAtStart) {
        showMaximizedIfFits();
        return;
    }
    show();
    // The window placed itself already when it was told to keep its position; centring it
    // again would undo "Save Position".
    if (mainWidget->settings->savePosition)
        return;
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    const QRect screen = primary->geometry();
    move(screen.x() + (screen.width() - width()) / 2, screen.y() + (screen.height() - height()) / 2);
}

void ZT::move(int x, int y)
{
    qCDebug(ztApp) << "ZT::move" << x << y;
    QMainWindow::move(x, y);
}

void ZT::move(const QPoint &point)
{
    qCDebug(ztApp) << "ZT::move" << point;
    QMainWindow::move(point);
}

void ZT::showNormal()
{
    qCDebug(ztApp) << "ZT::showNormal";
    QMainWindow::showNormal();
}

void ZT::showMinimized()
{
    qCDebug(ztApp) << "ZT::showMinimized";
    QMainWindow::showMinimized();
}

void ZT::layoutController(const QSize &size)
{
    // The window manager gives a maximised window the available area, so the controller
    // fills the window in every state; nothing is taken off for a task bar.
    mainWidget->resize(size);
}

void ZT::showEvent(QShowEvent *event)
{
    qCDebug(ztApp) << "void ZT::showEvent(QShowEvent *event)";
    QMainWindow::showEvent(event);
}

void ZT::changeEvent(QEvent *event)
{
    if (event->type() != QEvent::WindowStateChange) {
        qCDebug(ztApp) << "e->type()    " << event->type();
        QMainWindow::changeEvent(event);
        return;
    }
    event->accept();
    if (windowState() & Qt::WindowMinimized) {
        wasMinimized = true;
        return;
    }
    if (wasMinimized) {
        wasMinimized = false;
        // Sizes that came while minimised were ignored; lay the controller out once now.
        layoutController(size());
        return;
    }
    if (windowState() & Qt::WindowMaximized) {
        if (!isWindowMaximized) {
            normalSize = size();
            isWindowMaximized = true;
        }
    } else if (isWindowMaximized || restorePending) {
        isWindowMaximized = false;
        // A window that started maximised never had a normal geometry of its own: it gets
        // the default size and goes to (0, 0), and two move events later to the position
        // computed at start. A window that started normally keeps what the window manager
        // gives back.
        if (restorePending) {
            restorePending = false;
            resize(normalSize);
            move(0, 0);
            restoreMoveStep = 1;
        }
    }
    mainWidget->isParentMaximized = isWindowMaximized;
    qCDebug(ztApp) << " mainWidget->isParentMaximized!!!!!!!!!!!  " << mainWidget->isParentMaximized;
}

void ZT::moveEvent(QMoveEvent *event)
{
    if (mainWidget->listWidget) {
        if (CMenu *popup = mainWidget->listWidget->scalePopup()) {
            if (popup->isShown())
                popup->close();
        }
    }
    QMainWindow::moveEvent(event);
    if (windowState() & Qt::WindowMinimized)
        return;
    if (restoreMoveStep == 2) {
        restoreMoveStep = 0;
        move(normalPos);
    } else if (restoreMoveStep == 1) {
        restoreMoveStep = 2;
    }
}

void ZT::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if ((windowState() & Qt::WindowMinimized) || wasMinimized)
        return;
    if (!(windowState() & Qt::WindowMaximized)) {
        isWindowMaximized = false;
        mainWidget->isParentMaximized = false;
        normalSize = event->size();
    }
    layoutController(event->size());
}

void ZT::hideEvent(QHideEvent *event)
{
    // A hide from the window system is a workspace switch or the like, not a request to
    // minimise; it passes as it is.
    qCDebug(ztApp) << "void ZT::hideEvent(QHideEvent *event)" << event->spontaneous();
    QMainWindow::hideEvent(event);
}

void ZT::focusOutEvent(QFocusEvent *event)
{
    qCDebug(ztApp) << "void ZT::focusOutEvent(QFocusEvent *event)" << QRandomGenerator::global()->bounded(1000);
    QMainWindow::focusOutEvent(event);
}

void ZT::leaveEvent(QEvent *event)
{
    qCDebug(ztApp) << "void ZT::leaveEvent(QEvent *event)" << QRandomGenerator::global()->bounded(1000);
    QMainWindow::leaveEvent(event);
}

void ZT::closeEvent(QCloseEvent *event)
{
    // The controller offers to save; a save the user wanted that failed keeps the window.
    if (mainWidget && !mainWidget->OnExit()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool ZT::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
    WId target = 0;
    if (!mainWidget || !mainWidget->runningJob || !QGuiApplication::modalWindow() || !internalWinId()
        || !WindowCloseRequest::isCloseRequest(eventType, message, &target) || target != internalWinId())
        return false;
    // Outside the window system's event handling, so that the question runs its own loop.
    QTimer::singleShot(0, this, &QWidget::close);
    return true;
}

