#include "LocalContentPolicy.h"

#include "CDataFile.h"
#include "CStorage.h"
#include "HtmlText.h"

#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// Scripts and styles of the page itself stay allowed: templates are pages that may script
// themselves; what they reach is what this limits. 'none' for frames and workers: a framed
// local page or a worker would not carry this policy.
const QLatin1String kContentPolicy(
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src file: data: 'unsafe-inline' 'unsafe-eval';"
    " child-src 'none'; frame-src 'none'; worker-src 'none'; object-src 'none'; form-action 'none'\">");

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Pages opened outside the program (a site in the user's browser), where no interceptor
// guards them: no script at all, since nothing but the content policy stops a script that moves
// its page to an address carrying what it read (location.href = ...?d=...).
const QLatin1String kStaticContentPolicy(
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src file: data: 'unsafe-inline';"
    " script-src 'none'; child-src 'none'; frame-src 'none'; worker-src 'none'; object-src 'none';"
    " form-action 'none'\">");

// Such pages are read from disk, where nothing else tells the browser their encoding: the
// page's own declaration may be renamed below.
const QLatin1String kUtf8Declaration("<meta charset=\"utf-8\">");

// The page's document type as the browser takes it, with nothing of the page before it that a
// browser would act on; empty when the page has none there (it then renders in quirks mode,
// and so it does after the policy). A document type ends at its first ">", whatever it holds.
QString leadingDoctype(const QString &html)
{
    const int start = htmlContentStart(html);
    if (start < 0 || html.midRef(start, 9).compare(QLatin1String("<!doctype"), Qt::CaseInsensitive) != 0)
        return QString();
    const int end = html.indexOf(QLatin1Char('>'), start);
    return end < 0 ? QString() : html.mid(start, end + 1 - start);
}

// The page with the policy before anything the page holds. The document type is repeated in
// front of it: it must come first to set the rendering mode, and the browser ignores the page's
// own copy where it then stands. The page's <html> attributes still reach the root element.
QString withPolicyFirst(const QString &html, const QString &lead)
{
    const QString page = html.startsWith(QChar(0xFEFF)) ? html.mid(1) : html;
    return leadingDoctype(page) + lead + page;
}

// The character references an attribute value may hold, as the browser reads them.
QString decodeReferences(const QString &text)
{
    if (!text.contains(QLatin1Char('&')))
        return text;
    static const QList<QPair<QLatin1String, QChar>> named{
        {QLatin1String("amp"), QLatin1Char('&')},  {QLatin1String("lt"), QLatin1Char('<')},
        {QLatin1String("gt"), QLatin1Char('>')},   {QLatin1String("quot"), QLatin1Char('"')},
        {QLatin1String("apos"), QLatin1Char('\'')}, {QLatin1String("nbsp"), QChar(0xA0)},
    };
    QString out;
    out.reserve(text.size());
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        const int semi = c == QLatin1Char('&') ? text.indexOf(QLatin1Char(';'), i + 1) : -1;
        if (semi < 0 || semi - i > 10) {
            out += c;
            ++i;
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        bool done = false;
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.size() > 1 && (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'))
                                  ? name.midRef(2).toUInt(&ok, 16)
                                  : name.midRef(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF) {
                out += QString::fromUcs4(&code, 1);
                done = true;
            }
        } else {
            for (const auto &entry : named) {
                if (name == entry.first) {
                    out += entry.second;
                    done = true;
                    break;
                }
            }
        }
        if (done) {
            i = semi + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

void LocalContentPolicy::setFolders(const QStringList &folders)
{
    QStringList resolved;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        // A folder that does not exist holds nothing to show.
        if (canonical.isEmpty() || !QFileInfo(canonical).isDir())
            continue;
        // The root would let everything in.
        if (canonical == QLatin1String("/"))
            continue;
        if (!resolved.contains(withSlash(canonical)))
            resolved << withSlash(canonical);
    }
    QMutexLocker lock(&mutex);
    resolvedFolders = resolved;
}

QStringList LocalContentPolicy::folders() const
{
    QMutexLocker lock(&mutex);
    return resolvedFolders;
}

bool LocalContentPolicy::allowsRequest(const QUrl &url) const
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("qrc"))
        return true;
    if (scheme != QLatin1String("file"))
        return false;
    // A file on another machine would be fetched over the network.
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return false;
    const QString file = QFileInfo(url.path(QUrl::FullyDecoded)).canonicalFilePath();
    if (file.isEmpty())
        return false;
    QMutexLocker lock(&mutex);
    for (const QString &folder : resolvedFolders) {
        if (file.startsWith(folder))
            return true;
    }
    return false;
}

QStringList LocalContentPolicy::documentContentFolders(const CDataFile *document)
{
    QStringList folders;
    if (!document)
        return folders;
    if (document->storage) {
        folders << document->storage->imageSettings.imagesPath();
        folders << document->storage->imageSettings.cachePath();
    }
    const QString folder = document->currentFolder();
    const QString name = document->currentFileName();
    // Text values link dropped files into "custom-files" beside the document (the name less
    // its ".znt").
    if (!folder.isEmpty() && name.size() > 4)
        folders << folder + QLatin1Char('/') + name.left(name.size() - 4) + QStringLiteral("/custom-files");
    folders.removeAll(QString());
    return folders;
}

QString LocalContentPolicy::withContentPolicy(const QString &html)
{
    return withPolicyFirst(html, kContentPolicy);
}

QString LocalContentPolicy::withStaticContentPolicy(const QString &html)
{
    // An http-equiv attribute name, wherever a tag may hold one (after white space, a quote or
    // a "/", and ended by white space, "/", ">" or "="), case aside as the browser reads it.
    static const QRegularExpression equiv(QStringLiteral("(?<=[\\t\\n\\f\\r /\"'])http-equiv(?=[\\t\\n\\f\\r />=])"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString page = html;
    page.replace(equiv, QStringLiteral("data-http-equiv"));
    return withPolicyFirst(page, kUtf8Declaration + kStaticContentPolicy);
}

QSet<QString> LocalContentPolicy::writtenLinks(const QString &html)
{
    QSet<QString> links;
    const int n = html.size();
    int i = 0;
    while ((i = html.indexOf(QLatin1Char('<'), i)) >= 0) {
        int j = i + 1;
        while (j < n && html.at(j).isLetterOrNumber())
            ++j;
        const QString name = html.mid(i + 1, j - i - 1).toLower();
        i = j;
        if (name != QLatin1String("a") && name != QLatin1String("area"))
            continue;
        // The attributes up to the end of the tag, quoted values kept whole.
        while (j < n && html.at(j) != QLatin1Char('>')) {
            while (j < n && (html.at(j).isSpace() || html.at(j) == QLatin1Char('/')))
                ++j;
            const int nameStart = j;
            while (j < n && !html.at(j).isSpace() && html.at(j) != QLatin1Char('=') && html.at(j) != QLatin1Char('>'))
                ++j;
            const QString attribute = html.mid(nameStart, j - nameStart).toLower();
            while (j < n && html.at(j).isSpace())
                ++j;
            if (j >= n || html.at(j) != QLatin1Char('='))
                continue;
            ++j;
            while (j < n && html.at(j).isSpace())
                ++j;
            if (j >= n)
                break;
            QString value;
            const QChar quote = html.at(j);
            if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
                const int end = html.indexOf(quote, j + 1);
                if (end < 0) {
                    j = n;
                    break;
                }
                value = html.mid(j + 1, end - j - 1);
                j = end + 1;
            } else {
                const int valueStart = j;
                while (j < n && !html.at(j).isSpace() && html.at(j) != QLatin1Char('>'))
                    ++j;
                value = html.mid(valueStart, j - valueStart);
            }
            if (attribute == QLatin1String("href")) {
                links.insert(value);
                links.insert(decodeReferences(value));
            }
        }
        i = j;
    }
    return links;
}
