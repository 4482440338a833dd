#include "CStats.h"

#include "CDataFile.h"

#include <QGraphicsScene>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QRadialGradient>

#include <cmath>

// Every place below is in logical pixels of a painter scaled by the interface scale. The view's
// height in device pixels is used unscaled as a logical height, which puts the middle lower the
// larger the scale; the shift of 60 and 120 pixels at 1.5 and 2 brings the drawing back up.
// Values that reach an integer drawing call are truncated toward zero.

namespace {

const QColor kDecadeLine(0xCD, 0xCD, 0xCD);
const QColor kPlotArea(0xF2, 0xF2, 0xF2);
const QColor kPlotBorder(0xCD, 0xCD, 0xCD);
const QColor kAxis(0x4C, 0x4C, 0x4C);
const QColor kGridLine(0xDA, 0xDA, 0xDA);
const QColor kFirstPoint(0x28, 0x60, 0xB2);

// Half of barMaximum: the plot and the bars stand between B and T, 75 each side of the middle.
const int kHalfPlot = 75;
const int kColumnGap = 15;
// A chart's scale: 7.5 steps of 20 pixels over its 150-pixel plot.
const double kScaleSteps = 7.5;
const int kScaleStepPixels = 20;
const int kScaleLabels = 8;
const int kMinimumStep = 20;
const int kPiePasses = 7;
// Kept between a pie legend line and the right edge of its column.
const int kLegendEndGap = 3;

int shiftForScale(double scale)
{
    if (scale == 1.5)
        return 60;
    if (scale == 2.0)
        return 120;
    return 0;
}

void setPixelFont(QPainter &painter, int pixels)
{
    QFont font = painter.font();
    font.setPixelSize(pixels);
    painter.setFont(font);
}

QColor rgbOf(const quint8 *c)
{
    return QColor(c[0], c[1], c[2]);
}

// Depth of a solid bar or of the 3D chart: a sixth of its width, 2 to 10 pixels.
int depthFor(int width)
{
    return qBound(2, width / 6, 10);
}

QString generalForm(double v)
{
    return QString::number(v, 'g', 6);
}

// A data set's value as its label shows it: the short form, except that amounts of a million
// and more keep every whole digit and two decimals at most ("1234567.89", never "1.23457e+06").
QString valueForm(double v)
{
    const QString shortForm = generalForm(v);
    if (!shortForm.contains(QLatin1Char('e')) || !std::isfinite(v) || std::fabs(v) < 1)
        return shortForm;
    return CDataFile::numberText(std::round(v * 100) / 100);
}

} // namespace

QString CStats::pieLegendText(const QString &name, double value, const QFontMetrics &metrics, int width)
{
    const QString tail = QStringLiteral(" (") + valueForm(value) + QLatin1Char(')');
    const QString whole = name + tail;
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // The count is what the legend is read for; the name gives way.
    return metrics.elidedText(name, Qt::ElideRight, qMax(0, width - metrics.horizontalAdvance(tail))) + tail;
}

const CStats::ColorPair &CStats::colorPair(int colorIndex)
{
    return colorIndex >= 0 && colorIndex < int(colorTable.size()) ? colorTable[size_t(colorIndex)] : colorTable[0];
}

