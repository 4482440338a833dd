// Writes files through the checked writer into an empty folder and into one already holding
// many files, so that the cost of a write can be compared with the size of its folder: a job
// that writes many files into one folder (pictures, report pages) pays the same for its last
// file as for its first. Rounds of the two folders alternate, so that the machine's load falls
// on both alike.
//
//   bash tools/bench.sh bench_checkedwriter             # 500 files a round, beside 0 and 40,000 files
//   build/bench/bench_checkedwriter 500 40000 5 /dev/shm  # files a round, files held, rounds, where
//
// On a disk the syncs of each file and its folder take most of the time; in a memory file
// system (/dev/shm) what is left is the writer's own work.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "CheckedFileWriter.h"
#include "ZtTestEnvironment.h"

namespace {

qint64 processorNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct Round
{
    double wallUsPerFile = 0;
    double processorUsPerFile = 0;
};

// One round: `files` new files of a page's size written through the writer into `folder`.
Round writeRound(const QString &folder, int round, int files)
{
    const QByteArray page(4096, 'p');
    QElapsedTimer wall;
    wall.start();
    const qint64 processorStart = processorNs();
    for (int i = 0; i < files; ++i) {
        QString reason;
        if (!CheckedFileWriter::writeFile(folder + QString("/r%1-item%2.html").arg(round).arg(i), page, &reason)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(reason));
            std::exit(1);
        }
    }
    Round r;
    r.wallUsPerFile = wall.nsecsElapsed() / 1000.0 / files;
    r.processorUsPerFile = (processorNs() - processorStart) / 1000.0 / files;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    ZtTestEnvironment env;
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? qMax(1, QString(argv[1]).toInt()) : 500;
    const int held = argc > 2 ? qMax(0, QString(argv[2]).toInt()) : 40000;
    const int rounds = argc > 3 ? qMax(1, QString(argv[3]).toInt()) : 5;

    QTemporaryDir root(argc > 4 ? QString(argv[4]) + "/bench_checkedwriter-XXXXXX" : QString());
    const QString empty = root.path() + "/empty";
    const QString full = root.path() + "/full";
    QDir().mkpath(empty);
    QDir().mkpath(full);
    for (int i = 0; i < held; ++i) {
        const int fd = ::open(QFile::encodeName(full + QString("/img%1.jpg").arg(i, 8, 16, QChar('0'))).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "jpeg", 4) != 4) {
            std::fprintf(stderr, "could not fill the folder\n");
            return 1;
        }
        ::close(fd);
    }

    std::printf("%d files a round through CheckedFileWriter::writeFile, %d rounds, in %s\n", files, rounds,
                qPrintable(root.path()));
    QVector<double> emptyWall, emptyCpu, fullWall, fullCpu;
    Round firstEmpty, firstFull;
    for (int round = 0; round < rounds; ++round) {
        const Round a = writeRound(empty, round, files);
        const Round b = writeRound(full, round, files);
        if (round == 0) {
            firstEmpty = a;
            firstFull = b;
        }
        emptyWall << a.wallUsPerFile;
        emptyCpu << a.processorUsPerFile;
        fullWall << b.wallUsPerFile;
        fullCpu << b.processorUsPerFile;
        std::printf("round %d: empty folder %.0f us/file (processor %.0f), folder of %d files %.0f us/file (processor %.0f)\n",
                    round + 1, a.wallUsPerFile, a.processorUsPerFile, held, b.wallUsPerFile, b.processorUsPerFile);
    }
    std::printf("first round, processor us/file: empty %.0f, beside %d files %.0f\n", firstEmpty.processorUsPerFile,
                held, firstFull.processorUsPerFile);
    std::printf("median, us/file: empty %.0f (processor %.0f), beside %d files %.0f (processor %.0f); "
                "processor ratio %.2f\n",
                median(emptyWall), median(emptyCpu), held, median(fullWall), median(fullCpu),
                median(emptyCpu) > 0 ? median(fullCpu) / median(emptyCpu) : 0.0);
    return 0;
}
