#include "FileUtilities.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CProgressDialog.h"
#include "CheckedFileWriter.h"
#include "PlatformFolders.h"
#include "RegularFile.h"
#include "Translation.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcFiles, "zt.files")

constexpr quint32 kAppVersion = 0x060104; // 6.1.4
const char kTempFolderName[] = "zttemp-files";
constexpr qint64 kSizeWalkLimitMs = 3000; // a huge image folder is under-counted rather than waited for
constexpr int kProgressSettleMs = 100;     // lets the window paint before the walk starts
constexpr int kProgressWidth = 250;
constexpr int kProgressHeight = 80;
constexpr int kProgressMaximum = 101;      // the walk advances to 100, so the bar never looks full before the end

// The progress window of a walk; deleted when the walk returns, whatever the path.
// A QPointer because the nested event loops may delete the parent, and the window with it.
// The window the user is working in: the active one, else the first main window shown.
QWidget *programWindow()
{
    if (QWidget *active = QApplication::activeWindow())
        return active;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QMainWindow *>(w))
            return w;
    }
    return nullptr;
}

class WalkProgress
{
public:
    WalkProgress(CAppSettings *settings, QWidget *parent, const char *label, bool cancellable = false)
    {
        if (!settings)
            return;
        m_dialog = new CProgressDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        m_dialog->setModal(true);
        if (const CAppStyle *style = settings->appstyle)
            m_dialog->setStyleSheet(style->dialogSheet + style->progressBarSheet);
        m_dialog->setRange(0, kProgressMaximum);
        if (cancellable)
            m_dialog->setCancelButtonText(translateText(QStringLiteral("Cancel")));
        else
            m_dialog->hideCancelButton();
        const QString text = translateText(QString::fromLatin1(label)) + QStringLiteral("...");
        m_dialog->setWindowTitle(text);
        m_dialog->setLabelText(text);
        // The dialog's own starting size leaves its label no height: the user would see a bare bar.
        m_dialog->setFixedSize(kProgressWidth, kProgressHeight);
        // A tool window is not placed by its parent: it stands centred over the parent's window,
        // or, for the backup and its restore, which run without a parent, over the program's
        // window, never in the screen's corner.
        if (QWidget *over = parent ? parent->window() : programWindow())
            m_dialog->move(over->frameGeometry().center() - QPoint(kProgressWidth / 2, kProgressHeight / 2));
        m_dialog->show();
        waitMs(kProgressSettleMs);
    }
    ~WalkProgress() { delete m_dialog.data(); }
    WalkProgress(const WalkProgress &) = delete;
    WalkProgress &operator=(const WalkProgress &) = delete;

    void start(int entryCount)
    {
        m_step = 100.0 / entryCount;
        if (m_dialog)
            m_dialog->setValue(0);
    }

    // Cancel was clicked.
    bool canceled() const { return m_dialog && m_dialog->wasCanceled; }

    void advance()
    {
        m_value += m_step;
        if (m_dialog) {
            m_dialog->setValue(m_value);
            QCoreApplication::processEvents();
        }
    }

private:
    QPointer<CProgressDialog> m_dialog;
    double m_value = 0.0;
    double m_step = 0.0;
};

