#pragma once

#include "CheckedFileWriter.h"
#include "FullDisk.h"

#include <cerrno>

// A folder whose disk refuses the program's writes: a small file system filled up, or mounted
// read-only, where the test may mount one; otherwise the checked writer's steps fail with the
// error such a disk gives (ENOSPC at the writes and the sync, EROFS when the file is made).
// The test puts the files it needs there first, then calls refuse().
class RefusingDisk
{
public:
    enum Kind { Full, ReadOnly };

    RefusingDisk(const QString &folder, Kind kind)
        : m_disk(folder, kind == ReadOnly ? FullDisk::ReadOnly : FullDisk::Writable)
        , m_kind(kind)
    {
    }
    ~RefusingDisk()
    {
        if (m_hooked)
            CheckedFileWriter::setStepHook(m_previous);
    }
    RefusingDisk(const RefusingDisk &) = delete;
    RefusingDisk &operator=(const RefusingDisk &) = delete;

    int error() const { return m_kind == Full ? ENOSPC : EROFS; }

    // From here on the disk refuses (a full one once `room` more bytes are written, where it is
    // a file system of its own); false when the small file system never filled up.
    bool refuse(qint64 room = 0)
    {
        if (m_disk.mounted())
            return m_kind == ReadOnly || m_disk.fill(room);
        const Kind kind = m_kind;
        m_previous = CheckedFileWriter::setStepHook([kind](CheckedFileWriter::Step step, const QString &) {
            if (kind == ReadOnly)
                return step == CheckedFileWriter::StepOpen ? EROFS : 0;
            return step == CheckedFileWriter::StepWrite || step == CheckedFileWriter::StepSync ? ENOSPC : 0;
        });
        m_hooked = true;
        return true;
    }
    // Whether the folder is a file system of its own (which then holds the filler file).
    bool mounted() const { return m_disk.mounted(); }

private:
    FullDisk m_disk;
    Kind m_kind;
    CheckedFileWriter::StepHook m_previous;
    bool m_hooked = false;
};
