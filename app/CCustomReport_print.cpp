// A print run of the report manager: the chosen records drawn through the current template,
// one page instance a sheet, onto a printer or into a PDF file.
#include "CCustomReport.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CDrawMode.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CREPage.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "GridReportColumns.h"
#include "GridRoles.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "PdfOutputFile.h"
#include "PlatformFolders.h"
#include "RegularFile.h"
#include "ReportPageSetup.h"
#include "ScreenHelpers.h"
#include "TemplateWalk.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <memory>

namespace {

constexpr int kResolution = 300;
constexpr int kCustomReportPrintProgressWidth = 250;
constexpr int kCustomReportPrintProgressHeight = 80;
const QRect kCustomReportPrintCancelRect(160, 55, 80, 20);

// The template at `path` in a hidden editor, or null when it cannot be read or holds none;
// `reason` then says why for a template read whole but refused (its pictures, an element no
// page shows), and stays empty for one gone or damaged since it was listed.
std::unique_ptr<CReportCreatorWin> loadTemplate(const QString &path, CDataFile *doc, CAppSettings *settings,
                                                QString *reason)
{
    QFile file(path);
    if (!openRegularFile(file))
        return nullptr;
    std::unique_ptr<CReportCreatorWin> loader(new CReportCreatorWin(doc, settings, nullptr, 0));
    QDataStream stream(&file);
    stream.setVersion(QDataStream::Qt_4_6);
    const int loaded = loader->body->view->load(stream);
    file.close();
    if (loaded != 0 || !loader->body->view->currentPage()) {
        const CReportPE *view = loader->body->view;
        if (view->geometryRefused || view->pictureBudgetExceeded)
            *reason = view->refusalReason();
        return nullptr;
    }
    return loader;
}

// The paper a template page was made for, upright; page units are quarter millimetres. A size
// within a point or so of a standard paper is that paper.
QPageSize templatePaper(const QSizeF &page)
{
    const QSizeF mm(std::min(page.width(), page.height()) / 4.0, std::max(page.width(), page.height()) / 4.0);
    if (mm.isEmpty())
        return QPageSize();
    return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch);
}

} // namespace

bool CCustomReport::recordsFromGrid(QList<int> *records)
{
    records->clear();
    CDataGrid *grid = listPane->dataGrid;
    if (!grid || !doc)
        return false;
    bool selectedOnly = false;
    if (grid->selectionModel() && grid->selectionModel()->hasSelection()) {
        const int scope = askPrintItemsScope(settings, this);
        if (scope == -2)
            return false;
        selectedOnly = scope == 0;
    }
    for (int row : gridRowsInShownOrder(grid, selectedOnly)) {
        const QTableWidgetItem *first = grid->item(row, 0);
        if (!first)
            return false;
        bool isNumber = false;
        const int id = first->data(GridRoles::ItemId).toInt(&isNumber);
        if (!isNumber)
            return false;
        const int index = doc->recordIndexById(id);
        if (index < 0 || index >= doc->doc.records.size())
            return false;
        records->append(index);
    }
    return true;
}

