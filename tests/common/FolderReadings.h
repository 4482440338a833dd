#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

// Counts how often the process opens one folder to read its entries (QDir, QDirIterator and
// the writer all go through opendir()): what a job pays for listing a folder, told apart from
// whatever else it does and whatever the machine's load. Include this header in one source file
// of a test only: it puts its own opendir() before the C library's.
namespace FolderReadingsState {
struct Watched
{
    bool on = false;
    bool wholeDisk = false;
    dev_t dev = 0;
    ino_t ino = 0;
    int count = 0;
};
inline Watched &watched()
{
    static Watched w;
    return w;
}
} // namespace FolderReadingsState

extern "C" DIR *opendir(const char *name)
{
    using Real = DIR *(*)(const char *);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "opendir"));
    FolderReadingsState::Watched &w = FolderReadingsState::watched();
    struct stat st {};
    if (w.on && ::stat(name, &st) == 0 && st.st_dev == w.dev && (w.wholeDisk || st.st_ino == w.ino))
        ++w.count;
    return real(name);
}

// While one lives, the readings of `folder` (however its path is written), or of every folder
// of the file system it lies on, are counted.
class FolderReadings
{
public:
    enum Scope { OneFolder, WholeDisk };
    explicit FolderReadings(const QString &folder, Scope scope = OneFolder)
    {
        FolderReadingsState::Watched &w = FolderReadingsState::watched();
        struct stat st {};
        w = FolderReadingsState::Watched();
        w.wholeDisk = scope == WholeDisk;
        if (::stat(QFile::encodeName(folder).constData(), &st) == 0) {
            w.dev = st.st_dev;
            w.ino = st.st_ino;
            w.on = true;
        }
    }
    ~FolderReadings() { FolderReadingsState::watched().on = false; }
    FolderReadings(const FolderReadings &) = delete;
    FolderReadings &operator=(const FolderReadings &) = delete;

    // False when the folder could not be looked at when counting began.
    bool watching() const { return FolderReadingsState::watched().on; }
    int count() const { return FolderReadingsState::watched().count; }
};
