/*
 * Writes a table grid and its document as a static HTML site: an index table, the text of the item
 * pages, and the pictures they refer to. HtmlReportSite owns the target folder; makeFolders() has
 * to succeed first, since it fixes the canonical target that writes are checked against and loads
 * the record of files earlier runs wrote. HtmlReportIndex gathers its page in memory through
 * writeHead(), writeRow() and writeEnd(), while HtmlReportPages splits a template at its markers
 * and fills them from one item. Pictures of both go through the site, which notes what it made so
 * that removeOutput() can take a run back.
 */
#include "HtmlReportSite.h"

#include "CStorage.h"
#include "CheckedFileWriter.h"
#include "FileUtilities.h"
#include "GridRoles.h"
#include "HtmlText.h"
#include "ItemHtmlText.h"
#include "MapLink.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QTableWidget>
#include <QUrl>
#include <QVector>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using D = CDataFile;

namespace {

const QLatin1String kItems("items");
const QLatin1String kImages("items/images");
const QLatin1String kMarkerSplit("%%%");
const QLatin1String kMarkerStart("VAR");
const QLatin1String kHtmlReportSiteTemplateSuffix(".html");
const QLatin1String kHtmlReportSiteTagSeparator("; ");
const QChar kHtmlReportSiteBlackStar(0x2605);
const QLatin1String kWhiteStarReference("&#9734;");
// An Image List marker: VAR key, mode, (unused), width, height, prefix, name position, suffix.
constexpr int kImageMarkerParameters = 8;
// What is read of one picture of the store: its size is not what it gives (a planted link to
// one of the system's files says 0 and never ends). The store copies no larger file either.
constexpr qint64 kMaxImageFileBytes = qint64(64) * 1024 * 1024;

// The record of the site's own files: this line, then one line per file, the hexadecimal
// SHA-256 of its content, a blank and its path below the target.
const QByteArray kRecordFirstLine("Zentari HTML site files 1");
constexpr int kHashHexLength = 64;
// A record is read only up to this size (some hundred thousand files).
constexpr qint64 kMaxRecordBytes = 64 << 20;

// Blanks the page keeps after its first two lines.
const QString kLineGap = QString(13, QLatin1Char(' ')) + QLatin1String("\r\n");

// lstat() looks at the entry itself, so a link whose target is gone still counts as one. A path
// that cannot be examined gives false.
bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// `bytes` into a file beside `path`, renamed over it: a link at `path` is replaced, and a file
// that cannot be written whole leaves the one there as it was. On failure `reason` (when given)
// holds the system's words for it.
bool replaceFile(const QString &path, const QByteArray &bytes, QString *reason = nullptr)
{
    // A path that ends in a slash names no file. This refusal leaves `reason` as it was, for no
    // system call has failed.
    if (QFileInfo(path).fileName().isEmpty())
        return false;
    return CheckedFileWriter::writeFile(path, bytes, reason, CheckedFileWriter::ReplaceLink);
}

// Appends all of `bytes` to the open file; false with errno set when the system took less.
bool appendAll(int fd, const QByteArray &bytes)
{
    // One write() may take only part of the bytes, so the loop goes on from where the last one
    // stopped. An interrupted call is repeated; a write of 0 bytes sets no errno, so one is put
    // there for the caller to report.
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

bool sameContent(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    // The sizes come first: files of different length are told apart without reading either. After
    // that the contents are compared in pieces of 65536 bytes, and both files must end together.
    if (fa.size() != fb.size() || !openRegularFile(fa) || !openRegularFile(fb))
        return false;
    constexpr qint64 kChunk = 1 << 16;
    while (!fa.atEnd()) {
        if (fa.read(kChunk) != fb.read(kChunk))
            return false;
    }
    return fb.atEnd();
}

bool entryExists(const QString &path)
{
    // exists() follows links and says no for one that leads nowhere, yet the name is taken;
    // isLink() catches that case.
    return QFileInfo::exists(path) || isLink(path);
}

QByteArray hashOf(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// The hash of a regular file's content; empty when it cannot be read.
QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!openRegularFile(file))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // The error is checked as well, so that a hash over only part of a file is not taken for the
    // hash of the whole.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return QByteArray();
    return hash.result().toHex();
}

// A path as the record may hold it: relative, below the target, on one line.
bool isSitePath(const QString &relative)
{
    // "items/a.html" passes; "/items/a.html", "items//a.html" and "items/../a.html" do not. A line
    // break in a name would split its record line in two, so such a name cannot be recorded at
    // all.
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')) || relative.contains(QLatin1Char('\\'))
        || relative.contains(QLatin1Char('\n')) || relative.contains(QLatin1Char('\r')))
        return false;
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

bool isHashText(const QByteArray &text)
{
    if (text.size() != kHashHexLength)
        return false;
    for (const char c : text) {
        // Upper case digits are refused: toHex() writes lower case, and hashes are compared byte
        // by byte, so a line with "AB" could never match.
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

} // namespace

// Works without a site: no folder check, no record line and no question whose file it is. The
// caller has to settle beforehand whether `path` may be replaced.
bool writeTextFile(const QString &path, const QString &text)
{
    return replaceFile(path, text.toUtf8());
}

// ---- The site's folders and files ------------------------------------------------------

const QLatin1String HtmlReportSite::kRecordName("items/.site-files");

// cleanPath() drops a trailing slash, so that path() can put its own between target and name.
// Nothing is touched on disk until makeFolders().
HtmlReportSite::HtmlReportSite(const QString &target) : m_target(QDir::cleanPath(target))
{}

HtmlReportSite::~HtmlReportSite()
{
    // Lines are only appended while the site is written; here the record is rewritten as a whole,
    // with one line per file that still exists.
    saveRecord();
}

QString HtmlReportSite::path(const QString &relativePath) const
{
    // Only joins the two parts. Whether the result lies in the target, or may be written, is for
    // insideTarget() and mayReplace() to say.
    return m_target + QLatin1Char('/') + relativePath;
}

bool HtmlReportSite::insideTarget(const QString &folder) const
{
    // Empty until makeFolders() has found the target, so no folder counts as inside before that.
    if (m_canonicalTarget.isEmpty())
        return false;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // The slash matters: with the target "/a/site", the folder "/a/site2" begins with the same
    // characters but lies outside. Canonical paths have their links resolved, so a link inside the
    // target that leads elsewhere is refused; a folder that does not exist has an empty one and is
    // refused too.
    return !canonical.isEmpty()
           && (canonical == m_canonicalTarget || canonical.startsWith(m_canonicalTarget + QLatin1Char('/')));
}

bool HtmlReportSite::makeFolder(const QString &folder)
{
    // A link to a folder is accepted only if it ends inside the target. One that leads nowhere has
    // no canonical path and fails, instead of reaching mkdir().
    if (QFileInfo::exists(folder) || isLink(folder))
        return insideTarget(folder) && QFileInfo(folder).isDir();
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
        return noteFailure(folder, qt_error_string(errno));
    // Noted only when this run made it: removeOutput() tries to remove the folders on this list
    // and no others.
    m_createdFolders.append(folder);
    return insideTarget(folder);
}

bool HtmlReportSite::noteFailure(const QString &path, const QString &reason)
{
    // The first failure is kept and later ones do not overwrite it. The result is false in either
    // case, so that callers can return it directly.
    if (m_failedPath.isEmpty()) {
        m_failedPath = path;
        m_failureReason = reason;
    }
    return false;
}

bool HtmlReportSite::makeFolders()
{
    // The target and its missing parents, outermost first.
    QStringList missing;
    // Climbs from the target to the first entry that exists. For "/a/b/c" with only "/a" there,
    // the list becomes "/a/b", "/a/b/c", the order mkdir() needs. The parent of the root is the
    // root itself, which ends the climb.
    for (QString p = m_target; !p.isEmpty() && !QFileInfo::exists(p) && !isLink(p);) {
        missing.prepend(p);
        const QString parent = QFileInfo(p).path();
        if (parent == p)
            break;
        p = parent;
    }
    for (const QString &folder : qAsConst(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0)
            return noteFailure(folder, qt_error_string(errno));
        // Noted one by one, so that when a deeper folder fails the outer ones already made can
        // still be removed.
        m_createdFolders.append(folder);
    }
    // Has to wait until the folders stand, since a missing path has no canonical form, and has to
    // come before makeFolder(), whose insideTarget() check compares with it.
    m_canonicalTarget = QFileInfo(m_target).canonicalFilePath();
    if (m_canonicalTarget.isEmpty() || !QFileInfo(m_canonicalTarget).isDir())
        return false;
    if (!makeFolder(path(kItems)) || !makeFolder(path(kImages)))
        return false;
    // The record lies in the items folder, so it is read only after that folder is known to be
    // inside the target.
    loadRecord();
    return true;
}

// ---- Which files are the site's own ------------------------------------------------------

void HtmlReportSite::loadRecord()
{
    m_record.clear();
    m_recordedLines.clear();
    const QString file = path(kRecordName);
    if (!entryExists(file)) {
        m_recordState = NoRecord;
        return;
    }
    // Anything else under the record's name is the user's: it is neither read nor replaced.
    m_recordState = ForeignRecord;
    QFile record(file);
    if (isLink(file) || !openRegularFile(record))
        return;
    QByteArray bytes;
    if (!readBoundedFile(record, kMaxRecordBytes, &bytes))
        return;
    // split() gives at least one piece even for an empty file, so first() is valid here.
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.first() != kRecordFirstLine)
        return;
    m_recordState = OwnRecord;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        const QByteArray hash = line.left(kHashHexLength);
        const QString relative = QString::fromUtf8(line.mid(kHashHexLength + 1));
        // A line is 64 hexadecimal digits, a blank and a path. Blank lines, lines cut short and
        // paths that isSitePath() refuses are skipped without giving up the rest of the record.
        // The record never lists itself.
        if (line.size() > kHashHexLength && line.at(kHashHexLength) == ' ' && isHashText(hash) && isSitePath(relative)
            && relative != kRecordName) {
            // When a path has several lines the last one wins here, while the set of lines keeps
            // them all; isOwn() asks both.
            m_record.insert(relative, hash);
            m_recordedLines.insert(line);
        }
    }
}

