/*
 * Turns a field's settings map into style-sheet text and alignment flags. applyFieldStyle gets one
 * fragment for each widget from fieldStyleText, which reads the font and colour under that
 * widget's key prefix and passes them to fontStyleSheet. The title's sheet is replaced whole,
 * while the editor's sheet serves as a template with a marker to fill in.
 */
#include "FieldStyle.h"

#include "StyleSheets.h"

#include <QWidget>

namespace {

const double kDefaultFontSize = 12.0;

QString fieldStyleText(const QMap<QString, QString> &style, const QString &prefix, double scale)
{
    QFont font;
    // Most fields keep no font of their own; an empty description is no font, not a fault.
    const QString description = style.value(prefix + QStringLiteral("/Font"));
    // Without a description the font stays the application's default one, so that family and size
    // go into the rule.
    if (!description.isEmpty())
        font.fromString(description);
    QColor color;
    // A missing colour leaves an invalid QColor, whose name() is "#000000", so the text comes out
    // black.
    color.setNamedColor(style.value(prefix + QStringLiteral("/Color")));
    return fontStyleSheet(font, color, scale);
}

} // namespace

QString fontStyleSheet(QFont font, QColor color, double scale)
{
    QString family = font.family();
    int size;
    if (family.isEmpty()) {
        family = QStringLiteral("Arial");
        size = int(kDefaultFontSize * scale);
    } else {
        // A font sized in pixels reports no point size; its pixel size is the nearest meaning.
        const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
        // 9 points at scale 1.5 give 13.5, written as 13px.
        size = int(points * scale);
    }

    QString out = QStringLiteral("color:") + color.name() + QStringLiteral("; ")
        + QStringLiteral("font-size:") + QString::number(size) + QStringLiteral("px; ")
        + QStringLiteral("font-family:") + family + QStringLiteral(";");
    if (font.bold())
        out += QStringLiteral(" font-weight: bold;");
    if (font.italic())
        out += QStringLiteral(" font-style: italic;");
    if (font.underline())
        out += QStringLiteral(" text-decoration: underline;");
    return out;
}

void applyFieldStyle(QWidget *titleWidget, QWidget *editWidget, QMap<QString, QString> style, double scale)
{
    if (titleWidget)
        titleWidget->setStyleSheet(fieldStyleText(style, QStringLiteral("Title"), scale));
    if (!editWidget)
        return;
    QString sheet = editWidget->styleSheet();
    // The marker is used up here: a later call finds nothing to replace until the editor's sheet
    // is set again with the marker in it.
    sheet.replace(QLatin1String(kStyleModMarker), fieldStyleText(style, QStringLiteral("Edit"), scale),
                  Qt::CaseSensitive);
    editWidget->setStyleSheet(sheet);
}

Qt::Alignment fieldAlignment(QMap<QString, QString> style, bool title)
{
    const QString key = (title ? QStringLiteral("Title") : QStringLiteral("Edit")) + QStringLiteral("/Align");
    const QString value = style.value(key);
    if (value == QLatin1String("left"))
        return Qt::AlignLeft;
    if (value == QLatin1String("right"))
        return Qt::AlignRight;
    if (value == QLatin1String("center"))
        return Qt::AlignHCenter;
    return Qt::Alignment();
}
