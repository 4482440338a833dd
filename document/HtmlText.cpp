/*
 * Turns plain or lightly marked-up text into HTML for display, and holds small scanners for HTML
 * comments, entities and the start of a page's content. Text is escaped first and given markup
 * afterwards: the preview builder wraps escaped text in font and alignment tags and then converts
 * its BBCode, and the search highlighter passes escaped text on to CDataFile. That order matters,
 * since escaping later would turn the added tags into visible text. The functions share no state
 * between calls.
 */
#include "HtmlText.h"

#include "CDataFile.h"
#include "DocumentLogging.h"

#include <QFont>
#include <QRegularExpression>

namespace {

// Lower case only, so "[B]" is left as it stands.
bool isBBCodeLetter(QChar c)
{
    return c == QLatin1Char('b') || c == QLatin1Char('i') || c == QLatin1Char('u') || c == QLatin1Char('s');
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool isHtmlSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\f' || u == '\r';
}

bool isAsciiLetterAt(const QString &text, int at)
{
    if (at >= text.size())
        return false;
    const ushort u = text.at(at).unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

} // namespace

// Expects "<!--" at the given position and answers the position after the comment's end, or -1
// when it is not closed. "<!-->" and "<!--->" are complete comments, which is why the two short
// forms are tested before the search for a terminator.
int htmlCommentEnd(const QString &html, int at)
{
    const int body = at + 4;
    if (html.midRef(body, 1) == QLatin1String(">"))
        return body + 1;
    if (html.midRef(body, 2) == QLatin1String("->"))
        return body + 2;
    const int plain = html.indexOf(QLatin1String("-->"), body);
    const int bang = html.indexOf(QLatin1String("--!>"), body);
    if (plain < 0 && bang < 0)
        return -1;
    // Whichever terminator comes first ends the comment; "--!>" is one character longer than
    // "-->", hence 4 against 3.
    if (bang < 0 || (plain >= 0 && plain < bang))
        return plain + 3;
    return bang + 4;
}

// Skips white space, comments and what a browser reads as a comment, and answers where the first
// real content begins. A doctype counts as content. The result is the text's length when there is
// nothing else, and -1 when a skipped construct never closes, so callers have to tell the two
// apart.
int htmlContentStart(const QString &html)
{
    const int n = html.size();
    int i = 0;
    while (i < n) {
        if (isHtmlSpace(html.at(i))) {
            ++i;
            continue;
        }
        if (html.at(i) != QLatin1Char('<'))
            return i;
        if (html.midRef(i, 4) == QLatin1String("<!--")) {
            i = htmlCommentEnd(html, i);
            if (i < 0)
                return -1;
            continue;
        }
        if (html.midRef(i, 9).compare(QLatin1String("<!doctype"), Qt::CaseInsensitive) == 0)
            return i;
        if (html.midRef(i, 3) == QLatin1String("</>")) {
            i += 3;
            continue;
        }
        // The order of the tests matters: "<!" also begins "<!--" and "<!doctype", so both must
        // have been dealt with above. "</" followed by a letter is an ordinary end tag and
        // therefore content.
        const bool bogus = html.midRef(i, 2) == QLatin1String("<?") || html.midRef(i, 2) == QLatin1String("<!")
                           || (html.midRef(i, 2) == QLatin1String("</") && !isAsciiLetterAt(html, i + 2));
        if (!bogus)
            return i;
        // Up to the first ">", whatever it stands in.
        const int end = html.indexOf(QLatin1Char('>'), i + 2);
        if (end < 0)
            return -1;
        i = end + 1;
    }
    return n;
}

// Quotes are left alone, so text meant for an attribute needs them replaced as well, as
// buildPreviewHtmlFromMarkup does for the font family. The first loop counts the growth ("&" to
// "&amp;" adds 4, "<" to "&lt;" adds 3), which allows one allocation, or none when nothing needs
// escaping.
QString escapeHtmlText(const QString &text)
{
    int extra = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            extra += 4;
        else if (c == QLatin1Char('<') || c == QLatin1Char('>'))
            extra += 3;
    }
    if (!extra)
        return text;
    QString out;
    out.reserve(text.size() + extra);
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out.append(QLatin1String("&amp;"));
        else if (c == QLatin1Char('<'))
            out.append(QLatin1String("&lt;"));
        else if (c == QLatin1Char('>'))
            out.append(QLatin1String("&gt;"));
        else
            out.append(c);
    }
    return out;
}

