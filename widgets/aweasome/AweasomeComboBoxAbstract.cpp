/*
 * Supplies the styling, popup sizing and arrow painting that several input widgets share. The
 * derived class fills styleSheet in buildStyleSheet(), and updateStyleSheet() appends the result
 * to the decorated widget. showPopup() sizes the container, opens it through openBasePopup() and
 * then caps it. Both hooks are pure virtual, so neither they nor the functions that call them may
 * be used from this constructor.
 */
#include "AweasomeComboBoxAbstract.h"

#include "AwesomeGlyphs.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "ScrollBarStyle.h"
#include "StyleSheetText.h"
#include "WidgetsLogging.h"

#include <QComboBox>
#include <QFrame>
#include <QPainter>
#include <QWidget>

namespace {
// The glyph's pixel size is this times iconScale.
constexpr int glyphBasePixels = 34;
// Only the first popup is shrunk: the container's first height runs a little tall.
constexpr double firstPopupHeightFactor = 0.92;
constexpr int maxPopupHeight = 190;
}

AweasomeComboBoxAbstract::AweasomeComboBoxAbstract(QString prefix, CAppSettings *settings, int glyph, QColor color,
                                                   QWidget *widget)
    : widget(widget), glyph(glyph), settings(settings), selectorPrefix(prefix)
{
    if (widget)
        widget->setMouseTracking(true);
    setGlyphColors(color, color, QColor(QStringLiteral("gray")));
    // The cast gives null for a null widget as well as for one that is not a combo box, so only
    // combo boxes get the scroll style.
    if (auto *combo = qobject_cast<QComboBox *>(widget))
        applyItemViewScrollStyle(combo->view(), settings, QStringLiteral("AweasomeComboBoxAbstract"));
}

void AweasomeComboBoxAbstract::updateStyleSheet()
{
    buildStyleSheet();
    // The new rules go last, so at equal specificity they win over the copies appended by earlier
    // calls.
    if (widget)
        widget->setStyleSheet(widget->styleSheet() + styleSheet);
}

void AweasomeComboBoxAbstract::showPopup()
{
    if (!widget)
        return;
    qCDebug(ztWidgets) << "QComboBox::showPopup();";
    auto *container = widget->findChild<QFrame *>();
    if (container) {
        container->setStyleSheet(styleSheet);
        int h = container->height();
        if (firstPopup) {
            // A container 160 high becomes int(147.2) = 147 on the first opening and stays 160 on
            // later ones. One of 240 shrinks to 220 and is then capped at 190.
            h = int(h * firstPopupHeightFactor);
            firstPopup = false;
        }
        h = qMin(h, maxPopupHeight);
        container->resize(widget->width(), h);
        // Fixing the width sets its minimum and maximum, so the resizing done by the base popup
        // cannot change it.
        container->setFixedWidth(widget->width());
    }
    openBasePopup();
    // QComboBox::showPopup sizes the container anew from its item count, so the cap set above
    // does not survive the opening: cap the open popup again, keeping its edge at the box.
    if (container && container->isVisible() && container->height() > maxPopupHeight) {
        QRect r = container->geometry();
        const bool above = r.top() < widget->mapToGlobal(QPoint(0, 0)).y();
        // A popup above the box keeps its bottom edge: with top 100 and bottom 399, the new top is
        // 399 + 1 - 190 = 210, which leaves a height of 190. A popup below keeps its top edge.
        if (above)
            r.setTop(r.bottom() + 1 - maxPopupHeight);
        else
            r.setHeight(maxPopupHeight);
        container->setGeometry(r);
    }
}

void AweasomeComboBoxAbstract::setGlyphColors(QColor normal, QColor hover, QColor disabled)
{
    glyphColor = normal;
    glyphHoverColor = hover;
    glyphDisabledColor = disabled;
}

void AweasomeComboBoxAbstract::setHovered(bool on)
{
    hovered = on;
}

void AweasomeComboBoxAbstract::setAuxFlag(bool on)
{
    auxFlag = on;
}

void AweasomeComboBoxAbstract::setAuxValue(int value)
{
    auxValue = value;
}

QColor AweasomeComboBoxAbstract::tinted(const QString &hex) const
{
    if (settings && settings->appstyle)
        return settings->appstyle->tintedColor(hex, 0);
    // The hash sign is added here, so callers pass the digits without it.
    return QColor(QLatin1Char('#') + hex);
}

QString AweasomeComboBoxAbstract::tintedRgb(const QString &hex) const
{
    return rgbString(tinted(hex));
}

void AweasomeComboBoxAbstract::paintArrowGlyphs(QWidget *target, int upGlyph) const
{
    // QPainter can draw on a widget only during that widget's paint event, so call this from the
    // target's paintEvent().
    QPainter painter(target);
    if (!target->isEnabled())
        painter.setPen(glyphDisabledColor);
    else if (hovered)
        painter.setPen(glyphHoverColor);
    else
        painter.setPen(glyphColor);

    QFont font = awesomeFont();
    font.setBold(false);
    font.setUnderline(false);
    font.setItalic(false);
    // With the default iconScale of 0.5 this is 17 pixels.
    font.setPixelSize(int(glyphBasePixels * iconScale));
    painter.setFont(font);

    const int h = target->height();
    const int w = target->width();
    const int f = painter.fontMetrics().height();
    // For a height of 30, a font height of 20 and no offset, the up glyph is centred in the top
    // int(50 * 0.2) = 10 pixels. The down rectangle starts at int(11.1) = 11 and has no vertical
    // flag, so its glyph hangs from that top edge.
    const QRect upRect(glyphLeft, glyphTopOffset, w + glyphWidthAdjust - 4, int((h + f) * 0.2 + glyphTopOffset));
    painter.drawText(upRect, Qt::AlignRight | Qt::AlignVCenter, awesomeGlyph(upGlyph));
    const QRect downRect(glyphLeft, int(h * 0.37 + glyphTopOffset), w + glyphWidthAdjust - 4, h + glyphTopOffset);
    painter.drawText(downRect, Qt::AlignRight, awesomeGlyph(glyph));
}