void HtmlReportSite::saveRecord()
{
    // With nothing new to say the file stays as it is, and a foreign record is never written over.
    if (!m_recordChanged || m_recordState == ForeignRecord)
        return;
    const QString file = path(kRecordName);
    if (!insideTarget(QFileInfo(file).path()))
        return;
    // Files removed since (a cancelled run's) leave the record.
    QStringList names = m_record.keys();
    // Sorted, so that the same files give the same record whatever order the container yields its
    // keys in.
    names.sort();
    QByteArray bytes = kRecordFirstLine + '\n';
    // With no file left there is nothing to record: the site's own record is then removed instead
    // of being written with its first line alone.
    int kept = 0;
    for (const QString &relative : qAsConst(names)) {
        const QString entry = path(relative);
        if (isLink(entry) || !QFileInfo(entry).isFile())
            continue;
        bytes += m_record.value(relative) + ' ' + relative.toUtf8() + '\n';
        ++kept;
    }
    if (kept > 0)
        replaceFile(file, bytes);
    else if (m_recordState == OwnRecord)
        QFile::remove(file);
}

bool HtmlReportSite::appendToRecord(const QString &relativePath, const QByteArray &hash)
{
    // True here means only that nothing stands in the way of the write: a site with a foreign
    // record, or a path the record cannot hold, is written without a line. False is kept for a
    // record that should have taken the line and did not.
    if (m_recordState == ForeignRecord || !isSitePath(relativePath) || relativePath == kRecordName)
        return true;
    const QString file = path(kRecordName);
    if (!insideTarget(QFileInfo(file).path()))
        return true;
    // Each line starts on a line of its own: one cut short by a killed run spoils no other.
    QByteArray bytes = '\n' + hash + ' ' + relativePath.toUtf8() + '\n';
    // O_APPEND leaves the earlier lines alone, and O_NOFOLLOW makes the open fail when the
    // record's name has become a link.
    int flags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC;
    if (m_recordState == NoRecord) {
        // With O_EXCL the open fails if something took the name since loadRecord() found it free,
        // rather than writing into a file of unknown origin.
        flags |= O_CREAT | O_EXCL;
        // The first line is put in without a line end of its own: the line feed `bytes` begins
        // with closes it.
        bytes.prepend(kRecordFirstLine);
    }
    const int fd = ::open(QFile::encodeName(file).constData(), flags, 0666);
    if (fd < 0)
        return noteFailure(file, qt_error_string(errno));
    const bool appended = appendAll(fd, bytes);
    // Kept before close(), which may set errno itself.
    const int error = errno;
    ::close(fd);
    if (m_recordState == NoRecord) {
        // Set even when the append failed: the file exists from now on, and a second try with
        // O_EXCL could not open it. m_recordMade tells removeOutput() that the file is this run's.
        m_recordState = OwnRecord;
        m_recordMade = true;
    }
    return appended || noteFailure(file, qt_error_string(error));
}

