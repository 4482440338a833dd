// Item printing and the full report: the items' preview pages joined into one HTML file that
// the web browser opens and prints by itself.
#include "CCollector.h"

#include "AutoSaveHold.h"
#include "CAppSettings.h"
#include "CItemPreview.h"
#include "CProgressDialog.h"
#include "CWebPage.h"
#include "CheckedFileWriter.h"
#include "FileUtilities.h"
#include "InfoBoxes.h"
#include "ItemPrintPages.h"
#include "LocalContentInterceptor.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QUrl>
#include <QWebEngineSettings>

#include <new>

namespace {

const QLatin1String kItemPrintName(".zentarivelloma123131231231231.html");
// The full report's bar runs to 97 while the pages are built; the rest is the hand-off.
constexpr double kBuildShare = 97.0;
// Lets the progress window paint before the first page is built.
constexpr int kCollectorPrintingShowWaitMs = 50;
// The longest the window goes without handling its events while the pages are written.
constexpr int kCollectorPrintingTurnMs = 40;

} // namespace

QString CCollector::itemPrintFile()
{
    // A private folder: the page shows the collection, and no other user may swap the file
    // the browser is about to open.
    return tempFolderPath() + QLatin1Char('/') + kItemPrintName;
}

void CCollector::buildReportWebPage()
{
    reportWebPage = new CWebPage(nullptr);
    reportWebPage->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    // The pages are the preview's, with the preview's reach: no server, local files only
    // within the collection's folders (set for each run).
    reportWebPage->setUrlRequestInterceptor(new LocalContentInterceptor(reportWebPage));
    // The page is only loaded to be written out: no script of the templates runs in it.
    reportWebPage->runNoPageScripts();
    connect(reportWebPage, &QWebEnginePage::loadFinished, this, &CCollector::OnGFPDFLoadFinished);
}

void CCollector::openPrintProgress(int maximum)
{
    std::unique_ptr<CProgressDialog> progress = makeReportProgress(maximum, 0);
    // Modality takes effect only when a window is shown again.
    progress->hide();
    progress->setWindowModality(Qt::WindowModal);
    progress->show();
    // A run left without its hand-off (the page never loaded) gives way to the next one.
    delete reportProgress;
    reportProgress = progress.release();
}

void CCollector::OnPrintItem()
{
    OnPrintPreview();
}

void CCollector::OnPrintPreview()
{
    reportPageFile = itemPrintFile();
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printPreview(&printer);
    const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
    if (settings) {
        settings->reportMarginLeft = margins.left();
        settings->reportMarginTop = margins.top();
        settings->reportMarginRight = margins.right();
        settings->reportMarginBottom = margins.bottom();
    }
}

void CCollector::printPreview(QPrinter *)
{
    reportPosition = 0;
    reportRecords.clear();
    reportHtml.clear();
    if (!datafile || !itemPreview)
        return;
    for (int row : gridRowsInShownOrder(true)) {
        const int record = recordOfGridRow(row);
        if (record < 0)
            return;
        reportRecords.append(record);
    }
    if (reportRecords.isEmpty())
        return;
    // The page file is written a page at a time, as the full report's is: the whole text of
    // every selected item is never held.
    QString fileName = reportPageFile;
    reportPageFile.clear();
    if (fileName.isEmpty())
        fileName = askReportPageFile();
    if (fileName.isEmpty()) {
        endReportRun();
        return;
    }
    reportPageFile = fileName;
    writeReportPages(fileName, false);
}

void CCollector::OnGenFullPDFReport()
{
    reportPosition = 0;
    reportRecords.clear();
    if (!datafile || !itemPreview)
        return;
    QList<int> chosen;
    if (!chooseReportItems(&chosen))
        return;
    for (int record : qAsConst(chosen)) {
        if (record < 0)
            return;
        reportRecords.append(record);
    }
    if (reportRecords.isEmpty())
        return;
    reportHtml.clear();

    // The pages go into the file as they are built, so the file is known first.
    QString fileName = reportPageFile;
    if (fileName.isEmpty())
        fileName = askReportPageFile();
    if (fileName.isEmpty()) {
        endReportRun();
        return;
    }
    reportPageFile = fileName;
    writeReportPages(fileName, true);
}

