/*
 * Keeps the width and colour of preview areas as strings in a map and turns a stored value into
 * CSS declarations. Storing joins the parts with fixed separators and reading splits them in the
 * reverse order, so both sides must change together. A value that does not split as expected reads
 * as "default", which the style then leaves out.
 */
#include "PreviewLayouts.h"

#include <QColor>
#include <QRegularExpression>

namespace {

const QString kSettingPrefix = QStringLiteral("item_preview[,]");
const QString kPartSeparator = QStringLiteral("[,]");
const QString kHalfSeparator = QStringLiteral("[|]");
const QString kDefault = QStringLiteral("default");
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
const QString kDefaultColour = QStringLiteral("#000000");
const QString kDefaultWidth = QStringLiteral("100");

QString settingKey(const QString &layout, const QString &templ, const QString &area)
{
    return kSettingPrefix + layout + kPartSeparator + templ + kPartSeparator + area;
}

// half 0 is the width, half 1 the colour
QString settingHalf(const QString &value, int half, bool raw)
{
    if (value.isEmpty())
        return kDefault;
    // For "120px[,]false[|]#ff0000[,]true" the halves are "120px[,]false" and "#ff0000[,]true".
    // Half 0 gives "120px"; half 1 gives "default", or "#ff0000" when raw.
    const QStringList halves = value.split(kHalfSeparator);
    if (halves.size() < 2)
        return kDefault;
    const QStringList parts = halves.at(half).split(kPartSeparator);
    if (parts.size() < 2)
        return kDefault;
    if (!raw && parts.at(1) == kTrue)
        return kDefault;
    return parts.at(0);
}

} // namespace

QString itemPreviewSettingString(const QMap<QString, QString> &map, const QString &layout, const QString &templ,
                                 const QString &area)
{
    return map.value(settingKey(layout, templ, area));
}

void storeItemPreviewSetting(QMap<QString, QString> &map, const QString &layout, const QString &templ,
                             const QString &area, bool widthDefault, bool colourDefault, const QString &colour,
                             const QString &width)
{
    // The word "default" is not stored as a text. Whether the default applies is told by the flag
    // alone, so a raw read still gets a concrete value.
    const QString storedColour = colour == kDefault ? kDefaultColour : colour;
    const QString storedWidth = width == kDefault ? kDefaultWidth : width;
    map.insert(settingKey(layout, templ, area), storedWidth + kPartSeparator + (widthDefault ? kTrue : kFalse)
                                                    + kHalfSeparator + storedColour + kPartSeparator
                                                    + (colourDefault ? kTrue : kFalse));
}

void removeItemPreviewSetting(QMap<QString, QString> &map, const QString &layout)
{
    // The separator after the name keeps "Stamps" from taking the settings of "Stamps 2".
    const QString prefix = kSettingPrefix + layout + kPartSeparator;
    // erase() returns the entry after the removed one, so the iterator moves on only when nothing
    // was erased; advancing an erased one would be invalid.
    for (auto it = map.begin(); it != map.end();) {
        if (it.key().startsWith(prefix, Qt::CaseSensitive))
            it = map.erase(it);
        else
            ++it;
    }
}

QString itemPreviewSettingFirst(const QString &value, bool raw)
{
    return settingHalf(value, 0, raw);
}

QString itemPreviewSettingSecond(const QString &value, bool raw)
{
    return settingHalf(value, 1, raw);
}

QString itemPreviewAreaStyle(const QString &value)
{
    // The unit is required: "300px" and "12.5%" pass, while a bare "100" adds no width.
    static const QRegularExpression width(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,3})?(px|%)$"));
    // A name or "#" and hexadecimal digits: nothing a declaration could be continued with.
    static const QRegularExpression colourText(QStringLiteral("^#?[A-Za-z0-9]{1,32}$"));
    const QString w = itemPreviewSettingFirst(value, false);
    const QString c = itemPreviewSettingSecond(value, false);
    QString style;
    // The pattern limits the characters and QColor then decides whether they name a colour: "url"
    // passes the first test and fails the second.
    if (c != kDefault && colourText.match(c).hasMatch() && QColor::isValidColor(c))
        style += QLatin1String("background-color: ") + c + QLatin1String("; ");
    if (w != kDefault && width.match(w).hasMatch())
        style += QLatin1String("width: ") + w + QLatin1String("; ");
    return style;
}
