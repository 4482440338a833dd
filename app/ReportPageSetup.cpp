#include "ReportPageSetup.h"

#include "CAppSettings.h"
#include "ModalSeam.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPrinter>

bool askReportPageSetup(QPrinter &printer, CAppSettings *settings, QWidget *parent)
{
    QPageLayout chosen;
    {
        QPageSetupDialog setup(&printer, parent);
        if (ModalSeam::exec(&setup, QStringLiteral("pageSetup"), setup.windowTitle()) != QDialog::Accepted)
            return false;
        chosen = printer.pageLayout();
    }
    const QMarginsF margins = chosen.margins(QPageLayout::Millimeter);
    if (settings) {
        settings->reportMarginLeft = margins.left();
        settings->reportMarginRight = margins.right();
        settings->reportMarginTop = margins.top();
        settings->reportMarginBottom = margins.bottom();
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    // Changing the output format may start the page afresh; the set-up's choice stands.
    printer.setPageOrientation(chosen.orientation());
    printer.setPageLayout(chosen);
    printer.setPageMargins(margins, QPageLayout::Millimeter);
    return true;
}
