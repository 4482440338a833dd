// Another running copy of the program, as far as backups go: it backs up a collection file into
// a folder and ends. The backup tests start it while a backup of their own is under way.
// Arguments: the collection file and the folder; or "auto", the collection file, the backup folder,
// the number of automatic backups kept and how many to make one after another (the collection is
// opened first, as the program does). Exit code 0 when every backup was made without a message;
// a message goes to standard error and gives exit code 1.
// Or "restore", a known collection file, a backup's collection file, the backup folder and a
// number N: it restores the backup over the collection and is killed (SIGKILL, nothing after it
// runs) once the backup of what the restore replaces has copied its Nth picture, or, where the
// number is "step" and a restore step's number (CDataFile::RestoreStep), as that step begins;
// exit code 3 when the restore ended without that.
// Or "swap", "save-as" or "cloud-copy", a collection file, a copy's collection file and its
// picture folder, and a step: it swaps the copy in over the collection (CDataFile::CopySwap) and
// is killed as the step begins: a restore step's number after "step", "rename" for the rename
// of the copy's file over the collection's, or "mark" and a number for the rename of the journal's
// sequence mark of that number (the mark's file written, not yet under its name); exit code 3
// when the swap ended without that.
// Or "hold" and a folder: it holds a shared lock on the folder, as any program that may open it
// can, says "held" on its standard output and waits until it is killed (a few minutes at most).
// With ZT_TEST_REFUSE_LOCKS set in its environment, every lock it asks for is refused (ENOLCK),
// as on a home whose file system keeps no locks.
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CheckedFileWriter.h"
#include "FileUtilities.h"
#include "ModalSeam.h"
#include "RefusingLocks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString g_liveImages;
int g_killAt = 0;
CDataFile::FolderCopyStep g_realCopy = nullptr;

// The restore's own copy of the backup's pictures is the real one; the copy of the live
// pictures is made a file at a time, the process killed right after the Nth.
bool copyKilledPartWay(const QString &source, const QString &destination, CAppSettings *settings, QWidget *parent,
                       CopyFailure *failure)
{
    if (QDir::cleanPath(source) != g_liveImages)
        return g_realCopy(source, destination, settings, parent, failure);
    if (!QDir().mkpath(destination))
        return false;
    int copied = 0;
    for (const QString &name : QDir(source).entryList(QDir::Files, QDir::Name)) {
        if (!copyFileTo(source + QLatin1Char('/') + name, destination + QLatin1Char('/') + name, failure))
            return false;
        if (++copied == g_killAt)
            ::kill(::getpid(), SIGKILL);
    }
    return true;
}

// The process is killed as the restore step (CDataFile::RestoreStep) numbered `step` begins.
void killAtRestoreStep(int step)
{
    static int killAt = -1;
    killAt = step;
    CDataFile::restoreStepHook = [](CDataFile::RestoreStep begins) {
        if (int(begins) == killAt)
            ::kill(::getpid(), SIGKILL);
        return false;
    };
}

} // namespace

int main(int argc, char **argv)
{
    // The automatic backup copies behind a progress window, as the program does; nothing is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    std::unique_ptr<RefusingLocks> noLocks;
    if (qEnvironmentVariableIsSet("ZT_TEST_REFUSE_LOCKS"))
        noLocks = std::make_unique<RefusingLocks>();
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("hold")) {
        const int fd = ::open(QFile::encodeName(arguments.at(2)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_SH | LOCK_NB) != 0)
            return 2;
        std::printf("held\n");
        std::fflush(stdout);
        ::sleep(300);
        return 0;
    }
    const bool automatic = arguments.size() == 6 && arguments.at(1) == QLatin1String("auto");
    const bool restore = arguments.size() == 6 && arguments.at(1) == QLatin1String("restore");
    const bool swap = arguments.size() == 7 && arguments.at(1) == QLatin1String("swap");
    if (arguments.size() != 3 && !automatic && !restore && !swap)
        return 2;
    bool told = false;
    ModalSeam::install([&told](const ModalSeam::Request &r) {
        told = true;
        std::fprintf(stderr, "%s|%s\n", qPrintable(r.title), qPrintable(r.text));
        ModalSeam::Answer a;
        a.answered = true;
        a.result = 0;
        return a;
    });
    if (swap) {
        CAppSettings settings;
        const QString target = arguments.at(3);
        if (arguments.at(6).startsWith(QLatin1String("step"))) {
            killAtRestoreStep(arguments.at(6).mid(4).toInt());
        } else if (arguments.at(6).startsWith(QLatin1String("mark"))) {
            const QString mark = QStringLiteral("/sequence-") + arguments.at(6).mid(4);
            CheckedFileWriter::setStepHook([mark](CheckedFileWriter::Step step, const QString &file) {
                if (step == CheckedFileWriter::StepRename && file.endsWith(mark))
                    ::kill(::getpid(), SIGKILL);
                return 0;
            });
        } else {
            CheckedFileWriter::setStepHook([target](CheckedFileWriter::Step step, const QString &file) {
                if (step == CheckedFileWriter::StepRename && file == target)
                    ::kill(::getpid(), SIGKILL);
                return 0;
            });
        }
        CDataFile::CopySwap copy(arguments.at(2) == QLatin1String("save-as") ? CDataFile::CopySwap::SaveAs
                                                                            : CDataFile::CopySwap::CloudCopy,
                                 target, arguments.at(4), &settings);
        QString reason;
        if (!copy.begin(&reason) || !copyFolderTree(arguments.at(5), copy.stagedImages(), nullptr, nullptr)
            || !QFile::copy(arguments.at(4), copy.stagedFile()))
            return 2;
        std::fprintf(stderr, "swap ended: %d %s\n", int(copy.swap(&reason)), qPrintable(reason));
        return 3;
    }
    if (restore) {
        CAppSettings settings;
        settings.recentDocuments = QStringList{arguments.at(2)};
        settings.backupFolder = arguments.at(4) + QLatin1Char('/');
        g_liveImages = QDir::cleanPath(CDataFile::imageFolderOf(arguments.at(2)));
        if (arguments.at(5).startsWith(QLatin1String("step"))) {
            killAtRestoreStep(arguments.at(5).mid(4).toInt());
        } else {
            g_killAt = arguments.at(5).toInt();
            g_realCopy = CDataFile::backupFolderCopy;
            CDataFile::backupFolderCopy = &copyKilledPartWay;
        }
        CDataFile doc(nullptr, &settings);
        std::fprintf(stderr, "restore ended: %d\n", doc.restoreBackup(arguments.at(3)));
        return 3;
    }
    if (automatic) {
        CAppSettings settings;
        settings.backupFolder = arguments.at(3) + QLatin1Char('/');
        settings.backupsKept = arguments.at(4).toInt();
        CDataFile doc(nullptr, &settings);
        QFile file(arguments.at(2));
        if (!file.open(QIODevice::ReadOnly))
            return 2;
        QDataStream stream(&file);
        const QFileInfo info(arguments.at(2));
        if (doc.load(stream, info.absolutePath() + QLatin1Char('/'), info.absoluteFilePath()) != CDataFile::LOAD_OK)
            return 2;
        const int rounds = arguments.at(5).toInt();
        for (int round = 0; round < rounds && !told; ++round) {
            if (!doc.autoBackup())
                return 1;
        }
        return told ? 1 : 0;
    }
    CDataFile doc(nullptr, nullptr);
    const bool made = doc.backupToFolder(arguments.at(1), arguments.at(2));
    return made && !told ? 0 : 1;
}
