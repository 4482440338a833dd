// The PDF list report: the item grid printed as one table, the way the grid shows it.
#include "CCollector.h"

#include "AutoSaveHold.h"
#include "CAppSettings.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CheckedFileWriter.h"
#include "GridReportColumns.h"
#include "InfoBoxes.h"
#include "ListReportHtml.h"
#include "ListReportPages.h"
#include "LongJob.h"
#include "ModalSeam.h"
#include "ReportPageSetup.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPrinter>
#include <QStandardPaths>
#include <QUrl>

#include <cerrno>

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
    // A close of the window while the run goes on stops it the way Cancel does; one that comes
    // while the page set-up is up ends that as turned down too.
    QPointer<QDialog> pageSetup;
    LongJob job(this, [this, &pageSetup] {
        onStopReport();
        if (pageSetup)
            pageSetup->reject();
    });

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
    if (!askReportPageSetup(printer, settings, this, printer.pageLayout().pageSize(), QPageLayout::Portrait,
                            &pageSetup)
        || stopRequested)
        return;

    // The PDF is written beside its name through the checked writer and put in its place whole:
    // every write the system refuses is seen with its reason, and a report that cannot be
    // written leaves a file already there as it was.
    CheckedFileWriter file(path);
    bool written = file.open();
    if (written) {
        QPdfWriter pdf(&file);
        pdf.setResolution(printer.resolution());
        pdf.setPageLayout(printer.pageLayout());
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
            &pdf,
            [&](int done) {
                progress->setValue(total > 0 ? 100.0 * done / total : 100.0);
                QCoreApplication::processEvents();
                return !stopRequested;
            });
        listReportDocument = nullptr;
        if (printed == ListReportPrinting::Stopped)
            return; // the file beside the target goes with `file`
        written = printed == ListReportPrinting::Printed;
    }
    if (listReportHook)
        listReportHook(ListReportPrinted, QString());
    job.end();
    if (!written || !file.commit()) {
        // A page the painter could not make, though every write went through, has no reason
        // of the system's.
        const QString reason = file.failure().isEmpty() ? qt_error_string(EIO) : file.failure();
        file.cancel();
        progress.reset();
        showInfoBox(tr_("Error"), tr_("Can't create file!") + QLatin1Char('\n') + CheckedFileWriter::describe(path, reason),
                    settings, this);
        return;
    }
    progress.reset();
    // Nothing on the system may read PDFs: the user is told where the file is instead.
    UrlOpener::openForUser(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()), settings, this);
}
