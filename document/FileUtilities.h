#pragma once

#include "WaitMs.h" // waitMs, which the file helpers have always offered

#include <QString>
#include <QtGlobal>

#include <functional>

class CAppSettings;
class QFileInfo;
class QWidget;

// Folder walks, sizes, the program's temporary folder and a few process helpers.
//
// None of the walks follows a symbolic link: a link is removed or copied as a link,
// never entered, so a link to an outside folder cannot lose that folder's files and a
// link cycle cannot make a walk endless.

// Removes the folder and everything the walk lists in it (hidden and system entries
// are not listed, so a folder holding them stays and the result is false).
// True when nothing exists at the path.
bool removeFolderTree(const QString &path);

// What stopped a copy: the entry it could not make, and the system's words for why (empty
// where the system gave none).
struct CopyFailure
{
    QString path;
    QString reason;
    // The user stopped the copy with the progress window's Cancel (path: the destination).
    bool stopped = false;
};

// Replaces the destination folder by a copy of the source folder. With settings, a
// modal progress window parented to parent shows the work; its Cancel stops the copy after
// the entry in hand (false, with `failure` saying it was stopped; the partial copy is the
// caller's to remove). False on the first entry that cannot be copied, and without touching
// anything when one folder lies inside the other; `failure`, when given, then says where and
// why. Each folder it makes has the rights of the folder it copies (and its owner's).
// With `take`, only the entries it takes are copied (a folder not taken is not entered).
// With `copyFile`, each file is copied by it (same contract as copyFileTo) rather than by
// copyFileTo.
using FileCopyStep = std::function<bool(const QString &source, const QString &target, CopyFailure *failure)>;
bool copyFolderTree(const QString &source, const QString &destination, CAppSettings *settings,
                    QWidget *parent, CopyFailure *failure = nullptr,
                    const std::function<bool(const QFileInfo &)> &take = nullptr,
                    const FileCopyStep &copyFile = nullptr);

// Copies the file `source` to `target`, which must not exist yet, with the source's
// permissions. False when the copy cannot be made whole, `failure` saying why; nothing is
// left at `target` then. The copy is made under its name: only for a folder of the program's
// own that is put in place whole afterwards (a backup's work folder).
bool copyFileTo(const QString &source, const QString &target, CopyFailure *failure = nullptr);

// As copyFileTo, for a name the user keeps: the copy is made beside `target` and put there
// only once it is whole and on the disk, and only where the name is still free
// (CheckedFileWriter::copyToNewFile), so that a kill leaves nothing or the whole file there.
// Also a step for copyFolderTree.
bool copyFileWhole(const QString &source, const QString &target, CopyFailure *failure = nullptr);

// Removes the folder and everything in it, hidden and system entries included,
// optionally behind a progress window. True when nothing exists at the path.
bool removeFolderWithProgress(const QString &path, CAppSettings *settings, QWidget *parent);

// Bytes of the files under the folder. When start and limit (milliseconds since the
// epoch, and a duration) are both non-negative, the walk stops once more than limit
// has passed since start and answers the sum reached so far.
qint64 folderSize(const QString &path, qint64 start, qint64 limit);

// The size of a collection file together with its image folder, as text.
QString fileSizeText(const QString &documentPath);

// Sizes and counts of the image files and of the other entries of a collection's image
// folder. Does nothing when any out pointer is null.
void imageFileInfo(const QString &documentPath, QString *imageSizeText, int *imageCount,
                   QString *otherSizeText, int *otherCount);

// The byte count with its unit ("b", "Kb", "Mb", "Gb"), no space between. The count
// is taken as unsigned, so a negative one reads as a huge size.
QString sizeToText(qint64 bytes);

// The program's temporary folder "zttemp-files", private to the user (mode 0700).
// Computed once per process.
QString tempFolderPath();

// Empties the temporary folder of its files, or creates it. Never reaches outside it.
void cleanTempFolder();

// Deletes the files directly in a folder; subfolders and hidden files stay, failures
// are skipped.
void removeFolderFiles(const QString &path);

// Merges the source tree into the destination tree; without overwrite, files already
// at the destination are kept. Linked folders of the source are not entered and linked
// files are copied as links. A link inside the destination is never entered or written
// through: with overwrite a linked file is replaced by the copied file, a linked folder
// is skipped; without overwrite a link counts as an existing entry and stays.
void copyFolderContents(const QString &source, const QString &destination, bool overwrite);

// The program's version, packed as major << 16 | minor << 8 | patch.
quint32 appVersion();

// The user's local application data folder, created when missing.
QString localDataFolder();
