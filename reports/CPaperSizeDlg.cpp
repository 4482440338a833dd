/*
 * Builds the size form, keeps its fields consistent while the user edits them and hands the result
 * back in inches. Choosing a paper fills in size, units and orientation; changing the units
 * converts the two texts; changing the orientation or finishing an edit may exchange them. These
 * slots write into the very fields that trigger them, so each removes the field connections first
 * and makes them again at the end. The texts and the units choice hold the working size; `width`
 * and `height` are taken from them when Ok is accepted.
 */
#include "CPaperSizeDlg.h"

#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DialogHooks.h"
#include "ScreenHelpers.h"
#include "Translation.h"
#include "WaitMs.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

#include <cmath>
#include <algorithm>

namespace {
constexpr double kMmPerInch = 25.4;
// Two sizes name the same paper when each side differs by less than this (inches): the
// callers' page units round a paper's inches to two decimals.
constexpr double kMatchTolerance = 0.02;
// Accepted sides run from 0.1 to 50 inches. An empty or unreadable text counts as 0 and so ends as
// 0.1, while 2000 mm is 78.74 inches and ends as 50.
constexpr double kMinInches = 0.1;
constexpr double kMaxInches = 50.0;
constexpr int kMaxPages = 100000;

constexpr int kPaperSizeDlgWidth = 400;
constexpr int kPaperSizeDlgHeight = 230;
constexpr int kCardHeight = 200;

// These values double as row numbers: the orientation and units combos must get their items in
// this order, and `sPaperSize::units` uses the same two unit values.
constexpr int kVertical = 0;
constexpr int kHorizontal = 1;
constexpr int kInches = 0;
constexpr int kMillimetres = 1;

// Style roles.
constexpr int kBodyRole = 0;
constexpr int kButtonRole = 1;
constexpr int kLabelRole = 9;
constexpr int kEditRole = 10;
constexpr int kComboRole = 14;

const QString kComboPrefix = QStringLiteral("CPaperSizeDlg");
const QString kPaperComboPrefix = QStringLiteral("CPaperSizeDlgWin CPaperSizeDlg[CPaperSizeDlg_=true]");
const QString kFlashRule = QStringLiteral(" QLineEdit { border: 1.5px solid red;}");
// Seven waits of 50 ms make four red phases with three plain ones between them, 350 ms in all. The
// number must stay odd, or the last wait would leave the title red.
constexpr int kFlashWaitMs = 50;
constexpr int kFlashWaits = 7;

// A size text as a number; anything that is no finite number counts 0.
double sizeValue(const QLineEdit *edit)
{
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

QString twoDecimals(double v)
{
    return QString::number(v, 'f', 2);
}

double clampInches(double v)
{
    return std::min(kMaxInches, std::max(kMinInches, v));
}

// "All" and other words give 0; digits beyond the range give the largest count.
int pageCount(const QString &text)
{
    // "12" gives 12, "-3" gives 0 and "250000" gives 100000. Twenty nines overflow toLongLong, so
    // the conversion fails and the digits pattern below tells them from a word.
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (ok)
        return int(std::min<qlonglong>(kMaxPages, std::max<qlonglong>(0, v)));
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    return digits.match(t).hasMatch() ? kMaxPages : 0;
}

CPaperSizeDlg::sPaperSize paper(const QString &name, double w, double h, int units, bool custom)
{
    CPaperSizeDlg::sPaperSize p;
    p.name = name;
    p.width = w;
    p.height = h;
    p.units = units;
    p.custom = custom;
    return p;
}
} // namespace

CPaperSizeDlg::CPaperSizeDlg(CAppSettings *settings, QWidget *parent, bool sizeOnly, int mode)
    : QWidget(parent), settings(settings), sizeOnly(sizeOnly), mode(mode)
{
    // The selector in kPaperComboPrefix tests this property. Qt does not look at selectors again
    // when a property changes later, so it is set before any style sheet is applied.
    setProperty("CPaperSizeDlg_", true);

    okButton = new QPushButton(translateText(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    okButton->resize(80, 20);
    cancelButton->resize(80, 20);
    // A focused button would take Enter as a click; the dialog closes only by a real click.
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &CPaperSizeDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CPaperSizeDlg::OnCancel);

    // The position here is also the row in the paper combo. "Custom" has to stay first because
    // OnPSCombo falls back to row 0, and the nameless entries are spacers that cannot stay
    // selected.
    papers << paper(translateText(QStringLiteral("Custom")), 0, 0, kInches, true)
           << paper(QString(), 0, 0, kInches, true)
           << paper(QStringLiteral("Letter (8.5\" x 11\")"), 8.5, 11, kInches, false)
           << paper(QStringLiteral("Legal (8.5\" x 14\")"), 8.5, 14, kInches, false)
           << paper(QStringLiteral("Junior Legal (8\" x 5\")"), 8, 5, kInches, false)
           << paper(QStringLiteral("Ledger (17\" x 11\")"), 17, 11, kInches, false)
           << paper(QStringLiteral("Tabloid (11\" x 17\")"), 11, 17, kInches, false)
           << paper(QString(), 0, 0, kInches, true)
           << paper(QStringLiteral("A3 (297mm x 420mm)"), 297, 420, kMillimetres, false)
           << paper(QStringLiteral("A4 (210mm x 297mm)"), 210, 297, kMillimetres, false)
           << paper(QStringLiteral("A5 (148.5mm x 210mm)"), 148.5, 210, kMillimetres, false)
           << paper(QStringLiteral("A6 (105mm x 148.5mm)"), 105, 148.5, kMillimetres, false);

    titleLabel = new QLabel(translateText(QStringLiteral("Title")), this);
    titleLabel->resize(100, 20);
    sizeLabel = new QLabel(translateText(sizeOnly ? QStringLiteral("Size") : QStringLiteral("Paper size")), this);
    sizeLabel->resize(100, 20);
    timesLabel = new QLabel(QStringLiteral("X"), this);
    timesLabel->setAlignment(Qt::AlignHCenter);
    timesLabel->resize(20, 20);
    titleEdit = new QLineEdit(translateText(QStringLiteral("Untitled")), this);

    widthEdit = new QLineEdit(this);
    heightEdit = new QLineEdit(this);
    // The texts and the two fields start with the same size, 3 x 2 or 8.5 x 11.
    if (sizeOnly) {
        widthEdit->setText(QStringLiteral("3"));
        heightEdit->setText(QStringLiteral("2"));
        width = 3;
        height = 2;
    } else {
        widthEdit->setText(QStringLiteral("8.5"));
        heightEdit->setText(QStringLiteral("11"));
        width = 8.5;
        height = 11;
    }

    paperCombo = new AweasomeComboBox(false, kPaperComboPrefix, settings, this);
    for (const sPaperSize &p : qAsConst(papers))
        paperCombo->addItem(p.name);
    paperCombo->setCurrentIndex(0);
    if (cardForm()) {
        sizeLabel->setText(translateText(QStringLiteral("Card Size")));
        paperCombo->hide();
    }

    orientationCombo = new AweasomeComboBox(false, kComboPrefix, settings, this);
    orientationCombo->addItem(translateText(QStringLiteral("Vertical")));
    orientationCombo->addItem(translateText(QStringLiteral("Horizontal")));
    orientationCombo->setCurrentIndex(kVertical);
    if (cardForm()) {
        orientationCombo->setCurrentIndex(kHorizontal);
        orientationCombo->hide();
    }

    unitsCombo = new AweasomeComboBox(false, kComboPrefix, settings, this);
    unitsCombo->addItem(translateText(QStringLiteral("inches")));
    unitsCombo->addItem(translateText(QStringLiteral("mm")));
    unitsCombo->setCurrentIndex(kInches);
    units = kInches;
    if (sizeOnly) {
        paperCombo->hide();
        orientationCombo->hide();
    }

    titleLabel->move(10, 20);
    titleEdit->setGeometry(10, 40, 380, 25);
    sizeLabel->move(10, 70);
    paperCombo->setGeometry(10, 90, 250, 25);
    orientationCombo->setGeometry(265, 90, 125, 25);
    // Without the paper row, the size fields move up from y 125 into its place at y 90.
    if (sizeOnly || cardForm()) {
        widthEdit->setGeometry(10, 90, 80, 25);
        timesLabel->move(90, 95);
        heightEdit->setGeometry(110, 90, 80, 25);
        unitsCombo->setGeometry(200, 90, 120, 25);
    } else {
        widthEdit->setGeometry(10, 125, 80, 25);
        timesLabel->move(90, 130);
        heightEdit->setGeometry(110, 125, 80, 25);
        unitsCombo->setGeometry(200, 125, 120, 25);
    }
    if (cardForm()) {
        // No slot is connected yet, so the texts are not converted and `units` still says inches;
        // enteredInches brings it into line with the combo.
        unitsCombo->setCurrentIndex(kMillimetres);
        unitsCombo->hide();
    }

    // Connected only now, so that the starting values written above run no slot.
    connectFieldSignals();

    if (sizeOnly)
        caption = translateText(QStringLiteral("Properties"));
    else if (cardForm())
        caption = translateText(QStringLiteral("Card Properties"));
    else
        caption = translateText(QStringLiteral("Report Properties"));

    setupWindow();
}

void CPaperSizeDlg::setupWindow()
{
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, kBodyRole);
        style->applyStyleSheet(okButton, kButtonRole);
        style->applyStyleSheet(cancelButton, kButtonRole);
        for (QLineEdit *edit : {titleEdit, widthEdit, heightEdit})
            style->applyStyleSheet(edit, kEditRole);
        for (AweasomeComboBox *combo : {paperCombo, orientationCombo, unitsCombo})
            style->applyStyleSheet(combo, kComboRole);
        for (QLabel *label : {titleLabel, sizeLabel, timesLabel})
            style->applyStyleSheet(label, kLabelRole);
    }
    for (AweasomeComboBox *combo : {paperCombo, orientationCombo, unitsCombo})
        combo->updateStyleSheet();

