#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>

// The one way the program rewrites a file. The new content goes to a file beside the target,
// written straight through to the system so that every write that falls short is seen with the
// system's reason; commit() then puts it on the disk (fsync), renames it over the target in one
// step and syncs the folder. Until that rename the target holds what it held; a writer dropped
// or cancelled before it removes its file.
//
// Its names: the file beside the target is ".<name>.<six hexadecimal digits>.part"; a collection
// file, whose save keeps the previous version (KeepPrevious), is written under a name only that
// save knows, "<name>.<six hexadecimal digits>.tmp", and the file it replaces is kept as
// "<name>.000" (replaceKeepingPrevious). Those are what a save cut off leaves for the next open
// to offer (leftoverCopies). The ".part" files a killed writer left are removed by a later write
// of the same target: its own names only, regular files of this user, none a living writer holds.
// A folder is looked through for them once a session, at the first write into it, so that a job
// writing many files into one folder pays nothing per file for it; part files another process
// leaves there afterwards go in the next session. The next save of a collection removes the files
// a killed save of it left. A writer holds its file locked while it lives; a collection's save
// that finds another save's file held gives way with the reason (busyText). Each commits only the
// file it made, and a save only over the file it kept as the previous version: where another save
// put its own under the name first, or right after, that one is the save and this one gives way
// with the reason.
// Where the file system keeps no locks, files are written without them, and a part file or a
// save's file there counts as a killed writer's once nothing has written to it for twelve hours.
//
// Only a regular file the user may write is replaced: a read-only file, and a name that stands
// for no regular file (a device, a pipe, directly or through a link, a link to nothing), are
// refused with the reason.
//
// A link is followed (FollowLink) only where it is the user's: every link on the way to the
// file, in the name's folders and in the name's own chain of links, must belong to the program's
// user or to the system (root). Another user's link is refused with the reason, and nothing is
// written. Whoever may write in a folder may put a link there, and one of another user's could
// point at any file of this user's, which this user may write and its maker may not; so unlike
// the system's rule for sticky shared folders, neither the folder's owner nor its mode makes
// another user's link one to follow. A collection's own file is saved whatever its mode, which it keeps. The new file is
// its creator's alone until it has the mode it ends with, never wider than the target's.
//
// Streams work on it as on any device: QDataStream writes through at once; a QTextStream keeps
// its own buffer, which its flush() must pass on before commit(). After the first write that
// fails every later one fails too, and commit() refuses, so a cut-short file is never put in
// place.
//
// A library that writes to a file name of its own (QPrinter's PDFs) is given temporaryPath() of
// an open writer, and commit() follows once the file is checked (app/PdfOutputFile); a file made
// another way beside the target is put in place by putInPlace().
class CheckedFileWriter : public QIODevice
{
public:
    // The steps of a write, in their order.
    enum Step {
        StepOpen,         // the new file has just been created (not yet given the target's mode and owner)
        StepWrite,        // a write of content
        StepSync,         // the content reaches the disk
        StepLinkPrevious, // keeping the previous version: the file under the name gets a second name
        StepCopyPrevious, // where no such link can be made: a copy of it instead
        StepKeepPrevious, // that second name replaces the old previous version
        StepRename,       // the new file is renamed over the target
        StepSyncFolder,   // the folder's entries reach the disk after the rename
    };
    // What a test lets a step do: 0 runs it, an errno value makes it fail with that error as
    // the system would (ENOSPC for a full disk), kStop stops the write there as if the process
    // were killed (nothing after it runs, nothing is cleaned up). The target names the file
    // being written.
    static constexpr int kStop = -1;
    using StepHook = std::function<int(Step step, const QString &target)>;
    // Installs a hook (an empty one removes it); returns the previous one.
    static StepHook setStepHook(StepHook hook);

    // What a symbolic link under the target's name gets: the new content in the file it points
    // to (the link stays), or the new file in the link's place (for folders the program owns).
    enum LinkHandling { FollowLink, ReplaceLink };
    // How the new file is named and put in place: a part file renamed over the target, or the
    // collection's save file, the file it replaces kept as "<name>.000".
    enum Naming { PartFile, KeepPrevious };

    // Beside a collection file: the ending of a save's new file ("<name>.<six digits>.tmp"; an
    // earlier version's was "<name>.tmp"), and the previous version.
    static inline const QString kTemporarySuffix = QStringLiteral(".tmp");
    static inline const QString kPreviousSuffix = QStringLiteral(".000");

    explicit CheckedFileWriter(const QString &target, LinkHandling links = FollowLink, Naming naming = PartFile);
    ~CheckedFileWriter() override;
    CheckedFileWriter(const CheckedFileWriter &) = delete;
    CheckedFileWriter &operator=(const CheckedFileWriter &) = delete;

