/*
 * Edits the currency and date settings of a document through four combo boxes. The constructor
 * loads them once from the document's dateFormat record, and edits stay in the widgets until OnOk
 * copies them back. For position and number format the combo index is itself the stored value,
 * while the date format is translated through two parallel lists. Both buttons close the parent
 * widget, and only the result field tells the two outcomes apart.
 */
#include "CCurSettingsDlg.h"

#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CDataFile.h"
#include "DialogHooks.h"
#include "Translation.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 190;
constexpr int kMaxSymbolLength = 16;
constexpr int kRowStep = 30;

} // namespace

// Both doc and settings may be null. Without doc the combos keep their initial state, and Ok
// writes nothing yet still sets the result; without settings no style is applied.
CCurSettingsDlg::CCurSettingsDlg(CDataFile *doc, CAppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , doc(doc)
    , settings(settings)
    , storedDateFormats{QStringLiteral("MM/dd/yyyy"), QStringLiteral("dd/MM/yyyy"), QStringLiteral("yyyy/MM/dd"),
                        QStringLiteral("yyyy/dd/MM")}
    , shownDateFormats{QStringLiteral("MM/DD/YYYY"), QStringLiteral("DD/MM/YYYY"), QStringLiteral("YYYY/MM/DD"),
                       QStringLiteral("YYYY/DD/MM")}
{
    resize(kWidth, kHeight);

    okButton = new QPushButton(translateText(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    okButton->resize(80, 20);
    cancelButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CCurSettingsDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CCurSettingsDlg::OnExit);

    const QString prefix = QStringLiteral("CCurSettingsDlg");
    positionCombo = new AweasomeComboBox(false, prefix, settings, this);
    // The order is part of the stored data: 0 is hidden, 1 left and 2 right. Reordering or
    // inserting items would change the meaning of existing documents.
    positionCombo->addItems({translateText(QStringLiteral("Hidden")), translateText(QStringLiteral("Left")),
                             translateText(QStringLiteral("Right"))});
    formatCombo = new AweasomeComboBox(false, prefix, settings, this);
    // Stored by index as well: 0 for Float, 1 for Fixed.
    formatCombo->addItem(translateText(QStringLiteral("Float")) + QStringLiteral(" (12.3)"));
    formatCombo->addItem(translateText(QStringLiteral("Fixed")) + QStringLiteral(" (12.30)"));
    currencyCombo = new AweasomeComboBox(false, prefix, settings, this);
    currencyCombo->addItems({QStringLiteral("$"), QString(QChar(0x20AC)), QString(QChar(0x00A3)),
                             QString(QChar(0x00A5)), QStringLiteral("Fr"), QStringLiteral("USD"),
                             QStringLiteral("EUR"), QStringLiteral("GBP"), QStringLiteral("CAD"),
                             QStringLiteral("AUD"), QStringLiteral("JPY"), QStringLiteral("CHF")});
    // Must come before setEditText below, which has no effect on a combo box without a line edit.
    currencyCombo->setEditable(true);
    dateCombo = new AweasomeComboBox(false, prefix, settings, this);
    dateCombo->addItems(shownDateFormats);
    dateCombo->setEditable(false);

    for (const char *text : {"Position", "Format", "Currency", "Date Format"})
        labels.append(new QLabel(translateText(QString::fromLatin1(text)), this));

    // Out-of-range values stored in the document show as no selection.
    if (doc) {
        const CDataFile::sDateFormat &f = doc->doc.dateFormat;
        currencyCombo->setEditText(f.currencySymbol);
        formatCombo->setCurrentIndex(f.numberMode >= 0 && f.numberMode < formatCombo->count() ? f.numberMode : -1);
        positionCombo->setCurrentIndex(
            f.currencyPosition >= 0 && f.currencyPosition < positionCombo->count() ? f.currencyPosition : -1);
        dateCombo->setCurrentIndex(storedDateFormats.indexOf(f.dateFormat));
    }

    // Same order as the label texts above, because the layout loop pairs label and combo by index.
    const QList<AweasomeComboBox *> combos{positionCombo, formatCombo, currencyCombo, dateCombo};
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        for (QLabel *label : qAsConst(labels))
            style->applyStyleSheet(label, CAppStyle::transparentRole);
        for (AweasomeComboBox *combo : combos)
            style->applyStyleSheet(combo, CAppStyle::choiceListRole);
    }
    for (AweasomeComboBox *combo : combos)
        combo->updateStyleSheet();

    cancelButton->move(220, kHeight - 30);
    okButton->move(310, kHeight - 30);
    // Rows start at y = 15 and step by 30, so the last of the four stands at 105 and ends at 127,
    // above the buttons at 160.
    for (int k = 0; k < combos.size(); ++k) {
        labels.at(k)->setGeometry(25, 15 + kRowStep * k, 150, 22);
        combos.at(k)->setGeometry(130, 15 + kRowStep * k, 250, 22);
    }
}

void CCurSettingsDlg::OnOk()
{
    if (doc) {
        CDataFile::sDateFormat &f = doc->doc.dateFormat;
        // The symbol is typed freely, so it is cut to its first 16 characters; an empty one is
        // stored as empty.
        f.currencySymbol = currencyCombo->currentText().left(kMaxSymbolLength);
        // With no selection the index is -1, which is stored as 0. A number mode or position that
        // was out of range therefore becomes Float or Hidden on Ok, even if the user left it
        // alone.
        f.numberMode = qMax(0, formatCombo->currentIndex());
        f.currencyPosition = qMax(0, positionCombo->currentIndex());
        // A format from outside the list that the user left alone stays as it was.
        const int date = dateCombo->currentIndex();
        if (date >= 0 && date < storedDateFormats.size())
            f.dateFormat = storedDateFormats.at(date);
    }
    // Set before the parent closes, so that code reacting to the close already sees the
    // acceptance. OnExit leaves it at 0.
    result = 1;
    if (QWidget *w = parentWidget())
        w->close();
}

void CCurSettingsDlg::OnExit()
{
    if (QWidget *w = parentWidget())
        w->close();
}

void CCurSettingsDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 0, false);
}

void CCurSettingsDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
