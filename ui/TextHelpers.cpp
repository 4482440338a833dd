#include "TextHelpers.h"

#include <QFontMetrics>

QString elideText(const QString &text, int width, const QFont &font)
{
    if (text.isEmpty())
        return text;
    const QFontMetrics metrics(font);
    const QString dots = QStringLiteral("...");
    for (int n = 0; n <= text.size(); ++n) {
        const QString candidate = text.left(n) + dots;
        if (metrics.horizontalAdvance(candidate) > width) {
            if (n + 1 < text.size())
                return candidate;
            return text;
        }
    }
    return text;
}
