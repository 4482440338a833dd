#include "CInfoDlg.h"

#include "BoxWidgets.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DialogHooks.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVariant>

#include <cmath>

namespace {
// Box size before scaling; the width is the builder's.
constexpr int boxHeight = 230;
constexpr int buttonWidth = 80;
constexpr int buttonHeight = 20;
// Beyond this an interface scale can only come from a damaged settings file; the products
// with it would no longer fit an int.
constexpr double largestScale = 8.0;
// The grey of the box's one-pixel edge, before the colour scheme tints it.
constexpr int kEdgeGrey = 170;
} // namespace

CInfoDlg::CInfoDlg(CAppSettings *settings, QWidget *parent, double scale, int unscaledWidth)
    : QWidget(parent), settings(settings), boxWidth(unscaledWidth)
{
    double s0 = scale != 0.0 ? scale : (settings ? settings->uiScale : 1.0);
    if (!std::isfinite(s0) || s0 <= 0.0 || s0 > largestScale)
        s0 = 1.0;
    this->scale = s0;
    const double s = this->scale;

    const int buttonW = boxPixels(buttonWidth, s);
    const int buttonH = boxPixels(buttonHeight, s);
    okButton = createBoxButton(translateText(QStringLiteral("Ok")), buttonW, buttonH, CAppStyle::acceptButtonRole,
                               settings, this, this, SLOT(OnOk()));
    cancelButton = createBoxButton(translateText(QStringLiteral("Cancel")), buttonW, buttonH,
                                   CAppStyle::rejectButtonRole, settings, this, this, SLOT(OnCancel()));
    okButton->setProperty("theUpperCase2", true);
    cancelButton->setProperty("theUpperCase2", true);

    label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);

    applyRole(this, settings, CAppStyle::dialogRole);
    label->setStyleSheet(QStringLiteral("font-size: ") + scaledFontSize(s) + QStringLiteral("px;"));

    QWidget *win = parentWidget();
    const int w = boxPixels(boxWidth, s);
    const int h = boxPixels(boxHeight, s);
    resize(w, h);
    if (win) {
        win->setWindowTitle(translateText(QStringLiteral("Information")));
        win->resize(w, h);
        win->setFixedSize(w, h);
        win->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);

        // Centred on the caller's window: callers pass a widget somewhere inside it (the main
        // window's central widget, a pane, or the start page while it is hidden), whose own
        // place is in its parent's coordinates, not the screen's.
        if (QWidget *p = win->parentWidget()) {
            const QRect g = p->window()->geometry();
            const int x = qMax(0, g.x() + (g.width() - width()) / 2);
            const int y = qMax(0, g.y() + (g.height() - height()) / 2);
            win->move(x, y);
            keepWidgetOnScreen(win);
        }
    }

    const int bw = width();
    const int bh = height();
    label->setGeometry(16, 20, bw - 32, bh - 80);
    okButton->move(bw / 2 - boxPixels(90, s), bh - boxPixels(30, s));
    cancelButton->move(bw / 2 + boxPixels(10, s), bh - boxPixels(30, s));
}

void CInfoDlg::finish(int code)
{
    result = code;
    if (QWidget *win = parentWidget())
        win->close();
}

void CInfoDlg::OnOk()
{
    finish(0);
}

void CInfoDlg::OnCancel()
{
    finish(-1);
}

void CInfoDlg::OnMidle()
{
    finish(1);
}

void CInfoDlg::OnDownload()
{
    finish(1);
}

void CInfoDlg::OnPrintAll()
{
    finish(2);
}

void CInfoDlg::OnWhatNes()
{
    if (settings)
        UrlOpener::open(QUrl(settings->whatsNewUrl()));
}

void CInfoDlg::OnBrowseBackUp()
{
    if (!pathEdit)
        return;
    QString folder = ModalSeam::existingDirectory(this, translateText(QStringLiteral("Backup folder")), pathEdit->text(),
                                                  QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (folder.isEmpty())
        return;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    pathEdit->setText(folder);
}

void CInfoDlg::paintEvent(QPaintEvent *)
{
    if (!settings || !settings->appstyle)
        return;
    QPainter painter(this);
    settings->appstyle->paintBackground(&painter, this, 1, false);
    // The box's own edge: where no window manager frames it, a white box over a white page
    // would read as a band cut out of the page.
    painter.setPen(settings->appstyle->tintToScheme(QColor(kEdgeGrey, kEdgeGrey, kEdgeGrey)));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CInfoDlg::resizeEvent(QResizeEvent *event)
{
    dialogResizedHook(this, event);
}