// Length of the entity starting at the position, "&" and ";" included, or 0 when there is none:
// "&amp;" gives 5, "&;" gives 0. At most ten characters may stand between "&" and ";". Only the
// shape is checked, not whether the name is a known one.
int htmlEntityLength(const QString &html, int at)
{
    const int n = html.size();
    if (at < 0 || at >= n || html.at(at) != QLatin1Char('&'))
        return 0;
    int e = at + 1;
    if (e < n && html.at(e) == QLatin1Char('#'))
        ++e;
    while (e < n && e - at <= 10 && html.at(e).isLetterOrNumber())
        ++e;
    return e < n && html.at(e) == QLatin1Char(';') && e > at + 1 ? e + 1 - at : 0;
}

// Converts the pairs one pass can see. The text between the tags may not contain "]", so of nested
// pairs the inner one matches first: "[b][i]x[/i][/b]" becomes "[b]<i>x</i>[/b]", and the outer
// pair needs another pass. That is why convertBBCodeToHtml repeats this until changed stays false.
QString convertBBCodeOnce(const QString &text, bool &changed)
{
    // An opening tag of one non-digit character, text without "]", a closing tag of one
    // non-digit character; the two letters need not match.
    static const QRegularExpression pair(QStringLiteral("\\[\\D\\][^\\]]*\\[\\/\\D\\]"));
    changed = false;
    QRegularExpressionMatchIterator it = pair.globalMatch(text);
    if (!it.hasNext())
        return text;

    QString out;
    out.reserve(text.size());
    int done = 0;
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const int start = m.capturedStart();
        const int len = m.capturedLength();
        out.append(text.midRef(done, start - done));
        QString tag = m.captured();
        // The opening and closing tags are judged separately, so "[b]x[/q]" becomes "<b>x[/q]".
        // Each replacement swaps one character for one, which keeps len and the offsets counted
        // from the end valid.
        if (isBBCodeLetter(tag.at(1))) {
            tag[0] = QLatin1Char('<');
            tag[2] = QLatin1Char('>');
            changed = true;
        }
        if (tag.lastIndexOf(QLatin1Char('[')) == len - 4 && isBBCodeLetter(tag.at(len - 2))) {
            tag[len - 4] = QLatin1Char('<');
            tag[len - 1] = QLatin1Char('>');
            changed = true;
        }
        out.append(tag);
        done = start + len;
    }
    out.append(text.midRef(done));
    return out;
}

QString convertBBCodeToHtml(const QString &text)
{
    // Every pass that reports a change turns at least one "[" into "<", so this ends.
    QString t = text;
    bool changed = true;
    while (changed)
        t = convertBBCodeOnce(t, changed);
    return t;
}

QString buildPreviewHtml(const QString &text, const QFont *font, const QColor &colour, int alignment, bool wholePage)
{
    // Escaping leaves square brackets alone, so BBCode in the text still takes effect.
    return buildPreviewHtmlFromMarkup(escapeHtmlText(text), font, colour, alignment, wholePage);
}

// The markup is inserted unescaped, so plain text has to come through buildPreviewHtml. The font
// may be null, which leaves out the size and the bold, italic and underline tags. A whole page
// carries no font size or family in its style; a fragment does. Alignments other than 1, 2 and 4
// give an empty align attribute.
QString buildPreviewHtmlFromMarkup(const QString &markup, const QFont *font, const QColor &colour, int alignment,
                                   bool wholePage)
{
    QString s;
    if (wholePage)
        s += QLatin1String("<html><head>") + QLatin1String("</head><body >");
    s += QLatin1String("<div align=\"");
    if (alignment == 4)
        s += QLatin1String("center");
    else if (alignment == 1)
        s += QLatin1String("left");
    else if (alignment == 2)
        s += QLatin1String("right");
    s += QLatin1String("\" >");
    s += QLatin1String("<font color=\"") + colour.name() + QLatin1String("\" style=\"");
    if (!wholePage) {
        s += QLatin1String("font-size: ");
        // A QFont sized in pixels reports a point size of -1, and the other way round, so
        // whichever was set is used.
        if (font && font->pointSize() > 0)
            s += QString::number(font->pointSize()) + QLatin1String("pt;");
        else if (font && font->pixelSize() > 0)
            s += QString::number(font->pixelSize()) + QLatin1String("px;");
        // The family sits inside an attribute: a quote in it must not end the attribute.
        const QString family = font ? escapeHtmlText(font->family()).replace(QLatin1Char('"'), QLatin1String("&quot;"))
                                    : QString();
        s += QLatin1String(" font-family: '") + family + QLatin1String("'\">");
    } else {
        s += QLatin1String(" \">");
    }
    const bool bold = font && font->bold();
    const bool italic = font && font->italic();
    const bool underline = font && font->underline();
    if (bold)
        s += QLatin1String("<b>");
    if (italic)
        s += QLatin1String("<i>");
    if (underline)
        s += QLatin1String("<u>");
    s += QLatin1String("<div style=\"") + QLatin1String(" \">");
    s += QString(markup).replace(QLatin1Char('\n'), QLatin1String("<br>"));
    s += QLatin1String("</div>");
    if (bold)
        s += QLatin1String("</b>");
    if (italic)
        s += QLatin1String("</i>");
    if (underline)
        s += QLatin1String("</u>");
    s += QLatin1String("</font></div>");
    if (wholePage)
        s += QLatin1String("</body></html>");
    return convertBBCodeToHtml(s);
}