bool HtmlReportSite::isOwn(const QString &relativePath) const
{
    const auto recorded = m_record.constFind(relativePath);
    // A path without a record entry is settled here, before its content is read and hashed.
    if (recorded == m_record.constEnd())
        return false;
    const QString file = path(relativePath);
    if (isLink(file) || !QFileInfo(file).isFile())
        return false;
    // A line a run killed before its rename names content the file never got: the file is
    // still the one an earlier line names.
    const QByteArray hash = fileHash(file);
    // A file the user has edited since no longer has a recorded hash and so counts as foreign. An
    // unreadable one gives an empty hash, which matches neither the entry nor a line, as both hold
    // 64 digits.
    return hash == recorded.value() || m_recordedLines.contains(hash + ' ' + relativePath.toUtf8());
}

bool HtmlReportSite::isOwnTree(const QString &relativePath) const
{
    const QString folder = path(relativePath);
    if (isLink(folder) || !QFileInfo(folder).isDir())
        return false;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo entry = it.fileInfo();
        // The iterator goes into real folders by itself, so only their contents are judged. A link
        // to a folder is not skipped: isOwn() refuses it, and with it the whole tree.
        if (entry.isDir() && !entry.isSymLink())
            continue;
        if (!isOwn(relativePath + QLatin1Char('/') + QDir(folder).relativeFilePath(it.filePath())))
            return false;
    }
    // Reached too when the folder holds no files at all: an empty folder counts as the site's own.
    return true;
}

