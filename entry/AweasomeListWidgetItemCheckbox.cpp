/*
 * Paints one row of a check list by hand: background, text, then the mark when the row is checked.
 * The setters here store a value and call update(), so a change shows at the next paintEvent, and
 * the mouse entering or leaving switches the background through setHovered. sizeHint and
 * paintEvent share one arrangement, a box as wide as the row is high for the mark, then the
 * margins, textGap and the text, so a change to one needs the same change in the other.
 */
#include "AweasomeListWidgetItemCheckbox.h"

#include "AwesomeGlyphs.h"
#include "CAppSettings.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The check mark's size in points at scale 1.
constexpr double markPoints = 9.0;
// Gap between the mark's box and the text.
constexpr int textGap = 6;
}

AweasomeListWidgetItemCheckbox::AweasomeListWidgetItemCheckbox(CAppSettings *settings)
    : QWidget(nullptr), m_settings(settings)
{
    // Entering and leaving the row must reach enterEvent and leaveEvent without a button held.
    setMouseTracking(true);
}

// With `notify` the signal goes out even when the state stays the same, since old and new are not
// compared.
void AweasomeListWidgetItemCheckbox::setValue(bool checked, bool notify)
{
    m_checked = checked;
    update();
    if (notify)
        emit valueCustomChanged();
}

void AweasomeListWidgetItemCheckbox::setText(const QString &text)
{
    m_text = text;
    update();
}

void AweasomeListWidgetItemCheckbox::setMargins(double left, double top, double right, double bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
    update();
}

void AweasomeListWidgetItemCheckbox::setMarkColor(const QColor &colour)
{
    m_markColor = colour;
    update();
}

void AweasomeListWidgetItemCheckbox::setHovered(bool hovered)
{
    m_hovered = hovered;
    update();
}

void AweasomeListWidgetItemCheckbox::setGlyph(int glyph)
{
    m_glyph = glyph;
    update();
}

void AweasomeListWidgetItemCheckbox::setHoverBackground(const QColor &colour)
{
    m_hoverBackground = colour;
    update();
}

void AweasomeListWidgetItemCheckbox::setTextColor(const QColor &colour)
{
    m_textColor = colour;
    update();
}

void AweasomeListWidgetItemCheckbox::enterEvent(QEvent *e)
{
    setHovered(true);
    QWidget::enterEvent(e);
}

void AweasomeListWidgetItemCheckbox::leaveEvent(QEvent *e)
{
    setHovered(false);
    QWidget::leaveEvent(e);
}

// Up to scale 1, and without settings, the widget's own font is used. Above that the icon font is
// taken at scale × 0.75 of its size, so scale 2 gives 1.5 times.
QFont AweasomeListWidgetItemCheckbox::textFont() const
{
    const double s = m_settings ? m_settings->uiScale : 1.0;
    if (s <= 1)
        return font();
    QFont f = awesomeFont();
    f.setPointSizeF(f.pointSizeF() * s * 0.75);
    return f;
}

QFont AweasomeListWidgetItemCheckbox::markFont() const
{
    const double s = m_settings ? m_settings->uiScale : 1.0;
    QFont mark = awesomeFont();
    mark.setPointSizeF(markPoints * s);
    mark.setItalic(false);
    mark.setBold(false);
    mark.setUnderline(false);
    return mark;
}

QSize AweasomeListWidgetItemCheckbox::sizeHint() const
{
    const double line = std::max(QFontMetricsF(textFont()).height(), QFontMetricsF(markFont()).height());
    const int h = int(std::ceil(line + m_top + m_bottom));
    // A height of 20, side margins of 2 and 3 and a text 50 wide give 20 + 5 + 6 + 50 = 81.
    return QSize(h + int(m_left + m_right) + textGap + QFontMetrics(textFont()).horizontalAdvance(m_text), h);
}

void AweasomeListWidgetItemCheckbox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int h = height();
    const int w = width();
    p.fillRect(rect(), m_hovered ? m_hoverBackground : QColor(Qt::white));

    p.setFont(textFont());
    p.setPen(m_textColor);
    p.drawText(QRectF(h + m_left + m_right + textGap, 0, w, h), Qt::AlignLeft | Qt::AlignVCenter, m_text);

    if (!m_checked)
        return;
    p.setFont(markFont());
    p.setPen(m_markColor);
    p.drawText(QRectF(m_left, m_top, h + m_right, h + m_bottom), Qt::AlignCenter, awesomeGlyph(m_glyph));
}
