// The deferred start: what needs a shown window and a running event loop waits for the first
// tick of a short timer. And the main window's title.
#include "CCollector.h"

#include "CAppSettings.h"
#include "CItemPreview.h"
#include "UrlOpener.h"

#include <QTimer>

namespace {

const int kStartTimerIntervalMs = 1;
// The count the constructor gives the tick counter, and the count at which the deferred start
// runs: so it runs at the first tick.
const int kStartTicks = 5;

bool deferredStart = true;

} // namespace

void CCollector::setDeferredStartEnabled(bool enabled)
{
    deferredStart = enabled;
}

bool CCollector::deferredStartEnabled()
{
    return deferredStart;
}

void CCollector::startDeferredStart()
{
    deferredStartTimer = new QTimer(this);
    connect(deferredStartTimer, &QTimer::timeout, this, &CCollector::OnOVTimer);
    deferredStartTimer->start(kStartTimerIntervalMs);
    startTickCount = kStartTicks;
}

void CCollector::OnOVTimer()
{
    ++startTickCount;
    if (startTickCount >= kStartTicks && deferredStartTimer) {
        deferredStartTimer->stop();
        // Deleted later: this slot runs inside the timer's own signal.
        deferredStartTimer->deleteLater();
        deferredStartTimer = nullptr;

        if (settings && settings->firstStart) {
            const QString setupPage = settings->address(QLatin1String(CAppSettings::kSetupPageAddress));
            if (!setupPage.isEmpty())
                UrlOpener::open(QUrl(setupPage));
        }
        if (itemPreview)
            itemPreview->showWelcome();
        // A document named on the command line is opened directly; otherwise the user picks one.
        const bool named =
            datafile && (!datafile->currentFileName().isEmpty() || !datafile->currentFolder().isEmpty());
        if (!datafile)
            OnOpenDoc(true);
        else if (named)
            openNamedDocument();
        else
            OnOpenDoc(false);
    }
    if (QWidget *mainWindow = parentWidget())
        mainWindow->update();
}

void CCollector::updateZtTitle()
{
    windowTitleText = QStringLiteral("Zentari");
    // The base the painting extends with the collection's name.
    setWindowTitle(windowTitleText);
    if (QWidget *mainWindow = parentWidget())
        mainWindow->setWindowTitle(windowTitleText);
}
