/*
 * Composes style sheet texts for scroll bars and sets them on the bars of scroll areas and item
 * views. The apply functions all end in applyScrollBarStyle, which marks a bar with the dynamic
 * property and gives it the geometry rules plus a tint rule that selects on that property.
 * buildScrollBarStyleSheet is a separate route: it takes explicit groove and handle colours and
 * does not depend on the property.
 */
#include "ScrollBarStyle.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "StyleSheetText.h"
#include "WidgetsLogging.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// The width the kit's bars are drawn with, in pixels.
constexpr int kitScrollBarWidth = 12;
// Out of 255, so about 8 percent saturation: the tint stays pale whatever the theme colour.
constexpr int tintSaturation = 20;
constexpr int tintValue = 254;

// Works on the base class that scroll areas and item views share, so one null check and one order
// of bars serve both.
void styleBars(QAbstractScrollArea *area, CAppSettings *settings, const QString &prefix)
{
    if (!area)
        return;
    applyScrollBarStyle(area->verticalScrollBar(), settings, prefix);
    applyScrollBarStyle(area->horizontalScrollBar(), settings, prefix);
}

} // namespace

// Only the hue of the theme colour counts: a dark and a bright blue of hue 240 both give about
// rgb(234, 234, 254).
QColor scrollBarTint(CAppSettings *settings)
{
    QColor theme(Qt::white);
    if (settings && settings->appstyle)
        theme = settings->appstyle->themeColor;
    // A hue of -1 (white, greys) makes the result achromatic.
    return QColor::fromHsv(theme.hsvHue(), tintSaturation, tintValue, 255);
}

QString styleColorString(CAppSettings *settings)
{
    const QString text = rgbString(scrollBarTint(settings));
    qCDebug(ztWidgets).noquote() << "res  " + text;
    return text;
}

// The prefix is followed by a space and so acts as an ancestor selector: a rule applies only to
// bars below a widget that the prefix matches. For width 12 the horizontal rule carries 10px and
// the vertical ones 12px.
QString scrollBarGeometrySheet(int width, QString p)
{
    QString s;
    s += p + QStringLiteral(" QScrollBar:horizontal { border: 0px;    width: ") + QString::number(width - 2)
        + QStringLiteral("px; margin: 0px 0px 0px 0px ; padding: 0 -2px 0 -2px; border-radius: 0px;}            ");
    s += p + QStringLiteral(" QScrollBar:vertical { border: 0px;    background: white; height: ") + QString::number(width)
        + QStringLiteral("px; margin: 0px 0px 0px 0px ; padding: 0 -2px 0 -2px; border-radius: 0px;}           ");
    // The rule above gives the vertical bar a height only, which leaves it zero pixels wide in a
    // view with no other sheet above it; its width comes from this one.
    s += p + QStringLiteral(" QScrollBar:vertical { width: ") + QString::number(width) + QStringLiteral("px; }           ");
    s += p + QStringLiteral("  QScrollBar::handle:vertical { border: 0px; border-radius: 0px;  margin-top: -2px; "
                            "margin-bottom: -2px;border-radius: 0px; }           ");
    s += p + QStringLiteral("  QScrollBar::handle:horizontal { border: 0px; border-radius: 0px; margin-top: -2px;  "
                            "margin-bottom: -4px; border-radius: 0px; }           ");
    // A comma starts a new selector, so the prefix is repeated; without it the second half would
    // match bars of other windows as well.
    s += p + QStringLiteral("  QScrollBar:up-arrow:vertical, ") + p
        + QStringLiteral(" QScrollBar::down-arrow:vertical { border-radius: 0px; } ");
    s += p + QStringLiteral("  QScrollBar:up-arrow:horizontal, ") + p
        + QStringLiteral(" QScrollBar::down-arrow:horizontal { border-radius: 0px; } ");
    return s;
}

QString buildScrollBarPropertyStyle(QColor color, int width, QString propertyName, QString prefix)
{
    // The tint rule carries no prefix: it reaches every bar marked with the property.
    return scrollBarGeometrySheet(width, prefix) + QStringLiteral(" QScrollBar[") + propertyName
        + QStringLiteral("=\"true\"] { background: ") + rgbString(color) + QStringLiteral("; border-radius: 0px;}");
}

QString scrollBarStyleSheet(CAppSettings *settings, QString prefix)
{
    return buildScrollBarPropertyStyle(scrollBarTint(settings), kitScrollBarWidth,
                                       QString::fromLatin1(scrollBarPropertyName()), prefix);
}

QString buildScrollBarStyleSheet(QColor background, QColor handle, int width, QString p)
{
    const QString b = rgbString(background);
    const QString h = rgbString(handle);
    QString s = scrollBarGeometrySheet(width, p);
    // Without a prefix this reaches every bar below the widget that gets the sheet.
    s += QStringLiteral(" QScrollBar { background: ") + b + QStringLiteral(";  border-radius: 0px; }");
    // No stray closing brace after the general rule: Qt rejects a sheet holding one, whole.
    s += p + QStringLiteral(" QScrollBar:horizontal { background: ") + b + QStringLiteral("; border-radius: 0px;}");
    // The geometry sheet already sets a white background under this same selector, which is more
    // specific than the general rule. Only an equally specific rule placed later, like this one,
    // overrides it.
    s += p + QStringLiteral(" QScrollBar:vertical {background: ") + b + QStringLiteral("; border-radius: 0px;}");
    // The geometry rules gave the handle its margins and no colour; Qt merges the declarations of
    // both rules.
    s += p + QStringLiteral(" QScrollBar::handle:vertical { background: ") + h
        + QStringLiteral("; border: none; border-radius: 0px; }");
    s += p + QStringLiteral(" QScrollBar::handle:horizontal { background: ") + h
        + QStringLiteral("; border: none;  border-radius: 0px;   }");
    s += p + QStringLiteral(" QScrollBar:up-arrow:vertical, ") + p
        + QStringLiteral(" QScrollBar::down-arrow:vertical { border-radius: 0px; } ");
    s += p + QStringLiteral(" QScrollBar:up-arrow:horizontal, ") + p
        + QStringLiteral(" QScrollBar::down-arrow:horizontal { border-radius: 0px; } ");
    return s;
}

void applyScrollBarStyle(QScrollBar *bar, CAppSettings *settings, QString prefix)
{
    if (!bar)
        return;
    // The property goes on before the sheet: Qt does not re-evaluate property selectors when a
    // property changes later, whereas setting a sheet polishes the bar anew.
    bar->setProperty(scrollBarPropertyName(), true);
    bar->setStyleSheet(scrollBarStyleSheet(settings, prefix));
}

void applyScrollAreaStyle(QScrollArea *area, CAppSettings *settings, QString prefix)
{
    // A null area stays null in the conversion to the base class and is caught in styleBars.
    styleBars(area, settings, prefix);
}

void applyItemViewScrollStyle(QAbstractItemView *view, CAppSettings *settings, QString prefix)
{
    styleBars(view, settings, prefix);
}