void CStats::paintEvent(QPaintEvent *event)
{
    QGraphicsView::paintEvent(event);
    if (busy)
        return;
    const double scale = interfaceScale();
    QPainter painter(viewport());
    painter.scale(scale, scale);

    const int h = height();
    const int yOff = -20 - shiftForScale(scale);
    const int half = h / 2;
    // Line charts give it their colour pair: the one gradient serves every line in turn.
    QLinearGradient lineGradient(0, half - kHalfPlot + yOff, 0, half + kHalfPlot + yOff);

    const QList<CStatDataSet> *dataSets = currentSetting >= 0 && currentSetting < settingsList.size()
                                              ? &settingsList.at(currentSetting).dataSets
                                              : nullptr;
    const int slot = int(slotWidth);
    int before = 0; // widths of the rows to the left
    for (int t = 0; t < rows.size(); ++t) {
        const CStatResult &row = rows.at(t);
        // Each column keeps its own width of room on both sides of its slot.
        const int x = t * slot + kColumnGap * (t + 1) + (before + row.width) + before;
        before += row.width;
        // Between a change of the setting and its recalculation rows and data sets differ.
        const QString title = dataSets && t < dataSets->size() ? dataSets->at(t).name : QString();
        if (row.chartFlag == 0) {
            paintValueRow(painter, row, x, yOff, h);
        } else if (row.chartFlag == 1) {
            if (row.kind == KindPie)
                paintPie(painter, row, title, x, yOff, h);
            else if (row.kind == KindLine || row.kind == KindBar)
                paintChart(painter, row, title, x, yOff, h, lineGradient);
        }
    }
    painter.end();

    int widths = 0;
    for (const CStatResult &row : qAsConst(rows))
        widths += row.width;
    const int lastRowWidth = rows.isEmpty() ? 0 : rows.last().width;
    const int count = dataSets ? dataSets->size() : 0;
    // The last column's room on its right: a value row widens beyond its data set's width to hold
    // its name and text whole, and the pane must reach as far.
    const int lastSetWidth = qMax(count > 0 ? dataSets->last().width : 0, lastRowWidth);
    contentWidth = widths + (widths - lastRowWidth) + count * slot + (count + 1) * kColumnGap + lastSetWidth;
    const int wanted = int(contentWidth * scale);
    if (width() != wanted)
        resize(wanted, height());
}

void CStats::paintValueRow(QPainter &painter, const CStatResult &row, int x, int yOff, int h)
{
    const int w = row.width;
    const int half = h / 2;
    const int base = half + kHalfPlot + yOff;
    setPixelFont(painter, 13);
    painter.setPen(Qt::black);
    painter.setClipRect(QRect(x - w, 0, 65 + 2 * w, h), Qt::ReplaceClip);

    const double len = row.value;
    const int barY = int(base - len);
    const int barH = int(len);
    if (row.style == 0 || row.style == 2)
        drawFlatBar(&painter, x, barY, row.colorIndex, barH, int(slotWidth));
    else if (row.style == 1 || row.style == 3)
        drawSolidBar(&painter, x, barY, row.colorIndex, barH, int(slotWidth));

    if (row.style == 2 || row.style == 3) {
        // One line per 15 pixels of bar: the values 10, 100, 1000 ... on its logarithmic scale.
        painter.setPen(kDecadeLine);
        for (int j = 1; j <= 10 && j <= len / 15; ++j)
            painter.drawLine(x + 2, base - 15 * j, x + 58, base - 15 * j);
    }

    setPixelFont(painter, 13);
    painter.setPen(Qt::black);
    painter.drawText(QRect(x - w - 15, half + yOff + 80, 90 + 2 * w, 1000), Qt::AlignHCenter | Qt::TextWordWrap,
                     row.name + QLatin1Char('\n') + row.text);
}

