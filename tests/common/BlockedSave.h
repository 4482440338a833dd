#pragma once

#include "CheckedFileWriter.h"

#include <QFileInfo>
#include <QString>

#include <cerrno>

// Makes every save of one collection file fail for as long as it lives: the disk refuses the
// save's new file as it is made (EROFS), as a disk that went read-only does. The collection file
// and the previous version stay as they are.
class BlockedSave
{
public:
    explicit BlockedSave(const QString &collectionFile)
    {
        const QString file = QFileInfo(collectionFile).absoluteFilePath();
        m_previous = CheckedFileWriter::setStepHook([file](CheckedFileWriter::Step step, const QString &target) {
            return step == CheckedFileWriter::StepOpen && QFileInfo(target).absoluteFilePath() == file ? EROFS : 0;
        });
    }
    ~BlockedSave() { CheckedFileWriter::setStepHook(m_previous); }
    BlockedSave(const BlockedSave &) = delete;
    BlockedSave &operator=(const BlockedSave &) = delete;

private:
    CheckedFileWriter::StepHook m_previous;
};
