// The PDF list report: the item grid printed as one table, the way the grid shows it.
#include "CCollector.h"

#include "AutoSaveHold.h"
#include "CAppSettings.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "GridReportColumns.h"
#include "InfoBoxes.h"
#include "ListReportHtml.h"
#include "ListReportPages.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "PdfOutputFile.h"
#include "ReportPageSetup.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QUrl>

void CCollector::genPDFReport()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!datafile || !grid)
        return;
    QString path = ModalSeam::saveFileName(this, tr_("Save Report to") + QStringLiteral(" PDF"),
                                           QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                                           QStringLiteral("PDF ") + tr_("Files") + QStringLiteral(" (*.pdf)"));
    if (path.isEmpty())
        return;

    // Events are let through row by row: no autosave or hand-over may change the collection
    // under the run.
    AutoSaveHold hold(this);
    std::unique_ptr<CProgressDialog> progress = showStoppableReportProgress();
    // A close of the window while the run goes on stops it the way Cancel does.
    LongJob job(this, [this] { onStopReport(); });

    ListReportHtml html(grid, datafile, m_pStorage, gridReportColumns(grid, datafile));
    html.writeHead();
    QList<int> rows;
    if (!chooseReportRows(&rows))
        return;
    html.writeHeaderRow();
    const double step = rows.isEmpty() ? 0.0 : 100.0 / rows.size();
    double value = 0.0;
    for (int row : qAsConst(rows)) {
        html.writeRow(row, recordOfGridRow(row));
        if (stopRequested)
            return;
        value += step;
        progress->setValue(value);
        QCoreApplication::processEvents();
    }
    // Cancel may have come with the last row's events.
    if (stopRequested)
        return;
    html.writeEnd();
    if (listReportHook)
        listReportHook(ListReportHtmlBuilt, html.html());

    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");

    QPrinter printer(QPrinter::HighResolution);
    if (!askReportPageSetup(printer, settings, this, printer.pageLayout().pageSize(), QPageLayout::Portrait))
        return;

    // The PDF is written beside its name and put in its place whole: a report that cannot be
    // written leaves a file already there as it was.
    PdfOutputFile pdf(path);
    bool written = pdf.open();
    if (written) {
        printer.setOutputFileName(pdf.partPath());
        // The bar starts again for the writing, which takes most of the time.
        progress->setValue(0);
        QCoreApplication::processEvents();
        const int total = html.rowCount();
        const ListReportPrinting printed = printListReport(
            total, html.widestRows(),
            [&](QTextDocument *page, const QVector<int> &pageRows) {
                html.fillPage(page, pageRows);
                listReportDocument = page;
            },
            &printer,
            [&](int done) {
                progress->setValue(total > 0 ? 100.0 * done / total : 100.0);
                QCoreApplication::processEvents();
                return !stopRequested;
            });
        listReportDocument = nullptr;
        if (printed == ListReportPrinting::Stopped)
            return; // the file beside the target goes with `pdf`
        written = printed == ListReportPrinting::Printed;
    }
    if (listReportHook)
        listReportHook(ListReportPrinted, QString());
    job.end();
    if (!written || !pdf.commit()) {
        pdf.cancel();
        progress.reset();
        showInfoBox(tr_("Error"), tr_("Can't create file!") + QLatin1Char('\n') + pdf.failureText(), settings, this);
        return;
    }
    progress.reset();
    // Nothing on the system may read PDFs: the user is told where the file is instead.
    UrlOpener::openForUser(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), settings, this);
}
