#include "InstallerFile.h"

#include "CheckedFileWriter.h"
#include "PlatformFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cstdio>
#include <QUrl>

namespace {

const char kInstallerFileUserFolder[] = "/OrvaneZT";
const char kDownloadFolder[] = "/updates";
const char kBaseName[] = "orvane_collector_update";
// Longer suffixes are not a file type but part of a name.
const int kMaxSuffixLength = 16;

} // namespace

QString InstallerFile::folder(const QString &localDataPath)
{
    const QString userFolder = QDir::cleanPath(localDataPath + QLatin1String(kInstallerFileUserFolder));
    if (!QDir().mkpath(userFolder))
        return QString();
    const QString downloads = userFolder + QLatin1String(kDownloadFolder);
    return PlatformFolders::ensurePrivateFolder(downloads) ? downloads : QString();
}

QString InstallerFile::suffixFor(const QUrl &address)
{
    const QString suffix = QFileInfo(address.fileName()).suffix();
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9]+$"));
    if (suffix.isEmpty() || suffix.size() > kMaxSuffixLength || !plain.match(suffix).hasMatch())
        return QString();
    return QLatin1Char('.') + suffix;
}

QString InstallerFile::save(const QString &folder, const QString &suffix, const QByteArray &body)
{
    if (folder.isEmpty())
        return QString();
    for (int n = 0; n < kNameCount; ++n) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(kBaseName) + QString::number(n) + suffix;
        // Written beside the name and renamed over it only once complete: a short write
        // leaves neither a partial installer nor a damaged earlier one.
        CheckedFileWriter file(path);
        if (!file.open())
            continue;
        return file.write(body) == body.size() && file.commit() ? path : QString();
    }
    return QString();
}

QString InstallerFile::adopt(const QString &folder, const QString &suffix, QTemporaryFile *staged)
{
    if (folder.isEmpty() || !staged)
        return QString();
    staged->close();
    for (int n = 0; n < kNameCount; ++n) {
        const QString path = folder + QLatin1Char('/') + QLatin1String(kBaseName) + QString::number(n) + suffix;
        const QFileInfo existing(path);
        // A name held by an installer still in use, or by anything but a plain file, is
        // skipped as one that cannot be written.
        if (existing.exists() && (!existing.isFile() || !existing.isWritable()))
            continue;
        if (CheckedFileWriter::renameInPlace(staged->fileName(), path)) {
            staged->setAutoRemove(false);
            return path;
        }
    }
    return QString();
}
