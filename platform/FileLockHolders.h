#pragma once

#include <QList>
#include <QString>

// Who holds a lock on a file or folder, as the system's lock table tells it (/proc/locks): the
// processes it names that this process can see, each with its program's name and its user. A
// holder the table does not name (a program on another machine sharing a network disk, one in
// another process namespace) is not listed.
class FileLockHolders
{
public:
    struct Holder
    {
        qint64 pid = 0;
        QString program; // empty where it cannot be read
        QString user;    // the user's name, or the user's number where it has none
    };

    // The holders of locks on `path` (the entry itself, a link not followed), each process once.
    static QList<Holder> of(const QString &path);
};
