/*
 * Forms the body of a small dialog that asks for a title and shows a list of icons. The
 * constructor builds and styles the controls, then sizes, titles and centres the parent widget,
 * which acts as the window. Ok and Cancel both leave their outcome in result and leaving before
 * closing that window: 0 stands for an accepted title, -1 for a cancelled dialog. An empty title
 * keeps the dialog open.
 */
#include "CTEPageDlg.h"

#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DialogHooks.h"
#include "RequiredFieldFlash.h"
#include "ScreenHelpers.h"
#include "Translation.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

namespace {
constexpr int kTEPageDlgWidth = 250;
constexpr int kTEPageDlgHeight = 235;
constexpr int kIconSide = 64;

// Style roles.
constexpr int kTEPageDlgBodyRole = 0;
constexpr int kTEPageDlgLabelRole = 9;
constexpr int kTEPageDlgEditRole = 10;
constexpr int kTEPageDlgListRole = 17;
constexpr int kTEPageDlgOkRole = 23;
constexpr int kTEPageDlgCancelRole = 24;
} // namespace

// The parent is treated as the dialog window: its title, size and flags are changed here. Without
// a parent that step is skipped.
CTEPageDlg::CTEPageDlg(CDataFile *document, CAppSettings *settings, QWidget *parent)
    : QWidget(parent), document(document), settings(settings)
{
    okButton = new QPushButton(translateText(QStringLiteral("Ok")), this);
    cancelButton = new QPushButton(translateText(QStringLiteral("Cancel")), this);
    okButton->resize(80, 20);
    cancelButton->resize(80, 20);
    // Inside a dialog a focused button would take Enter as a click; the dialog closes only by
    // a real click.
    okButton->setAutoDefault(false);
    cancelButton->setAutoDefault(false);
    connect(okButton, &QPushButton::clicked, this, &CTEPageDlg::OnOk);
    connect(cancelButton, &QPushButton::clicked, this, &CTEPageDlg::OnCancel);

    titleEdit = new QLineEdit(this);
    titleEdit->resize(230, 28);
    titleLabel = new QLabel(translateText(QStringLiteral("Title")) + QLatin1Char(':'), this);
    titleLabel->resize(140, 20);
    iconLabel = new QLabel(translateText(QStringLiteral("Icon")) + QLatin1Char(':'), this);
    iconLabel->resize(140, 20);

    iconList = new AweasomeListWidget(settings, QStringLiteral("CTEPageDlg"), this);
    iconList->resize(230, 100);
    iconList->setMovement(QListView::Static);
    // Set before the view mode, and IconMode keeps a flow that was set explicitly, so the icons
    // run downwards instead of taking that mode's left-to-right default.
    iconList->setFlow(QListView::TopToBottom);
    iconList->setViewMode(QListView::IconMode);
    iconList->setIconSize(QSize(kIconSide, kIconSide));
    iconList->setSelectionMode(QAbstractItemView::SingleSelection);

    // Settings or their style may be null; the controls then keep their default look.
    if (CAppStyle *style = settings ? settings->appstyle : nullptr) {
        style->applyStyleSheet(this, kTEPageDlgBodyRole);
        style->applyStyleSheet(titleLabel, kTEPageDlgLabelRole);
        style->applyStyleSheet(iconLabel, kTEPageDlgLabelRole);
        style->applyStyleSheet(titleEdit, kTEPageDlgEditRole);
        style->applyStyleSheet(iconList, kTEPageDlgListRole);
        style->applyStyleSheet(okButton, kTEPageDlgOkRole);
        style->applyStyleSheet(cancelButton, kTEPageDlgCancelRole);
    }

    resize(kTEPageDlgWidth, kTEPageDlgHeight);
    // A hidden body gets no resize event until it is shown.
    placeControls();

    if (QWidget *wrapper = parentWidget()) {
        wrapper->setWindowTitle(translateText(QStringLiteral("Edit")));
        wrapper->resize(kTEPageDlgWidth, kTEPageDlgHeight);
        wrapper->setFixedSize(kTEPageDlgWidth, kTEPageDlgHeight);
        // Changing the flags hides a visible window, so this belongs here, before the dialog is
        // shown. CustomizeWindowHint drops the default decorations, leaving just the title and the
        // close button.
        wrapper->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                                | Qt::CustomizeWindowHint);
        // Over the editor's window when the wrapper has one, else over the screen.
        centreDialog(wrapper, wrapper->parentWidget(), kTEPageDlgWidth, kTEPageDlgHeight);
    }
}

void CTEPageDlg::placeControls()
{
    const int w = width();
    const int h = height();
    titleLabel->move(10, 10);
    titleEdit->move(10, 30);
    iconLabel->move(10, 60);
    iconList->move(10, 80);
    // The two 80-pixel buttons sit either side of the middle with a 20-pixel gap: at width 250, Ok
    // spans 35 to 115 and Cancel starts at 135. At height 235 their top is 205, below the list,
    // which ends at 180.
    okButton->move(w / 2 - 90, h - 30);
    cancelButton->move(w / 2 + 10, h - 30);
}

void CTEPageDlg::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (CAppStyle *style = settings ? settings->appstyle : nullptr)
        style->paintBackground(&p, this, 1, false);
}

void CTEPageDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
    placeControls();
}

void CTEPageDlg::closeWrapper()
{
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
}

void CTEPageDlg::OnOk()
{
    // Blanks are a title; only no character at all is refused.
    if (titleEdit->text().isEmpty()) {
        flashRequiredField(titleEdit);
        return;
    }
    // Both values are set before the close, so code that runs during it already sees the outcome.
    result = 0;
    leaving = true;
    closeWrapper();
}

void CTEPageDlg::OnCancel()
{
    // Needs no title check, so the dialog can be cancelled with the title empty.
    result = -1;
    leaving = true;
    closeWrapper();
}
