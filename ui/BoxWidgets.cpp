/*
 * Builds and styles the small controls of the message and input boxes. Role sheets come from the
 * settings' style object through applyRole. Setting a role replaces the widget's whole sheet, so
 * scaled fonts and the combo's own rules have to follow it.
 */
#include "BoxWidgets.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CPasswordLineEdit.h"
#include "Translation.h"

#include <QPushButton>

QString boxText(const char *english)
{
    return translateText(QString::fromUtf8(english));
}

int boxPixels(int pixels, double scale)
{
    // The cast drops the fraction: 25 pixels at scale 1.5 are 37.5 and give 37.
    return int(pixels * scale);
}

void applyRole(QWidget *w, CAppSettings *settings, int role)
{
    if (settings && settings->appstyle)
        settings->appstyle->applyStyleSheet(w, role);
}

QString scaledFontSize(double scale)
{
    return QString::number(12.0 * scale, 'g', 6);
}

void applyScaledEntryStyle(QWidget *field, CAppSettings *settings, double scale)
{
    applyRole(field, settings, CAppStyle::entryRole);
    QString sheet = field->styleSheet();
    // Matches the exact text, so a sheet that spells the rule differently goes back unscaled. At
    // scale 1.3 the rule becomes font-size: 15.6px.
    sheet.replace(QStringLiteral("font-size: 12px;"), QStringLiteral("font-size: ") + scaledFontSize(scale) + QStringLiteral("px;"));
    field->setStyleSheet(sheet);
}

QPushButton *createBoxButton(const QString &text, int width, int height, int role, CAppSettings *settings,
                             QWidget *body, const QObject *receiver, const char *slot)
{
    auto *b = new QPushButton(text, body);
    // Inside a dialog a push button starts as auto-default, and Enter would click it.
    b->setAutoDefault(false);
    b->setDefault(false);
    b->resize(width, height);
    applyRole(b, settings, role);
    QObject::connect(b, SIGNAL(clicked()), receiver, slot);
    return b;
}

QCheckBox *createDoNotAskCheckBox(QWidget *body, double scale)
{
    auto *box = new AweasomeCheckBox(translateText(QStringLiteral("Do not ask me again")), body);
    box->setStyleSheet(QStringLiteral("AweasomeCheckBox {font-size: ") + scaledFontSize(scale) + QStringLiteral("px;}"));
    // Sized after the sheet is set, so that the box fits the scaled font.
    box->adjustSize();
    return box;
}

QComboBox *createChoiceComboBox(CAppSettings *settings, QWidget *body)
{
    auto *combo = new AweasomeComboBox(false, QStringLiteral("CInfoDlgWin"), settings, body);
    // The role sheet replaces the combo's own; its built rules go back on top of it.
    applyRole(combo, settings, CAppStyle::choiceListRole);
    combo->updateStyleSheet();
    return combo;
}

QLineEdit *createPasswordEdit(CAppSettings *settings, QWidget *body)
{
    auto *edit = new CPasswordLineEdit(settings, body);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}