    // Creates the file beside the target (write only). Where the target exists it takes the
    // target's mode and owner; otherwise the mode given to setModeWhenMissing(), or the
    // process's default one. A symbolic link stays a link: the file it points to gets the new
    // content.
    bool open(OpenMode mode = WriteOnly) override;
    // Makes the new file readable and writable by its owner alone (files holding secrets).
    // Called before open(), the file is created so; after it, the mode is narrowed then.
    bool setPrivate();
    // The mode a new file gets where the target is gone (removed since it was read): its
    // creator's alone until it has that mode. -1 (the default) for the process's default.
    void setModeWhenMissing(int mode) { m_modeWhenMissing = mode; }
    // The target must be a name nothing stands under (a picture copied beside an export, which
    // never replaces what was there): open() refuses a name already taken (EEXIST), and commit()
    // puts the file in place only where the name is still free, failing with EEXIST where
    // something appeared there meanwhile. Called before open().
    void setTargetMustBeNew() { m_mustBeNew = true; }
    // Of a writer told so: the write failed because the name was taken, before it or meanwhile.
    bool targetTaken() const { return m_targetTaken; }
    // Puts the content on the disk and in place of the target. False when any step failed,
    // the target then holding what it held and the file beside it removed; where only the
    // folder's sync after the rename failed, the new content is under the name, but its
    // lasting is not made sure of, and that is a failure too.
    bool commit();
    // For a large file written by a command whose window should keep turning: has the system
    // put the content written so far on the disk on another thread, calling `turn` (which may
    // let events through, but must not use this writer) every few milliseconds and at least
    // once until that is done. commit() still syncs, and finds little left; a failure here
    // fails the writer, so that commit() refuses as it would for its own sync.
    void syncAhead(const std::function<void()> &turn);
    // Drops what was written; the target stays as it was.
    void cancel();

    // The name given and the file that is really rewritten (the end of a link).
    QString target() const { return m_target; }
    QString finalPath() const { return m_final; }
    QString temporaryPath() const { return m_temporary; }
    // The system's words for the first step that failed; empty while none has (or when a test
    // stopped the write).
    QString failure() const { return m_failure; }
    // The file that step concerned: the target, the new file or the previous version.
    QString failurePath() const { return m_failurePath.isEmpty() ? m_target : m_failurePath; }
    // A test stopped the write: whatever it made stays as it is.
    bool stopped() const { return m_stopped; }
    // The file and the reason together, as a message shows them.
    QString failureText() const;

    bool isSequential() const override { return true; }
    void close() override;

    // Writes `bytes` as the whole new content of `target`. False on failure, `reason` then
    // holding the system's words for it.
    static bool writeFile(const QString &target, const QByteArray &bytes, QString *reason = nullptr,
                          LinkHandling links = FollowLink);
    // Writes a whole copy of the regular file `source` as the new content of `target`, as
    // writeFile does; where the target is missing it gets the source's mode. False on failure,
    // `reason` then holding why, and the target as it was.
    static bool copyFile(const QString &source, const QString &target, QString *reason = nullptr,
                         LinkHandling links = FollowLink);
    // As copyFile, under a name nothing stands under (setTargetMustBeNew): what is there, or
    // appears there before the copy is whole, stays, and the copy fails with EEXIST.
    // `stopped`, where given, says whether a test stopped the copy (what it made then stays).
    static bool copyToNewFile(const QString &source, const QString &target, QString *reason = nullptr,
                              bool *stopped = nullptr);
    // Puts the file `written` (beside `target`, complete) in place of `target`: syncs it,
    // renames it over the target and syncs the folder. On failure `written` is removed and the
    // target stays as it was.
    static bool putInPlace(const QString &written, const QString &target, QString *reason = nullptr);
    // Renames `from` over `to` (both on one disk) and, unless told not to (a cache file that is
    // simply made again), syncs the folder of `to`: the one rename-into-place for callers that
    // make their new file another way (a link, a copy, a file of their own beside the target).
    enum FolderSync { SyncFolder, NoFolderSync };
    static bool renameInPlace(const QString &from, const QString &to, QString *reason = nullptr,
                              FolderSync sync = SyncFolder);
    // Moves an entry (a file or a folder) to a name that must be free. Where the file system
    // can, the kernel checks and renames in one step, so nothing that appears at `to` meanwhile
    // is replaced. False with errno set (EEXIST when `to` is taken).
    static bool renameToFreeName(const QString &from, const QString &to);
    // "file: reason", the way messages name a failed file.
    static QString describe(const QString &path, const QString &reason);
    // Whether `fileName` (a name, not a path) is one a writer gives the file it has not yet put
    // in place: of the target named `targetName`, or of any target when that is empty. A name
    // of this kind left in a folder is a killed write's.
    static bool isPartName(const QString &fileName, const QString &targetName = QString());
    // The reasons a target is refused with.
    static QString readOnlyFileText();
    static QString notRegularFileText();
    static QString danglingLinkText();
    // Why a collection's save gives way: another save of it lives, or put its own file under
    // the collection's name while this one saved.
    static QString busyText();

