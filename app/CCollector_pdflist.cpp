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
#include "ModalSeam.h"
#include "ReportPageSetup.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>
#include <sys/stat.h>

namespace {

// The mode a new file of this user gets (the temporary file is made private).
QFileDevice::Permissions newFilePermissions()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const mode_t mode = 0666 & ~mask;
    QFileDevice::Permissions p;
    if (mode & S_IRUSR)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IRGRP)
        p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        p |= QFileDevice::WriteGroup;
    if (mode & S_IROTH)
        p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        p |= QFileDevice::WriteOther;
    return p;
}

} // namespace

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
    const QFileInfo target(path);
    QTemporaryFile partial(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                           + QStringLiteral(".XXXXXX"));
    bool written = partial.open();
    if (written) {
        partial.close();
        printer.setOutputFileName(partial.fileName());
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
            return; // the partial file goes with `partial`
        written = printed == ListReportPrinting::Printed && QFileInfo(partial.fileName()).size() > 0;
    }
    if (listReportHook)
        listReportHook(ListReportPrinted, QString());
    if (written) {
        const QFileDevice::Permissions mode =
            target.exists() ? QFile::permissions(target.absoluteFilePath()) : newFilePermissions();
        QFile::setPermissions(partial.fileName(), mode);
        written = std::rename(QFile::encodeName(partial.fileName()).constData(),
                              QFile::encodeName(target.absoluteFilePath()).constData())
                  == 0;
        if (written)
            partial.setAutoRemove(false);
    }
    if (!written) {
        progress.reset();
        showInfoBox(tr_("Error"), tr_("Can't create file!"), settings, this);
        return;
    }
    // Nothing on the system may read PDFs: the user is told where the file is instead.
    UrlOpener::openForUser(QUrl::fromLocalFile(target.absoluteFilePath()), settings, this);
}