void CStats::paintPie(QPainter &painter, const CStatResult &row, const QString &title, int x, int yOff, int h)
{
    const int w = row.width;
    const int half = h / 2;
    setPixelFont(painter, 13);
    painter.setPen(Qt::black);
    painter.setClipRect(QRect(x - w, 0, 65 + 2 * w, h), Qt::ReplaceClip);
    painter.drawText(QRect(x - w - 15, half + yOff + 80, 90 + 2 * w, 30), Qt::AlignHCenter, title);

    int ly = 35;
    double a = 0.0; // percent of the circle used so far; it runs on over the passes
    for (int k = 0; k < kPiePasses; ++k) {
        for (int g = 0; g < row.entries.size(); ++g) {
            const CStatEntry &entry = row.entries.at(g);
            // A group keeps its colour from one repaint to the next.
            while (pieColors.size() < g + 1) {
                const quint32 r = pieRandom->bounded(255u);
                const quint32 gr = pieRandom->bounded(255u);
                const quint32 b = pieRandom->bounded(255u);
                pieColors.append(qRgb(int(r), int(gr), int(b)));
            }
            const QColor colour = QColor::fromRgb(pieColors.at(g));
            painter.setBrush(QBrush(colour, Qt::SolidPattern));
            if (!(entry.value > 0))
                continue;
            const double pct = entry.value * 100 / row.total;
            // Only a row that was never recalculated has a group but no total.
            if (!std::isfinite(pct))
                continue;
            if (k == 0) {
                // The legend grows upwards from above the pie; the column's clip cuts a legend
                // of many groups at the top. Each line ends inside the column, whose clip ends
                // at x + 65 + w.
                painter.setPen(QColor(Qt::black));
                painter.drawRect(x - w, half - ly + yOff, 10, 10);
                const int legendX = x - w + 15;
                painter.drawText(QPoint(legendX, half - ly + yOff + 10),
                                 pieLegendText(entry.name, entry.value, painter.fontMetrics(),
                                               x + 65 + w - legendX - kLegendEndGap));
                ly += 15;
            }
            painter.setRenderHint(QPainter::Antialiasing, true);
            // Sixteenths of a degree.
            const int start = int(3.6 * a * 16);
            const int span = int(pct * 3.6 * 16);
            if (row.style == 0 || row.style == 2) {
                QRadialGradient gradient(x + 35, half + 30 + yOff, 60);
                QColor lit = colour.toHsv();
                lit.setHsv(lit.hsvHue(), lit.hsvSaturation(), 255, lit.alpha());
                gradient.setColorAt(0, lit);
                gradient.setColorAt(1, colour);
                painter.setBrush(gradient);
                painter.setPen(Qt::white);
                painter.drawPie(QRect(x - 15, half + yOff - 17, 95, 95), start, span);
                if (row.style == 2) {
                    painter.setBrush(Qt::white);
                    painter.drawEllipse(QRect(x + 8, half + yOff + 6, 49, 49));
                }
            } else if (row.style == 1) {
                QRadialGradient gradient(x + 30, half + 35 + yOff, 120);
                gradient.setColorAt(0, colour);
                gradient.setColorAt(1, Qt::white);
                painter.setBrush(gradient);
                painter.setPen(colour);
                // Seven passes, each one pixel higher: the pie's thickness.
                painter.drawPie(QRect(x - 20, half - k + yOff - 5, 100, 80), start, span);
            }
            painter.setRenderHint(QPainter::Antialiasing, false);
            a += pct;
        }
        if (row.style == 0 || row.style == 2)
            break;
    }
}