void HtmlReportSite::recordTree(const QString &relativePath)
{
    const QString folder = path(relativePath);
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString relative = relativePath + QLatin1Char('/') + QDir(folder).relativeFilePath(it.filePath());
        // A link or an unreadable file gets no hash and no line. As long as a link stays in the
        // folder, isOwnTree() answers false for it.
        const QByteArray hash = it.fileInfo().isSymLink() ? QByteArray() : fileHash(it.filePath());
        if (!hash.isEmpty() && isSitePath(relative)) {
            appendToRecord(relative, hash);
            m_record.insert(relative, hash);
        }
    }
    m_recordChanged = true;
}

// Yes for a free name, for a folder (see below), for a path given to allowReplacing(), and for a
// file whose content the record knows. The last means hashing the whole file, so it is tried after
// the others.
bool HtmlReportSite::mayReplace(const QString &relativePath) const
{
    const QString file = path(relativePath);
    if (!entryExists(file))
        return true;
    // No file is written over a folder: that write fails on its own.
    if (!isLink(file) && QFileInfo(file).isDir())
        return true;
    return m_allowed.contains(relativePath) || isOwn(relativePath);
}

// Writes nothing, so it can be asked before a run starts. The paths it returns are in the form
// allowReplacing() takes.
QStringList HtmlReportSite::foreignFiles(const QStringList &relativePaths) const
{
    QStringList foreign;
    for (const QString &relative : relativePaths) {
        if (!mayReplace(relative))
            foreign.append(relative);
    }
    return foreign;
}

void HtmlReportSite::allowReplacing(const QStringList &relativePaths)
{
    // Matched by exact spelling: allowing "items/a.html" does nothing for "items//a.html", so the
    // paths must be written as writeFile() will get them.
    for (const QString &relative : relativePaths)
        m_allowed.insert(relative);
}

// ---- Writing -----------------------------------------------------------------------------

bool HtmlReportSite::writeFile(const QString &relativePath, const QByteArray &bytes)
{
    const QString file = path(relativePath);
    // Checked at each write, not once for the run, because the folders may change in between. The
    // reason stays empty: the refusal is the site's, not the system's.
    if (!insideTarget(QFileInfo(file).path()) || !mayReplace(relativePath))
        return noteFailure(file, QString());
    // On the record before it is in place: a run killed in between leaves a file the record
    // does not match (not the site's), never one of the site's the record does not know.
    const QByteArray hash = hashOf(bytes);
    if (!appendToRecord(relativePath, hash))
        return false;
    QString reason;
    if (!replaceFile(file, bytes, &reason))
        return noteFailure(file, reason);
    // A path written twice is listed once, so removeOutput() deletes it and calls back for it
    // once.
    if (!m_writtenSet.contains(file)) {
        m_writtenSet.insert(file);
        m_written.append(file);
    }
    if (isSitePath(relativePath)) {
        // Only now that the new content is in place: after a failed write the map still holds the
        // hash of the file that stayed.
        m_record.insert(relativePath, hash);
        m_recordChanged = true;
    }
    return true;
}

bool HtmlReportSite::writeText(const QString &relativePath, const QString &text)
{
    // As writeTextFile writes it.
    return writeFile(relativePath, text.toUtf8());
}

QString HtmlReportSite::writePicture(const QString &relativePath, const QImage &picture, const char *format)
{
    if (picture.isNull())
        return QString();
    // Fits the picture into a square of kPictureBox with its proportions kept: one twice as wide
    // as high fills the width and half the height. Small pictures are enlarged to it as well.
    const QImage fitted = picture.scaled(kPictureBox, kPictureBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!fitted.save(&buffer, format))
        return QString();
    const QFileInfo parts(relativePath);
    const QString folder = parts.path() + QLatin1Char('/');
    QString name = parts.fileName();
    // A file of an earlier run may be replaced and keeps its name; only a foreign one makes the
    // picture move on, from "thumb1_0.jpg" to "thumb1_0_1.jpg", then "thumb1_0_2.jpg". Names are
    // built from the first one, so the numbers do not pile up.
    for (int n = 1; !mayReplace(folder + name); ++n)
        name = parts.completeBaseName() + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') + parts.suffix();
    return writeFile(folder + name, bytes) ? name : QString();
}

