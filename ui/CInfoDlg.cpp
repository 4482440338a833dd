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
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <climits>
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
// Pixels a long text's box keeps free on each side of its screen's free area, for the window
// manager's frame and title.
constexpr int kLongTextMargin = 40;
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
    if (win) {
        win->setWindowTitle(translateText(QStringLiteral("Information")));
        win->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    }
    layOut(boxPixels(boxWidth, s), boxPixels(boxHeight, s));
}

void CInfoDlg::layOut(int w, int h)
{
    const double s = scale;
    resize(w, h);
    if (QWidget *win = parentWidget()) {
        win->resize(w, h);
        win->setFixedSize(w, h);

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

bool CInfoDlg::showAsLongText()
{
    const QString text = label->text();
    label->ensurePolished();
    if (textArea || label->heightForWidth(label->width()) <= label->height())
        return false;
    const double s = scale;
    QScreen *screen = parentWidget() && parentWidget()->parentWidget() ? parentWidget()->parentWidget()->screen()
                                                                       : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width(), height());
    // The window manager's frame and a margin around the box stay inside the free area.
    const int room = kLongTextMargin;

    textArea = new QPlainTextEdit(this);
    textArea->setReadOnly(true);
    textArea->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    textArea->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // In the label's own ink: the program's sheet greys read-only fields, which a message is not.
    textArea->setStyleSheet(QStringLiteral("font-size: ") + scaledFontSize(s) + QStringLiteral("px; color: ")
                            + label->palette().color(QPalette::WindowText).name() + QLatin1Char(';'));
    textArea->setPlainText(text);
    // A box twice as wide as the message box, where the screen has room for it.
    const int w = qMax(width(), qMin(boxPixels(2 * boxWidth, s), area.width() - 2 * room));
    const int areaWidth = w - 32;
    textArea->resize(areaWidth, height());
    textArea->ensurePolished();
    // The lines the text takes at that width, and the area's own edges and scroll bar.
    const QFontMetrics metrics(textArea->font());
    const int scrollBar = textArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, textArea);
    const int chrome = 2 * textArea->frameWidth() + 2 * int(std::ceil(textArea->document()->documentMargin()));
    const QRect lines = metrics.boundingRect(QRect(0, 0, areaWidth - chrome - scrollBar, INT_MAX),
                                             Qt::TextWordWrap | Qt::TextExpandTabs, text);
    const int wanted = lines.height() + chrome + metrics.lineSpacing() + 80;
    const int h = qMax(height(), qMin(wanted, area.height() - 2 * room));
    label->hide();
    layOut(w, h);
    textArea->setGeometry(16, 20, areaWidth, h - 80);
    textArea->show();
    textArea->setFocus();
    return true;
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