// Removes a link itself, never what it points to.
bool removeLink(const QString &path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

// Makes a new link at target with the same (possibly relative) target text as source.
bool copyLink(const QString &source, const QString &target)
{
    const QByteArray from = QFile::encodeName(source);
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(from.constData(), buffer.data(), size_t(buffer.size()));
        if (n < 0)
            return false;
        if (n < buffer.size()) {
            buffer.truncate(int(n));
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    return ::symlink(buffer.constData(), QFile::encodeName(target).constData()) == 0;
}

bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The path with every link and ".." resolved, except in its last part, which is the entry
// the walk would act on. Parts that do not exist yet are kept as written.
QString resolvedEntryPath(const QString &path)
{
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    QString parent = info.absolutePath();
    QStringList missing;
    QString canonical = QFileInfo(parent).canonicalFilePath();
    while (canonical.isEmpty() && parent != QLatin1String("/")) {
        const QFileInfo up(parent);
        missing.prepend(up.fileName());
        parent = up.absolutePath();
        canonical = QFileInfo(parent).canonicalFilePath();
    }
    if (canonical.isEmpty())
        canonical = parent;
    missing.append(info.fileName());
    return QDir::cleanPath(canonical + QLatin1Char('/') + missing.join(QLatin1Char('/')));
}

bool isSameOrInside(const QString &inner, const QString &outer)
{
    if (inner == outer)
        return true;
    const QString prefix = outer.endsWith(QLatin1Char('/')) ? outer : outer + QLatin1Char('/');
    return inner.startsWith(prefix);
}

// Copying a folder into itself would never end; copying onto a folder that holds the
// source would remove the source before it is read.
bool foldersOverlap(const QString &source, const QString &destination)
{
    QString from = QFileInfo(source).canonicalFilePath();
    if (from.isEmpty())
        from = resolvedEntryPath(source);
    const QString to = resolvedEntryPath(destination);
    return isSameOrInside(to, from) || isSameOrInside(from, to);
}

// Makes the temporary folder a private folder of ours. Whatever else sits at its path
// (a link planted there, a file) is removed first, so that emptying the folder can only
// touch the folder's own entries.
bool makePrivateFolder(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(native.constData()) != 0)
        return false;
    return PlatformFolders::ensurePrivateFolder(path);
}

struct TempFolder
{
    QString root; // private parent, recreated when missing; empty for the fallback folder
    QString path;
};

TempFolder makeTempFolder()
{
    TempFolder folder;
    folder.root = PlatformFolders::privateTempRoot();
    if (!folder.root.isEmpty()) {
        folder.path = folder.root + QLatin1Char('/') + QLatin1String(kTempFolderName);
        makePrivateFolder(folder.path);
        return folder;
    }
    // No private root could be made: a fresh folder with an unguessable name, which
    // mkdtemp creates 0700 and which no one else can have planted.
    const QString base = QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + QLatin1String(kTempFolderName);
    QByteArray name = QFile::encodeName(base + QStringLiteral("-XXXXXX"));
    if (::mkdtemp(name.data()))
        folder.path = QFile::decodeName(name);
    else
        folder.path = base + QStringLiteral("-%1").arg(::getuid());
    return folder;
}

const TempFolder &tempFolder()
{
    static const TempFolder folder = makeTempFolder();
    return folder;
}

// What lies at a path, the link itself rather than what it points to.
enum class EntryKind { Missing, Link, Folder, Other };

EntryKind entryKind(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return EntryKind::Missing;
    if (S_ISLNK(st.st_mode))
        return EntryKind::Link;
    return S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
}

// The walk of copyFolderContents below the folders the caller named. The caller's
// destination may itself be reached through a link (a documents folder on another disk),
// but a link found inside it is the destination's own entry: it is replaced or kept as
// a whole, never entered or written through, so the merge cannot reach outside the tree.
void mergeFolder(const QString &source, const QString &destination, bool overwrite)
{
    const QDir from(source);
    const QFileInfoList files = from.entryInfoList(QDir::Files, QDir::Unsorted);
    for (const QFileInfo &file : files) {
        const QString targetPath = destination + QLatin1Char('/') + file.fileName();
        switch (entryKind(targetPath)) {
        case EntryKind::Missing:
            break;
        case EntryKind::Folder:
            qCDebug(lcFiles).noquote() << "copyFolderContents: a folder stands where a file goes, kept:" << targetPath;
            continue;
        case EntryKind::Link:
        case EntryKind::Other:
            // Without overwrite whatever is there stays, a link as much as a file; with
            // it the entry itself is replaced, never what a link points to.
            if (!overwrite)
                continue;
            break;
        }
        // A link of the source stays a link; copying it as a file would put the data
        // of a file outside the tree into the destination.
        if (file.isSymLink()) {
            if (entryKind(targetPath) == EntryKind::Missing || removeLink(targetPath))
                copyLink(file.filePath(), targetPath);
            continue;
        }
        // Made beside the name and renamed over it whole: a copy cut short by a full disk or a
        // kill leaves what the name held (a user's edited file, or nothing), never a part.
        CheckedFileWriter::copyFile(file.filePath(), targetPath, nullptr, CheckedFileWriter::ReplaceLink);
    }

    const QStringList folders =
        from.entryList(QDir::AllDirs | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : folders) {
        const QString targetPath = destination + QLatin1Char('/') + name;
        switch (entryKind(targetPath)) {
        case EntryKind::Missing:
            if (::mkdir(QFile::encodeName(targetPath).constData(), 0777) != 0)
                continue;
            break;
        case EntryKind::Folder:
            break;
        case EntryKind::Link:
            qCDebug(lcFiles).noquote() << "copyFolderContents: a linked folder is not entered:" << targetPath;
            continue;
        case EntryKind::Other:
            qCDebug(lcFiles).noquote() << "copyFolderContents: a file stands where a folder goes, kept:" << targetPath;
            continue;
        }
        mergeFolder(source + QLatin1Char('/') + name, targetPath, overwrite);
    }
}

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

bool removeFolderTree(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    if (isLink(clean))
        return removeLink(clean);
    QDir dir(clean);
    if (!dir.exists())
        return true;

    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        bool removed;
        if (entry.isSymLink())
            removed = removeLink(entry.filePath());
        else if (entry.isDir())
            removed = removeFolderTree(entry.filePath());
        else
            removed = dir.remove(entry.fileName());
        if (!removed)
            return false;
    }
    const QFileInfo self(clean);
    return QDir(self.path()).rmdir(self.fileName());
}

