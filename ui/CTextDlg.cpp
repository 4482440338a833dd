/*
 * Lets the user edit a QFont through a row of controls and shows the effect on a read-only sample.
 * setTextFont loads `font` and sets the controls from it; the family, bold, italic and underline
 * slots then write their attribute to both the preview and `font`. Size goes to `font` alone, and
 * OnOk reads it once more from the size field before it sets `result` and closes the parent
 * dialog. A chosen text colour is kept apart in `textColor`, since a QFont carries none.
 */
#include "CTextDlg.h"

#include "CAppSettings.h"
#include "AweasomeComboBox.h"
#include "AweasomeFontComboBox.h"
#include "CAppStyle.h"
#include "DialogHooks.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QColorDialog>
#include <QDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOption>
#include <QTextEdit>
#include <QToolButton>

namespace {

// The size used when the typed size is no positive number.
constexpr int kFallbackPointSize = 16;
constexpr int kPreviewPointSize = 16;
// setTextFont shows the sample at this size whatever the chosen one, so large sizes still fit.
constexpr int kSamplePointSize = 14;
constexpr int kBoldWeight = 75;
constexpr int kNormalWeight = 50;

// The tip is passed untranslated; it is translated here.
QToolButton *makeStyleButton(const QIcon &icon, const QString &tip, const QRect &geometry, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setGeometry(geometry);
    button->setCheckable(true);
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setToolTip(translateText(tip));
    return button;
}

// The role sheets give tool buttons a pressed look but no checked one, so a checked style
// button would look like any other. The extra rules give it the pressed look of the same sheet.
QString checkedLooksPressed(const QString &sheet)
{
    // Group 1 is the selector list before a brace, group 2 the declarations inside it.
    // "QToolButton:hover, QToolButton:pressed {color: red}" thus yields "QToolButton:checked
    // {color: red}".
    static const QRegularExpression rule(QStringLiteral("([^{}]*)\\{([^{}]*)\\}"));
    QString extra;
    auto it = rule.globalMatch(sheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QStringList selectors = m.captured(1).split(QLatin1Char(','));
        for (const QString &selector : selectors) {
            // The whole selector must match, so one with an object name or a further state adds no
            // rule.
            if (selector.trimmed() == QLatin1String("QToolButton:pressed")) {
                extra += QStringLiteral("QToolButton:checked {") + m.captured(2) + QStringLiteral("}\n");
                // One copy per block is enough, even if the selector is listed twice.
                break;
            }
        }
    }
    return extra;
}

} // namespace

CTextDlg::CTextDlg(void *context, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , context(context)
    , settings(settings)
{
    okButton = new QPushButton(translateText(QStringLiteral("Ok")), this);
    okButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CTextDlg::OnOk);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    cancelButton->resize(80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CTextDlg::OnCancel);
    okButton->setProperty("theUpperCase", true);
    cancelButton->setProperty("theUpperCase", true);
    alignment = Qt::AlignCenter;

    const QString prefix = QStringLiteral("CTextDlg");
    familyCombo = new AweasomeFontComboBox(prefix, settings, this);
    familyCombo->setGeometry(10, 15, 240, 25);
    familyCombo->setCurrentText(QStringLiteral("Times"));
    // textActivated fires on a user's choice and not on setCurrentIndex or setCurrentText, so
    // filling the lists from setTextFont does not run the slots and alter `font`.
    connect(familyCombo, &QComboBox::textActivated, this, &CTextDlg::OnTextFamily);

    sizeCombo = new AweasomeComboBox(false, prefix, settings, this);
    sizeCombo->setGeometry(260, 15, 80, 25);
    sizeCombo->setEditable(true);
    for (int size : QFontDatabase::standardSizes())
        sizeCombo->addItem(QString::number(size));
    connect(sizeCombo, &QComboBox::textActivated, this, &CTextDlg::OnTextSize);

    previewEdit = new QTextEdit(this);
    previewEdit->setGeometry(10, 88, 330, 172);
    previewEdit->setFontPointSize(kPreviewPointSize);
    previewEdit->setReadOnly(true);

    // Without settings or a style the dialog still works: the buttons get empty icons and no role
    // sheets are applied.
    CAppStyle *style = settings ? settings->appstyle : nullptr;
    boldButton = makeStyleButton(style ? style->iconTextBold : QIcon(), QStringLiteral("Bold"),
                                 QRect(10, 45, 30, 30), this);
    italicButton = makeStyleButton(style ? style->iconTextItalic : QIcon(), QStringLiteral("Italic"),
                                   QRect(45, 45, 30, 30), this);
    underlineButton = makeStyleButton(style ? style->iconTextUnderline : QIcon(), QStringLiteral("Underline"),
                                      QRect(80, 45, 30, 30), this);
    // clicked, unlike toggled, stays silent on setChecked, so setTextFont can set the three
    // buttons without running these slots.
    connect(boldButton, &QToolButton::clicked, this, &CTextDlg::OnTextBold);
    connect(italicButton, &QToolButton::clicked, this, &CTextDlg::OnTextItalic);
    connect(underlineButton, &QToolButton::clicked, this, &CTextDlg::OnTextUnderline);
    previewEdit->setFocus();

    if (style) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        style->applyStyleSheet(previewEdit, CAppStyle::entryRole);
        style->applyStyleSheet(sizeCombo, CAppStyle::choiceListRole);
        style->applyStyleSheet(familyCombo, CAppStyle::choiceListRole);
    }
    sizeCombo->updateStyleSheet();
    familyCombo->updateStyleSheet();
    if (style) {
        for (QToolButton *b : {boldButton, italicButton, underlineButton}) {
            style->applyStyleSheet(b, CAppStyle::plainButtonRole);
            // Needs the role sheet already in place, because the pressed rule is read from it. The
            // copy is appended last so that it wins over earlier rules of equal weight.
            b->setStyleSheet(b->styleSheet() + checkedLooksPressed(b->styleSheet()));
        }
    }
}

