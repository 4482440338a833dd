#include "ItemHtmlText.h"

#include "CDataFile.h"
#include "HtmlText.h"
#include "SearchFolding.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>
#include <QVector>

namespace {

const QLatin1String kCustomFilesScheme("custom-files:///");
const QLatin1String kFileScheme("file://");
const QLatin1String kLinkSchemes[] = {QLatin1String("http://"), QLatin1String("https://"), QLatin1String("ftp://"),
                                      QLatin1String("file://")};

// ---- Links of a Text value ------------------------------------------------------------

bool startsWithScheme(const QString &text, int at)
{
    for (const QLatin1String &scheme : kLinkSchemes) {
        if (text.midRef(at, scheme.size()).compare(scheme, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

struct LinkSpan
{
    int start;
    int end; // last character of the link
};

// An address starts at one of the schemes, unless a double quote stands right before it (an
// attribute of markup typed into the text), and ends before the next white space or with
// the text.
QVector<LinkSpan> findLinks(const QString &t, bool skipQuoted)
{
    QVector<LinkSpan> links;
    bool open = false;
    const int n = t.size();
    for (int i = 0; i < n; ++i) {
        if (!open) {
            if (skipQuoted && t.at(i) == QLatin1Char('"') && startsWithScheme(t, i + 1)) {
                ++i;
                continue;
            }
            if (startsWithScheme(t, i)) {
                links.append({i, n - 1});
                open = true;
            }
        }
        if (open) {
            if (t.at(i).isSpace()) {
                links.last().end = i - 1;
                open = false;
            } else if (i == n - 1) {
                open = false;
            }
        }
    }
    return links;
}

QString linkedText(const QString &t, bool skipQuoted)
{
    const QVector<LinkSpan> links = findLinks(t, skipQuoted);
    QString out;
    out.reserve(t.size() + links.size() * 32);
    int link = 0;
    bool inside = false;
    bool fileLink = false;
    for (int j = 0; j < t.size(); ++j) {
        const QChar c = t.at(j);
        if (link < links.size() && links.at(link).start == j) {
            const QString address = t.mid(j, links.at(link).end - j + 1);
            out += QLatin1String("<a href=\"") + escapeHtmlAttribute(address) + QLatin1String("\">");
            // A local file shows its name instead of its long address.
            fileLink = address.startsWith(kFileScheme, Qt::CaseInsensitive);
            if (fileLink)
                out += QLatin1Char('[') + escapeHtmlText(QFileInfo(QUrl(address).toLocalFile()).fileName())
                       + QLatin1Char(']');
            inside = true;
        }
        if (!inside)
            out += c == QLatin1Char('\n') ? QStringLiteral("<br />") : QString(c);
        else if (!fileLink)
            out += c;
        if (inside && links.at(link).end == j) {
            out += QLatin1String("</a>");
            inside = false;
            ++link;
        }
    }
    return out;
}

// ---- Sanitising markup ----------------------------------------------------------------

// Removed together with everything up to their end tag: they run script, load frames or
// plugins, or switch the browser's parser into modes the page around them would suffer from.
const QSet<QString> &removedWithContent()
{
    static const QSet<QString> names{
        QStringLiteral("script"),   QStringLiteral("iframe"),   QStringLiteral("object"),  QStringLiteral("applet"),
        QStringLiteral("frameset"), QStringLiteral("noembed"),  QStringLiteral("noframes"), QStringLiteral("noscript"),
        QStringLiteral("xmp"),      QStringLiteral("plaintext"), QStringLiteral("svg"),    QStringLiteral("math"),
        QStringLiteral("template")};
    return names;
}

// Removed as a tag; what they enclose stays as ordinary content.
const QSet<QString> &removedTags()
{
    static const QSet<QString> names{
        QStringLiteral("embed"),   QStringLiteral("frame"),   QStringLiteral("base"),    QStringLiteral("meta"),
        QStringLiteral("link"),    QStringLiteral("html"),    QStringLiteral("head"),    QStringLiteral("body"),
        QStringLiteral("set"),     QStringLiteral("animate"), QStringLiteral("animatemotion"),
        QStringLiteral("animatetransform"), QStringLiteral("handler"), QStringLiteral("listener")};
    return names;
}

// Whose content the browser reads as text up to the end tag: kept with that content escaped.
const QSet<QString> &textOnlyContent()
{
    static const QSet<QString> names{QStringLiteral("style"), QStringLiteral("textarea"), QStringLiteral("title")};
    return names;
}

const QSet<QString> &voidElements()
{
    static const QSet<QString> names{QStringLiteral("area"),  QStringLiteral("br"),    QStringLiteral("col"),
                                     QStringLiteral("hr"),    QStringLiteral("img"),   QStringLiteral("input"),
                                     QStringLiteral("param"), QStringLiteral("source"), QStringLiteral("track"),
                                     QStringLiteral("wbr"),   QStringLiteral("keygen")};
    return names;
}

bool isAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isTagSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f';
}

struct Attribute
{
    QString name;
    QString value;
    bool hasValue = false;
};

struct Tag
{
    QString name; // lower case
    QList<Attribute> attributes;
    bool endTag = false;
    bool selfClosing = false;
    int next = -1; // position after its ">"; -1 when the text ends inside it
};

// Reads a tag beginning at s[at] == '<' the way a browser tokenises it: the name runs to
// white space, "/" or ">"; attribute names to white space, "/", ">" or "="; values quoted
// with either quote or running to white space or ">".
Tag readTag(const QString &s, int at)
{
    Tag tag;
    const int n = s.size();
    int i = at + 1;
    if (i < n && s.at(i) == QLatin1Char('/')) {
        tag.endTag = true;
        ++i;
    }
    const int nameStart = i;
    while (i < n && !isTagSpace(s.at(i)) && s.at(i) != QLatin1Char('/') && s.at(i) != QLatin1Char('>'))
        ++i;
    tag.name = s.mid(nameStart, i - nameStart).toLower();
    while (i < n) {
        const QChar c = s.at(i);
        if (isTagSpace(c)) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('>')) {
            tag.next = i + 1;
            return tag;
        }
        if (c == QLatin1Char('/')) {
            tag.selfClosing = i + 1 < n && s.at(i + 1) == QLatin1Char('>');
            ++i;
            continue;
        }
        Attribute attribute;
        const int attrStart = i;
        ++i; // a first "=" belongs to the name
        while (i < n && !isTagSpace(s.at(i)) && s.at(i) != QLatin1Char('/') && s.at(i) != QLatin1Char('>')
               && s.at(i) != QLatin1Char('='))
            ++i;
        attribute.name = s.mid(attrStart, i - attrStart).toLower();
        int j = i;
        while (j < n && isTagSpace(s.at(j)))
            ++j;
        if (j < n && s.at(j) == QLatin1Char('=')) {
            attribute.hasValue = true;
            ++j;
            while (j < n && isTagSpace(s.at(j)))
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
                while (j < n && !isTagSpace(s.at(j)) && s.at(j) != QLatin1Char('>'))
                    ++j;
                attribute.value = s.mid(valueStart, j - valueStart);
                i = j;
            }
        }
        tag.attributes.append(attribute);
    }
    return tag;
}

// Letters, digits and "-", "_", ":", "." only: a name that is written back as it stands.
bool isPlainName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = isAsciiLetter(c) || (u >= '0' && u <= '9') || u == '-' || u == '_' || u == ':' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

int digitValue(QChar c, bool hex)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (hex && u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (hex && u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// A character reference at value[at] == '&' that can spell a scheme's letters or a character
// browsers drop from addresses: its character and its length; a null character when it is
// none of these.
QChar readReference(const QString &value, int at, int *length)
{
    const int n = value.size();
    int e = at + 1;
    if (e < n && value.at(e) == QLatin1Char('#')) {
        ++e;
        const bool hex = e < n && (value.at(e) == QLatin1Char('x') || value.at(e) == QLatin1Char('X'));
        if (hex)
            ++e;
        uint code = 0;
        const int digits = e;
        // Leading zeros are allowed in any number; the value is capped once it is out of range.
        for (int d; e < n && (d = digitValue(value.at(e), hex)) >= 0; ++e)
            code = qMin<uint>(code * (hex ? 16 : 10) + uint(d), 0x110000);
        if (e == digits)
            return QChar();
        if (e < n && value.at(e) == QLatin1Char(';'))
            ++e;
        *length = e - at;
        return code > 0 && code < 0x10000 ? QChar(ushort(code)) : QChar(0xFFFD);
    }
    static const struct
    {
        const char *name;
        char c;
    } named[] = {{"colon;", ':'}, {"tab;", '\t'}, {"newline;", '\n'}, {"lpar;", '('},
                 {"rpar;", ')'},  {"sol;", '/'},  {"period;", '.'}};
    for (const auto &entity : named) {
        const QLatin1String text(entity.name);
        if (value.midRef(e, text.size()).compare(text, Qt::CaseInsensitive) == 0) {
            *length = 1 + text.size();
            return QLatin1Char(entity.c);
        }
    }
    return QChar();
}

// The value as the browser reads it for an address: the character references that matter
// decoded, every white space and control character removed, in lower case.
QString addressForm(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        QChar c = value.at(i);
        int length = 0;
        if (c == QLatin1Char('&')) {
            const QChar decoded = readReference(value, i, &length);
            if (!decoded.isNull()) {
                c = decoded;
                i += length - 1;
            }
        }
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            continue;
        out += c.toLower();
    }
    return out;
}

bool keepsAttribute(const Attribute &a)
{
    if (!isPlainName(a.name) || a.name.startsWith(QLatin1String("on")))
        return false;
    const QString address = addressForm(a.value);
    return !address.contains(QLatin1String("javascript:")) && !address.contains(QLatin1String("vbscript:"));
}

// Text of the value's own markup (an attribute value, the content of a style element) put
// where "<" or ">" could end it early. Its "&" already begins the references it means.
QString keptMarkupText(QString text)
{
    return text.replace(QLatin1Char('<'), QLatin1String("&lt;")).replace(QLatin1Char('>'), QLatin1String("&gt;"));
}

QString writeTag(const Tag &tag)
{
    QString out = QLatin1Char('<') + tag.name;
    for (const Attribute &a : tag.attributes) {
        if (!keepsAttribute(a))
            continue;
        out += QLatin1Char(' ') + a.name;
        if (a.hasValue)
            out += QLatin1String("=\"") + keptMarkupText(a.value).replace(QLatin1Char('"'), QLatin1String("&quot;"))
                   + QLatin1Char('"');
    }
    out += tag.selfClosing ? QLatin1String(" />") : QLatin1String(">");
    return out;
}

// Where the end tag of `name` begins at or after `from`, as the browser finds it: "</" +
// name in any case followed by white space, "/", ">" or the end; -1 when there is none.
int findEndTag(const QString &s, const QString &name, int from)
{
    const QString head = QLatin1String("</") + name;
    for (int p = s.indexOf(head, from, Qt::CaseInsensitive); p >= 0;
         p = s.indexOf(head, p + 1, Qt::CaseInsensitive)) {
        const int after = p + head.size();
        if (after >= s.size() || isTagSpace(s.at(after)) || s.at(after) == QLatin1Char('/')
            || s.at(after) == QLatin1Char('>'))
            return p;
    }
    return -1;
}

// The position after the ">" of the end tag at p (or the end of the text).
int afterEndTag(const QString &s, int p)
{
    const int close = s.indexOf(QLatin1Char('>'), p);
    return close < 0 ? s.size() : close + 1;
}

} // namespace

QString escapeHtmlAttribute(const QString &text)
{
    return escapeHtmlText(text).replace(QLatin1Char('"'), QLatin1String("&quot;")).replace(QLatin1Char('\''),
                                                                                          QLatin1String("&#39;"));
}

QString localFileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path)
        .toString(QUrl::FullyEncoded)
        .replace(QLatin1Char('['), QLatin1String("%5B"))
        .replace(QLatin1Char(']'), QLatin1String("%5D"));
}

