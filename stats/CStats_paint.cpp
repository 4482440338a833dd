#include "CStats.h"

#include <QPaintEvent>
#include <QPainter>

// A plain drawing of the rows: each column shows its name and its value text, a chart its
// groups as lines of text. The bars and charts themselves are drawn here once they exist.
void CStats::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    if (busy)
        return;
    const double scale = interfaceScale();
    QPainter painter(viewport());
    painter.scale(scale, scale);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::black);

    const int h = int(viewport()->height() / scale);
    const int slot = int(slotWidth);
    int before = 0; // widths of the columns to the left
    for (int t = 0; t < rows.size(); ++t) {
        const CStatResult &row = rows.at(t);
        const int w = row.width;
        const int x = t * slot + 15 * (t + 1) + (before + w) + before;
        before += w;
        QString text = row.name;
        if (row.chartFlag == 0) {
            text += QLatin1Char('\n') + row.text;
        } else {
            for (const CStatEntry &e : row.entries) {
                if (e.value > 0)
                    text += QLatin1Char('\n') + e.name + QStringLiteral(": ") + QString::number(e.value, 'g', 6);
            }
        }
        const QRect box(x - w - 15, 20, 90 + 2 * w, qMax(0, h - 20));
        painter.setClipRect(box);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
    painter.setClipping(false);

    int widths = 0, lastWidth = 0, count = 0;
    for (const CStatResult &row : qAsConst(rows))
        widths += row.width;
    if (!rows.isEmpty())
        lastWidth = rows.last().width;
    int lastSetWidth = 0;
    if (currentSetting >= 0 && currentSetting < settingsList.size()) {
        const QList<CStatDataSet> &sets = settingsList.at(currentSetting).dataSets;
        count = sets.size();
        if (!sets.isEmpty())
            lastSetWidth = sets.last().width;
    }
    contentWidth = widths + (widths - lastWidth) + count * slot + (count + 1) * 15 + lastSetWidth;
    const int wanted = int(contentWidth * scale);
    if (width() != wanted)
        resize(wanted, height());
}