void CStats::paintChart(QPainter &painter, const CStatResult &row, const QString &title, int x, int yOff, int h,
                        QLinearGradient &lineGradient)
{
    const int w = row.width;
    const int half = h / 2;
    const int x0 = x - w + 28;
    const int yB = half + kHalfPlot + yOff;
    const int yT = half - kHalfPlot + yOff;
    const int pw = 2 * w + 32;
    const int d = row.entries.isEmpty() ? 1 : row.entries.size();
    const double step = qMax(double(pw) / d, double(kMinimumStep));
    const int depth = row.style == 1 ? qBound(2, int(step / 2 / 6), 10) : 0;
    const int plotWidth = int(d * step);

    setPixelFont(painter, 13);
    painter.setPen(Qt::black);
    painter.setClipRect(QRect(x0 - 35, 0, 2 * w + 67, h), Qt::ReplaceClip);
    painter.drawText(QRect(x0 - 20, yT - 35, 2 * w + 67, 30), Qt::AlignHCenter, title);

    painter.setBrush(kPlotArea);
    painter.setPen(kPlotBorder);
    if (row.style == 0 || row.style == 2) {
        painter.drawRect(x0, yT, plotWidth, int(barMaximum));
    } else if (row.style == 1) {
        painter.drawRect(x0 + depth, yT - depth, plotWidth, int(barMaximum));
        painter.drawLine(x0, yT, x0 + depth, yT - depth);
    }

    painter.setBrush(kAxis);
    painter.setPen(kAxis);
    painter.drawLine(x0, yT, x0, yB);

    const double unit = chartScaleUnit(row.maximum);
    double perValue = barMaximum / (unit * kScaleSteps);
    // A chart of no groups has no maximum: it shows its scale of zeros.
    if (!std::isfinite(perValue))
        perValue = 0.0;

    setPixelFont(painter, 10);
    for (int i = 0; i < kScaleLabels; ++i) {
        const int y = yB - kScaleStepPixels * i;
        if (y >= yT) {
            painter.setPen(kAxis);
            painter.drawLine(x0 - 5, y, x0, y);
            painter.setPen(kGridLine);
            if (row.style == 0 || row.style == 2) {
                painter.drawLine(x0, y, x0 + plotWidth, y);
            } else if (row.style == 1) {
                painter.drawLine(x0, y, x0 + depth, y - depth);
                painter.drawLine(x0 + depth, y - depth, x0 + plotWidth + depth, y - depth);
            }
            painter.setPen(Qt::black);
            painter.drawText(QRect(x0 - 38, y - 6, 31, 16), Qt::AlignRight, chartScaleLabel(i * unit, row.maximum));
        }
        painter.setPen(kAxis);
        for (int q = 0; q < 4; ++q) {
            const int minor = y - 5 * q;
            if (minor >= yT)
                painter.drawLine(x0 - 2, minor, x0, minor);
        }
    }

    painter.setPen(kAxis);
    painter.drawLine(x0, yB, x0 + plotWidth, yB);

    const ColorPair &pair = colorPair(row.colorIndex);
    const QColor dark = rgbOf(pair.dark);
    const QColor light = rgbOf(pair.light);
    double px = 0.0, py = 0.0; // the previous point of a line
    for (int e = 0; e < row.entries.size(); ++e) {
        // The last group that fits ends exactly at pw; rounding of pw / d must not drop it.
        if ((e + 1) * step > pw + 1e-9)
            break;
        const CStatEntry &entry = row.entries.at(e);
        const double cx = x0 + e * step + step / 2;
        // A group's value is at most the row's maximum; one that is not a number stays on the axis.
        const double rise = perValue * entry.value;
        const double vy = std::isfinite(rise) ? yB - rise : yB;

        painter.setPen(kAxis);
        painter.drawLine(int(cx), yB, int(cx), yB + 5);
        painter.setPen(Qt::black);
        QString name = entry.name;
        name.remove(QLatin1Char('\n'));
        drawRotatedText(&painter, int(cx - 5), yB + 207, 200, 18, name, Qt::AlignRight);
        painter.setPen(kAxis);
        for (int q = 0; q < 4; ++q) {
            const int tx = int(x0 + e * step + step / 4 * q);
            painter.drawLine(tx, yB, tx, yB + 2);
        }

        if (row.kind == KindBar) {
            const int barX = int(cx - step / 4);
            const int barW = int(step / 2);
            if (row.style == 0) {
                drawFlatBar(&painter, barX, int(vy), row.colorIndex, int(yB - vy), barW);
                painter.drawText(QRect(int(cx - 45), int(vy - 20), 90, 18), Qt::AlignHCenter, valueForm(entry.value));
            } else if (row.style == 1) {
                drawSolidBar(&painter, barX, int(vy), row.colorIndex, int(yB - vy), barW);
                painter.drawText(QRect(int(cx - 42), int(vy - 25), 90, 18), Qt::AlignHCenter, valueForm(entry.value));
            }
            painter.setPen(Qt::black);
            continue;
        }

        const int halfDepth = depth / 2;
        painter.setPen(Qt::black);
        painter.drawText(QRect(int(cx - 43 + halfDepth), int(vy - 20 - halfDepth), 90, 18), Qt::AlignHCenter,
                         valueForm(entry.value));
        lineGradient.setColorAt(1, dark);
        lineGradient.setColorAt(0, light);
        painter.setBrush(lineGradient);
        painter.setPen(kFirstPoint);
        if (px != 0.0 || py != 0.0) {
            if (row.style == 2) {
                QColor fill = dark;
                fill.setAlpha(50);
                painter.setBrush(QBrush(fill, Qt::SolidPattern));
                QColor edge = dark;
                edge.setAlpha(0);
                painter.setPen(QPen(edge, 0));
                painter.drawPolygon(QPolygon({QPoint(int(px + 2), yB), QPoint(int(px + 2), int(py + 1)),
                                              QPoint(int(cx - 1), int(vy)), QPoint(int(cx - 1), yB)}));
            }
            painter.setRenderHint(QPainter::Antialiasing, true);
            QPen line(QBrush(lineGradient), 2);
            painter.setPen(line);
            painter.drawLine(int(px + halfDepth + 2), int(py + 2 - halfDepth), int(cx + halfDepth),
                             int(vy - halfDepth));
            line.setWidth(1);
            painter.setPen(line);
            painter.setBrush(lineGradient);
            painter.drawEllipse(int(px + halfDepth), int(py - halfDepth), 5, 5);
        }
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.drawEllipse(int(cx - 3 + halfDepth), int(vy - 2 - halfDepth), 5, 5);
        px = cx - 3;
        py = vy - 2;
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

void CStats::drawFlatBar(QPainter *painter, int x, int y, int colorIndex, int h, int w)
{
    const ColorPair &pair = colorPair(colorIndex);
    painter->setPen(Qt::black);
    // Fixed to the middle of the view (75 above and below, 20 up), not to the bar.
    const int half = height() / 2;
    QLinearGradient gradient(0, half - 95, 0, half + 55);
    gradient.setColorAt(0, rgbOf(pair.light));
    gradient.setColorAt(1, rgbOf(pair.dark));
    painter->setBrush(gradient);
    painter->drawRect(x, y, w, h);
}

void CStats::drawSolidBar(QPainter *painter, int x, int y, int colorIndex, int h, int w)
{
    const ColorPair &pair = colorPair(colorIndex);
    painter->setPen(Qt::black);
    const int depth = depthFor(w);
    QLinearGradient gradient(0, y + h - 150, 0, y + h);
    const QPolygon top(
        {QPoint(x, y), QPoint(x + depth, y - depth), QPoint(x + w + depth, y - depth), QPoint(x + w, y)});
    const QPolygon side({QPoint(x + w, y + h), QPoint(x + w, y), QPoint(x + w + depth, y - depth),
                         QPoint(x + w + depth, y + h - depth)});
    // The first pass paints the faces in the colour pair, the second lays a shading over them.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 0) {
            gradient.setColorAt(0, rgbOf(pair.light));
            gradient.setColorAt(1, rgbOf(pair.dark));
        } else {
            gradient.setStart(x, 0);
            gradient.setFinalStop(x + w, 0);
            gradient.setColorAt(0, QColor(255, 255, 255, 20));
            gradient.setColorAt(1, QColor(0, 0, 0, 60));
        }
        painter->setBrush(gradient);
        painter->drawRect(x, y, w, h);
        if (pass == 1) {
            gradient.setStart(x, y);
            gradient.setFinalStop(x + w + depth, y - depth);
            painter->setBrush(gradient);
        }
        painter->drawPolygon(top);
        if (pass == 1) {
            gradient.setStart(0, y - h - 100);
            gradient.setFinalStop(0, y + h);
            painter->setBrush(gradient);
        }
        painter->drawPolygon(side);
    }
}