    // The buttons sit 30 pixels above the bottom edge, at x 110 and 210; being 80 wide, they leave
    // 10 pixels on each side of the middle.
    const int h = cardForm() ? kCardHeight : kPaperSizeDlgHeight;
    resize(kPaperSizeDlgWidth, h);
    // A hidden body gets no resize event until it is shown.
    okButton->move(kPaperSizeDlgWidth / 2 - 90, h - 30);
    cancelButton->move(kPaperSizeDlgWidth / 2 + 10, h - 30);

    if (QWidget *wrapper = parentWidget()) {
        wrapper->setWindowTitle(caption);
        wrapper->resize(kPaperSizeDlgWidth, h);
        wrapper->setFixedSize(kPaperSizeDlgWidth, h);
        // setWindowFlags hides a window that is already showing, so this belongs in the
        // construction, before the dialog is run.
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::CustomizeWindowHint);
        // Over the window of the form that opened the dialog, else over the screen.
        const QWidget *opener = wrapper->parentWidget();
        centreDialogOver(wrapper, opener ? opener->parentWidget() : nullptr, kPaperSizeDlgWidth, h);
    }
}

void CPaperSizeDlg::connectFieldSignals()
{
    // A filled list means the fields are already connected. Connecting again would run each slot
    // twice per change.
    if (!fieldConnections.isEmpty())
        return;
    using IndexSignal = void (QComboBox::*)(int);
    // The typed pointer picks the int version of a signal that Qt 5 overloads.
    const IndexSignal changed = &QComboBox::currentIndexChanged;
    fieldConnections << connect(paperCombo, changed, this, &CPaperSizeDlg::OnPSCombo)
                     << connect(widthEdit, &QLineEdit::editingFinished, this, &CPaperSizeDlg::OnTextChanged)
                     << connect(heightEdit, &QLineEdit::editingFinished, this, &CPaperSizeDlg::OnTextChanged)
                     << connect(orientationCombo, changed, this, &CPaperSizeDlg::OnOrientationCombo)
                     << connect(unitsCombo, changed, this, &CPaperSizeDlg::OnUnitsCombo);
}