bool copyFolderTree(const QString &source, const QString &destination, CAppSettings *settings,
                    QWidget *parent, CopyFailure *failure, const std::function<bool(const QFileInfo &)> &take,
                    const FileCopyStep &copyFile)
{
    const auto failed = [failure](const QString &path, const QString &reason) {
        if (failure) {
            failure->path = path;
            failure->reason = reason;
        }
        return false;
    };
    if (source.isEmpty() || destination.isEmpty() || foldersOverlap(source, destination))
        return failed(destination, QString());

    WalkProgress progress(settings, parent, "Copying", true);

    removeFolderTree(destination);
    const QFileInfo target(QDir::cleanPath(destination));
    // The copy shows no one more than its source does: it gets the source folder's rights (its
    // owner's always, so that it can be filled).
    struct stat copied {};
    const mode_t mode =
        ::stat(QFile::encodeName(source).constData(), &copied) == 0 ? (copied.st_mode & 0777) | S_IRWXU : 0777;
    if (::mkdir(QFile::encodeName(target.filePath()).constData(), mode) != 0) {
        const int error = errno;
        // An emptied folder that survived is copied into (its leftovers make the copy
        // fail); anything that is not a real folder is not.
        const QFileInfo existing(target.filePath());
        if (!existing.isDir() || existing.isSymLink())
            return failed(destination, qt_error_string(error));
    }

    const QDir from(source);
    const QStringList names =
        from.entryList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    progress.start(names.size());
    for (const QString &name : names) {
        const QString sourcePath = source + QLatin1Char('/') + name;
        const QString targetPath = destination + QLatin1Char('/') + name;
        const QFileInfo entry(sourcePath);
        bool copied;
        if (take && !take(entry)) {
            copied = true;
        } else if (entry.isSymLink()) {
            copied = copyLink(sourcePath, targetPath);
            if (!copied)
                return failed(targetPath, qt_error_string(errno));
        } else if (entry.isDir()) {
            copied = copyFolderTree(sourcePath, targetPath, nullptr, nullptr, failure, take, copyFile);
        } else {
            copied = copyFile ? copyFile(sourcePath, targetPath, failure) : copyFileTo(sourcePath, targetPath, failure);
        }
        if (!copied)
            return false;
        progress.advance();
        if (progress.canceled()) {
            if (failure) {
                failure->path = destination;
                // The caller's message then says why nothing was made.
                failure->reason = translateText(QStringLiteral("Stopped by the user."));
                failure->stopped = true;
            }
            return false;
        }
    }
    return true;
}

