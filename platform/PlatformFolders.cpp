/*
 * Works out the program's folders from Qt's standard locations, the environment and the
 * executable's place, keeping nothing between calls. The per-user data root and the private
 * temporary root are created on the way; the documents and program data paths are returned whether
 * or not they exist.
 */
#include "PlatformFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ensured(const QString &path)
{
    if (path.isEmpty())
        return path;
    QDir().mkpath(path);
    return QDir::cleanPath(path);
}

} // namespace

QString PlatformFolders::perUserDataFolder()
{
    return ensured(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString PlatformFolders::documentsFolder()
{
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath() + QStringLiteral("/Documents");
    return QDir::cleanPath(docs);
}

bool PlatformFolders::ensurePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat does not follow a link, so a link in the folder's place fails the S_ISDIR check below.
    // mkdir makes one level only: a missing parent gives false.
    if (::lstat(native.constData(), &st) != 0) {
        // Another start may make the folder between the look and the mkdir: theirs is as good,
        // once it passes the checks below.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            return false;
        if (::lstat(native.constData(), &st) != 0)
            return false;
    }
    // A link or a folder someone else made could redirect our files elsewhere.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    // A folder found with 0755, or made narrower than 0700 by the umask, is set to exactly 0700.
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}

QString PlatformFolders::privateTempRoot()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QString root;
    if (!base.isEmpty() && QFileInfo(base).isDir() && QFileInfo(base).isWritable()) {
        root = QDir::cleanPath(base) + QStringLiteral("/zentari");
    } else {
        // The temporary folder may be shared between users, so user 1000 gets "zentari-1000".
        root = QDir::cleanPath(QDir::tempPath()) + QStringLiteral("/zentari-%1").arg(::getuid());
    }
    if (!ensurePrivateFolder(root))
        return QString();
    return root;
}

QString PlatformFolders::programDataFolder()
{
    const QByteArray overridden = qgetenv("ZT_DATA_DIR");
    // A variable set to nothing counts as unset.
    if (!overridden.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(overridden));
    // applicationDirPath() needs the application object; before there is one, the current folder
    // stands in.
    QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                               : QDir::currentPath();
    return QDir::cleanPath(dir + QStringLiteral("/ztdata"));
}