QString textFieldHtml(const QString &stored, const QString &customFilesUrl)
{
    QString t = stored;
    t.replace(kCustomFilesScheme, customFilesUrl);
    return sanitizeTextHtml(linkedText(t, true));
}

QString sanitizeTextHtml(const QString &html)
{
    QString out;
    out.reserve(html.size() + 16);
    QStringList open;
    const int n = html.size();
    int i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? html.at(i + 1) : QChar();
        // Comments and declarations are dropped; one never closed is text, since the browser
        // would hide the page after the value in it.
        // A comment ends where a browser ends it ("--!>", "<!-->" and "<!--->" too).
        const bool comment = html.midRef(i, 4) == QLatin1String("<!--");
        if (comment || next == QLatin1Char('!') || next == QLatin1Char('?')) {
            int end = -1;
            if (comment) {
                end = htmlCommentEnd(html, i);
            } else {
                end = html.indexOf(QLatin1Char('>'), i);
                end = end < 0 ? -1 : end + 1;
            }
            if (end < 0) {
                out += QLatin1String("&lt;");
                ++i;
            } else {
                i = end;
            }
            continue;
        }
        const bool endTag = next == QLatin1Char('/') && i + 2 < n && isAsciiLetter(html.at(i + 2));
        if (!endTag && !isAsciiLetter(next)) {
            out += QLatin1String("&lt;");
            ++i;
            continue;
        }
        const Tag tag = readTag(html, i);
        if (tag.next < 0) {
            // The browser would read the page after the value as the rest of this tag.
            out += QLatin1String("&lt;");
            ++i;
            continue;
        }
        i = tag.next;
        if (tag.endTag) {
            const int at = open.lastIndexOf(tag.name);
            if (at < 0)
                continue; // closes nothing of the value's own: it must not close the page's blocks
            while (open.size() > at)
                out += QLatin1String("</") + open.takeLast() + QLatin1Char('>');
            continue;
        }
        if (removedWithContent().contains(tag.name)) {
            const int end = findEndTag(html, tag.name, i);
            i = end < 0 ? n : afterEndTag(html, end);
            continue;
        }
        if (removedTags().contains(tag.name) || !isPlainName(tag.name))
            continue;
        if (textOnlyContent().contains(tag.name)) {
            const int end = findEndTag(html, tag.name, i);
            if (end < 0)
                continue; // never closed: its content is read as ordinary content
            out += writeTag(tag) + keptMarkupText(html.mid(i, end - i)) + QLatin1String("</") + tag.name
                   + QLatin1Char('>');
            i = afterEndTag(html, end);
            continue;
        }
        out += writeTag(tag);
        if (!voidElements().contains(tag.name) && !tag.selfClosing)
            open.append(tag.name);
    }
    while (!open.isEmpty())
        out += QLatin1String("</") + open.takeLast() + QLatin1Char('>');
    return out;
}

