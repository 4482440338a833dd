/*
 * Cuts the server's raw list replies into fields and decides which names may become local files. A
 * reply passes through bodyText and is then split by the bracketed separators, with empty parts
 * dropped at each level. Parsing leaves names unchecked, so isPlainName or isPageName has to be
 * asked before a name is used in a path.
 */
#include "AddOnLists.h"

#include <QDir>

namespace {

const char kEmptyOffer[] = "<html></html>\r\n";
const char kLineSeparator[] = "[n]";
const char kEntrySeparator[] = "[#]";
const char kFieldSeparator[] = "[,]";
const char kResourceSeparator[] = "[|]";
const char kPageSuffix[] = ".html";

// Dropped empty parts move later fields forward: "a[,][,]b" gives a at 0 and b at 1.
QStringList split(const QString &text, const char *separator)
{
    return text.split(QLatin1String(separator), Qt::SkipEmptyParts);
}

} // namespace

QString AddOnLists::bodyText(const QByteArray &body)
{
    QByteArray bytes = body;
    bytes.replace('\0', QByteArray());
    return QString::fromUtf8(bytes);
}

bool AddOnLists::isEmptyOffer(const QByteArray &body)
{
    return body == QByteArray(kEmptyOffer);
}

QStringList AddOnLists::parserListFirstLine(const QByteArray &body)
{
    const QStringList lines = split(bodyText(body), kLineSeparator);
    return lines.isEmpty() ? QStringList() : split(lines.first(), kFieldSeparator);
}

QList<AddOnLists::TemplateEntry> AddOnLists::templateList(const QByteArray &body)
{
    QList<TemplateEntry> entries;
    for (const QString &text : split(bodyText(body), kEntrySeparator)) {
        const QStringList fields = split(text, kFieldSeparator);
        // An entry of separators alone has no page.
        if (fields.isEmpty())
            continue;
        TemplateEntry entry;
        entry.page = fields.at(0);
        // "p.html[,]a.png[|]b.png" gives two resources; "p.html[,][|]" sets hasResources but
        // leaves the list empty. Fields after the second are ignored.
        if (fields.size() > 1) {
            entry.hasResources = true;
            entry.resources = split(fields.at(1), kResourceSeparator);
        }
        entries.append(entry);
    }
    return entries;
}

bool AddOnLists::isPlainName(const QString &name)
{
    // The ".." test covers the whole name, so "a..b" is refused too.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || QDir::isAbsolutePath(name))
        return false;
    // A drive name ("C:x") is absolute elsewhere.
    if (name.contains(QLatin1Char(':')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool AddOnLists::isPageName(const QString &name)
{
    const QLatin1String suffix(kPageSuffix);
    return isPlainName(name) && name.endsWith(suffix) && name.size() > suffix.size()
           && isPlainName(pageFolderName(name));
}

QString AddOnLists::pageFolderName(const QString &page)
{
    // Cuts five characters without checking what they are: "stamps.html" (11) leaves "stamps" (6).
    return page.left(page.size() - int(qstrlen(kPageSuffix)));
}

bool AddOnLists::parserCurrent(const QStringList &firstLine, const ParserVersion &user, bool forced)
{
    // The size check must come first, as the at() calls below need those positions to exist.
    if (forced || firstLine.size() < minParserFields)
        return false;
    return firstLine.at(versionField) == user.version && firstLine.at(secondHeaderField) == user.secondHeader;
}
