#include "CAppStyle.h"

#include "StyleSheets.h"

namespace {

struct SchemeDefinition
{
    const char *name;
    int red, green, blue;
};

// Menu order; the index is what collections store under "StyleID".
// clang-format off
const SchemeDefinition kTintedSchemes[] = {
    {"Blue", 200, 220, 255},
    {"Blue Sky", 125, 200, 250},
    {"Lavender", 204, 185, 240},
    {"Rose", 255, 213, 236},
    {"Moss", 204, 237, 224},
    {"Beige", 233, 213, 192},
};
// clang-format on

const int kHexColourDigits = 6;

bool isHexDigit(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A colour token: exactly six hexadecimal digits after the '#', not running on into a longer
// word, so that a '#' in an image path or an eight-digit colour is left as it stands.
bool colourFollows(const QString &text, int hashIndex)
{
    const int first = hashIndex + 1;
    if (first + kHexColourDigits > text.size())
        return false;
    for (int i = first; i < first + kHexColourDigits; ++i) {
        if (!isHexDigit(text.at(i)))
            return false;
    }
    const int after = first + kHexColourDigits;
    return after == text.size() || !isWordChar(text.at(after));
}

bool startsUrl(const QString &text, int index)
{
    return text.midRef(index, 4).compare(QLatin1String("url("), Qt::CaseInsensitive) == 0;
}

QColor tintFromLightness(const QColor &base, int lightness, int valuePercent)
{
    const int h = base.hslHue();           // -1 for white and greys
    const int s = base.hsvSaturation();    // used as the HSL saturation, 0..255
    // Handed out as 8-bit RGB, as painted and written into sheets, so that equal colours compare equal.
    if (valuePercent != 0)
        return QColor(QColor::fromHsv(h, s, qBound(0, lightness * valuePercent / 100, 255), 255).rgba());
    return QColor(QColor::fromHsl(h, s, lightness, 255).rgba());
}

} // namespace

void CAppStyle::buildSchemes(const RoleSheetTexts &silver)
{
    schemes.clear();
    schemeNames.clear();

    colorScheme s0;
    static_cast<SchemeRoleSheets &>(s0) = silver;
    s0.baseColor = QColor(255, 255, 255, 255);
    s0.valuePercent = 0;
    s0.untinted = true;
    schemes.append(s0);
    schemeNames.append(QStringLiteral("Silver"));

    for (const SchemeDefinition &def : kTintedSchemes) {
        colorScheme s;
        s.baseColor = QColor(def.red, def.green, def.blue, 255);
        s.valuePercent = 0;
        s.untinted = false;
        // Tinted from Silver's sheets; accept, reject and coloured-text buttons look the same in every scheme.
        static_cast<SchemeRoleSheets &>(s) = s0;
        // clang-format off
        QString SchemeRoleSheets::*const tinted[] = {
            &SchemeRoleSheets::panelSheet,          &SchemeRoleSheets::dialogSheet,
            &SchemeRoleSheets::transparentSheet,    &SchemeRoleSheets::sidePaneSheet,
            &SchemeRoleSheets::toolButtonSheet,     &SchemeRoleSheets::transparentModSheet,
            &SchemeRoleSheets::flatButtonSheet,     &SchemeRoleSheets::treeSheet,
            &SchemeRoleSheets::gradientPanelSheet,  &SchemeRoleSheets::captionLabelSheet,
            &SchemeRoleSheets::tabBarSheet,
        };
        // clang-format on
        for (QString SchemeRoleSheets::*sheet : tinted)
            s.*sheet = tintStyleSheet(s.*sheet, s.baseColor, s.valuePercent);
        schemes.append(s);
        schemeNames.append(QString::fromLatin1(def.name));
    }
}

const CAppStyle::colorScheme &CAppStyle::currentScheme() const
{
    return schemes.at(schemeIndex);
}

void CAppStyle::setScheme(int index)
{
    if (index < 0 || index >= schemes.size())
        index = 0;
    schemeIndex = index;
    const colorScheme &s = currentScheme();
    themeColor = s.baseColor;
    static_cast<SchemeRoleSheets &>(*this) = s;
}

QColor CAppStyle::tintColor(QColor base, QString hex, int valuePercent)
{
    const int v = hex.toInt(nullptr, 16); // 0 when the text is not a base-16 number
    const int lightness = ((v & 255) + ((v >> 8) & 255) + ((v >> 16) & 255)) / 3;
    return tintFromLightness(base, lightness, valuePercent);
}

QColor CAppStyle::tintedColor(QString hex, int valuePercent)
{
    return tintColor(themeColor, hex, valuePercent);
}

QColor CAppStyle::tintToScheme(QColor color)
{
    const colorScheme &s = currentScheme();
    if (s.untinted)
        return color;
    const int lightness = (color.red() + color.green() + color.blue()) / 3;
    return tintFromLightness(s.baseColor, lightness, s.valuePercent);
}

QString CAppStyle::tintStyleSheet(QString sheet, QColor base, int valuePercent)
{
    QString out;
    out.reserve(sheet.size());
    const int n = sheet.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = sheet.at(i);
        if (startsUrl(sheet, i)) {
            // A file name may hold "#" and six hexadecimal digits (even the images folder may).
            const int close = sheet.indexOf(QLatin1Char(')'), i);
            const int end = close < 0 ? n : close + 1;
            out += sheet.midRef(i, end - i);
            i = end - 1;
        } else if (c == QLatin1Char('#') && colourFollows(sheet, i)) {
            const QColor t = tintColor(base, sheet.mid(i + 1, kHexColourDigits), valuePercent);
            out += QLatin1Char('#');
            out += QStringLiteral("%1").arg(t.rgb() & 0xffffff, kHexColourDigits, 16, QLatin1Char('0'));
            i += kHexColourDigits;
        } else {
            out += c;
        }
    }
    return out;
}

QString CAppStyle::schemeStyleSheet(QString sheet)
{
    const colorScheme &s = currentScheme();
    if (s.untinted)
        return sheet;
    return tintStyleSheet(sheet, s.baseColor, s.valuePercent);
}

QString CAppStyle::previewScrollbarStyle()
{
    return schemeStyleSheet(QStringLiteral("<style> ::-webkit-scrollbar {  display: none;  } </style>\r\n"));
}