void CStats::drawRotatedText(QPainter *painter, int x, int y, int w, int h, const QString &text, int flags)
{
    // Turned a quarter to the left, the box's left edge lies at device y and runs upwards.
    painter->rotate(270);
    painter->drawText(QRect(-y, x, w, h), flags, text);
    painter->rotate(-270);
}

double CStats::chartScaleUnit(double maximum)
{
    double unit = maximum / kScaleSteps;
    if (unit > 1 && std::isfinite(unit)) {
        // The first digit and the size of the integer part, read from its exact digits: the
        // six-digit form rounds 9.9999999 to "10", which would make the unit far too small.
        const QString digits = QString::number(std::floor(unit), 'f', 0);
        const double f = digits.left(1).toDouble();
        const double p = std::pow(10.0, digits.size() - 1);
        if (f * p != unit)
            unit = (f + 1) * p;
    }
    return unit;
}

QString CStats::chartScaleLabel(double v, double maximum)
{
    QString label = generalForm(v);
    const int point = label.indexOf(QLatin1Char('.'));
    // A label with an exponent is shown whole: cut, "1.5e+08" would read as 1.
    if (point < 0 || label.contains(QLatin1Char('e')))
        return label;
    return maximum <= 20 ? label.left(point + 2) : label.left(point);
}