QString unescapeUnicode(QString text)
{
    if (!text.contains(QLatin1String("\\u")))
        return text;
    // One pass. A character made from an escape is read again with the character before it,
    // since it may complete an escape of its own ("\\u005cu0041" is "A"): it goes back in front
    // of the rest of the input, with a backslash just written before it.
    QString out;
    out.reserve(text.size());
    QChar back[2];
    int backCount = 0;
    int next = 0;
    const int size = text.size();
    // Reads the input as though the characters in back stood before the rest of text; -1 means the
    // end.
    const auto at = [&](int k) -> int {
        if (k < backCount)
            return back[k].unicode();
        const int i = next + k - backCount;
        return i < size ? text.at(i).unicode() : -1;
    };
    const auto drop = [&](int n) {
        const int fromBack = qMin(n, backCount);
        if (fromBack < backCount)
            back[0] = back[fromBack];
        backCount -= fromBack;
        next += n - fromBack;
    };
    while (backCount > 0 || next < size) {
        if (at(0) != '\\' || at(1) != 'u') {
            out.append(QChar(ushort(at(0))));
            drop(1);
            continue;
        }
        // The escape and up to four characters after it, which must all be hexadecimal digits.
        int taken = 2;
        int code = 0;
        // Once a character is not a hexadecimal digit, code stays -1, but the loop still counts up
        // to four characters. A malformed or cut-short escape is thus consumed with them and
        // becomes the character U+0000.
        for (; taken < 6 && at(taken) >= 0; ++taken) {
            const int d = hexDigit(QChar(ushort(at(taken))));
            code = d < 0 || code < 0 ? -1 : code * 16 + d;
        }
        if (taken < 6)
            code = -1;
        // taken is at least 2 and back holds at most two characters, so this empties back and it
        // can be refilled below without losing anything.
        drop(taken);
        const QChar made(ushort(code < 0 ? 0 : code));
        if (!out.isEmpty() && out.back() == QLatin1Char('\\')) {
            back[0] = out.back();
            back[1] = made;
            backCount = 2;
            out.chop(1);
        } else {
            back[0] = made;
            backCount = 1;
        }
    }
    return out;
}

// Marks hits only while filter 1 is active with at least one condition, and looks for the first
// condition's word alone. In the other cases, a null df included, the result is still escaped, so
// callers can use it as HTML either way.
QString highlightSearchHits(const QString &foldedText, CDataFile *df, const QString &text, const QString &hexColor)
{
    if (!df) {
        qCDebug(ztDocument) << "ERR 98523184138 df == NULL";
        return escapeHtmlText(text);
    }
    if (df->filterId != 1 || df->searchFilter.conditions.isEmpty())
        return escapeHtmlText(text);
    const QString word = df->searchFilter.conditions.first().foldedValue;
    // Folding never produces nor consumes "&", "<" or ">", so the escaped texts stay aligned.
    const QString html = escapeHtmlText(text);
    // Where folding applies, the folded text is passed for the search and the original for
    // display; both must match position by position.
    if (df->searchFoldingApplies())
        return CDataFile::addSelectBackground(df, html, escapeHtmlText(foldedText), word, hexColor);
    return CDataFile::addSelectBackground(df, html, html, word, hexColor);
}

QString highlightSearchHitsText(CDataFile *df, const QString &text, const QString &hexColor)
{
    // The text serves as its own folded form, so either branch above passes the same string twice.
    return highlightSearchHits(text, df, text, hexColor);
}