namespace {

// A file written straight through to the system (opened unbuffered) that keeps the system's
// reason for the first write that fell short: the device itself only learns that fewer bytes
// were written.
class ReasonKeepingFile : public QFile
{
public:
    using QFile::QFile;
    QString writeFailure() const { return m_writeFailure; }

protected:
    qint64 writeData(const char *data, qint64 length) override
    {
        errno = 0;
        const qint64 written = QFile::writeData(data, length);
        // The system's last word on the write is still there: nothing was asked of it since.
        if (written < length && m_writeFailure.isEmpty() && errno != 0)
            m_writeFailure = qt_error_string(errno);
        return written;
    }

private:
    QString m_writeFailure;
};

} // namespace

bool copyFileTo(const QString &source, const QString &target, CopyFailure *failure)
{
    const auto failed = [&](const QString &path, const QString &reason) {
        if (failure) {
            failure->path = path;
            failure->reason = reason;
        }
        return false;
    };
    QFile from(source);
    QString reason;
    if (!openRegularFile(from, &reason))
        return failed(source, reason);
    // Unbuffered, so that a write the disk cut short keeps the system's reason.
    ReasonKeepingFile to(target);
    // New only: nothing that appeared under the name meanwhile is written over or through.
    if (!to.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return failed(target, to.errorString());
    constexpr qint64 kChunk = 1 << 20;
    bool ok = true;
    while (ok && !from.atEnd()) {
        const QByteArray chunk = from.read(kChunk);
        if (chunk.isEmpty()) {
            ok = false;
            reason = from.errorString();
        } else if (to.write(chunk) != chunk.size()) {
            ok = false;
            reason = to.writeFailure().isEmpty() ? to.errorString() : to.writeFailure();
        }
    }
    if (ok && !to.setPermissions(from.permissions())) {
        ok = false;
        reason = to.errorString();
    }
    to.close();
    if (to.error() != QFileDevice::NoError) {
        ok = false;
        reason = to.errorString();
    }
    if (!ok) {
        to.remove();
        return failed(target, reason);
    }
    return true;
}

bool copyFileWhole(const QString &source, const QString &target, CopyFailure *failure)
{
    QString reason;
    if (CheckedFileWriter::copyToNewFile(source, target, &reason))
        return true;
    if (failure) {
        failure->path = target;
        failure->reason = reason;
    }
    return false;
}

bool removeFolderWithProgress(const QString &path, CAppSettings *settings, QWidget *parent)
{
    if (path.isEmpty())
        return false;
    const QString clean = QDir::cleanPath(path);
    if (isLink(clean))
        return removeLink(clean);

    WalkProgress progress(settings, parent, "Remove");

    bool result = true;
    QDir dir(clean);
    if (dir.exists()) {
        const QFileInfoList entries = dir.entryInfoList(
            QDir::Files | QDir::AllDirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst);
        progress.start(entries.size());
        for (const QFileInfo &entry : entries) {
            bool removed;
            if (entry.isSymLink())
                removed = removeLink(entry.absoluteFilePath());
            else if (entry.isDir())
                removed = removeFolderWithProgress(entry.absoluteFilePath(), nullptr, nullptr);
            else
                removed = QFile::remove(entry.absoluteFilePath());
            if (!removed)
                return false;
            progress.advance();
        }
        result = QDir().rmdir(clean);
    }
    return result;
}

qint64 folderSize(const QString &path, qint64 start, qint64 limit)
{
    qint64 sum = 0;
    if (path.isEmpty() || !QFileInfo(path).isDir())
        return 0;
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (entry.isDir())
            sum += folderSize(entry.absoluteFilePath(), start, limit);
        else
            sum += entry.size();
        if (start >= 0 && limit >= 0 && nowMs() - start > limit)
            return sum;
    }
    return sum;
}

