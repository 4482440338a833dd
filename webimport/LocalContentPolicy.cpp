#include "LocalContentPolicy.h"

#include "CDataFile.h"
#include "CStorage.h"
#include "HtmlTag.h"
#include "HtmlText.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>

namespace {

// Styles of the page itself stay allowed (the pages that take these rules run no script of
// their own anyway: the engine's switch does that); what the page reaches is what this limits.
// 'none' for frames and workers: a framed local page or a worker would not carry this policy.
const QLatin1String kContentPolicy(
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src file: data: 'unsafe-inline' 'unsafe-eval';"
    " child-src 'none'; frame-src 'none'; worker-src 'none'; object-src 'none'; form-action 'none'\">");

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Pages opened outside the program (a site or a print page in the user's browser), where no
// interceptor guards them: no script but the program's own (%1: "'none'", or their hashes),
// since nothing but the content policy stops a script that moves its page to an address
// carrying what it read (location.href = ...?d=...).
const QLatin1String kStaticContentPolicy(
    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src file: data: 'unsafe-inline';"
    " script-src %1; child-src 'none'; frame-src 'none'; worker-src 'none'; object-src 'none';"
    " form-action 'none'\">");

// Such pages are read from disk, where nothing else tells the browser their encoding: the
// page's own declaration may be renamed below.
const QLatin1String kUtf8Declaration("<meta charset=\"utf-8\">");

// A browser looks up the host names a page links to before anything is clicked; no content
// policy governs that look-up, and a host name may carry a value ("<a href=http://VALUE.e.org>").
// Once off, the page cannot turn it on again.
const QLatin1String kNoDnsPrefetch("<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">");

// Link relations by which a browser reaches an address ahead of any use of it: a host name
// looked up, a connection opened, a fetch or a page made ready in the background. The content
// policy governs some of them only (none the look-up or the connection), and no page needs one
// to show. "next": Firefox prefetches those too.
const char *const kResourceHints[] = {"dns-prefetch", "preconnect", "prefetch", "prerender",
                                      "preload",      "modulepreload", "next"};

// Calls visit(tag) for every start tag of the text named `tagName` (lower case), read as a
// browser reads tags. What a browser takes for text (inside comments, scripts, other tags'
// values) may be visited too: the callers lose nothing by looking at too much, only by
// missing a tag.
template <typename Visit>
void forEachStartTag(const QString &html, const QString &tagName, Visit visit)
{
    const int n = html.size();
    const int length = tagName.size();
    int i = 0;
    while ((i = html.indexOf(QLatin1Char('<'), i)) >= 0) {
        // The name first: only a tag of that name is read whole, so that a text full of other
        // tags is read once.
        const int after = i + 1 + length;
        const bool named = html.midRef(i + 1, length).compare(tagName, Qt::CaseInsensitive) == 0
                           && (after == n || HtmlTag::isSpace(html.at(after)) || html.at(after) == QLatin1Char('/')
                               || html.at(after) == QLatin1Char('>'));
        if (!named) {
            ++i;
            continue;
        }
        const HtmlTag tag = HtmlTag::read(html, i);
        if (tag.next < 0) {
            // The text ends inside it: a browser that takes it for a tag drops it, and the rest
            // of the text with it. Its quote may stand in what the browser reads as text, though
            // (in a script): tags may follow, unless no tag of the rest is ever closed.
            if (html.indexOf(QLatin1Char('>'), i) < 0)
                return;
            ++i;
            continue;
        }
        visit(tag);
        i = tag.next;
    }
}

// Whether a link's rel value names a resource hint, as a browser reads it: tokens apart by
// white space, case aside. A character reference could spell one: such a value counts as one.
bool namesResourceHint(const QString &rel)
{
    if (rel.contains(QLatin1Char('&')))
        return true;
    static const QRegularExpression space(QStringLiteral("[\\t\\n\\f\\r ]+"));
    const QVector<QStringRef> tokens = rel.splitRef(space, Qt::SkipEmptyParts);
    for (const QStringRef &token : tokens) {
        for (const char *hint : kResourceHints) {
            if (token.compare(QLatin1String(hint), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// The page with the rel attribute of every link that names a resource hint renamed (to
// data-rel): the link stays in the page and does nothing.
QString withoutResourceHints(const QString &html)
{
    QList<int> renamed;
    forEachStartTag(html, QStringLiteral("link"), [&](const HtmlTag &tag) {
        for (const HtmlTag::Attribute &attribute : tag.attributes) {
            if (attribute.name == QLatin1String("rel") && namesResourceHint(attribute.value))
                renamed.append(attribute.nameAt);
        }
    });
    QString page = html;
    for (int k = renamed.size() - 1; k >= 0; --k)
        page.insert(renamed.at(k), QLatin1String("data-"));
    return page;
}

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
    const QFileInfo info(url.path(QUrl::FullyDecoded));
    const QString file = info.canonicalFilePath();
    // Only regular files (or folders) are read: the engine would wait on a named pipe among a
    // collection's pictures, and a device is no file to show.
    if (file.isEmpty() || !(info.isFile() || info.isDir()))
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

QString LocalContentPolicy::withStaticContentPolicy(const QString &html, const QStringList &ownScripts,
                                                    const QString &title)
{
    const QString page = staticContentPart(html);
    // Event handler attributes among the program's scripts need 'unsafe-hashes' to be matched by
    // their hash; a browser that does not know the word runs none of them, and still no other.
    QString scripts = QStringLiteral("'none'");
    if (!ownScripts.isEmpty()) {
        scripts = QStringLiteral("'unsafe-hashes'");
        for (const QString &script : ownScripts) {
            const QByteArray hash = QCryptographicHash::hash(script.toUtf8(), QCryptographicHash::Sha256);
            scripts += QStringLiteral(" 'sha256-%1'").arg(QString::fromLatin1(hash.toBase64()));
        }
    }
    QString lead = kUtf8Declaration + QString(kStaticContentPolicy).arg(scripts) + kNoDnsPrefetch;
    static const QRegularExpression ownTitle(QStringLiteral("<title[\\t\\n\\f\\r />]"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (!title.isEmpty() && !page.contains(ownTitle))
        lead += QStringLiteral("<title>") + escapeHtmlText(title) + QStringLiteral("</title>");
    return withPolicyFirst(page, lead);
}

QString LocalContentPolicy::staticContentPart(const QString &html)
{
    // An http-equiv attribute name, wherever a tag may hold one (after white space, a quote or
    // a "/", and ended by white space, "/", ">" or "="), case aside as the browser reads it.
    static const QRegularExpression equiv(QStringLiteral("(?<=[\\t\\n\\f\\r /\"'])http-equiv(?=[\\t\\n\\f\\r />=])"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString page = withoutResourceHints(html);
    page.replace(equiv, QStringLiteral("data-http-equiv"));
    return page;
}

QSet<QString> LocalContentPolicy::writtenLinks(const QString &html)
{
    QSet<QString> links;
    const auto addHrefs = [&links](const HtmlTag &tag) {
        for (const HtmlTag::Attribute &attribute : tag.attributes) {
            if (attribute.name == QLatin1String("href")) {
                links.insert(attribute.value);
                links.insert(decodeReferences(attribute.value));
            }
        }
    };
    forEachStartTag(html, QStringLiteral("a"), addHrefs);
    forEachStartTag(html, QStringLiteral("area"), addHrefs);
    return links;
}
