#include "LinkPolicy.h"

#include "CDataFile.h"
#include "CStorage.h"
#include "InfoBoxes.h"
#include "Translation.h"
#include "UrlOpener.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The path with links resolved, so that ".." or a symbolic link cannot lead out of a folder;
// empty when it does not exist.
QString resolved(const QString &path)
{
    return QFileInfo(path).canonicalFilePath();
}

bool isInside(const QString &file, const QString &folder)
{
    const QString root = resolved(folder);
    if (root.isEmpty() || file.isEmpty())
        return false;
    return file == root || file.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}

} // namespace

LinkPolicy::Decision LinkPolicy::decide(const QUrl &url, const QStringList &folders)
{
    if (!url.isValid())
        return Ignore;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp"))
        return url.host().isEmpty() ? Ignore : Open;
    if (scheme != QLatin1String("file"))
        return Ignore;
    // A file on another machine ("file://server/share") is not one of the collection's.
    if (!url.host().isEmpty() && url.host() != QLatin1String("localhost"))
        return Ask;
    const QString file = resolved(url.toLocalFile());
    for (const QString &folder : folders) {
        if (isInside(file, folder))
            return Open;
    }
    return Ask;
}

QStringList LinkPolicy::documentFolders(const CDataFile *document)
{
    QStringList folders;
    if (!document || document->doc.fileName.isEmpty())
        return folders;
    folders << document->documentFolder;
    if (document->storage && !document->storage->imageSettings.imagesPath().isEmpty())
        folders << document->storage->imageSettings.imagesPath();
    const QString folder = document->currentFolder();
    const QString name = document->currentFileName();
    // Text fields link dropped files as "custom-files:///", which the item page turns into
    // this folder; the file name ends in ".znt".
    if (!folder.isEmpty() && name.size() > 4)
        folders << folder + QLatin1Char('/') + name.left(name.size() - 4) + QStringLiteral("/custom-files");
    folders.removeAll(QString());
    return folders;
}

bool LinkPolicy::openLink(const QString &href, const CDataFile *document, QWidget *parent)
{
    const QUrl url(href);
    // A link the user clicked either opens or says why not, as the item menu's commands do.
    CAppSettings *settings = document ? document->settings : nullptr;
    switch (decide(url, documentFolders(document))) {
    case Open:
        return UrlOpener::openForUser(url, settings, parent);
    case Ask: {
        const QString question = translateText(QStringLiteral("This link opens a file outside the collection:"))
                                 + QLatin1Char('\n') + QDir::toNativeSeparators(url.toLocalFile())
                                 + QLatin1Char('\n') + translateText(QStringLiteral("Open it?"));
        if (askQuestion(translateText(QStringLiteral("Warning")), question, settings, parent) != 0)
            return false;
        return UrlOpener::openForUser(url, settings, parent);
    }
    case Ignore:
        break;
    }
    return false;
}
