/*
 * Positions the button strip, the separator line and the thumbnail list each time the widget is
 * resized. The strip runs along the top or down the left side, depending on the widget's
 * proportions, and the list takes the space that is left. Nothing is carried over between calls:
 * positions are worked out afresh from the current size, the scale and the screen settings.
 */
#include "CImageManager.h"

#include "AweasomePushButton.h"
#include "ButtonStripStyle.h"
#include "ButtonsWgt.h"
#include "CEListWidget.h"
#include "ScreenHelpers.h"

#include <QLabel>
#include <QResizeEvent>

namespace {
// The strip spreads its holders over 120 units of the scale, whatever their number.
constexpr int kStripUnits = 120;
} // namespace

void CImageManager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutStrip();
}

// A form row wider than tall puts the buttons in a row above the list, otherwise in a column
// to its left. The units and offsets were fitted by eye to the glyph sizes of each scale.
void CImageManager::layoutStrip()
{
    const int w = width();
    const int h = height();
    const double s = scale;
    const int percent = uiScalePercent();
    const double t = buttonStripScale(s, percent);
    const bool narrow = isNarrowScreen();
    // Five buttons give a step of 24 units; the test keeps an empty strip from dividing by zero.
    const int step = buttons.isEmpty() ? 0 : kStripUnits / buttons.size();
    int a = 4;
    int b = 4;

    // At scale 1 a widget 300 wide and 260 high gets the row, since 300 - 40 does not exceed 260;
    // at a height of 200 it gets the column.
    const bool inRow = w - 40 * s <= h;
    if (inRow) {
        if (percent == 75) {
            a = 1;
            b = 3;
        }
        int u = 6;
        int x0 = narrow ? -15 : 5;
        int y = b - 1;
        if (t == 1.0) {
            u = 1;
            x0 = 0;
            y = b - 2;
        }
        else if (t == 1.5) {
            u = 4;
            x0 = narrow ? -20 : 0;
        }
        for (int i = 0; i < buttons.size(); ++i) {
            QWidget *holder = buttons.at(i)->wgt;
            const QSize button = buttons.at(i)->button->size();
            const int x = int(x0 + a * u + (i * step + (step - button.width()) / 2) * s);
            holder->move(x, y);
            // A holder that would cross the right edge is cut to end two pixels before it: with x
            // 90, a button 20 wide and w 100, over is 10 and the holder becomes 8 wide.
            const int over = x + button.width() - w;
            if (x <= w && over >= 0)
                holder->resize(qMax(button.width() - over - 2, 0), button.height());
            else
                holder->resize(button);
        }
        list->move(a, int((b + 35) * s));
        list->resize(w - 8, int(h - 43 * s));
        separator->move(a, int(28 * s));
        separator->resize(w - a - 5, 1);
    }
    else {
        int x = t == 1.0 ? a - 2 : a;
        if (percent == 75) {
            b = 1;
            x = a - 2;
        }
        int u = 6;
        int y0 = narrow ? -14 : 6;
        if (t == 1.0) {
            u = 1;
            y0 = -2;
        }
        else if (t == 1.5) {
            u = 4;
            y0 = narrow ? -22 : -2;
        }
        for (int i = 0; i < buttons.size(); ++i) {
            QWidget *holder = buttons.at(i)->wgt;
            const QSize button = buttons.at(i)->button->size();
            const int y = int(b * u + (i * step + (step - button.height()) / 2) * s + y0);
            holder->move(x, y);
            // The same cut as in the row, here against the bottom edge.
            const int over = y + button.height() - h;
            if (y <= h && over >= 0)
                holder->resize(button.width(), qMax(button.height() - over - 2, 0));
            else
                holder->resize(button);
        }
        list->move(int((a * s + 35) * s), 1);
        list->resize(int(w - 40 * s), h - 2);
        separator->move(int(28 * s), b);
        separator->resize(1, h - b - 5);
    }
}
