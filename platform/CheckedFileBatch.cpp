#include "CheckedFileBatch.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reasonOf(int error)
{
    return qt_error_string(error);
}

} // namespace

CheckedFileBatch::CheckedFileBatch(const QString &folder) : m_folder(folder)
{
    while (m_folder.size() > 1 && m_folder.endsWith(QLatin1Char('/')))
        m_folder.chop(1);
}

CheckedFileBatch::~CheckedFileBatch()
{
    cancel();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

bool CheckedFileBatch::openFolder()
{
    if (m_folderFd >= 0)
        return true;
    m_folderFd = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_folderFd >= 0;
}

int CheckedFileBatch::add(const QString &name, const QByteArray &bytes)
{
    m_lastFailure.clear();
    m_lastTaken = false;
    if (m_stopped)
        return -1;
    if (m_files.empty()) {
        m_outcomes.clear();
        m_failure.clear();
    }
    if (!openFolder()) {
        m_lastFailure = CheckedFileWriter::describe(m_folder, reasonOf(errno));
        return -1;
    }
    // The single writer's checks, part file and lock; the content reaches the disk at commit().
    auto file = std::make_unique<CheckedFileWriter>(m_folder + QLatin1Char('/') + name, CheckedFileWriter::ReplaceLink);
    file->setTargetMustBeNew();
    if (!file->open() || file->write(bytes) != bytes.size()) {
        if (file->stopped()) {
            stopAll();
            return -1;
        }
        m_lastTaken = file->targetTaken();
        m_lastFailure = file->failureText();
        return -1;
    }
    m_pendingBytes += bytes.size();
    m_files.push_back(std::move(file));
    return int(m_files.size()) - 1;
}

const CheckedFileBatch::Outcome &CheckedFileBatch::result(int index) const
{
    static const Outcome none;
    return index >= 0 && size_t(index) < m_outcomes.size() ? m_outcomes[size_t(index)] : none;
}

void CheckedFileBatch::stopAll()
{
    // As a killed process: every part file stays, for a later write of its name to remove.
    for (const auto &file : m_files)
        file->stop(file->m_temporary);
    m_files.clear();
    m_pendingBytes = 0;
    m_stopped = true;
}

void CheckedFileBatch::cancel()
{
    // Each writer removes its own part file.
    m_files.clear();
    m_pendingBytes = 0;
}

bool CheckedFileBatch::commit(const std::function<void()> &turn)
{
    using W = CheckedFileWriter;
    m_outcomes.assign(m_files.size(), Outcome());
    m_failure.clear();
    if (m_stopped)
        return false;
    if (m_files.empty())
        return true;

    // One sync puts the content of every file of the batch on the disk; the folder's
    // descriptor, opened before they were written, reports an error in writing any of them.
    int error = W::stepAction(W::StepSync, m_folder);
    if (error == W::kStop) {
        stopAll();
        return false;
    }
    if (!error) {
        // With a turn the window keeps answering: a sync waits for whatever else the file
        // system holds.
        const int fd = m_folderFd;
        error = W::syncTurning([fd] { return ::syncfs(fd) == 0 ? 0 : errno; }, turn);
    }
    if (error) {
        m_failure = W::describe(m_folder, reasonOf(error));
        cancel();
        return false;
    }

    // Each under its name while that is free; the files' identities for taking them back.
    std::vector<struct stat> made(m_files.size());
    for (size_t i = 0; i < m_files.size(); ++i) {
        W &file = *m_files[i];
        ::fstat(file.m_fd, &made[i]);
        file.m_syncedByBatch = true;
        if (file.commit()) {
            m_outcomes[i].placed = true;
            continue;
        }
        if (file.stopped()) {
            m_files.erase(m_files.begin(), m_files.begin() + long(i) + 1);
            stopAll();
            return false;
        }
        m_outcomes[i].taken = file.targetTaken();
        m_outcomes[i].failure = file.failureText();
    }

    error = W::stepAction(W::StepSyncFolder, m_folder);
    if (error == W::kStop) {
        cancel();
        m_stopped = true;
        return false;
    }
    if (!error && !W::syncFolderEntries(m_folder))
        error = errno;
    if (error) {
        // Names whose lasting is not made sure of: the files put under them go again, each only
        // while its name still holds it, and the batch has failed.
        for (size_t i = 0; i < m_files.size(); ++i) {
            struct stat named {};
            const QByteArray path = QFile::encodeName(m_files[i]->finalPath());
            if (m_outcomes[i].placed && ::lstat(path.constData(), &named) == 0 && named.st_ino == made[i].st_ino
                && named.st_dev == made[i].st_dev)
                ::unlink(path.constData());
        }
        W::syncFolderEntries(m_folder);
        m_outcomes.assign(m_files.size(), Outcome());
        m_failure = W::describe(m_folder, reasonOf(error));
        cancel();
        return false;
    }
    cancel();
    return true;
}
