#include "CReportCreator.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CColorDialog.h"
#include "CPaperSizeDlg.h"
#include "CPaperSizeDlgWin.h"
#include "CREPage.h"
#include "CReportPE.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {
// The card form shows a card's size in its own numbers: page units divided by this.
constexpr double kCardUnit = 1.18;
constexpr double kUnitsPerInch = 101.6;
// The largest page side the paper dialog accepts: 50 inches.
constexpr double kLargestSide = 50 * kUnitsPerInch;
constexpr int kPaperFormMode = -5;
constexpr int kCardFormMode = 1;
constexpr int kButtonRole = 1;

// A page side as the card form shows it: whole numbers, truncated.
QString cardNumber(double units)
{
    const double v = std::min(units, kLargestSide) / kCardUnit;
    return QString::number(std::isfinite(v) && v > 0 ? qint64(v) : 0);
}

// A card form number back in page units; a text that is no number above 0 keeps `current`.
double cardSide(const QString &text, double current)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v <= 0)
        return current;
    return std::min(v * kCardUnit, kLargestSide);
}
} // namespace

void CReportCreator::OnProperties()
{
    CREPage *page = view->currentPage();
    if (!page)
        return;
    const QSizeF size = page->pageSize();
    auto *dlg = new CPaperSizeDlgWin(settings, this, false, cardsMode == 1 ? kCardFormMode : kPaperFormMode);
    CPaperSizeDlg *form = dlg->body;
    if (cardsMode == 1) {
        form->widthEdit->setText(cardNumber(size.width()));
        form->heightEdit->setText(cardNumber(size.height()));
        auto *backgroundButton = new QPushButton(translateText(QStringLiteral("Set Background")), dlg);
        backgroundButton->setGeometry(10, 130, 120, 20);
        backgroundButton->setAutoDefault(false);
        if (CAppStyle *style = settings ? settings->appstyle : nullptr)
            style->applyStyleSheet(backgroundButton, kButtonRole);
        connect(backgroundButton, &QPushButton::clicked, this, &CReportCreator::slotOnBackground);
    } else {
        form->widthEdit->setText(QString::number(size.width() / kUnitsPerInch, 'f', 2));
        form->heightEdit->setText(QString::number(size.height() / kUnitsPerInch, 'f', 2));
        form->matchPaperSize();
    }
    form->titleEdit->setText(view->title);

    QPointer<CPaperSizeDlgWin> guard(dlg);
    ModalSeam::exec(dlg, QStringLiteral("paperSize"), dlg->windowTitle());
    if (!guard)
        return;
    // The page may have been switched or deleted while the dialog ran.
    page = view->currentPage();
    if (form->result == 0 && page) {
        if (background.mode != -1)
            page->pageBackground = background;
        view->title = form->titleEdit->text();
        if (cardsMode == 1)
            page->setSize(QSizeF(cardSide(form->widthEdit->text(), size.width()),
                                 cardSide(form->heightEdit->text(), size.height())));
        else
            page->setSize(QSizeF(form->width * 4 * 25.4, form->height * 4 * 25.4));
        view->OnZoomNormal();
    }
    delete dlg;
}

void CReportCreator::slotOnBackground()
{
    CREPage *page = view->currentPage();
    auto *dlg = new CColorDialog(settings, false, nullptr);
    ::background start = page ? page->pageBackground : background;
    dlg->slotSetGround(start);
    dlg->slotUpdate();
    dlg->setWindowModality(Qt::ApplicationModal);
    if (settings)
        dlg->imageFolder = settings->dataFolder + QStringLiteral("cards/");
    ModalSeam::exec(dlg, QStringLiteral("color"), dlg->windowTitle());
    // Applied to the page only when the properties dialog is accepted.
    background = dlg->ground;
    dlg->hide();
    delete dlg;
}