// Blocking does not nest: a second call finds the list empty and does nothing, and the first
// connectFieldSignals ends the block for the outer caller too. Code that calls another slot must
// therefore block again before it writes more fields.
void CPaperSizeDlg::blockFieldSignals()
{
    for (const QMetaObject::Connection &c : qAsConst(fieldConnections))
        disconnect(c);
    fieldConnections.clear();
}

void CPaperSizeDlg::OnPSCombo(int)
{
    if (cardForm())
        return;
    blockFieldSignals();
    int i = paperCombo->currentIndex();
    if (i >= 0 && i < papers.size()) {
        const sPaperSize &p = papers.at(i);
        // A spacer jumps to "Custom". Either way the size texts stay as they are, as a starting
        // point for free editing.
        if (p.custom) {
            paperCombo->setCurrentIndex(0);
            i = 0;
        } else {
            // Set together with the combo because OnUnitsCombo is disconnected here. With an old
            // value left in `units`, a later change of units would be skipped or converted the
            // wrong way. Ledger writes 17.00 and 11.00 in inches and selects Horizontal.
            units = p.units;
            unitsCombo->setCurrentIndex(p.units);
            widthEdit->setText(twoDecimals(p.width));
            heightEdit->setText(twoDecimals(p.height));
            orientationCombo->setCurrentIndex(p.width > p.height ? kHorizontal : kVertical);
        }
    }
    // A standard format cannot be edited, only turned.
    const bool free = i == 0;
    widthEdit->setEnabled(free);
    heightEdit->setEnabled(free);
    unitsCombo->setEnabled(free);
    // Must come last: it fits the size to the orientation and connects the signals again.
    OnOrientationCombo(0);
}

