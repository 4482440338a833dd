#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

// The one way the program rewrites a file. The new content goes to a file beside the target
// (".<name>.<six hexadecimal digits>.part"), written straight through to the system so that every write that
// falls short is seen with the system's reason; commit() then puts it on the disk (fsync),
// renames it over the target in one step and syncs the folder. Until that rename the target
// holds what it held; a writer dropped or cancelled before it removes its file.
//
// Streams work on it as on any device: QDataStream writes through at once; a QTextStream keeps
// its own buffer, which its flush() must pass on before commit(). After the first write that
// fails every later one fails too, and commit() refuses, so a cut-short file is never put in
// place.
//
// A library that writes to a file name of its own (QPrinter's PDFs) is given temporaryPath() of
// an open writer, and commit() follows once the file is checked (app/PdfOutputFile); a file made
// another way beside the target is put in place by putInPlace().
//
// Only a regular file the user may write is replaced: a read-only file, and a name that stands
// for no regular file (a device, a pipe, directly or through a link), are refused with the
// reason. The file beside the target is its creator's alone until it has the mode it ends with,
// never wider than the target's; the next write of a target removes the files a killed writer
// of it left (its own names only, and none a living writer holds).
class CheckedFileWriter : public QIODevice
{
public:
    // The steps of a write, in their order.
    enum Step {
        StepOpen,   // the file beside the target has just been created (its mode not yet the target's)
        StepWrite,  // a write of content
        StepSync,   // the content reaches the disk
        StepRename, // the file is renamed over the target
    };
    // What a test lets a step do: 0 runs it, an errno value makes it fail with that error as
    // the system would (ENOSPC for a full disk). The target names the file being written.
    using StepHook = std::function<int(Step step, const QString &target)>;
    // Installs a hook (an empty one removes it); returns the previous one.
    static StepHook setStepHook(StepHook hook);

    // What a symbolic link under the target's name gets: the new content in the file it points
    // to (the link stays), or the new file in the link's place (for folders the program owns).
    enum LinkHandling { FollowLink, ReplaceLink };

    explicit CheckedFileWriter(const QString &target, LinkHandling links = FollowLink);
    ~CheckedFileWriter() override;
    CheckedFileWriter(const CheckedFileWriter &) = delete;
    CheckedFileWriter &operator=(const CheckedFileWriter &) = delete;

    // Creates the file beside the target (write only). Where the target exists it takes the
    // target's mode and owner; otherwise the process's default mode. A symbolic link stays a
    // link: the file it points to gets the new content.
    bool open(OpenMode mode = WriteOnly) override;
    // Makes the new file readable and writable by its owner alone (files holding secrets).
    // Called before open(), the file is created so; after it, the mode is narrowed then.
    bool setPrivate();
    // Puts the content on the disk and in place of the target. False when any step failed,
    // the target then holding what it held and the file beside it removed.
    bool commit();
    // Drops what was written; the target stays as it was.
    void cancel();

    // The name given and the file that is really rewritten (the end of a link).
    QString target() const { return m_target; }
    QString finalPath() const { return m_final; }
    QString temporaryPath() const { return m_temporary; }
    // The system's words for the first step that failed; empty while none has.
    QString failure() const { return m_failure; }
    // The file and the reason together, as a message shows them.
    QString failureText() const;

    bool isSequential() const override { return true; }
    void close() override;

    // Writes `bytes` as the whole new content of `target`. False on failure, `reason` then
    // holding the system's words for it.
    static bool writeFile(const QString &target, const QByteArray &bytes, QString *reason = nullptr,
                          LinkHandling links = FollowLink);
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

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool fail(int error);
    bool refuse(const QString &reason);
    void removeTemporary();

    QString m_target;
    QString m_final;
    QString m_temporary;
    QString m_failure;
    int m_fd = -1;
    bool m_failed = false;
    bool m_private = false;
};
