#include "CEntryDlgWin.h"

#include "AweasomeListWidget.h"
#include "AwesomeGlyphs.h"
#include "CCamWidget.h"
#include "CEntryDlg.h"
#include "DialogHooks.h"
#include "EntryLogging.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "ScrollArea.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QStackedWidget>

CEntryDlgWin::CEntryDlgWin(QWidget *parent, CStorage *store, CAppSettings *settings_, bool defaultValuesMode_)
    : QDialog(parent)
    , defaultValuesMode(defaultValuesMode_)
    , settings(settings_)
{
    dialogCreatedHook(this);
    body = new CEntryDlg(this, store, settings, defaultValuesMode);
    setProperty("CEntryDlgWin_", true);
    setMinimumSize(minimumWidth, minimumHeight);
    body->setMinimumSize(minimumWidth, minimumHeight);
    body->setStyleSheet(body->styleSheet() + QStringLiteral(" CEntryDlg { background-color: white; } "));
    storedSize = size();
}

CEntryDlgWin::~CEntryDlgWin()
{
    delete body;
    body = nullptr;
}

void CEntryDlgWin::setSaveWithoutClosing(bool on)
{
    if (body)
        body->saveWithoutClosing = on;
}

void CEntryDlgWin::resize(int w, int h)
{
    qCDebug(ztEntry) << "CEntryDlgWin::resize(int w, int h)  " << w << h;
    QDialog::resize(w, h);
}

void CEntryDlgWin::resize(const QSize &size)
{
    resize(size.width(), size.height());
}

void CEntryDlgWin::adjustSizeToContent()
{
    if (!body || !body->scrollArea || !body->tabList)
        return;
    int w = width();
    int h = height();
    // The first page's own width, also while fast edit has it narrowed to its pane.
    const int pageWidth = body->firstFormShown && body->pagesBuilt ? body->pageSize.width() : body->pageStack->width();
    if (body->scrollArea->width() < pageWidth)
        w = pageWidth + body->tabList->width() + 20;
    if (body->scrollArea->height() < body->pageStack->height())
        h = body->pageStack->height() + 40;
    resize(w, h);
}

void CEntryDlgWin::takeBackBody()
{
    if (!body || body->parentWidget() == this)
        return;
    // Fast edit lends the form to the item preview; the window shows it again in its own place.
    body->setParent(this);
    body->setMinimumSize(minimumWidth, minimumHeight);
    body->move(0, 0);
    // The fields get back the width the pane had narrowed them from, before the window shows.
    body->fitPageToRoom();
    body->show();
}

int CEntryDlgWin::fitToScreen()
{
    takeBackBody();
    if (!wasMaximized) {
        const QSize screen = primaryScreenSize();
        const int sw = screen.width();
        const int sh = screen.height();
        const auto centre = [this, sw, sh] { move((sw - width()) / 2, (sh - height()) / 2); };
        if (height() > sh - 100) {
            resize(width(), sh - 200);
            centre();
        }
        else if (y() + height() > sh * 0.6) {
            centre();
        }
        if (x() + width() >= sw) {
            move(0, y());
            resize(sw, height());
        }
    }
    if (body) {
        for (QPushButton *b : body->navButtons()) {
            b->setFont(awesomeFont());
            b->setStyleSheet(b->styleSheet() + QStringLiteral("QPushButton[QPushButton_2q3443=true] { font-size: 15pt; font-family: '")
                             + awesomeFontFamily() + QStringLiteral("' }"));
        }
    }
    if (body)
        body->beginRun();
    return ModalSeam::exec(this, QStringLiteral("entryForm"), windowTitle());
}

bool CEntryDlgWin::rememberMaximized()
{
    wasMaximized = isMaximized();
    return wasMaximized;
}

void CEntryDlgWin::showEvent(QShowEvent *event)
{
    if (body) {
        if (storedSize.isValid())
            body->resize(storedSize);
        body->exitCode = -1;
        body->layoutForm();
    }
    QDialog::showEvent(event);
    if (!body)
        return;
    body->move(0, 0);
    for (QWidget *b : {body->okButton, body->cancelButton, body->applyButton, body->prevButton, body->nextButton,
                       body->editTemplateButton})
        b->show();
    body->ensureMinimumWindowSize();
    resize(body->size());
    // Typing goes into the first field, also when a button (OK, clicked last time) kept the
    // window's focus since it last closed.
    body->focusFirstField();
}

void CEntryDlgWin::releaseRecordAndCamera()
{
    if (!body)
        return;
    // An editor losing the focus while the window goes must not write into the record.
    body->record = nullptr;
    if (body->cameraWidget)
        body->cameraWidget->OnStopCam();
}

void CEntryDlgWin::closeEvent(QCloseEvent *event)
{
    // Closed from its title bar: as Escape does, asking first when the form holds changes. A
    // form lent to fast edit is not in this window, and its close asks nothing about it.
    if (body && !body->closingFromForm) {
        if (body->parentWidget() != this) {
            body->dismissed = !body->applied;
        } else if (!body->settleBeforeLeaving()) {
            event->ignore();
            return;
        }
    }
    releaseRecordAndCamera();
    setFocus();
    QDialog::closeEvent(event);
}

void CEntryDlgWin::done(int result)
{
    releaseRecordAndCamera();
    QDialog::done(result);
}

void CEntryDlgWin::resizeEvent(QResizeEvent *event)
{
    storedSize = size();
    if (body)
        body->resize(size());
    QDialog::resizeEvent(event);
}

void CEntryDlgWin::keyPressEvent(QKeyEvent *event)
{
    if (body && event->key() == Qt::Key_Escape) {
        body->OnExit();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