QString highlightHitsInHtml(CDataFile *df, const QString &html, const QString &hexColor)
{
    if (!df || df->filterId != 1 || df->searchFilter.conditions.isEmpty())
        return html;
    // The word is plain text; the shown text holds "&", "<" and ">" as entities.
    const QString word = escapeHtmlText(df->searchFilter.conditions.first().foldedValue);
    if (word.isEmpty())
        return html;
    QString probe = html;
    if (df->searchFoldingApplies()) {
        foldSearchText(probe);
        if (probe.size() != html.size())
            probe = html;
    }
    const QString open = QStringLiteral("<span style=\"background-color: ") + hexColor + QStringLiteral("\">");
    const QString close = QStringLiteral("</span>");
    QString out;
    out.reserve(html.size() + 64);
    const int n = html.size();
    const int len = word.size();
    int p = 0;
    while (p < n) {
        const QChar c = html.at(p);
        if (c == QLatin1Char('<')) {
            const int end = html.indexOf(QLatin1Char('>'), p);
            const int stop = end < 0 ? n : end + 1;
            out += html.midRef(p, stop - p);
            p = stop;
            continue;
        }
        if (p + len <= n && probe.midRef(p, len).compare(word, Qt::CaseInsensitive) == 0
            && !html.midRef(p, len).contains(QLatin1Char('<'))) {
            out += open + html.midRef(p, len) + close;
            p += len;
            continue;
        }
        const int entity = c == QLatin1Char('&') ? htmlEntityLength(html, p) : 0;
        if (entity > 0) {
            out += html.midRef(p, entity);
            p += entity;
            continue;
        }
        out += c;
        ++p;
    }
    return out;
}

QString textWithLinkAnchors(const QString &text, bool skipQuoted)
{
    return linkedText(text, skipQuoted);
}