// Gives the file name for the page to refer to, without a folder. If the picture cannot be copied
// that is the source's own name, so the page still gets a reference.
QString HtmlReportSite::copyImage(const QString &source)
{
    const QFileInfo from(source);
    const QString name = from.fileName();
    if (name.isEmpty() || !from.isFile())
        return name;
    const QString folder = path(kImages);
    if (!insideTarget(folder))
        return name;
    QString chosen = name;
    // Looks for a free name or for a file with the same content, whichever comes first. A picture
    // that several items use is thus stored once, while two different pictures called "photo.jpg"
    // become "photo.jpg" and "photo_1.jpg".
    for (int n = 1;; ++n) {
        const QString target = folder + QLatin1Char('/') + chosen;
        if (!entryExists(target))
            break;
        // A link there is the user's, never followed: the picture takes the next name.
        if (!isLink(target) && QFileInfo(target).isFile() && sameContent(source, target))
            return chosen;
        chosen = from.completeBaseName() + QLatin1Char('_') + QString::number(n)
                 + (from.suffix().isEmpty() ? QString() : QLatin1Char('.') + from.suffix());
    }
    QFile file(source);
    QByteArray bytes;
    // Read into memory rather than copied on disk, since writeFile() needs all the bytes to hash
    // them for the record.
    if (!openRegularFile(file) || !readBoundedFile(file, kMaxImageFileBytes, &bytes)
        || !writeFile(kImages + QLatin1Char('/') + chosen, bytes))
        return name;
    return chosen;
}

bool HtmlReportSite::copyTemplateFolder(const QString &source, const QString &name)
{
    // The name becomes one folder below items, so it must be a single path part: "." would mean
    // the items folder itself and ".." the target.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return false;
    if (!insideTarget(path(kItems)))
        return false;
    const QString relative = kItems + QLatin1Char('/') + name;
    const QString destination = path(relative);
    // The copy replaces the folder: only the site's own.
    if (entryExists(destination) && !isOwnTree(relative))
        return false;
    // Listed before the copy starts, so that removeOutput() also clears a tree that was only
    // partly copied.
    m_copiedTrees.append(destination);
    CopyFailure failure;
    // Each file is made beside its name and put there whole: a killed run leaves no cut file
    // in the site.
    if (!copyFolderTree(source, destination, nullptr, nullptr, &failure, nullptr, &copyFileWhole))
        return noteFailure(failure.path.isEmpty() ? destination : failure.path, failure.reason);
    // The hashes are taken from the copies, once the whole tree is there. Without these lines the
    // next run would find the folder foreign and refuse to replace it.
    recordTree(relative);
    return true;
}

void HtmlReportSite::removeOutput(const std::function<void()> &meanwhile)
{
    // Files go first, then the copied trees, the record and at last the folders: rmdir() removes
    // only an empty folder. `meanwhile` is called after each file so that the caller can do work
    // of its own during a long removal.
    for (int i = m_written.size() - 1; i >= 0; --i) {
        QFile::remove(m_written.at(i));
        if (meanwhile)
            meanwhile();
    }
    m_written.clear();
    m_writtenSet.clear();
    for (const QString &tree : qAsConst(m_copiedTrees)) {
        // The parent is checked, not the tree: what matters is that the entry about to be removed
        // still lies in the target.
        if (insideTarget(QFileInfo(tree).path()))
            removeFolderTree(tree);
    }
    m_copiedTrees.clear();
    // A record this run began holds nothing but what was just removed.
    if (m_recordMade) {
        // Must go before the folders, as the record would keep the items folder from being empty.
        // The state returns to NoRecord, so that a later append creates the file anew.
        QFile::remove(path(kRecordName));
        m_record.clear();
        m_recordedLines.clear();
        m_recordState = NoRecord;
        m_recordMade = false;
    }
    // Folders were noted from the outside in, so going backwards takes the innermost first. One
    // that holds anything else is left standing.
    for (int i = m_createdFolders.size() - 1; i >= 0; --i)
        QDir().rmdir(m_createdFolders.at(i));
    m_createdFolders.clear();
}

// ---- The index page ----------------------------------------------------------------------

const QLatin1String HtmlReportIndex::kNoImageName("thumb-noimage.png");

// The columns are worked out once, here: a column hidden or moved later does not change the page,
// and its head and rows agree.
HtmlReportIndex::HtmlReportIndex(const QTableWidget *grid, const CDataFile *document, CStorage *storage,
                                 HtmlReportSite *site)
    : m_grid(grid), m_document(document), m_storage(storage), m_site(site), m_columns(gridReportColumns(grid, document))
{}

