/*
 * Builds the form that picks a delimiter and an encoding for CSV transfer, and styles, titles and
 * sizes the dialog around it. The constructor makes the widgets, has applyStyleAndPlace set the
 * sizes, then positions everything. The form reaches its wrapper through parentWidget(), and both
 * buttons end the dialog by closing that wrapper. The choices stay in the combo boxes' item data,
 * where delimiter() and codecName() read them.
 */
#include "CCSVTransferDlg.h"

#include "AweasomeComboBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DialogHooks.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 120;

// The encodings offered, as shown and as the codec's name; none of them is translated.
const char *const kEncodings[][2] = {
    {"UTF-8", "UTF-8"},
    {"UTF-16", "UTF-16"},
    {"UTF-16BE", "UTF-16BE"},
    {"UTF-16LE", "UTF-16LE"},
    {"ANSI(Windows-1251)", "Windows-1251"},
    {"ANSI(Windows-1252)", "Windows-1252"},
    {"ANSI(Windows-1253)", "Windows-1253"},
    {"ANSI(Windows-1254)", "Windows-1254"},
    {"ANSI(Windows-1255)", "Windows-1255"},
    {"ANSI(Windows-1256)", "Windows-1256"},
    {"ANSI(Windows-1257)", "Windows-1257"},
    {"ANSI(Windows-1258)", "Windows-1258"},
};

} // namespace

CCSVTransferDlg::CCSVTransferDlg(CDataFile *doc, CAppSettings *settings, QWidget *parent, int mode)
    : QWidget(parent), mode(mode), doc(doc), settings(settings)
{
    okButton = new QPushButton(translateText(QStringLiteral("Ok")), this);
    okButton->resize(80, 20);
    connect(okButton, &QPushButton::clicked, this, &CCSVTransferDlg::OnOk);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    cancelButton->resize(80, 20);
    connect(cancelButton, &QPushButton::clicked, this, &CCSVTransferDlg::OnExit);

    const QString prefix = QStringLiteral("CCSVTransferDlg");
    delimiterCombo = new AweasomeComboBox(false, prefix, settings, this);
    delimiterCombo->resize(250, 22);
    // Only the import can find the delimiter by itself.
    if (mode == 1)
        delimiterCombo->addItem(translateText(QStringLiteral("Auto")), QStringLiteral("Auto"));
    delimiterCombo->addItem(QStringLiteral(","), QStringLiteral(","));
    delimiterCombo->addItem(QStringLiteral(";"), QStringLiteral(";"));
    // The entry shows the word "Tab" but carries the tab character itself, which is what
    // delimiter() returns.
    delimiterCombo->addItem(QStringLiteral("Tab"), QStringLiteral("\t"));
    encodingCombo = new AweasomeComboBox(false, prefix, settings, this);
    encodingCombo->resize(250, 22);
    // The first text of a pair is shown and the second becomes the item data, so
    // "ANSI(Windows-1251)" yields "Windows-1251" from codecName().
    for (const auto &e : kEncodings)
        encodingCombo->addItem(QString::fromLatin1(e[0]), QString::fromLatin1(e[1]));
    // Nothing is remembered between runs: the first entries are current.
    delimiterCombo->setCurrentIndex(0);
    encodingCombo->setCurrentIndex(0);

    delimiterLabel = new QLabel(translateText(QStringLiteral("Delimiter")), this);
    delimiterLabel->resize(150, 22);
    encodingLabel = new QLabel(translateText(QStringLiteral("Encoding")), this);
    encodingLabel->resize(150, 22);

    // Has to run after the widgets exist, because it styles them, and before the moves below,
    // because they use height(): at 120 the buttons land at y = 90.
    applyStyleAndPlace();

    delimiterLabel->move(25, 15);
    delimiterCombo->move(130, 15);
    encodingLabel->move(25, 45);
    encodingCombo->move(130, 45);
    cancelButton->move(220, height() - 30);
    okButton->move(310, height() - 30);
}

void CCSVTransferDlg::applyStyleAndPlace()
{
    // Without settings or a style the sheets are skipped, while the combo boxes still update their
    // own below.
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, CAppStyle::dialogRole);
        style->applyStyleSheet(okButton, CAppStyle::acceptButtonRole);
        style->applyStyleSheet(cancelButton, CAppStyle::rejectButtonRole);
        style->applyStyleSheet(delimiterLabel, CAppStyle::transparentRole);
        style->applyStyleSheet(encodingLabel, CAppStyle::transparentRole);
        style->applyStyleSheet(delimiterCombo, CAppStyle::choiceListRole);
        style->applyStyleSheet(encodingCombo, CAppStyle::choiceListRole);
    }
    delimiterCombo->updateStyleSheet();
    encodingCombo->updateStyleSheet();

    QWidget *wrapper = parentWidget();
    if (wrapper) {
        if (mode == 0)
            wrapper->setWindowTitle(translateText(QStringLiteral("Export")));
        else if (mode == 1)
            wrapper->setWindowTitle(translateText(QStringLiteral("Import")));
    }
    resize(kWidth, kHeight);
    if (!wrapper)
        return;
    wrapper->resize(kWidth, kHeight);
    wrapper->setFixedSize(kWidth, kHeight);
    // CustomizeWindowHint turns off the default title bar hints, leaving just the title and the
    // close button. Setting flags hides a window that is already visible, so this belongs before
    // the wrapper is shown.
    wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    centreDialog(wrapper, wrapper->parentWidget(), kWidth, kHeight);
}

QString CCSVTransferDlg::delimiter() const
{
    // For an import left on its first entry this is the literal text "Auto", not a separator, so
    // the caller has to handle that value itself.
    return delimiterCombo->currentData(Qt::UserRole).toString();
}

QString CCSVTransferDlg::codecName() const
{
    return encodingCombo->currentData(Qt::UserRole).toString();
}

void CCSVTransferDlg::OnOk()
{
    // Set before the close, which ends a modal run of the wrapper, so the caller finds the 1 when
    // exec() returns.
    accepted = 1;
    if (QWidget *w = parentWidget())
        w->close();
}

void CCSVTransferDlg::OnExit()
{
    // Leaves accepted untouched, so Cancel looks to the caller just like the window's close
    // button.
    if (QWidget *w = parentWidget())
        w->close();
}

void CCSVTransferDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 1, false);
}

void CCSVTransferDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
