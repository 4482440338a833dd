/*
 * Lets the user choose paper, orientation and margins for a printer. The constructor fills the
 * controls from the printer's current layout, and chosenLayout() turns them back into a
 * QPageLayout. That layout serves twice: OnPaperChanged() measures it to limit the margins, and
 * OnOk() hands it to the printer. The printer keeps its old layout until Ok is pressed. The widget
 * is a body inside a wrapper dialog, which it titles, sizes and finally closes with the result.
 */
#include "CPageSetupDlg.h"

#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DialogHooks.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int kPageSetupWidth = 360;
constexpr int kPageSetupHeight = 250;
// What a margin leaves of the paper at least, on each side of its middle (mm): a page is never
// all margin.
constexpr double kLeastHalfArea = 5.0;
constexpr double kMarginStep = 0.5;
// Rows of the orientation combo; the order in which its two items are added must match these
// numbers.
constexpr int kPortrait = 0;
constexpr int kLandscape = 1;
const QString kComboPrefix = QStringLiteral("CPageSetupDlg");
const QString kMarginSheet = QStringLiteral("QDoubleSpinBox { color: black; background: white; border: none; "
                                            "border-bottom: 1px solid #6086c5; padding-left: 5px; }");

// The papers offered besides the printer's own: the ones collectors print on.
const QList<QPageSize::PageSizeId> kStandardPapers{QPageSize::A3,     QPageSize::A4,    QPageSize::A5,
                                                   QPageSize::A6,     QPageSize::B5,    QPageSize::Letter,
                                                   QPageSize::Legal,  QPageSize::Executive, QPageSize::Tabloid};

// A paper's entry: its name and its size in millimetres, upright.
QString paperText(const QPageSize &paper)
{
    // A4 gives "A4 (210.0 x 297.0 mm)". The orientation plays no part here, so the entries stay
    // the same when it changes.
    const QSizeF mm = paper.size(QPageSize::Millimeter);
    return QStringLiteral("%1 (%2 x %3 mm)")
        .arg(paper.id() == QPageSize::Custom ? tr_("Custom") : paper.name())
        .arg(mm.width(), 0, 'f', 1)
        .arg(mm.height(), 0, 'f', 1);
}

} // namespace

CPageSetupDlg::CPageSetupDlg(QPrinter *printer_, CAppSettings *settings_, QWidget *parent)
    : QWidget(parent), printer(printer_), settings(settings_)
{
    setProperty("CPageSetupDlg_", true);
    // Without a printer this is a default layout: no valid paper, portrait, zero margins.
    const QPageLayout current = printer ? printer->pageLayout() : QPageLayout();

    // The printer's paper comes first when the list does not hold it: a report made for a size of
    // its own is offered that size.
    const QPageSize own = current.pageSize();
    int chosen = -1;
    for (QPageSize::PageSizeId id : kStandardPapers) {
        const QPageSize paper(id);
        // The size before the append is the row this paper is about to get: for a printer set to
        // A4, A3 already holds row 0, so chosen becomes 1. Sizes are compared, not ids, and the
        // first match wins.
        if (own.isValid() && chosen < 0 && paper.isEquivalentTo(own))
            chosen = papers.size();
        papers << paper;
    }
    if (chosen < 0 && own.isValid()) {
        papers.prepend(own);
        chosen = 0;
    }

    addLabel(tr_("Paper size"), 15, 12);
    paperCombo = new AweasomeComboBox(false, kComboPrefix, settings, this);
    // Rows follow the order of papers, since chosenLayout() uses the combo's index to look up the
    // paper. Anything added to one must go into the other at the same place.
    for (const QPageSize &paper : qAsConst(papers))
        paperCombo->addItem(paperText(paper));
    // With no valid paper of the printer's own, chosen is still -1 and the first row, A3, is
    // selected.
    paperCombo->setCurrentIndex(std::max(0, chosen));
    paperCombo->setGeometry(15, 32, 330, 25);

    addLabel(tr_("Orientation"), 15, 66);
    orientationCombo = new AweasomeComboBox(false, kComboPrefix, settings, this);
    orientationCombo->addItem(tr_("Portrait"));
    orientationCombo->addItem(tr_("Landscape"));
    orientationCombo->setCurrentIndex(current.orientation() == QPageLayout::Landscape ? kLandscape : kPortrait);
    orientationCombo->setGeometry(15, 86, 160, 25);

    addLabel(tr_("Margins (mm)"), 15, 120);
    const QMarginsF margins = current.margins(QPageLayout::Millimeter);
    addLabel(tr_("Left"), 15, 147);
    leftSpin = addMarginSpin(70, 145);
    addLabel(tr_("Right"), 185, 147);
    rightSpin = addMarginSpin(245, 145);
    addLabel(tr_("Top"), 15, 177);
    topSpin = addMarginSpin(70, 175);
    addLabel(tr_("Bottom"), 185, 177);
    bottomSpin = addMarginSpin(245, 175);
    // The limits must be set before the values. A new double spin box stops at 99.99, so a margin
    // of 120 mm on landscape A4, where the left limit is 143.5, would be cut down.
    OnPaperChanged();
    leftSpin->setValue(margins.left());
    rightSpin->setValue(margins.right());
    topSpin->setValue(margins.top());
    bottomSpin->setValue(margins.bottom());

    okButton = new QPushButton(tr_("Ok"), this);
    cancelButton = new QPushButton(tr_("Cancel"), this);
    for (QPushButton *button : {okButton, cancelButton}) {
        button->resize(80, 20);
        // A focused button would take Enter as a click; the dialog closes only by a real click.
        button->setAutoDefault(false);
    }
    connect(okButton, &QPushButton::clicked, this, &CPageSetupDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CPageSetupDlg::OnCancel);
    using IndexSignal = void (QComboBox::*)(int);
    // Connected only after both combos and all four spin boxes exist, because the slot reads or
    // changes every one of them.
    connect(paperCombo, static_cast<IndexSignal>(&QComboBox::currentIndexChanged), this,
            &CPageSetupDlg::OnPaperChanged);
    connect(orientationCombo, static_cast<IndexSignal>(&QComboBox::currentIndexChanged), this,
            &CPageSetupDlg::OnPaperChanged);

    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        for (QLabel *label : qAsConst(labels))
            style->applyStyleSheet(label, CAppStyle::transparentRole);
        // The program's sheets dress line edits and integer boxes only: the margins look like
        // the edits, in the colours of the scheme.
        for (QDoubleSpinBox *spin : {leftSpin, rightSpin, topSpin, bottomSpin})
            spin->setStyleSheet(style->schemeStyleSheet(kMarginSheet));
        for (AweasomeComboBox *combo : {paperCombo, orientationCombo})
            style->applyStyleSheet(combo, CAppStyle::choiceListRole);
    }
    for (AweasomeComboBox *combo : {paperCombo, orientationCombo})
        combo->updateStyleSheet();

    resize(kPageSetupWidth, kPageSetupHeight);
    // A hidden body gets no resize event until it is shown.
    okButton->move(kPageSetupWidth / 2 - 90, kPageSetupHeight - 30);
    // The buttons are 80 px wide, so Ok spans 90 to 170 and Cancel 190 to 270, leaving 10 px on
    // each side of the middle at 180.
    cancelButton->move(kPageSetupWidth / 2 + 10, kPageSetupHeight - 30);
    if (QWidget *wrapper = parentWidget()) {
        wrapper->setWindowTitle(tr_("Page Setup"));
        wrapper->resize(kPageSetupWidth, kPageSetupHeight);
        wrapper->setFixedSize(kPageSetupWidth, kPageSetupHeight);
        // Changing the flags hides a window that is already on screen, so this has to happen
        // before the wrapper is shown.
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::CustomizeWindowHint);
        const QWidget *opener = wrapper->parentWidget();
        centreDialogOver(wrapper, opener ? opener->window() : nullptr, kPageSetupWidth, kPageSetupHeight);
    }
}

