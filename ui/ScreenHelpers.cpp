/*
 * Places windows on the screen and derives zoom figures from the screen's size and resolution. The
 * two dialog-centring functions each choose a rectangle and hand it to moveCentred. The zoom path
 * reads primaryScreenSize and primaryScreenDotsPerInch, which look at one process-wide override
 * before asking Qt, while window placement and uiScalePercent read the real screen directly.
 */
#include "ScreenHelpers.h"

#include "PlatformScreen.h"
#include "UiLogging.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void keepWidgetOnScreen(QWidget *widget)
{
    if (!widget)
        return;
    QScreen *screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;

    const QRect area = screen->availableGeometry();
    const QPoint pos = widget->pos();
    int x = pos.x();
    int y = pos.y();
    const int w = widget->width();
    const int h = widget->height();

    // The right and bottom edges are pulled in first and the left and top last, so an oversized
    // window keeps its top-left corner visible. QRect::right() is x + width - 1: on an area 1920
    // wide from 0, x 1900 with w 100 becomes 1819.
    if (x + w > area.right())
        x -= x + w - area.right();
    if (y + h > area.bottom())
        y -= y + h - area.bottom();
    if (x < area.x())
        x = area.x();
    if (y < area.y())
        y = area.y();

    if (QPoint(x, y) != pos)
        widget->move(x, y);
}

int uiScalePercent()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int qtWidth = screen ? screen->geometry().width() : 0;
    const int physicalWidth = PlatformScreen::physicalScreenWidth();
    // Without a screen there is nothing to scale against; a zero would divide by zero.
    const int percent = (qtWidth > 0 && physicalWidth > 0) ? qtWidth * 100 / physicalWidth : 100;
    qCDebug(ztUi) << "screen width" << qtWidth << "physical width" << physicalWidth << "scale percent" << percent;
    return percent;
}

namespace {
void moveCentred(QWidget *dialog, const QRect &over, int width, int height)
{
    const int x = over.x() + (over.width() - width) / 2;
    const int y = over.y() + (over.height() - height) / 2;
    dialog->move(qMax(0, x), qMax(0, y));
}
} // namespace

void centreDialog(QWidget *dialog, QWidget *parent, int width, int height)
{
    // With neither a parent nor a screen this stays empty, the halves in moveCentred go negative
    // and the clamp puts the dialog at 0, 0.
    QRect over;
    if (parent) {
        const QWidget *w = parent->window();
        over = QRect(w->x(), w->y(), w->width(), w->height());
    }
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        over = screen->geometry();
    moveCentred(dialog, over, width, height);
}

void centreDialogOver(QWidget *dialog, const QWidget *over, int width, int height)
{
    QRect area;
    if (over)
        area = QRect(over->mapToGlobal(QPoint(0, 0)), over->size());
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    moveCentred(dialog, area, width, height);
}

namespace {
struct ScreenOverride
{
    QSize size;
    double dotsPerInch = 0;
};

ScreenOverride &screenOverride()
{
    // Created on first use and shared by the getters and the setter.
    static ScreenOverride value;
    return value;
}
} // namespace

QSize primaryScreenSize()
{
    // QSize counts as empty when either side is zero or less, so 800x0 also falls back to the real
    // screen.
    if (!screenOverride().size.isEmpty())
        return screenOverride().size;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize();
}

double primaryScreenDotsPerInch()
{
    if (screenOverride().dotsPerInch > 0)
        return screenOverride().dotsPerInch;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInch() : 0.0;
}

void setPrimaryScreenOverride(const QSize &size, double dotsPerInch)
{
    // Both values are replaced together, so setting a size alone also drops an earlier resolution.
    screenOverride() = ScreenOverride{size, dotsPerInch};
}

double recommendedZoomPercent(const QSize &screen, double dotsPerInch)
{
    // Long and short side instead of width and height, so turning the screen leaves the zoom
    // unchanged. For 1920x1080 at 96 dots per inch the sides give 2.43 and 2.25; s is 2.25, the
    // ratio 1.78, and the result 125.
    const double l = qMax(screen.width(), screen.height());
    const double sh = qMin(screen.width(), screen.height());
    if (sh <= 0 || dotsPerInch <= 0)
        return 100;
    // The screen measured against one of 1776 x 1080 pixels at 216 dots per inch, by its tighter side.
    const double s = qMin(l * 216 / (dotsPerInch * 1776), sh * 216 / (dotsPerInch * 1080));
    // 1.7 is a strict bound in both tables; every other bound includes its value.
    if (l / sh < 2) {
        if (s >= 3)
            return 100;
        if (s >= 2.2)
            return 125;
        if (s >= 2.0)
            return 150;
        if (s > 1.7)
            return 175;
        if (s >= 1.5)
            return 200;
        if (s >= 1.33)
            return 225;
        return 100;
    }
    if (s >= 2.2)
        return 100;
    if (s > 1.7)
        return 125;
    if (s >= 1.5)
        return 150;
    if (s >= 1.2)
        return 175;
    return 200;
}

double recommendedZoomPercent()
{
    return recommendedZoomPercent(primaryScreenSize(), primaryScreenDotsPerInch());
}