void CTextDlg::setTextFont(QFont f)
{
    if (f.family().isEmpty()) {
        f.setFamily(QStringLiteral("Arial"));
        f.setPointSize(9);
    }
    // The chosen size is stored here untouched; only the copy below is reduced for display.
    font = f;
    previewEdit->selectAll();
    QFont sample = f;
    sample.setPointSize(kSamplePointSize);
    previewEdit->setFont(sample);

    // The family the font system settles on, which is what the list holds.
    familyCombo->setCurrentIndex(
        familyCombo->findText(QFontInfo(f).family(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    const QString size = QString::number(f.pointSize());
    const int sizeIndex = sizeCombo->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A size outside the standard list, such as 13, has no entry to select and appears only as the
    // edit text set below.
    if (sizeIndex >= 0)
        sizeCombo->setCurrentIndex(sizeIndex);
    sizeCombo->setEditText(size);
    // An exact comparison: a font of any other weight, such as demi-bold, leaves the button
    // unchecked.
    boldButton->setChecked(f.weight() == kBoldWeight);
    italicButton->setChecked(f.italic());
    underlineButton->setChecked(f.underline());
}

void CTextDlg::setText(QString sample)
{
    text = sample;
    // Plain: a sample may be an item's own text, never markup to interpret.
    previewEdit->setPlainText(text);
}

// Holds the slots' changes so far. The size is settled only by OnOk, so a caller reading earlier
// can miss a number still being typed.
QFont CTextDlg::textFont()
{
    return font;
}

void CTextDlg::OnTextFamily(QString Family)
{
    // The format setters act on the selection, so the whole sample is selected first; otherwise
    // only text typed at the cursor would be affected. The other style slots do the same.
    previewEdit->selectAll();
    previewEdit->setFontFamily(Family);
    font.setFamily(Family);
    previewEdit->setFocus();
}

void CTextDlg::OnTextSize(QString SizeStr)
{
    previewEdit->selectAll();
    // The preview keeps its size; the size typed last is taken again at OK.
    const int size = SizeStr.toInt();
    // Text that is no positive whole number leaves the stored size alone, as QFont accepts only
    // sizes above zero.
    if (size > 0)
        font.setPointSize(size);
}

void CTextDlg::OnTextItalic()
{
    previewEdit->selectAll();
    previewEdit->setFontItalic(italicButton->isChecked());
    font.setItalic(italicButton->isChecked());
}

void CTextDlg::OnTextBold()
{
    previewEdit->selectAll();
    previewEdit->setFontWeight(boldButton->isChecked() ? kBoldWeight : kNormalWeight);
    font.setBold(boldButton->isChecked());
}

void CTextDlg::OnTextUnderline()
{
    previewEdit->selectAll();
    previewEdit->setFontUnderline(underlineButton->isChecked());
    font.setUnderline(underlineButton->isChecked());
}

void CTextDlg::OnTextAlign(QAction *)
{
    previewEdit->selectAll();
    previewEdit->setAlignment(Qt::AlignLeft);
    alignment = Qt::AlignLeft;
}

void CTextDlg::OnTextColor()
{
    previewEdit->selectAll();
    QColorDialog dlg(previewEdit->textColor(), this);
    dlg.setWindowTitle(QString());
    if (ModalSeam::exec(&dlg, QStringLiteral("color")) != QDialog::Accepted)
        return;
    // selectedColor is filled when the colour dialog itself is accepted, so an Accepted code that
    // came another way can leave it invalid. The preview and `textColor` then keep their values.
    const QColor chosen = dlg.selectedColor();
    if (!chosen.isValid())
        return;
    previewEdit->setTextColor(chosen);
    textColor = chosen;
}

void CTextDlg::OnOk()
{
    // A typed number may never have been activated, and so never have reached OnTextSize; the
    // field itself is the last word. toInt gives 0 for "abc", "12.5" or an empty field, and the
    // size then becomes 16.
    int size = sizeCombo->lineEdit() ? sizeCombo->lineEdit()->text().toInt() : 0;
    if (size <= 0)
        size = kFallbackPointSize;
    font.setPointSize(size);
    // Set before closing, because the caller reads `result` as soon as the wrapper's run ends.
    result = 0;
    closeWrapper(true);
}

void CTextDlg::OnCancel()
{
    result = -1;
    closeWrapper(false);
}

void CTextDlg::closeWrapper(bool accepted)
{
    // The cast gives null for a missing parent or one that is no dialog; the body's top-level
    // window is then closed instead, with no accept or reject code.
    if (auto *wrapper = qobject_cast<QDialog *>(parentWidget())) {
        if (accepted)
            wrapper->accept();
        else
            wrapper->reject();
    } else {
        window()->close();
    }
}

void CTextDlg::paintEvent(QPaintEvent *)
{
    QStyleOption option;
    // A plain QWidget subclass does not draw a style sheet's background or border by itself; this
    // primitive does it.
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CTextDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    // The pair is centred with a 20 pixel gap. At 350 by 300 the 80 pixel wide buttons start at x
    // 85 and 185, both at y 270.
    okButton->move(width() / 2 - 90, height() - 30);
    cancelButton->move(width() / 2 + 10, height() - 30);
}
