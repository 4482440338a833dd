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
#include "ModalSeam.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QPageLayout>
#include <QPrinter>
#include <QUrl>
#include <QWebEngineSettings>

namespace {

const QLatin1String kItemPrintName(".zentarivelloma123131231231231.html");
// The full report's bar runs to 97 while the pages are built; the rest is the hand-off.
constexpr double kBuildShare = 97.0;
// Lets the progress window paint before the first page is built.
constexpr int kCollectorPrintingShowWaitMs = 50;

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

    openPrintProgress(reportRecords.size());
    reportProgress->setValue(reportPosition);
    reportHtml = ItemPrintPages::itemPagesText(itemPreview, datafile, reportRecords, false, [this](int i) {
        if (reportProgress)
            reportProgress->setValue(i + 1);
    });
    OnGFPDFLoadFinished(true);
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

    // The waits below let events through: a collection handed over by a later start must not
    // replace this one before its pages are built. It opens once they are.
    std::unique_ptr<AutoSaveHold> hold(new AutoSaveHold(this));
    openPrintProgress(100);
    waitMs(kCollectorPrintingShowWaitMs);

    const int n = reportRecords.size();
    const double step = kBuildShare / n;
    double progress = 0;
    if (reportProgress)
        reportProgress->setPercentDecimalsForCount(n);
    const QList<int> records = reportRecords;
    reportHtml = ItemPrintPages::itemPagesText(itemPreview, datafile, records, true, [this, &progress, step](int) {
        if (reportProgress)
            reportProgress->setValueWait(progress, 1);
        progress += step;
    });
    hold.reset();

    if (reportWebPage) {
        if (auto *guard = reportWebPage->findChild<LocalContentInterceptor *>())
            guard->policy().setFolders(LocalContentPolicy::documentContentFolders(datafile));
        // The interceptor does not see WebSockets: the content rules close them from the first byte.
        reportWebPage->setHtml(LocalContentPolicy::withContentPolicy(reportHtml), QUrl());
    } else {
        OnGFPDFLoadFinished(false);
    }
}

void CCollector::OnGFPDFLoadFinished(bool)
{
    QString fileName = reportPageFile;
    reportPageFile.clear();
    if (fileName.isEmpty())
        fileName = ModalSeam::saveFileName(this, QStringLiteral("Save file"),
                                           settings ? settings->documentsFolder() : QString(),
                                           QStringLiteral("*.html"));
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

    ++reportPosition;
    if (reportProgress) {
        reportProgress->setValue(reportPosition);
        reportProgress->close();
        reportProgress->deleteLater();
        reportProgress = nullptr;
    }
}
