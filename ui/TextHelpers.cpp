/*
 * Shortens one text to a pixel width, and joins a list of names for a question while counting
 * those it does not list.
 */
#include "TextHelpers.h"

#include "Translation.h"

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
            // qMax keeps a count of -1 away from left(), which would return the whole text for it.
            return text.left(qMax(0, i - 1)) + dots;
        }
    }
    return text;
}

QString listedNames(const QStringList &names, const QString &separator, int shown)
{
    QString text;
    int listed = 0;
    int left = 0;
    for (const QString &name : names) {
        if (name.isEmpty())
            continue;
        if (listed < shown) {
            text += separator + name;
            ++listed;
        } else {
            ++left;
        }
    }
    // With 12 non-empty names and shown at 10, the text ends in "and 2 more".
    if (left > 0)
        text += separator + translateText(QStringLiteral("and %1 more")).arg(left);
    return text;
}