void CCustomReport::printReport(ReportOutput output)
{
    stopRequested = false;
    const CTemplateInfo *entry = currentTemplate();
    if (!entry || !doc)
        return;
    const QString templatePath = entry->path;
    const QString templateTitle = entry->title;

    QString pdfPath;
    if (output == ReportToPdf) {
        pdfPath = ModalSeam::saveFileName(this, tr_("Save Report to") + QStringLiteral(" PDF"),
                                          PlatformFolders::documentsFolder(),
                                          QStringLiteral("PDF ") + tr_("Files") + QStringLiteral(" (*.pdf)"));
        if (pdfPath.isEmpty())
            return;
        if (QFileInfo(pdfPath).suffix().isEmpty())
            pdfPath += QStringLiteral(".pdf");
    }

    if (listPane) {
        QList<int> records;
        if (!recordsFromGrid(&records))
            return;
        recordIndexes = records;
    }

    QString refused;
    std::unique_ptr<CReportCreatorWin> loader = loadTemplate(templatePath, doc, settings, &refused);
    if (!loader) {
        if (!refused.isEmpty())
            sayUnusable(templateTitle, refused);
        return;
    }
    CReportPE *view = loader->body->view;
    const QSizeF firstPage = view->currentPage()->pageSize();

    // The template's own paper, turned as its first page is, with the remembered margins.
    const QPageLayout::Orientation orientation =
        firstPage.width() > firstPage.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    const QPageSize paper = templatePaper(firstPage);
    QPrinter printer(QPrinter::HighResolution);
    PdfOutputFile pdf(pdfPath);
    // The box for a file that could not be written names it and why.
    const auto cantCreatePdf = [&] {
        pdf.cancel();
        showInfoBox(tr_("Error"), tr_("Can't create file!") + QLatin1Char('\n') + pdf.failureText(), settings, this);
    };
    if (paper.isValid())
        printer.setPageSize(paper);
    printer.setPageOrientation(orientation);
    printer.setPageMargins(rememberedReportMargins(settings), QPageLayout::Millimeter);

    if (output == ReportToPdf) {
        printer.setResolution(kResolution);
        printer.setDocName(doc->doc.docName);
        if (!askReportPageSetup(printer, settings, this, paper, orientation))
            return;
        // Written beside its name and put in place whole: a full or read-only disk leaves the
        // user's old file as it was.
        if (!pdf.open()) {
            showInfoBox(tr_("Error"), tr_("Can't create file!") + QLatin1Char('\n') + pdf.failureText(), settings, this);
            return;
        }
        printer.setOutputFileName(pdf.partPath());
    } else {
        // Qt's print dialog made a child of the manager would take over the manager's style
        // sheets, written for the program's own widgets (its group titles were drawn over their
        // fields): it is a window of its own, modal and kept above the manager.
        QPrintDialog dialog(&printer, nullptr);
        dialog.setWindowTitle(tr_("Print Report"));
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.winId();
        if (window()->windowHandle() && dialog.windowHandle())
            dialog.windowHandle()->setTransientParent(window()->windowHandle());
        dialog.adjustSize();
        centreDialogOver(&dialog, window(), dialog.width(), dialog.height());
        if (ModalSeam::exec(&dialog, QStringLiteral("print"), dialog.windowTitle()) != QDialog::Accepted)
            return;
        printer.setResolution(kResolution);
    }

    const int count = recordIndexes.size();
    CProgressDialog progress(tr_("Generating report..."), tr_("Cancel"), 0, count, this);
    // The progress dialog sets its own flags when it is built: the close button comes after.
    progress.setWindowFlags(progress.windowFlags() | Qt::WindowCloseButtonHint);
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    if (style)
        progress.setStyleSheet(style->progressBarSheet);
    progress.setWindowModality(Qt::WindowModal);
    progress.hideCancelButton();
    auto *cancel = new QPushButton(tr_("Cancel"), &progress);
    if (style)
        style->applyStyleSheet(cancel, CAppStyle::rejectButtonRole);
    cancel->setFixedSize(kCustomReportPrintCancelRect.size());
    cancel->move(kCustomReportPrintCancelRect.topLeft());
    progress.setFixedSize(kCustomReportPrintProgressWidth, kCustomReportPrintProgressHeight);
    // The progress window leaves its placing to its owner.
    centreDialogOver(&progress, window(), kCustomReportPrintProgressWidth, kCustomReportPrintProgressHeight);
    connect(cancel, &QPushButton::clicked, &progress, &CProgressDialog::cancel);
    connect(cancel, &QPushButton::clicked, this, &CCustomReport::onStopReport);
    connect(&progress, &CProgressDialog::canceled, this, &CCustomReport::onStopReport);
    // Closing the window by its title bar stops the run as Cancel does.
    connect(&progress, &QDialog::rejected, &progress, &CProgressDialog::cancel);
    progress.setValue(0);
    progress.show();
    QCoreApplication::processEvents();

    QPainter painter;
    if (!painter.begin(&printer)) {
        progress.close();
        if (output == ReportToPdf)
            cantCreatePdf();
        else
            showInfoBox(tr_("Error"), tr_("Can't create file!"), settings, this);
        return;
    }
    // The sheet picture goes in whole: stored as JPEG its bars and modules blurred past reading.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    const QRect pageRect = printer.pageLayout().paintRectPixels(printer.resolution());
    QImage image(pageRect.size(), QImage::Format_ARGB32);
    if (image.isNull()) {
        // No memory for a page: nothing is printed, and no half-made file is left.
        printer.abort();
        painter.end();
        progress.close();
        if (output == ReportToPdf)
            cantCreatePdf();
        else
            showInfoBox(tr_("Error"), tr_("Can't create file!"), settings, this);
        return;
    }
    CDrawMode mode(doc);
    mode.render = true;
    const QRectF imageRect(0, 0, image.width(), image.height());

    int sheets = 0;
    walkTemplatePages(view, recordIndexes, BlockBinding::Bind, [&](CREPage *page, int recordsUsed) {
        if (sheets > 0)
            printer.newPage();
        ++sheets;
        image.fill(Qt::white);
        progress.setValue(recordsUsed);
        QCoreApplication::processEvents();
        // A stop still finishes the sheet under way.
        const bool goOn = !stopRequested;
        {
            QPainter onImage(&image);
            page->draw(&onImage, imageRect, &mode, view->style, true, false);
        }
        // The painter's origin is already the top-left of the printable area.
        painter.drawImage(QPointF(0, 0), image);
        return goOn;
    });
    if (!stopRequested)
        progress.setValue(count);
    QCoreApplication::processEvents();
    const bool ended = painter.end();
    const bool cancelled = progress.wasCanceled || stopRequested;
    // Closing the finished run's window is no cancel.
    disconnect(&progress, &QDialog::rejected, &progress, &CProgressDialog::cancel);
    progress.close();

    if (output == ReportToPdf) {
        if (cancelled)
            pdf.cancel();
        else if (!ended || !pdf.commit())
            cantCreatePdf();
        else
            UrlOpener::openForUser(QUrl::fromLocalFile(pdfPath), settings, this);
    }
}
