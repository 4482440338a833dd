#pragma once

#include "CheckedFileWriter.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

// Many new files written into one folder by one job (the pictures of many copied items). Each
// file is made as CheckedFileWriter makes a file whose name must be new (every check of a single
// write: links of other users, what stands under the name, modes, its part file and lock), but
// the files of a batch reach the disk together: one sync of the file system for the content of
// all of them, each then put under its name only while that name is still free, and one sync of
// the folder for their names. Two syncs a batch instead of two a file.
//
// Until commit() nothing is under any of the names. A file whose name was taken meanwhile is
// not put there (taken()); where the sync fails, no file of the batch is left, and where only
// the folder's sync fails the files put in place are taken away again. A kill leaves part files,
// which a later write of the same name removes as any killed writer's, and the files already put
// in place, each whole.
//
// The steps a test's hook sees: StepOpen and StepWrite of each file (its target), StepSync once
// (the folder as the target), StepRename of each file (its target), StepSyncFolder once (the
// folder).
class CheckedFileBatch
{
public:
    // Files in `folder` (an absolute path).
    explicit CheckedFileBatch(const QString &folder);
    // What was not committed is dropped.
    ~CheckedFileBatch();
    CheckedFileBatch(const CheckedFileBatch &) = delete;
    CheckedFileBatch &operator=(const CheckedFileBatch &) = delete;

    // Writes `bytes` beside `name` (a file name in the folder nothing may stand under). The
    // file's index in the batch, or -1 where it could not be written: lastFailure() says why,
    // and lastTaken() whether the name was taken already. A test that stops the write stops the
    // batch as a kill would (stopped()).
    int add(const QString &name, const QByteArray &bytes);
    QString lastFailure() const { return m_lastFailure; }
    bool lastTaken() const { return m_lastTaken; }
    // Files added and not yet committed.
    int pending() const { return int(m_files.size()); }
    // Bytes of them.
    qint64 pendingBytes() const { return m_pendingBytes; }

    // Puts the files on the disk and under their names. False where the batch failed as a whole
    // (nothing of it left, failure() saying why) or was stopped; otherwise each file's outcome:
    // placed(i), taken(i) (its name was taken meanwhile), or failed with fileFailure(i). Then
    // the batch is empty and takes new files, their indexes starting at 0 again.
    // `turn`, where given, is called every few milliseconds while the system syncs (on another
    // thread), and at least once: it may let events through, but must not use this batch.
    bool commit(const std::function<void()> &turn = {});
    bool placed(int index) const { return result(index).placed; }
    bool taken(int index) const { return result(index).taken; }
    QString fileFailure(int index) const { return result(index).failure; }
    QString failure() const { return m_failure; }
    bool stopped() const { return m_stopped; }

    // Drops the files added since the last commit.
    void cancel();

private:
    struct Outcome
    {
        bool placed = false;
        bool taken = false;
        QString failure;
    };
    const Outcome &result(int index) const;
    void stopAll();
    // The folder's descriptor, opened before the first file of a batch so that the sync reports
    // every error of writing its files.
    bool openFolder();

    QString m_folder;
    int m_folderFd = -1;
    std::vector<std::unique_ptr<CheckedFileWriter>> m_files;
    std::vector<Outcome> m_outcomes;
    qint64 m_pendingBytes = 0;
    QString m_lastFailure;
    bool m_lastTaken = false;
    QString m_failure;
    bool m_stopped = false;
};