QString fileSizeText(const QString &documentPath)
{
    qint64 size = 0;
    const QFileInfo document(documentPath);
    if (!documentPath.isEmpty() && document.exists()) {
        size = document.size();
        const QFileInfo images(document.absolutePath() + QLatin1Char('/') + document.baseName());
        if (images.exists() && !images.isFile())
            size += folderSize(images.absoluteFilePath(), nowMs(), kSizeWalkLimitMs);
    }
    return sizeToText(size);
}

void imageFileInfo(const QString &documentPath, QString *imageSizeText, int *imageCount,
                   QString *otherSizeText, int *otherCount)
{
    if (!imageSizeText || !imageCount || !otherSizeText || !otherCount)
        return;
    static const QStringList imageSuffixes = {
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
        QStringLiteral("bmp"), QStringLiteral("tif"),  QStringLiteral("tiff")};

    *imageCount = 0;
    *otherCount = 0;
    qint64 imageBytes = 0;
    qint64 otherBytes = 0;
    const QFileInfo document(documentPath);
    if (!documentPath.isEmpty() && document.exists()) {
        const QString folder = document.absolutePath() + QLatin1Char('/') + document.baseName();
        const QStringList names = QDir(folder).entryList(); // default listing, by name ignoring case
        for (const QString &name : names) {
            if (name == QLatin1String(".") || name == QLatin1String(".."))
                continue;
            const QFileInfo entry(folder + QLatin1Char('/') + name);
            if (imageSuffixes.contains(entry.suffix(), Qt::CaseSensitive)) {
                ++*imageCount;
                imageBytes += entry.size();
            } else {
                ++*otherCount;
                otherBytes += entry.size();
            }
        }
    }
    *imageSizeText = sizeToText(imageBytes);
    *otherSizeText = sizeToText(otherBytes);
}

QString sizeToText(qint64 count)
{
    static const char *const units[] = {"b", "Kb", "Mb"};
    constexpr int unitCount = 3;
    quint64 bytes = quint64(count);
    int index = 0;
    while (bytes >= 1024 && index + 1 < unitCount) {
        ++index;
        bytes = bytes / 1024 + (bytes % 1024 ? 1 : 0);
    }
    if (bytes >= 1024)
        return QString::number(double(bytes) / 1024.0, 'f', 2) + QStringLiteral("Gb");
    return QString::number(bytes) + QLatin1String(units[index]);
}

QString tempFolderPath()
{
    return tempFolder().path;
}

void cleanTempFolder()
{
    const TempFolder &folder = tempFolder();
    if (!folder.root.isEmpty()) {
        QDir().mkpath(QFileInfo(folder.root).path());
        if (!PlatformFolders::ensurePrivateFolder(folder.root))
            return;
    }
    if (!makePrivateFolder(folder.path))
        return;
    removeFolderFiles(folder.path + QLatin1Char('/'));
}

void removeFolderFiles(const QString &path)
{
    if (path.isEmpty())
        return;
    const QDir dir(path);
    if (!dir.exists())
        return;
    const QStringList names = dir.entryList(QStringList(QStringLiteral("*")));
    for (const QString &name : names) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        // unlink: a link goes, its target stays; a subfolder refuses and stays
        QFile::remove(dir.absoluteFilePath(name));
    }
}

void copyFolderContents(const QString &source, const QString &destination, bool overwrite)
{
    if (source.isEmpty() || destination.isEmpty())
        return;
    const QDir from(source);
    if (!from.exists() || foldersOverlap(source, destination))
        return;
    if (!QDir(destination).exists()) {
        const QFileInfo target(QDir::cleanPath(destination));
        QDir(target.path()).mkdir(target.fileName());
    }
    mergeFolder(source, destination, overwrite);
}

quint32 appVersion()
{
    return kAppVersion;
}

QString localDataFolder()
{
    return PlatformFolders::perUserDataFolder();
}
