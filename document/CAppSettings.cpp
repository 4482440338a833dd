/*
 * Works out where data, documents and backups live and keeps the lists of recent documents and
 * languages. The constructor derives its folders from PlatformFolders, reads the language list and
 * then fills recentDocuments from the documents folder without saving. Additions go through
 * addRecentDocument, which brings a path to one spelling and drops duplicates.
 */
#include "CAppSettings.h"

#include "CAppStyle.h"
#include "CCamCapture.h"
#include "DocumentLogging.h"
#include "FileUtilities.h"
#include "PlatformFolders.h"
#include "RegularFile.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

// The slashes at both ends matter: the name is appended straight to the documents folder, and
// "Backup/" or a file name straight to the result.
const char kDocsFolderName[] = "/Orvane Zentari Docs/";

} // namespace

CAppSettings::CAppSettings(QObject *parent)
    : QObject(parent)
{
    // Must come first, since the folders below, loadLanguageList and CAppStyle all build on it;
    // the closing slash lets them append names directly.
    dataFolder = PlatformFolders::programDataFolder() + QLatin1Char('/');
    templatesFolder = dataFolder + QStringLiteral("templates/");
    imagesFolder = dataFolder + QStringLiteral("images/");

    hideDatabasePath = false;
    loadLanguageList();

    cameraIndex = 0;
    recentDocuments.clear();
    backupsKept = 0;
    backupFolder = documentsFolder() + QStringLiteral("Backup/");
    lastUpdateCheck = QDateTime::currentDateTime().addYears(-1);

    addDocumentsFromFolder(documentsFolder());

    appstyle = new CAppStyle(dataFolder);
}

CAppSettings::~CAppSettings()
{
    delete appstyle;
}

QString CAppSettings::localDataPath()
{
    if (localDataDir.isEmpty())
        setLocalDataDir();
    return localDataDir;
}

void CAppSettings::setLocalDataDir()
{
    localDataDir = localDataFolder();
}

QString CAppSettings::preparedBackupFolder() const
{
    // The user's alone, as every backup made into it makes it.
    if (!backupFolder.isEmpty() && makePrivateFolderPath(backupFolder))
        PlatformFolders::ensurePrivateFolder(QDir::cleanPath(backupFolder));
    // The path is returned even when the folder could not be made, so a caller still has to handle
    // a failing write.
    return backupFolder;
}

QString CAppSettings::documentsFolder() const
{
    return PlatformFolders::documentsFolder() + QLatin1String(kDocsFolderName);
}

void CAppSettings::addRecentDocument(const QString &path, bool save)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // One entry per file: "a//b.znt" and "a/x/../b.znt" are the file "a/b.znt" is.
    p = QDir::cleanPath(p);
    for (const QString &known : qAsConst(recentDocuments)) {
        // Known entries are cleaned for the comparison too, as the list may hold one in another
        // spelling.
        if (QDir::cleanPath(known) == p)
            return;
    }
    recentDocuments.append(p);
    if (save)
        saveSettings();
}

void CAppSettings::removeRecentDocument(const QString &path)
{
    // Compares the text exactly, unlike addRecentDocument, so the path must be given as the list
    // holds it.
    recentDocuments.removeOne(path);
    saveSettings();
}

void CAppSettings::addDocumentsFromFolder(const QString &folder)
{
    QString dir = folder;
    if (!dir.endsWith(QLatin1Char('/')) && !dir.endsWith(QLatin1Char('\\')))
        dir += QLatin1Char('/');
    const QStringList names = QDir(dir).entryList(QStringList{QStringLiteral("*") + tr(".znt")},
                                                  QDir::Files | QDir::Dirs | QDir::NoSymLinks,
                                                  QDir::Unsorted);
    // A collection may sit in a folder of its own name, beside its image folder.
    for (const QString &n : names)
        addRecentDocument(dir + n + QLatin1Char('/') + n, false);
    for (const QString &n : names)
        addRecentDocument(dir + n, false);
}

void CAppSettings::loadLanguageList()
{
    const QString path = dataFolder + QStringLiteral("languages/lang.cfg");
    qCDebug(ztDocument).noquote() << "path lang: " + path;
    QFile f(path);
    // readLine drops either line end.
    if (!openRegularFile(f))
        return;
    // Cleared only once the file is open, so a failed open keeps the lists as they were.
    languageNames.clear();
    languageFiles.clear();
    QTextStream in(&f);
    in.setCodec("UTF-8");
    while (!in.atEnd()) {
        const QStringList parts = in.readLine().split(QLatin1Char(','), Qt::KeepEmptyParts);
        // A line needs exactly one comma: "a,b" is taken, "a" and "a,b,c" are skipped. Both lists
        // grow together, so one index serves the name and its file.
        if (parts.size() != 2)
            continue;
        languageNames.append(parts[0]);
        languageFiles.append(dataFolder + QStringLiteral("languages/") + parts[1]);
    }
}