// Remembers each label in labels, so that the constructor can style them all in one pass.
QLabel *CPageSetupDlg::addLabel(const QString &text, int x, int y)
{
    auto *label = new QLabel(text, this);
    label->setGeometry(x, y, 150, 20);
    labels << label;
    return label;
}

QDoubleSpinBox *CPageSetupDlg::addMarginSpin(int x, int y)
{
    auto *spin = new QDoubleSpinBox(this);
    spin->setDecimals(2);
    spin->setSingleStep(kMarginStep);
    // A number typed or stepped with the arrow keys; the sheets give double spin boxes no
    // buttons of their own look.
    spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    spin->setGeometry(x, y, 100, 25);
    return spin;
}

QPageLayout CPageSetupDlg::chosenLayout() const
{
    const int index = paperCombo->currentIndex();
    // A combo with no current row gives -1; A4 then stands in.
    const QPageSize paper = index >= 0 && index < papers.size() ? papers.at(index) : QPageSize(QPageSize::A4);
    const QPageLayout::Orientation orientation =
        orientationCombo->currentIndex() == kLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(paper, orientation,
                       QMarginsF(leftSpin->value(), topSpin->value(), rightSpin->value(), bottomSpin->value()),
                       QPageLayout::Millimeter);
}

// Limits each margin to half the paper less 5 mm, measured as the paper is turned. Portrait A4
// allows 100 mm left and right and 143.5 mm top and bottom; landscape swaps the two.
void CPageSetupDlg::OnPaperChanged()
{
    QPageLayout layout = chosenLayout();
    layout.setMargins(QMarginsF());
    const QSizeF paper = layout.fullRect(QPageLayout::Millimeter).size();
    // Paper under 10 mm wide would give a negative limit, which would drag the spin box's minimum
    // below zero as well.
    const double across = std::max(0.0, paper.width() / 2 - kLeastHalfArea);
    const double down = std::max(0.0, paper.height() / 2 - kLeastHalfArea);
    // Lowering a maximum also cuts the value: a left margin of 60 mm drops to 47.5 on going from
    // A4 to A6 portrait, and going back to A4 does not restore it.
    leftSpin->setMaximum(across);
    rightSpin->setMaximum(across);
    topSpin->setMaximum(down);
    bottomSpin->setMaximum(down);
}

void CPageSetupDlg::OnOk()
{
    // With no printer the choice is dropped, yet the dialog still ends as accepted.
    if (printer)
        printer->setPageLayout(chosenLayout());
    closeWrapper(QDialog::Accepted);
}

void CPageSetupDlg::OnCancel()
{
    closeWrapper(QDialog::Rejected);
}

void CPageSetupDlg::closeWrapper(int result)
{
    // done() hides the dialog and passes the result to whoever ran it. Under any other parent, or
    // none, there is no result to give and the body just closes itself.
    if (auto *wrapper = qobject_cast<QDialog *>(parentWidget()))
        wrapper->done(result);
    else
        close();
}

void CPageSetupDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 2, false);
}

void CPageSetupDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