// isHidden, unlike !isVisible, is false for a combo whose dialog has merely not been shown yet, so
// this also works while the opener is still filling in the form.
void CPaperSizeDlg::applyOrientation()
{
    // The choice exists only in the report form; elsewhere a size is taken as typed.
    if (orientationCombo->isHidden())
        return;
    const double w = sizeValue(widthEdit);
    const double h = sizeValue(heightEdit);
    const int orientation = orientationCombo->currentIndex();
    // Vertical with 11 x 8.5 becomes 8.5 x 11. Equal sides are left alone, and exchanging the
    // texts instead of the numbers keeps what was typed unrounded.
    if ((orientation == kVertical && w > h) || (orientation == kHorizontal && h > w)) {
        const QString t = widthEdit->text();
        widthEdit->setText(heightEdit->text());
        heightEdit->setText(t);
    }
}

void CPaperSizeDlg::OnOrientationCombo(int)
{
    if (cardForm())
        return;
    blockFieldSignals();
    applyOrientation();
    connectFieldSignals();
}

void CPaperSizeDlg::OnUnitsCombo(int)
{
    const int chosen = unitsCombo->currentIndex();
    // `units` still holds the unit the texts are written in; when it equals the choice, there is
    // nothing to convert.
    if (cardForm() || chosen == units)
        return;
    blockFieldSignals();
    units = chosen;
    // From inches to millimetres, 8.5 x 11 becomes 215.90 x 279.40; an unreadable text becomes
    // 0.00.
    const double factor = units == kMillimetres ? kMmPerInch : 1.0 / kMmPerInch;
    const double w = sizeValue(widthEdit);
    const double h = sizeValue(heightEdit);
    widthEdit->setText(twoDecimals(w * factor));
    heightEdit->setText(twoDecimals(h * factor));
    connectFieldSignals();
}

// Runs when an edit is finished, not at each keystroke, so a half-typed number cannot exchange the
// sides. With Vertical chosen, a width of 14 beside a height of 11 ends as 11 x 14.
void CPaperSizeDlg::OnTextChanged()
{
    OnOrientationCombo(0);
}

QSizeF CPaperSizeDlg::enteredInches()
{
    // The combo decides, not the field: in the card form `units` has not followed it until this
    // point. In millimetres, 297 gives 11.69 inches.
    units = unitsCombo->currentIndex();
    const double scale = units == kMillimetres ? 1.0 / kMmPerInch : 1.0;
    return QSizeF(sizeValue(widthEdit) * scale, sizeValue(heightEdit) * scale);
}

