#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <functional>

// Putting a freshly written file in the place of a collection file without the name ever
// standing empty, and finding what is left beside a name after a save that was cut off.
namespace SafeReplace {

// Beside the file under the name: the new file while a save writes it, and the previous version.
inline const QString kTemporarySuffix = QStringLiteral(".tmp");
inline const QString kPreviousSuffix = QStringLiteral(".000");

// The steps of a save, in their order.
enum Step {
    StepCopyOwnership, // the new file, just created, takes the mode and owner of the one it replaces
    StepWrite,         // the new file's content is written (asked by the writer before its first byte)
    StepLinkPrevious,  // the file under the name gets a second name, to become the previous version
    StepCopyPrevious,  // where no such link can be made: a copy of it instead
    StepKeepPrevious,  // that second name replaces the old previous version
    StepSwap,          // the new file is renamed over the name
    StepSyncFolder,    // the folder's entries reach the disk
};

// What a test lets a step do: run, fail as a real error would, or stop the save there as if
// the process were killed (nothing after it runs, nothing is cleaned up).
enum StepAction { Run, Fail, Stop };
using StepHook = std::function<StepAction(Step)>;
// Installs a hook for the steps (an empty one removes it); returns the previous one.
StepHook setStepHook(StepHook hook);
// What the hook lets `step` do; Run without a hook.
StepAction actionFor(Step step);

// Why a step did not go through: the path it concerned and the system's words for it (empty
// when a test failed or stopped the step).
struct Failure
{
    QString path;
    QString reason;
    bool stopped = false; // a test stopped the save: whatever it left stays as it is
    bool inPlace = false; // the new file is under the name all the same: only the folder's sync failed
};

// The new file of a save, or of a copy. It writes straight through to the system when opened
// unbuffered, so that a write the system cut short (a full disk, a file size limit) leaves the
// system's reason here: the device itself only learns that fewer bytes were written.
class TemporaryFile : public QFile
{
public:
    using QFile::QFile;
    // Why the first write that fell short did; empty while none has.
    QString writeFailure() const { return m_writeFailure; }
    // Puts what was written on the disk, not only in the system's cache, and closes the file.
    // False when either fails, `reason` then holding the system's words for it.
    bool syncAndClose(QString *reason);

protected:
    qint64 writeData(const char *data, qint64 length) override;

private:
    QString m_writeFailure;
};

// Creates the file named by `file` (any file left under that name is removed first: whoever
// could read it may still hold it open) and opens it for writing. Beside an existing `target`
// it is created readable by its owner alone and given the target's mode and owner (the group
// where the user belongs to it; group rights go when the group cannot be kept) before a byte
// is written, so the content never shows to anyone the collection itself does not. Opened
// through its descriptor, the file no longer answers its name: the caller keeps the path.
// Where `target` does not exist (removed since it was read) and `modeWhenMissing` is not -1,
// the new file is made as private and given that mode instead of the default one.
bool openTemporary(TemporaryFile &file, const QString &target, Failure *failure = nullptr, int modeWhenMissing = -1);

// Makes `temporary` the file under `target`, keeping what was there as `previous` (one
// generation; a hard link, or a copy where the file system has none). The old previous version
// stays until its replacement is whole, and the name holds the old file until one rename puts
// the new one there; the folder is synced after the rename. On failure the name still holds
// the old file (unless only the sync failed), the temporary file is removed and `failure` says
// what could not be done.
bool replaceKeepingPrevious(const QString &target, const QString &temporary, const QString &previous,
                            Failure *failure = nullptr);

// The file a collection name stands for: where `path` is a symbolic link, the end of its chain
// of links (which need not exist yet), its folder resolved; otherwise `path` itself. A save
// writes there, so a link stays a link and the file it points to gets the new content.
QString linkedFile(const QString &path);

// Copies the rest of `from` into `to` (opened unbuffered), a chunk at a time. False when a read
// or a write falls short; `reason` then holds the system's words for it.
bool copyContent(QIODevice &from, TemporaryFile &to, QString *reason);

// Writes a whole copy of the file `source` as `temporary`, the new file of a save of `target`
// (made as openTemporary makes it), on the disk before it returns; replaceKeepingPrevious then
// puts it in place. On failure nothing is left at `temporary` and `failure` says why.
bool writeCopy(const QString &source, const QString &target, const QString &temporary, Failure *failure = nullptr);

// Flushes the folder's entries (renames, links) to the disk.
bool syncFolder(const QString &folder);

// The copies a cut-off save may have left beside `target` (its ".tmp" and ".000"), newest
// first by modification time. Only entries that exist as files are listed; whether they are
// whole is the caller's question.
QStringList leftoverCopies(const QString &target);

} // namespace SafeReplace
