#pragma once

#include <QByteArray>
#include <QString>

class QTemporaryFile;
class QUrl;

// Keeps a downloaded installer. The file goes into a folder only the user can enter, so that
// nobody else can swap it between the download and its use, under the first of the names
// "orvane_collector_update0" ... "orvane_collector_update99" (plus the suffix of the
// installer's own file name) that can be written; an earlier download of that name is
// replaced.
class InstallerFile
{
public:
    // The download folder "updates" in the per-user folder "OrvaneZT", private to the user
    // (0700) and created when missing; empty when it cannot be made private.
    static QString folder(const QString &localDataPath);

    // The suffix of the address's file name with its dot (".AppImage", ".exe"); empty when the
    // name has none or one that is not a plain short run of letters and digits.
    static QString suffixFor(const QUrl &address);

    // Writes body to the first name in folder that opens for writing. The path of the
    // written file, or empty when no name could be opened or the write failed; a failed write
    // leaves no partial file behind.
    static QString save(const QString &folder, const QString &suffix, const QByteArray &body);

    // Gives the complete download in `staged` (a file in folder, closed here) the first name
    // in folder that can be written, in one rename. The path, or empty when no name could
    // be taken; the staged file is then removed with its object.
    static QString adopt(const QString &folder, const QString &suffix, QTemporaryFile *staged);

    static const int kNameCount = 100;
};
