/*
 * Splits one tag out of page text in a single forward scan: the optional slash, the name, then a
 * loop gathering attributes up to the closing ">". Only that ">" sets next; on the other ways out
 * it stays -1, though the name and the attributes completed so far are filled in, so next has to
 * be tested before the tag is relied on.
 */
#include "HtmlTag.h"

HtmlTag HtmlTag::read(const QString &s, int at)
{
    HtmlTag tag;
    const int n = s.size();
    int i = at + 1;
    if (i < n && s.at(i) == QLatin1Char('/')) {
        tag.endTag = true;
        ++i;
    }
    const int nameStart = i;
    while (i < n && !isSpace(s.at(i)) && s.at(i) != QLatin1Char('/') && s.at(i) != QLatin1Char('>'))
        ++i;
    tag.name = s.mid(nameStart, i - nameStart).toLower();
    while (i < n) {
        const QChar c = s.at(i);
        if (isSpace(c)) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('>')) {
            tag.next = i + 1;
            return tag;
        }
        if (c == QLatin1Char('/')) {
            // Only a "/" directly before ">" counts: "<br/>" is self-closing, "<br / >" is not.
            // Elsewhere the slash merely separates attributes.
            tag.selfClosing = i + 1 < n && s.at(i + 1) == QLatin1Char('>');
            ++i;
            continue;
        }
        Attribute attribute;
        attribute.nameAt = i;
        ++i; // a first "=" belongs to the name
        while (i < n && !isSpace(s.at(i)) && s.at(i) != QLatin1Char('/') && s.at(i) != QLatin1Char('>')
               && s.at(i) != QLatin1Char('='))
            ++i;
        attribute.name = s.mid(attribute.nameAt, i - attribute.nameAt).toLower();
        int j = i;
        while (j < n && isSpace(s.at(j)))
            ++j;
        if (j < n && s.at(j) == QLatin1Char('=')) {
            attribute.hasValue = true;
            ++j;
            while (j < n && isSpace(s.at(j)))
                ++j;
            if (j < n && (s.at(j) == QLatin1Char('"') || s.at(j) == QLatin1Char('\''))) {
                const QChar quote = s.at(j);
                const int close = s.indexOf(quote, j + 1);
                if (close < 0)
                    return tag; // unterminated: the tag never ends
                attribute.value = s.mid(j + 1, close - j - 1);
                i = close + 1;
            } else {
                const int valueStart = j;
                // A "/" does not end an unquoted value, so "<a href=x/>" yields the value "x/" and
                // a tag that is not self-closing.
                while (j < n && !isSpace(s.at(j)) && s.at(j) != QLatin1Char('>'))
                    ++j;
                attribute.value = s.mid(valueStart, j - valueStart);
                i = j;
            }
        }
        tag.attributes.append(attribute);
    }
    return tag;
}

bool HtmlTag::isSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}
