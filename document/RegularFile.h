#pragma once

#include <QByteArray>
#include <QString>

class QFile;
class QIcon;
class QImage;

// Opening a file the user named (chosen in a dialog, dropped on a window, listed among the
// known collections or backups) without ever waiting on it. Only a regular file, or a link to
// one, is opened: the open of a named pipe waits for a writer that may never come, and a
// device or a socket is no file to read. What was opened is checked again, so a name that
// changed in between is caught as well.

// Opens `file` (by its file name) read-only. False when it is not a regular file or cannot be
// opened; `reason` then holds the system's words for it, or the words for "not a regular file".
// The file is opened through the descriptor that was checked, so once open it no longer
// answers its name (fileName() is empty): the caller keeps the path.
bool openRegularFile(QFile &file, QString *reason = nullptr);

// Reads the open `file` from where it stands to its end, taking at most `limit` bytes. What a
// file says of its size is not what it gives: one of the system's says 0 and never ends, and
// another program may grow a file while it is read. False when more than `limit` bytes come
// (`tooLarge` then set) or the file cannot be read; `bytes` is then empty.
bool readBoundedFile(QFile &file, qint64 limit, QByteArray *bytes, bool *tooLarge = nullptr);

// A picture read from `path` only when it is a regular file (a null image otherwise, or when it
// does not read as one). Without `format` the file's content tells it: the name's suffix is
// not looked at.
QImage readRegularImage(const QString &path, const QByteArray &format = QByteArray());

// The same as an icon; a null icon when there is no picture.
QIcon readRegularIcon(const QString &path);

// The reason given for a name that is not a regular file.
QString notRegularFileText();
