/*
 * Runs the page set-up dialog on the caller's printer. The remembered margins go into the
 * printer's layout, the dialog works on that printer, and the accepted layout is read back, its
 * margins going to the settings.
 */
#include "ReportPageSetup.h"

#include "CAppSettings.h"
#include "CPageSetupDlgWin.h"
#include "ModalSeam.h"

#include <QPageSize>
#include <QPrinter>

namespace {
constexpr double kDefaultMargin = 5.0;
}

QMarginsF rememberedReportMargins(const CAppSettings *settings)
{
    if (!settings)
        return QMarginsF(kDefaultMargin, kDefaultMargin, kDefaultMargin, kDefaultMargin);
    return QMarginsF(settings->reportMarginLeft, settings->reportMarginTop, settings->reportMarginRight,
                     settings->reportMarginBottom);
}

bool askReportPageSetup(QPrinter &printer, CAppSettings *settings, QWidget *parent, const QPageSize &paper,
                        QPageLayout::Orientation orientation, QPointer<QDialog> *shown)
{
    // The output is a PDF whatever printers the system has; the page it is offered is set last,
    // since a change of format may start the printer's page afresh.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageLayout(QPageLayout(paper.isValid() ? paper : printer.pageLayout().pageSize(), orientation,
                                      rememberedReportMargins(settings), QPageLayout::Millimeter));
    QPageLayout chosen;
    {
        // This scope destroys the dialog before the layout is set for good, so nothing its end
        // does to the printer can alter the chosen page.
        CPageSetupDlgWin setup(&printer, settings, parent);
        if (shown)
            *shown = &setup;
        const int answer = ModalSeam::exec(&setup, QStringLiteral("pageSetup"), setup.windowTitle());
        // Cleared as soon as the answer is in, so that no caller ends a dialog already answered.
        if (shown)
            *shown = nullptr;
        if (answer != QDialog::Accepted)
            return false;
        chosen = printer.pageLayout();
    }
    // Converted, since the layout may use other units: 0.5 inch is stored as 12.7.
    const QMarginsF margins = chosen.margins(QPageLayout::Millimeter);
    if (settings) {
        settings->reportMarginLeft = margins.left();
        settings->reportMarginRight = margins.right();
        settings->reportMarginTop = margins.top();
        settings->reportMarginBottom = margins.bottom();
    }
    printer.setPageLayout(chosen);
    return true;
}
