#include "TextHelpers.h"

#include <QFontMetrics>

QString elideText(const QString &text, int width, const QFont &font)
{
    if (text.isEmpty())
        return text;
    const QFontMetrics metrics(font);
    const QString dots = QStringLiteral("...");
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        if (metrics.horizontalAdvance(text.left(i) + dots) > width) {
            if (i == n - 1)
                return text;
            return text.left(qMax(0, i - 1)) + dots;
        }
    }
    return text;
}
