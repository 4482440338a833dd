#include "CCollector.h"

#include "AppLogging.h"
#include "CAppSettings.h"
#include "COpenFileDlg.h"
#include "COpenFileDlgWin.h"
#include "HandOffPayload.h"
#include "InfoBoxes.h"
#include "SingleInstance.h"
#include "Translation.h"

#include <QApplication>
#include <QFileInfo>

namespace {
const char kDocumentSuffix[] = ".znt";
} // namespace

void CCollector::connectHandOff()
{
    if (SingleInstance *instance = SingleInstance::current())
        connect(instance, &SingleInstance::payloadReceived, this, &CCollector::listenUPDParam, Qt::UniqueConnection);
}

void CCollector::listenUPDParam(const QByteArray &payload)
{
    // A hand-off that arrives while the save question of another is open waits its turn.
    if (handOffBusy) {
        handOffQueue.append(payload);
        return;
    }
    handOffBusy = true;
    applyHandOff(payload);
    while (!handOffQueue.isEmpty())
        applyHandOff(handOffQueue.takeFirst());
    handOffBusy = false;
}

void CCollector::applyHandOff(const QByteArray &payload)
{
    QStringList strings;
    if (!HandOffPayload::decode(payload, &strings)) {
        qCDebug(ztApp) << "CCollector::listenUPDParam: not a string list, dropped";
        return;
    }
    // Program path and document at least; only a document named exactly so.
    if (strings.size() < 2 || !strings.at(1).endsWith(QLatin1String(kDocumentSuffix), Qt::CaseSensitive))
        return;
    // The start page alone on screen takes the document as if the user had picked it there:
    // waiting for the page to end left the user with no sign of the file handed over. A box
    // of the page's own (a password asked) keeps it waiting like any other modal command.
    const QWidget *modal = QApplication::activeModalWidget();
    if (startPageRunning && dbManager && dbManager->isVisible() && (!modal || modal == dbManager)) {
        const QString absolute = QFileInfo(strings.at(1)).absoluteFilePath();
        settings->addRecentDocument(absolute, true);
        dbManager->body->openPath(absolute);
        return;
    }
    // Nothing happens while a modal command runs (an open, a save, a dialog): the document
    // waits for it to end. The later start has already gone, believing it handed over.
    if (handOffMustWait()) {
        handOffWaiting.append(payload);
        return;
    }
    const QString path = strings.at(1);

    // The collection is replaced: what the fast-edit form holds is asked about with the rest.
    writePendingFastEdit();
    bool refused = false;
    if (!datafile->isEmpty() && datafile->modified) {
        const int answer = askAboutUnsavedWork(QStringLiteral("Would you like to save changes?"), true);
        // Not answered: the open collection stays with its changes, the handed one is not opened.
        if (answer == questionDismissed)
            return;
        if (answer == 0) {
            OnSaveDoc();
            // The user wanted the changes kept; a save that failed (and said so) leaves the
            // collection open as it is rather than dropping them for the handed document.
            if (datafile->modified)
                return;
        } else {
            refused = true;
        }
    }

    // The sender made the path absolute; a failed open puts the previous collection's names
    // back, so naming the handed file first never lets a save land under it.
    const QFileInfo document(path);
    settings->addRecentDocument(document.absoluteFilePath(), true);
    datafile->setCurrentFileName(document.fileName());
    datafile->setCurrentFolder(document.absolutePath());
    openNamedDocument();
    // The handed file could not be opened and this collection stayed: what was refused must
    // not stay in it for a later save.
    if (refused && datafile->modified)
        dropRefusedChanges();
}

bool CCollector::handOffMustWait() const
{
    // Fast edit holds autosave for as long as its form is embedded, which is no modal command:
    // a handed document is taken then, after the form is written into its item.
    return autoSaveSuspensions > (fastEditSuspended ? 1 : 0);
}

void CCollector::takeWaitingHandOffs()
{
    while (!handOffWaiting.isEmpty() && !handOffMustWait())
        listenUPDParam(handOffWaiting.takeFirst());
}
