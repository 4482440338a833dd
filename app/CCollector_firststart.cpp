#include "CCollector.h"

#include "CAppSettings.h"
#include "FileUtilities.h"

#include <QDir>
#include <QFileInfo>

namespace {

const char kCollectorFirststartUserFolder[] = "/OrvaneZT";
const char kParserMarker[] = "/parser.prs";
const char kUserTemplatesFolder[] = "/templatePreview3.znt";
const char kShippedTemplatesFolder[] = "templatePreview";

} // namespace

void CCollector::copySamplesOnFirstStart()
{
    if (!settings->firstStart)
        return;
    const QString samples = settings->dataFolder + QStringLiteral("samples");
    const QString docs = QDir::cleanPath(settings->documentsFolder());
    if (QFileInfo(samples).isDir() && QDir().mkpath(docs))
        copyFolderContents(samples, docs, false);
    settings->addDocumentsFromFolder(docs);
    // Saving creates the settings file; the first-start flag stays set, so the first
    // opening of a collection shows the preferences first.
    settings->saveSettings();
}

void CCollector::installShippedParsers()
{
    const QString userFolder = settings->localDataPath() + QLatin1String(kCollectorFirststartUserFolder);
    if (QFileInfo::exists(userFolder + QLatin1String(kParserMarker)))
        return;
    const QString shipped = settings->templatesFolder + QStringLiteral("parsers");
    if (QFileInfo(shipped).isDir() && QDir().mkpath(userFolder))
        copyFolderContents(shipped, userFolder, false);
}

void CCollector::installPreviewTemplates()
{
    const QString userFolder = settings->localDataPath() + QLatin1String(kCollectorFirststartUserFolder)
                               + QLatin1String(kUserTemplatesFolder);
    const QString shipped = settings->templatesFolder + QLatin1String(kShippedTemplatesFolder);
    if (!QFileInfo(shipped).isDir())
        return;
    const QStringList pages{QStringLiteral("*.html")};
    const QStringList userNames = QDir(userFolder).entryList(pages, QDir::Files);
    const QStringList shippedNames = QDir(shipped).entryList(pages, QDir::Files);
    int present = 0;
    for (const QString &name : userNames)
        present += shippedNames.contains(name) ? 1 : 0;
    // The refresh flag is kept in the settings file: once the templates are in place a
    // user's edit of a shipped one survives, until one of the shipped names goes missing.
    if (!userNames.isEmpty() && present >= shippedNames.size() && !settings->installLayoutTemplates)
        return;
    if (!QDir().mkpath(userFolder))
        return;
    copyFolderContents(shipped, userFolder, true);
    settings->installLayoutTemplates = false;
    settings->saveSettings();
}
