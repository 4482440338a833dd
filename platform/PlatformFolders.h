#pragma once

#include <QString>

// Where the program keeps its files on this platform.
//
// Every folder the program writes to is derived here, so that tests can redirect
// all of them by pointing HOME / XDG_* / TMPDIR at a temporary root.
class PlatformFolders
{
public:
    // Per-user data root (QStandardPaths::GenericDataLocation), created when missing.
    // "zntset.cfg" and the per-user folder "OrvaneZT" live directly inside it.
    static QString perUserDataFolder();

    // The user's documents location (QStandardPaths::DocumentsLocation).
    static QString documentsFolder();

    // A folder only the current user can enter (mode 0700), under the runtime
    // folder when there is one, otherwise under the system temporary folder with
    // the user id in its name. Created when missing; empty when it cannot be made
    // private (a foreign owner, a symbolic link in its place).
    static QString privateTempRoot();

    // The program data folder "ztdata" next to the executable; ZT_DATA_DIR overrides it
    // (the test runner sets it to the build tree's copy).
    static QString programDataFolder();

    // Makes sure a folder exists and is private to the user (0700). Refuses links and
    // folders owned by someone else.
    static bool ensurePrivateFolder(const QString &path);
};