void CCollector::writeReportPages(const QString &fileName, bool fullReport)
{
    // The waits below let events through: a collection handed over by a later start must not
    // replace this one before its pages are written. It opens once they are.
    std::unique_ptr<AutoSaveHold> hold(new AutoSaveHold(this));
    const int n = reportRecords.size();
    // The full report's bar shows percent; an item print's counts the pages.
    openPrintProgress(fullReport ? 100 : n);
    QPointer<CProgressDialog> progressWindow = reportProgress;
    LongJob job(this, reportProgress);
    if (fullReport)
        waitMs(kCollectorPrintingShowWaitMs);
    else
        QCoreApplication::processEvents();

    const double step = fullReport ? kBuildShare / n : 1.0;
    double progress = fullReport ? 0.0 : 1.0;
    if (progressWindow && fullReport)
        progressWindow->setPercentDecimalsForCount(n);
    const QList<int> records = reportRecords;
    // Written beside its place and put there whole: a run cancelled or failed leaves the file
    // that was there as it was, and no new one.
    CheckedFileWriter file(fileName);
    QElapsedTimer sinceTurn;
    sinceTurn.start();
    bool canceled = false;
    bool outOfMemory = false;
    bool written = false;
    try {
        written = file.open()
                  && ItemPrintPages::writePageFile(&file, itemPreview, datafile, records, fullReport, [&](int) {
                         if (progressWindow)
                             progressWindow->setValue(progress);
                         progress += step;
                         if (sinceTurn.elapsed() >= kCollectorPrintingTurnMs) {
                             QCoreApplication::processEvents();
                             sinceTurn.restart();
                         }
                         canceled = !progressWindow || progressWindow->wasCanceled;
                         return !canceled;
                     });
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
        written = false;
    }
    if (written) {
        // Hundreds of megabytes go to the disk while the window turns; a Cancel meanwhile
        // still keeps the file that was there.
        file.syncAhead([] { QCoreApplication::processEvents(); });
        canceled = !progressWindow || progressWindow->wasCanceled;
        written = !canceled;
    }
    hold.reset();
    if (written)
        written = file.commit();
    else
        file.cancel();

    // The pages are out: a close from here on is the usual one, and what follows is said with
    // nothing of the run over it.
    job.end();
    if (reportProgress)
        reportProgress->hide();
    if (written) {
        UrlOpener::openForUser(QUrl::fromLocalFile(fileName), settings, this);
    } else if (!canceled) {
        delete reportProgress;
        reportProgress = nullptr;
        showInfoBox(translateText(QStringLiteral("Error")),
                    outOfMemory ? translateText(QStringLiteral("Not enough memory"))
                                : translateText(QStringLiteral("Can't create file!")) + QLatin1Char('\n')
                                      + file.failureText(),
                    settings, this);
    }
    endReportRun();
}

QString CCollector::askReportPageFile()
{
    return ModalSeam::saveFileName(this, QStringLiteral("Save file"), settings ? settings->documentsFolder() : QString(),
                                   QStringLiteral("*.html"));
}

void CCollector::endReportRun()
{
    ++reportPosition;
    if (reportProgress) {
        reportProgress->setValue(reportPosition);
        reportProgress->close();
        reportProgress->deleteLater();
        reportProgress = nullptr;
    }
}

void CCollector::OnGFPDFLoadFinished(bool)
{
    QString fileName = reportPageFile;
    reportPageFile.clear();
    if (fileName.isEmpty())
        fileName = askReportPageFile();
    if (!fileName.isEmpty()) {
        reportPageFile = fileName;
        ItemPrintPages::makePrintable(reportHtml);
        const QByteArray bytes = ItemPrintPages::pageFileText(reportHtml).toUtf8();
        QString reason;
        if (CheckedFileWriter::writeFile(fileName, bytes, &reason))
            UrlOpener::openForUser(QUrl::fromLocalFile(fileName), settings, this);
        else
            showInfoBox(translateText(QStringLiteral("Error")),
                        translateText(QStringLiteral("Can't create file!")) + QLatin1Char('\n')
                            + CheckedFileWriter::describe(fileName, reason),
                        settings, this);
    }

    endReportRun();
}
