#include "CCollector.h"

#include "AppLogging.h"
#include "AweasomeAction.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CProgressDialog.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "CheckedFileWriter.h"
#include "FileUtilities.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QSet>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

const QString kCollectorSaveExtension = QStringLiteral(".znt");
// Characters a collection name may not carry: they are not allowed in Windows file names,
// and a full stop would cut the name short where the image folder's name is taken from it.
const QString kBadNameCharacters = QStringLiteral("*|:\"<>?/.");
const qint64 kMsPerMinute = 60000;

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Two paths name the same entry (as far as the file system can tell: a missing entry is
// compared by its absolute path).
bool samePath(const QString &a, const QString &b)
{
    const QFileInfo x(a);
    const QFileInfo y(b);
    if (x.exists() && y.exists())
        return x.canonicalFilePath() == y.canonicalFilePath();
    return QDir::cleanPath(x.absoluteFilePath()) == QDir::cleanPath(y.absoluteFilePath());
}

// Something (a file, a folder, a link, even one to nothing) is under the name.
bool entryExists(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// The rights (permission bits) of what `path` stands for, through links; -1 where nothing is.
int rightsOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Where the name is a link that a save follows, the file written, for the question and the
// status line; empty where the name is the file.
QString linkedTarget(const QString &name)
{
    const QString file = CheckedFileWriter::linkedFile(name);
    return file == QFileInfo(name).absoluteFilePath() ? QString() : file;
}

// "...done" of a save, naming the file written where the name is a link.
QString doneText(const QString &text, const QString &name, const QString &done)
{
    const QString target = linkedTarget(name);
    return text + done
        + (target.isEmpty() ? QString()
                            : QLatin1Char(' ') + translateText(QStringLiteral("(through the link to %1)"))
                                                      .arg(QDir::toNativeSeparators(target)));
}

// A picture of the copy: a new file in the work folder, with the original's mode and owner from
// its first byte, on the disk before the copy counts as whole.
bool copyPicture(const QString &source, const QString &target, CopyFailure *failure, bool *stopped)
{
    CheckedFileWriter::Failure why;
    if (CheckedFileWriter::writeCopy(source, source, target, &why))
        return true;
    *stopped = why.stopped;
    if (failure) {
        failure->path = why.path;
        failure->reason = why.reason;
    }
    return false;
}

} // namespace

// ---- Saving ----------------------------------------------------------------------------

void CCollector::OnSaveDoc()
{
    qCDebug(ztApp) << "void CCollector::OnSaveDoc()";
    if (datafile->isEmpty())
        return;
    // What fast edit holds is part of the collection the user saves.
    writePendingFastEdit();
    stopAutoSave();
    const QString text = translateText(QStringLiteral("Saving database..."));
    stat->addMessage(text);
    if (saveDocument(false))
        stat->showMessage(doneText(text, datafile->openDocumentPath(), translateText(QStringLiteral("done"))));
    restartAutoSave();
}

void CCollector::OnSaveTemplate()
{
    OnSaveCopy(true);
}

void CCollector::storeSortAndCategory()
{
    if (catList)
        datafile->doc.viewAction = qMax(0, catList->chosenMenuIndex());
    if (gridHeader) {
        // No sort indicator (-1) is stored as the first column rather than as a column far
        // past the last.
        const int column = qMax(0, gridHeader->sortIndicatorSection()) & CDataFile::sdocdata::SORT_COLUMN_MASK;
        const bool descending = gridHeader->sortIndicatorOrder() == Qt::DescendingOrder;
        datafile->doc.sortState = column | (descending ? CDataFile::sdocdata::SORT_DESCENDING : 0);
    }
}

void CCollector::storeViewState()
{
    const QList<int> outer = outerSplitter->sizes();
    const QList<int> inner = innerSplitter->sizes();
    // Splitters that do not hold their two panes have no sizes worth keeping; the stored
    // ones stay.
    if (outer.size() == 2 && inner.size() == 2) {
        datafile->doc.props.insert(
            QStringLiteral("Geometry"),
            QStringLiteral("%1#%2#%3#%4").arg(outer[0]).arg(outer[1]).arg(inner[0]).arg(inner[1]));
    }
    datafile->doc.props.insert(QStringLiteral("StyleID"), QString::number(settings->appstyle->schemeIndex));
    datafile->doc.thumbSize = quint8(thumbSize & 0xFF);
    storeSortAndCategory();
}

void CCollector::reportSaveFailure(const QString &path, const QString &reason)
{
    const QString message = translateText(QStringLiteral("Can't save DB!"));
    qCWarning(ztApp).noquote() << message << path << reason;
    stat->showMessage(message);
    QString text = message;
    for (const QString &line : {QDir::toNativeSeparators(path), reason}) {
        if (!line.isEmpty())
            text += QLatin1Char('\n') + line;
    }
    showInfoBox(translateText(QStringLiteral("Error")), text, settings, this);
}

bool CCollector::saveDocument(bool asTemplate, int newFileMode, CProgressDialog *progress)
{
    const QString name = datafile->currentFileName();
    const QString folder = withoutTrailingSlash(datafile->currentFolder());
    if (name.isEmpty() || folder.isEmpty()) {
        if (asTemplate)
            restoreIdentity(templateStash);
        return false;
    }

    // The file holds what the formulas give for the values it holds.
    recalcChangedFormulas();
    const QString target = folder + QLatin1Char('/') + name;
    const auto fail = [&](const QString &path, const QString &reason) {
        if (progress)
            progress->hide();
        if (asTemplate)
            restoreIdentity(templateStash);
        reportSaveFailure(path, reason);
        return false;
    };

    QDir().mkpath(folder);
    // Through a link to the file it points to: the link stays, and the new file ("<name>.tmp")
    // and the previous version ("<name>.000") lie beside the file that is replaced. The new file
    // shows to no one the collection does not show to, from its first byte on.
    CheckedFileWriter out(target, CheckedFileWriter::FollowLink, CheckedFileWriter::KeepPrevious);
    const QString file = out.finalPath();
    if (samePath(file, fileReadFrom))
        out.setModeWhenMissing(fileModeAtRead);
    else if (newFileMode >= 0)
        out.setModeWhenMissing(newFileMode);
    if (!out.open())
        return fail(out.failurePath(), out.failure());

    storeViewState();
    datafile->countSave();

    QDataStream stream(&out);
    stream.setVersion(QDataStream::Qt_4_6);
    const bool written = datafile->save(stream, QDir(folder).absolutePath() + QLatin1Char('/'), target, asTemplate,
                                        false, file == QFileInfo(target).absoluteFilePath() ? QString() : file,
                                        progress)
                         && stream.status() == QDataStream::Ok;
    // The good file becomes the previous version only once the new one is complete and on the
    // disk, and the name holds one of them at every moment.
    if (!written || !out.commit()) {
        // A save that stopped without a word of the system's names its new file.
        const bool unexplained = out.failure().isEmpty() && !out.stopped() && out.isOpen();
        const QString path = unexplained ? out.temporaryPath() : out.failurePath();
        const QString reason = out.failure();
        out.cancel();
        return fail(path, reason);
    }

    if (asTemplate) {
        restoreIdentity(templateStash);
    } else {
        datafile->modified = false;
        // The file now names the pictures imports stored.
        if (m_pStorage)
            m_pStorage->unsavedImagesKept();
        // What a later failed open returns to.
        lastGoodIdentity = currentIdentity();
        hasLastGoodIdentity = true;
    }
    return true;
}

CCollector::DocumentIdentity CCollector::currentIdentity() const
{
    DocumentIdentity id;
    id.fileName = datafile->currentFileName();
    id.folder = datafile->currentFolder();
    id.baseName = datafile->doc.fileName;
    id.documentFolder = datafile->documentFolder;
    id.cfuid = datafile->doc.cfuid;
    id.docName = datafile->doc.docName;
    id.imagesPath = m_pStorage->imageSettings.imagesPath();
    id.cachePath = m_pStorage->imageSettings.cachePath();
    return id;
}

void CCollector::restoreIdentity(const DocumentIdentity &identity)
{
    datafile->setCurrentFileName(identity.fileName);
    datafile->setCurrentFolder(identity.folder);
    datafile->doc.fileName = identity.baseName;
    datafile->documentFolder = identity.documentFolder;
    datafile->doc.cfuid = identity.cfuid;
    datafile->doc.docName = identity.docName;
    m_pStorage->imageSettings.setImagesPath(identity.imagesPath);
    m_pStorage->imageSettings.setCachePath(identity.cachePath);
}

QString CCollector::chooseCopyPath(bool isTemplate)
{
    const QString caption = translateText(isTemplate ? QStringLiteral("Save Template") : QStringLiteral("Save as"));
    QString start = settings->documentsFolder();
    start.chop(1);
    const QString filter =
        translateText(QStringLiteral("Zentari Files")) + QStringLiteral(" (*") + kCollectorSaveExtension + QLatin1Char(')');
    const QString chosen = ModalSeam::saveFileName(this, caption, start, filter);
    qCDebug(ztApp).noquote() << "sfileName  " << chosen;
    if (chosen.isEmpty())
        return QString();

    // A bare name from a chooser that gives one belongs in the folder it started in.
    QStringList parts = QDir(start).absoluteFilePath(chosen).split(QLatin1Char('/'));
    QString name = parts.takeLast();
    // The dialog adds no extension here, so only a typed ".znt" is taken off.
    if (name.endsWith(kCollectorSaveExtension))
        name.chop(kCollectorSaveExtension.size());
    for (QChar &c : name) {
        if (kBadNameCharacters.contains(c))
            c = QLatin1Char('_');
    }
    if (name.isEmpty())
        return QString();
    // Each collection gets a folder of its own, named like its file, holding the file and
    // its image folder.
    const QString box = parts.join(QLatin1Char('/')) + QLatin1Char('/') + name + kCollectorSaveExtension;
    const QString path = box + QLatin1Char('/') + name + kCollectorSaveExtension;
    const QString images = box + QLatin1Char('/') + name;

    // Over the open collection its images would be copied onto themselves and lost.
    const QString openFile =
        withoutTrailingSlash(datafile->currentFolder()) + QLatin1Char('/') + datafile->currentFileName();
    if (samePath(path, openFile) || samePath(images, withoutTrailingSlash(m_pStorage->imageSettings.imagesPath()))) {
        showInfoBox(translateText(QStringLiteral("Error")),
                    translateText(QStringLiteral("This collection is open and can't be replaced:")) + QLatin1Char('\n')
                        + path,
                    settings, this);
        return QString();
    }
    // A copy empties the image folder it copies into: nothing of another collection goes
    // without asking.
    if (QFileInfo::exists(path) || QFileInfo::exists(images)) {
        // Through a link the file it points to is replaced, with the picture folder beside it.
        const QString target = linkedTarget(path);
        const int answer = askQuestion(translateText(QStringLiteral("Warning")),
                                       translateText(QStringLiteral("A collection of this name exists. Replace it?"))
                                           + QLatin1Char('\n') + path
                                           + (target.isEmpty() ? QString()
                                                               : QLatin1Char('\n')
                                                      + translateText(QStringLiteral("This name is a link to:"))
                                                      + QLatin1Char('\n') + QDir::toNativeSeparators(target)),
                                       settings, this);
        if (answer != 0)
            return QString();
    }
    return path;
}

void CCollector::OnSaveCopy(bool isTemplate)
{
    if (datafile->isEmpty())
        return;
    writePendingFastEdit();
    // A modal dialog and a rewrite: an autosave inside the image copy would write the copy
    // before it is complete.
    stopAutoSave();
    const QString path = chooseCopyPath(isTemplate);
    if (path.isEmpty()) {
        restartAutoSave();
        return;
    }

    const DocumentIdentity original = currentIdentity();
    if (isTemplate)
        templateStash = original;
    const QFileInfo copy(path);
    datafile->setCurrentFileName(copy.fileName());
    datafile->setCurrentFolder(copy.absolutePath());
    datafile->doc.cfuid = CDataFile::newCollectionId();
    datafile->doc.docName +=
        QLatin1Char(' ') + translateText(isTemplate ? QStringLiteral("Template") : QStringLiteral("New"));

    const QString text = translateText(QStringLiteral("Saving database..."));
    stat->addMessage(text);
    const QString images = copy.absolutePath() + QLatin1Char('/') + copy.completeBaseName();
    const QString oldImages = isTemplate ? QString() : withoutTrailingSlash(original.imagesPath);
    // The copy shows no one more than the collection it is made from: its file has the
    // collection file's rights, its folders those of the picture folder (see copyFolderTree).
    const QString originalFile = withoutTrailingSlash(original.folder) + QLatin1Char('/') + original.fileName;
    int fileMode = rightsOf(originalFile);
    if (fileMode < 0 && fileModeAtRead >= 0 && samePath(CheckedFileWriter::linkedFile(originalFile), fileReadFrom))
        fileMode = fileModeAtRead & 0777;
    const int pictureFolderMode = rightsOf(withoutTrailingSlash(original.imagesPath));
    bool saved = true;
    if (!isTemplate && (entryExists(path) || entryExists(images))) {
        bool stopped = false;
        saved = saveCopyOver(path, originalFile, oldImages, fileMode, &stopped);
        if (stopped) {
            // As a killed program leaves it.
            restoreIdentity(original);
            restartAutoSave();
            return;
        }
    } else {
        const QString box = copy.absolutePath();
        const bool boxExisted = entryExists(box);
        // The copy's folders show no one more than the picture folder it copies does.
        const mode_t folderMode = pictureFolderMode >= 0 ? mode_t(pictureFolderMode) | S_IRWXU : mode_t(0777);
        if (!boxExisted) {
            QDir().mkpath(QFileInfo(box).path());
            ::mkdir(QFile::encodeName(box).constData(), folderMode);
        }
        // A copy's picture folder is made by this copy or it is another's: a second Save as to
        // the same new name at the same moment made it first, and this one stops before it puts
        // anything into it or takes anything out of it. A template copies no picture.
        errno = 0;
        const bool madeImages = ::mkdir(QFile::encodeName(images).constData(), folderMode) == 0;
        if (!madeImages && !isTemplate) {
            saved = false;
            reportSaveFailure(images, qt_error_string(errno ? errno : EEXIST));
        }
        CopyFailure failure;
        // Each picture lands whole under its name or not at all, as in a copy over a collection,
        // and never over a file that came under its name meanwhile.
        bool stopped = false;
        QStringList madePictures;
        const auto picture = [&stopped, &madePictures](const QString &source, const QString &target, CopyFailure *why) {
            QString reason;
            if (CheckedFileWriter::copyToNewFile(source, target, &reason, &stopped)) {
                madePictures.append(target);
                return true;
            }
            if (why) {
                why->path = target;
                why->reason = reason;
            }
            return false;
        };
        if (saved && !oldImages.isEmpty() && QFileInfo(oldImages).isDir()
            && !copyFolderTree(oldImages, images, settings, this, &failure, nullptr, picture)) {
            if (stopped) {
                // As a killed program leaves it.
                restoreIdentity(original);
                restartAutoSave();
                return;
            }
            saved = false;
            reportSaveFailure(failure.path.isEmpty() ? images : failure.path, failure.reason);
        }
        saved = saved && saveDocument(isTemplate, fileMode);
        if (!saved) {
            // What this copy made goes, and only that: the pictures it put, then the folders
            // it made once they are empty (rmdir leaves one with content, another's as well).
            for (const QString &made : qAsConst(madePictures))
                QFile::remove(made);
            QSet<QString> below;
            for (const QString &made : qAsConst(madePictures)) {
                for (QString folder = QFileInfo(made).path(); folder.size() > images.size() && !below.contains(folder);
                     folder = QFileInfo(folder).path())
                    below.insert(folder);
            }
            // The deepest first.
            QStringList folders = below.values();
            std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
            for (const QString &folder : qAsConst(folders))
                QDir().rmdir(folder);
            if (madeImages)
                QDir().rmdir(images);
            if (!boxExisted)
                QDir().rmdir(box);
        }
    }
    // A template, and a copy that could not be written, leave the open collection as it was.
    if (isTemplate || !saved)
        restoreIdentity(original);
    if (saved) {
        stat->showMessage(doneText(text, path, translateText(QStringLiteral("done"))));
        update();
        if (!isTemplate)
            settings->addRecentDocument(path, true);
    }
    restartAutoSave();
}

bool CCollector::saveCopyOver(const QString &path, const QString &from, const QString &oldImages, int fileMode,
                              bool *stopped)
{
    const QFileInfo copy(path);
    const QString box = copy.absolutePath();
    // Ends first what an earlier Save as or restore of this collection left beside it.
    CDataFile::CopySwap swap(CDataFile::CopySwap::SaveAs, path, from, settings);
    QString reason;
    if (!swap.begin(&reason)) {
        reportSaveFailure(path, reason);
        return false;
    }
    const QString work = swap.workFolder();
    const QString newImages = swap.stagedImages();

    // 1. The copy, whole, beside the collection: its pictures, then its file.
    CopyFailure failure;
    const auto picture = [stopped](const QString &source, const QString &target, CopyFailure *why) {
        return copyPicture(source, target, why, stopped);
    };
    errno = 0;
    const bool picturesCopied = oldImages.isEmpty() || !QFileInfo(oldImages).isDir()
        ? QDir().mkdir(newImages)
        : copyFolderTree(oldImages, newImages, settings, this, &failure, nullptr, picture);
    if (*stopped) {
        swap.leaveAsKilled();
        return false;
    }
    if (!picturesCopied) {
        reportSaveFailure(failure.path.isEmpty() ? newImages : failure.path,
                          failure.reason.isEmpty() ? qt_error_string(errno) : failure.reason);
        return false;
    }
    // The pictures' names are on the disk before they are swapped in.
    if (!CheckedFileWriter::syncFolder(newImages)) {
        reportSaveFailure(newImages, qt_error_string(errno));
        return false;
    }
    const DocumentIdentity before = lastGoodIdentity;
    const bool hadGood = hasLastGoodIdentity;
    const bool wasModified = datafile->modified;
    datafile->setCurrentFolder(work);
    const auto undoSave = [&] {
        datafile->modified = wasModified;
        lastGoodIdentity = before;
        hasLastGoodIdentity = hadGood;
    };
    // A save that failed has said why; the copy's file then takes the name the swap moves.
    const QString savedFile = work + QLatin1Char('/') + copy.fileName();
    if (!saveDocument(false, fileMode) || !CheckedFileWriter::renameToFreeName(savedFile, swap.stagedFile())) {
        const int error = errno;
        undoSave();
        if (QFileInfo::exists(savedFile))
            reportSaveFailure(savedFile, qt_error_string(error));
        return false;
    }

    // The save makes the picture folder beside its file where there is none: an empty one.
    QDir(work).rmdir(copy.completeBaseName());

    // 2. The swap: the collection's pictures aside, the copy's in their place, then the file in
    // one rename that keeps the replaced one as the previous version.
    switch (swap.swap(&reason)) {
    case CDataFile::CopySwap::Swapped:
        break;
    case CDataFile::CopySwap::Stopped:
        *stopped = true;
        return false;
    case CDataFile::CopySwap::Undone:
        undoSave();
        reportSaveFailure(path, reason);
        return false;
    case CDataFile::CopySwap::Kept:
        // The message named the folder that keeps what was replaced.
        undoSave();
        return false;
    }
    // The copy is in place, but until the folder's entries are on the disk its lasting is not
    // made sure of: a failure all the same, and the open collection stays the one saved from.
    const QString swapped = QFileInfo(CheckedFileWriter::linkedFile(path)).absolutePath();
    if (!CheckedFileWriter::syncFolder(swapped)) {
        const int error = errno;
        undoSave();
        reportSaveFailure(swapped, qt_error_string(error));
        return false;
    }

    // 3. The open collection is the copy in its place.
    DocumentIdentity placed = currentIdentity();
    placed.folder = box;
    placed.documentFolder = box + QLatin1Char('/');
    // Through a link the pictures are those beside the file it leads to, as an open takes them.
    placed.imagesPath = CDataFile::imageFolderOf(path) + QLatin1Char('/');
    restoreIdentity(placed);
    lastGoodIdentity = placed;
    hasLastGoodIdentity = true;
    return true;
}

// ---- Autosave --------------------------------------------------------------------------

namespace {

int autoSavePeriod(const CAppSettings *settings)
{
    const qint64 ms = qint64(settings->autosaveMinutes) * kMsPerMinute;
    return int(qBound<qint64>(0, ms, INT_MAX));
}

} // namespace

void CCollector::OnSaveAfterClosing()
{
    datafile->saveDue = true;
}

void CCollector::OnAutoSave()
{
    // A timeout while this save's own message box is open: the due flag stays set and the
    // next timeout saves.
    if (autoSaveRunning)
        return;
    autoSaveRunning = true;
    datafile->saveDue = false;
    // Fast edit holds autosave off while its form is on screen; a form put away with typing in
    // it is written before the save, and marks the collection only where it changed a value.
    writePendingFastEdit();
    const QString text = translateText(QStringLiteral("Auto saving..."));
    stat->addMessage(text);
    // Only what is unsaved is written: a save of an unchanged collection would make its file
    // the previous version and so throw away the one before the last change.
    const bool saved = datafile->hasNoRecords() || !datafile->modified || saveDocument(false);
    if (saved)
        stat->showMessage(doneText(text, datafile->openDocumentPath(), QStringLiteral("done")));
    update();
    autoSaveRunning = false;
}

void CCollector::stopAutoSave()
{
    ++autoSaveSuspensions;
    if (autoSaveTimer)
        disconnect(autoSaveTimer, &QTimer::timeout, this, &CCollector::OnAutoSave);
}

void CCollector::restartAutoSave()
{
    if (!autoSaveTimer)
        return;
    if (autoSaveSuspensions > 0)
        --autoSaveSuspensions;
    // A later start's document that came during the command is opened once it has returned.
    if (!handOffWaiting.isEmpty() && !handOffMustWait())
        QTimer::singleShot(0, this, &CCollector::takeWaitingHandOffs);
    if (autoSaveSuspensions > 0)
        return;

    // Exactly one connection, made after the one to OnSaveAfterClosing so that a timeout
    // marks the save due before it saves.
    disconnect(autoSaveTimer, &QTimer::timeout, this, &CCollector::OnAutoSave);
    connect(autoSaveTimer, &QTimer::timeout, this, &CCollector::OnAutoSave);

    const int period = autoSavePeriod(settings);
    if (period <= 0) {
        autoSaveTimer->stop();
        datafile->saveDue = false;
        return;
    }
    if (datafile->saveDue) {
        autoSaveTimer->start(period);
        OnAutoSave();
        return;
    }
    // A running timer keeps its phase unless the period changed.
    if (!autoSaveTimer->isActive() || autoSaveTimer->interval() != period)
        autoSaveTimer->start(period);
}
