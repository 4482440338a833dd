#include "BoxWidgets.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "Translation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
// Role codes of the application style.
constexpr int entryRole = 10;
constexpr int choiceListRole = 14;

void applyRole(QWidget *w, CAppSettings *settings, int role)
{
    if (settings && settings->appstyle)
        settings->appstyle->applyStyleSheet(w, role);
}
} // namespace

QString scaledFontSize(double scale)
{
    return QString::number(12.0 * scale, 'g', 6);
}

void applyScaledEntryStyle(QWidget *field, CAppSettings *settings, double scale)
{
    applyRole(field, settings, entryRole);
    QString sheet = field->styleSheet();
    sheet.replace(QStringLiteral("font-size: 12px;"), QStringLiteral("font-size: ") + scaledFontSize(scale) + QStringLiteral("px;"));
    field->setStyleSheet(sheet);
}

QPushButton *createBoxButton(const QString &text, int width, int height, int role, CAppSettings *settings,
                             QWidget *body, const QObject *receiver, const char *slot)
{
    auto *b = new QPushButton(text, body);
    b->setAutoDefault(false);
    b->setDefault(false);
    b->resize(width, height);
    applyRole(b, settings, role);
    QObject::connect(b, SIGNAL(clicked()), receiver, slot);
    return b;
}

QCheckBox *createDoNotAskCheckBox(QWidget *body, double scale)
{
    // Stands in for the kit's AweasomeCheckBox until it is available; the sheet already names it.
    auto *box = new QCheckBox(translateText(QStringLiteral("Do not ask me again")), body);
    box->setStyleSheet(QStringLiteral("AweasomeCheckBox {font-size: ") + scaledFontSize(scale) + QStringLiteral("px;}"));
    box->adjustSize();
    return box;
}

QComboBox *createChoiceComboBox(CAppSettings *settings, QWidget *body)
{
    // Stands in for the kit's AweasomeComboBox (prefix "CInfoDlgWin") until it is available.
    auto *combo = new QComboBox(body);
    applyRole(combo, settings, choiceListRole);
    return combo;
}

QLineEdit *createPasswordEdit(CAppSettings *settings, QWidget *body)
{
    Q_UNUSED(settings);
    // Stands in for the kit's CPasswordLineEdit until it is available.
    auto *edit = new QLineEdit(body);
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}