QString HtmlReportIndex::cellText(const QString &text)
{
    // A no-break blank gives the cell, and the link writeRow() may put round it, something to
    // show.
    if (text.isEmpty())
        return QStringLiteral("&nbsp;");
    // The star is replaced after the escaping; the other way round the "&" of the reference would
    // itself be escaped and the page would show the text "&#9734;".
    return escapeHtmlText(text).replace(kHtmlReportSiteBlackStar, kWhiteStarReference);
}

void HtmlReportIndex::writeHead(const QImage &noImage)
{
    m_text += QLatin1String("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                            "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
    m_text += kLineGap;
    m_text += QLatin1String("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    m_text += kLineGap;
    m_text += QLatin1String("<head> <meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");
    m_text += QLatin1String("\r\n<title>") + escapeHtmlText(m_document ? m_document->doc.docName : QString())
              + QLatin1String("</title>");
    m_text += QLatin1String("\r\n<style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\nth {\r\n"
                            "padding: 4px 4px 4px 4px; } </style>");
    m_text += QLatin1String("</head>\r\n<body>\r\n<table rules=\"all\" border=\"1\" align=\"center\"><thead>");
    m_text += QLatin1String("\r\n<tr>");
    for (int c : qAsConst(m_columns.shown)) {
        m_text += QLatin1String("<th>");
        // A column without a header item still gets its empty cell, which keeps the head in step
        // with the rows below.
        if (const QTableWidgetItem *header = m_grid->horizontalHeaderItem(c))
            m_text += escapeHtmlText(header->text()).replace(kHtmlReportSiteBlackStar, kWhiteStarReference);
        m_text += QLatin1String("</th>");
    }
    m_text += QLatin1String("</tr></thead>\r\n<tbody>");
    // Written once, before the rows, because pictures() refers to it for each item without a
    // picture. The name returned may differ from kNoImageName when a foreign file holds that one.
    m_noImageName =
        m_site ? m_site->writePicture(QLatin1String("items/images/") + kNoImageName, noImage, "PNG") : QString();
    if (m_noImageName.isEmpty())
        m_noImageName = kNoImageName;
}

void HtmlReportIndex::writeRow(int row)
{
    const QTableWidgetItem *first = m_grid->item(row, 0);
    bool hasId = false;
    const int id = first ? first->data(GridRoles::ItemId).toInt(&hasId) : 0;
    // A row whose first cell carries no item id has no page to lead to, so it starts as already
    // linked and gets no anchor.
    bool linked = !hasId;
    m_text += QLatin1String("<tr>");
    for (int c : qAsConst(m_columns.shown)) {
        m_text += QLatin1String("<td>");
        if (const QTableWidgetItem *cell = m_grid->item(row, c)) {
            const QString content = c == m_columns.thumbnail ? pictures(row) : cellText(cell->text());
            // Only the first shown column that has a cell carries the link. A column without one
            // prints an empty cell and leaves the link to the next.
            if (!linked) {
                m_text += QLatin1String("<a href=\"items/item") + QString::number(id) + QLatin1String(".html\">")
                          + content + QLatin1String("</a>");
                linked = true;
            } else {
                m_text += content;
            }
        }
        m_text += QLatin1String("</td>");
    }
    m_text += QLatin1String("</tr>");
}

QString HtmlReportIndex::pictures(int row)
{
    const QTableWidgetItem *first = m_grid->item(row, 0);
    bool hasId = false;
    const int id = first ? first->data(GridRoles::ItemId).toInt(&hasId) : 0;
    const int record = hasId && m_document ? m_document->recordIndexById(id) : -1;
    // An item the document does not know gives no picture at all; the "no image" picture is for
    // known items without a readable one. A missing document ends here as well, since its record
    // is -1.
    if (record < 0 || record >= m_document->doc.records.size())
        return QString();
    const QLatin1String tagStart("<img src=\"items/images/");
    const QLatin1String tagEnd("\" hspace=\"1\" vspace=\"1\" />");
    QString out;
    const QList<QImage> icons = m_storage ? m_storage->recordThumbnails(record) : QList<QImage>();
    for (int i = 0; i < icons.size(); ++i) {
        // A cache file that could not be read gives no picture, not a broken one.
        if (icons.at(i).isNull())
            continue;
        // Record and position apart: record 1's picture 10 is not record 11's picture 0.
        const QString name = QStringLiteral("thumb%1_%2.jpg").arg(record).arg(i);
        const QString written =
            m_site ? m_site->writePicture(QLatin1String("items/images/") + name, icons.at(i), "JPG") : QString();
        // When the picture could not be written the tag still names it, so the row keeps its place
        // for it.
        out += tagStart + (written.isEmpty() ? name : written) + tagEnd;
    }
    if (out.isEmpty())
        out += tagStart + (m_noImageName.isEmpty() ? QString(kNoImageName) : m_noImageName) + tagEnd;
    return out;
}

void HtmlReportIndex::writeEnd()
{
    m_text += QLatin1String("\r\n</tbody></table>\r\n</body>\r\n</html>");
}

// ---- The item pages ----------------------------------------------------------------------

HtmlReportPages::HtmlReportPages(CDataFile *document, HtmlReportSite *site, const QString &page)
    : m_document(document), m_site(site), m_page(page)
{}

// Has to run before page(), as it changes the template text all pages are made from. On an early
// return the absolute references simply stay in place.
void HtmlReportPages::useTemplateFolder(const QString &templateName, const QString &templateFolder)
{
    if (templateName == QLatin1String("default") || templateFolder.isEmpty() || !m_site)
        return;
    QString name = templateName;
    // "blue.html" has its files in the folder "blue" beside it.
    name.remove(kHtmlReportSiteTemplateSuffix);
    // The name comes from the document: only a bare folder name inside the template folder, and
    // never the pictures' folder, which the copy would replace.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name == QLatin1String("images")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return;
    const QString canonicalFolder = QFileInfo(templateFolder).canonicalFilePath();
    const QString source = QDir::cleanPath(templateFolder + QLatin1Char('/') + name);
    const QString canonicalSource = QFileInfo(source).canonicalFilePath();
    // Compared by canonical path, so a link in the template folder that leads out of it is
    // refused. A missing source has an empty path and fails the same test.
    if (canonicalFolder.isEmpty() || !canonicalSource.startsWith(canonicalFolder + QLatin1Char('/'))
        || !QFileInfo(canonicalSource).isDir())
        return;
    if (!m_site->copyTemplateFolder(source, name))
        return;
    // The preview made the template's references absolute in exactly this form.
    QString folder = templateFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // Only after the copy has succeeded. Taking the folder's address away turns a reference to
    // "blue/style.css" below it into just that, which resolves from the items folder, where the
    // copy now lies.
    m_page.remove(escapeHtmlAttribute(localFileUrl(folder)), Qt::CaseSensitive);
}

QString HtmlReportPages::page(CDataFile::slinedata *record)
{
    // "a%%%VARname,1%%%b" gives "a", "VARname,1" and "b". The pieces are not told apart by
    // position: each goes through markerValue(), which hands plain text back as it is.
    QStringList parts = m_page.split(kMarkerSplit);
    QString out;
    out.reserve(m_page.size() + 1024);
    for (const QString &part : qAsConst(parts)) {
        bool keep = true;
        const QString value = markerValue(record, part, &keep);
        if (keep)
            out += value;
    }
    return out;
}

QString HtmlReportPages::markerValue(CDataFile::slinedata *record, const QString &part, bool *keep)
{
    if (!part.startsWith(kMarkerStart) || !m_document || !record)
        return part;
    const QList<D::sheaderdata> &header = m_document->doc.docHeader;
    int field = -1;
    for (int h = 0; h < header.size(); ++h) {
        // For the key "custom1" this is 10: "VARcustom1" and "VARcustom1,1" match, while
        // "VARcustom10" has a "0" where the comma should be.
        const int end = kMarkerStart.size() + header.at(h).key.size();
        // The whole first parameter is the key: "VARcustom10" is not "custom1"'s marker.
        if (part.midRef(kMarkerStart.size(), header.at(h).key.size()) == header.at(h).key
            && (part.size() == end || part.at(end) == QLatin1Char(','))) {
            field = h;
            break;
        }
    }
    // Text that happens to begin with "VAR", or a marker for a field this document lacks, stays in
    // the page, though without its "%%%".
    if (field < 0)
        return part;
    const D::sheaderdata &h = header.at(field);
    // The key may hold a ",": the parameters are counted after it.
    QStringList parameters{kMarkerStart + h.key};
    const int end = kMarkerStart.size() + h.key.size();
    // For the key "a,b" the piece "VARa,b,1" gives "VARa,b" and "1"; splitting the whole piece
    // would have taken "b" for the mode.
    if (part.size() > end)
        parameters += part.mid(end + 1).split(QLatin1Char(','));
    const QString mode = parameters.size() > 1 ? parameters.at(1) : QString();
    // Mode 0 asks for the caption and works for fields of every type, so it is settled before the
    // types part ways.
    if (mode == QLatin1String("0"))
        return escapeHtmlText(h.caption);
    // Image lists leave before the test for mode 1: they check their own parameters, and any mode
    // but 0 reaches them.
    if (h.type == D::FT_IMAGELIST)
        return imageListValue(record, field, parameters);
    if (mode != QLatin1String("1")) {
        *keep = false;
        return QString();
    }
    const QString &key = h.key;
    switch (h.type) {
    case D::FT_STRING:
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY:
        return escapeHtmlText(record->stringValue(field, h.type, key));
    case D::FT_NUMBER:
    case D::FT_INTEGER:
    case D::FT_FORMULA:
        return escapeHtmlText(m_document->fieldText(record, field, true, false));
    case D::FT_TIME:
        return escapeHtmlText(m_document->fieldText(record, field, false, false));
    case D::FT_DATE: {
        // The date is packed into one number: the year from bit 16 up, the month in bits 8 to 15,
        // the day in bits 0 to 7. 0x07E8030F gives 2024, 3 and 15.
        const int date = record->intValue(field, D::FT_DATE, key);
        return escapeHtmlText(
            formatDateText(date >> 16, (date >> 8) & 0xFF, date & 0xFF, m_document->doc.dateFormat.dateFormat));
    }
    case D::FT_TEXT:
        return textWithLinks(record->stringValue(field, D::FT_TEXT, key));
    case D::FT_TAGS: {
        QString tags;
        // Tags are stored as indexes into the field's list of values; one outside the list is
        // passed over. The separator follows each tag, the last included: "red; blue; ".
        for (const int tag : record->intList(field, D::FT_TAGS, key)) {
            if (tag >= 0 && tag < h.values.size())
                tags += escapeHtmlText(h.values.at(tag)) + kHtmlReportSiteTagSeparator;
        }
        return tags;
    }
    case D::FT_RATING:
        // Bounded on both sides, so a stored -2 gives no stars and a huge number cannot make a
        // huge string.
        return QString(qBound(0, record->intValue(field, D::FT_RATING, key), kMaxStars), QLatin1Char('*'));
    case D::FT_LOCATION: {
        const D::sfieldLocation point = record->locationField(field, key);
        // The address and the visible text are escaped separately, one for an attribute and one
        // for page text.
        return QLatin1String("<a href=\"") + escapeHtmlAttribute(locationMapUrl(point.latitude, point.longitude))
               + QLatin1String("\">") + escapeHtmlText(m_document->fieldText(record, field, false, false))
               + QLatin1String("</a>");
    }
    default:
        // Icons, Authors and the unused types have no value to show: the marker goes.
        *keep = false;
        return QString();
    }
}

QString HtmlReportPages::imageListValue(CDataFile::slinedata *record, int field, const QStringList &parameters)
{
    const D::sheaderdata &h = m_document->doc.docHeader.at(field);
    const QList<idNameImg> images = record->imageList(field, h.key);
    CStorage *store = m_document->storage;
    // The count must be exact: "VARpics,1,,120,90,<p>,top,</p>" has its eight. A comma inside the
    // prefix or suffix would make nine, and the marker then yields nothing.
    if (images.isEmpty() || parameters.size() != kImageMarkerParameters || !store)
        return QString();
    // Width and height land inside a style attribute and are escaped for it. Prefix and suffix are
    // markup of the template and go in as they are.
    const QString width = escapeHtmlAttribute(parameters.at(3));
    const QString height = escapeHtmlAttribute(parameters.at(4));
    const QString &prefix = parameters.at(5);
    const QString &namePosition = parameters.at(6);
    const QString &suffix = parameters.at(7);
    QString out;
    for (const idNameImg &image : images) {
        const QString source = store->imageFilePath(image.id);
        const QString fileName = m_site ? m_site->copyImage(source) : QFileInfo(source).fileName();
        // Relative to the item page, which lies in the items folder beside "images".
        const QString src = escapeHtmlAttribute(QLatin1String("images/") + fileName);
        const QString name = escapeHtmlText(image.name);
        // The name goes above the picture for "top" and after it for "bottom"; with any other word
        // it is not shown.
        if (namePosition == QLatin1String("top"))
            out += name + QLatin1String("<br>");
        out += prefix + QLatin1String("<div class=\"thumbnail\">");
        out += prefix + QLatin1String("<span><img style=\"max-width: 550px; max-height: 350px;\" ");
        out += QLatin1String("src=\"") + src + QLatin1String("\" /></span>");
        out += QLatin1String("<a target=\"_blank\" href=\"") + src + QLatin1String("\">");
        out += QLatin1String("<img style=\"max-width: ") + width + QLatin1String("px; max-height: ") + height
               + QLatin1String("px;\" src=\"") + src + QLatin1String("\" /></a>") + QLatin1String("</div>");
        if (namePosition == QLatin1String("bottom"))
            out += name;
        out += suffix;
    }
    return out;
}

QString HtmlReportPages::textWithLinks(const QString &stored)
{
    // Sanitised first: the anchors written here are the only markup added after it.
    return textWithLinkAnchors(sanitizeTextHtml(stored), false);
}