    // ---- Keeping the previous version (a collection file) ----

    // Why a step of the functions below did not go through: the path it concerned and the
    // system's words for it (empty when a test failed or stopped the step).
    struct Failure
    {
        QString path;
        QString reason;
        bool stopped = false; // a test stopped the write: whatever it left stays as it is
        bool inPlace = false; // the new file is under the name all the same: only the folder's sync failed
    };

    // The file a name stands for: where `path` is a symbolic link, the end of its chain of links
    // (which need not exist yet), its folder resolved; otherwise `path` itself. A loop of links
    // gives the name itself.
    static QString linkedFile(const QString &path);
    // The first link on the way to the file `path` stands for (its folders, then its own chain)
    // that a writer does not follow: one neither the user nor the system made. Empty when there
    // is none.
    static QString foreignLink(const QString &path);
    // Why a write through that link is refused: its maker, and that it is not followed.
    static QString foreignLinkText(const QString &link);
    // Writes a whole copy of the file `source` as `temporary` (any file under that name removed
    // first), made as the new file of a write of `target` is, on the disk before it returns;
    // replaceKeepingPrevious then puts it in place. On failure nothing is left at `temporary`
    // and `failure` says why.
    static bool writeCopy(const QString &source, const QString &target, const QString &temporary,
                          Failure *failure = nullptr);
    // Makes `temporary` the file under `target`, keeping what was there as `previous` (one
    // generation; a hard link, or a copy where the file system has none). The old previous
    // version stays until its replacement is whole, and the name holds the old file until one
    // rename puts the new one there, and that only while the name still holds the file kept (or,
    // where there was none, nothing): a file another program put there since stays, and the
    // replacement fails with busyText. The folder is synced after the rename. On failure the name
    // still holds the old file (unless only the sync failed), the temporary file is removed and
    // `failure` says what could not be done.
    static bool replaceKeepingPrevious(const QString &target, const QString &temporary, const QString &previous,
                                       Failure *failure = nullptr);
    // Flushes the folder's entries (renames, links) to the disk; false with errno set where it
    // cannot. A test fails it through the step hook (StepSyncFolder, the folder as the target).
    static bool syncFolder(const QString &folder);
    // The copies a cut-off save may have left beside `target` (its new file, "<name>.tmp" of an
    // earlier version, and "<name>.000"), newest first by modification time. Only entries that
    // exist as files are listed; whether they are whole is the caller's question.
    static QStringList leftoverCopies(const QString &target);

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    friend class CheckedFileBatch;
    // What the test's hook lets a step do (0 when none is installed).
    static int stepAction(Step step, const QString &target);
    // Runs `sync` (a system call's outcome: 0, or the errno value it failed with) on another
    // thread, calling `turn` every few milliseconds and at least once until it is done; without
    // `turn`, runs it here. Its outcome.
    static int syncTurning(const std::function<int()> &sync, const std::function<void()> &turn);

    bool fail(int error, const QString &path = QString());
    bool refuse(const QString &reason);
    bool refuseAt(const QString &reason, const QString &path);
    bool stop(const QString &path);
    void removeTemporary();
    // copyFile and copyToNewFile: the whole of `source` as this writer's content, committed.
    bool copyFrom(const QString &source, QString *reason);
    // linkedFile, and with `foreign`, the first link on the way that another user made (where
    // one is, the walk ends there).
    static QString followLinks(const QString &path, QString *foreign);
    // syncFolder without the test's hook: the writer's own steps are hooked where they are taken.
    static bool syncFolderEntries(const QString &folder);
    // replaceKeepingPrevious, the next copy of the previous version made as `next`.
    static bool replaceKeeping(const QString &target, const QString &temporary, const QString &previous,
                               const QString &next, Failure *failure);

    QString m_target;
    // Another user's link on the way to the file: nothing is written (made before m_final).
    QString m_foreignLink;
    QString m_final;
    QString m_temporary;
    QString m_failure;
    QString m_failurePath;
    Naming m_naming = PartFile;
    bool m_followsLinks = true;
    int m_fd = -1;
    int m_modeWhenMissing = -1;
    bool m_failed = false;
    bool m_stopped = false;
    bool m_private = false;
    bool m_mustBeNew = false;
    bool m_targetTaken = false;
    // Part of a CheckedFileBatch: commit() finds the content on the disk already and leaves the
    // folder's sync to the batch.
    bool m_syncedByBatch = false;
};