void CPaperSizeDlg::matchPaperSize()
{
    if (cardForm())
        return;
    const QSizeF entered = enteredInches();
    const double w = entered.width();
    const double h = entered.height();
    auto inches = [](const sPaperSize &p, double v) { return p.units == kMillimetres ? v / kMmPerInch : v; };
    auto find = [&](double a, double b) {
        for (int i = 0; i < papers.size(); ++i) {
            const sPaperSize &p = papers.at(i);
            // A4 is 8.268 x 11.693 inches, so an entered 8.27 x 11.69 is off by about 0.003 at
            // most and fits.
            if (!p.custom && std::fabs(a - inches(p, p.width)) < kMatchTolerance
                && std::fabs(b - inches(p, p.height)) < kMatchTolerance)
                return i;
        }
        return -1;
    };

    // The size as entered goes first, so that 17 x 11 finds Ledger and not Tabloid turned.
    int found = find(w, h);
    const bool turned = found < 0;
    if (turned)
        found = find(h, w);
    if (found < 0) {
        // No standard format: the orientation choice follows the entered shape, so that a later
        // edit of the size does not turn it.
        blockFieldSignals();
        if (!orientationCombo->isHidden())
            orientationCombo->setCurrentIndex(w > h ? kHorizontal : kVertical);
        connectFieldSignals();
        return;
    }

    // Selecting the entry writes its nominal size and disables the fields.
    blockFieldSignals();
    paperCombo->setCurrentIndex(found);
    // Called by hand because the combo's signal is disconnected; it also connects the fields
    // again.
    OnPSCombo(found);
    if (turned) {
        // Keep the size as the caller gave it, so that an unchanged Ok returns it unturned.
        blockFieldSignals();
        const sPaperSize &p = papers.at(found);
        // An entered 11.69 x 8.27 is A4 turned: OnPSCombo has written 210.00 x 297.00, which
        // becomes 297.00 x 210.00 with Horizontal.
        widthEdit->setText(twoDecimals(p.height));
        heightEdit->setText(twoDecimals(p.width));
        orientationCombo->setCurrentIndex(p.height > p.width ? kHorizontal : kVertical);
        connectFieldSignals();
    }
}

void CPaperSizeDlg::showPagesChoice()
{
    // The combo is made once; later calls only refresh what it shows. Its existence also tells
    // OnOk to read a page count.
    if (!pagesCombo) {
        pagesCombo = new AweasomeComboBox(true, kComboPrefix, settings, this);
        pagesCombo->addItem(translateText(QStringLiteral("All")));
        for (int i = 1; i <= 10; ++i)
            pagesCombo->addItem(QString::number(i));
        pagesCombo->setEditable(true);
        if (CAppStyle *style = settings ? settings->appstyle : nullptr)
            style->applyStyleSheet(pagesCombo, kComboRole);
        pagesCombo->updateStyleSheet();
        pagesCombo->setGeometry(10, 90, 200, 25);
    }
    sizeLabel->setText(translateText(QStringLiteral("Pages")));
    // Hidden, but still read by OnOk, so the size they hold is returned along with the page count.
    widthEdit->hide();
    heightEdit->hide();
    unitsCombo->hide();
    timesLabel->hide();
    // The count goes in as text because it may lie beyond the ten listed numbers, such as 25;
    // setEditText needs the editable combo for that.
    if (pages <= 0)
        pagesCombo->setCurrentIndex(0);
    else
        pagesCombo->setEditText(QString::number(pages));
    pagesCombo->show();
}

void CPaperSizeDlg::flashTitle()
{
    const QString former = titleEdit->styleSheet();
    const QString red = former + kFlashRule;
    // The waits run the event loop; the dialog may be gone afterwards.
    QPointer<QLineEdit> edit(titleEdit);
    edit->setStyleSheet(red);
    QApplication::beep();
    for (int wait = 0; wait < kFlashWaits; ++wait) {
        waitMs(kFlashWaitMs);
        if (!edit)
            return;
        // Waits 0, 2, 4, 6 end a red phase.
        edit->setStyleSheet(wait % 2 == 0 ? former : red);
    }
    edit->setFocus();
}

void CPaperSizeDlg::OnOk()
{
    // Only an empty title is refused; one made of blanks passes. `result` stays -1 then and the
    // dialog stays open.
    if (titleEdit->text().isEmpty()) {
        flashTitle();
        return;
    }
    const QSizeF entered = enteredInches();
    width = clampInches(entered.width());
    height = clampInches(entered.height());
    // Without the page choice, `pages` keeps what the opener wrote.
    if (pagesCombo)
        pages = pageCount(pagesCombo->currentText());
    // Set before closing, so that the opener finds the finished values as soon as the dialog
    // returns.
    result = 0;
    closeWrapper();
}

// The wrapper is closed, not this widget, which is only its content. Closing a QDialog counts as
// rejecting it, even after Ok, so success shows in `result` and not in the dialog's return code.
void CPaperSizeDlg::closeWrapper()
{
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
}

// Leaves `result` at -1, which tells the opener to ignore the size.
void CPaperSizeDlg::OnCancel()
{
    closeWrapper();
}

void CPaperSizeDlg::OnExit()
{
    closeWrapper();
}

void CPaperSizeDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Without settings or a style, the plain widget background remains.
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 2, false);
}

void CPaperSizeDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
