/*
 * Checks where the folders from PlatformFolders lie, that the private temp root has mode 0700,
 * that a link is refused as a private folder, and that ZT_DATA_DIR overrides the program data
 * folder. The race case runs its own threads against real directories and gathers their failures
 * in an atomic counter, which the test thread reads after they end.
 */
#include <QtTest>

#include "PlatformFolders.h"
#include "ZtTestEnvironment.h"

#include <sys/stat.h>

class TestPlatformFolders : public QObject
{
    Q_OBJECT
private slots:
    void foldersStayInsideTheTestRoot()
    {
        const QString home = QDir::homePath();
        QVERIFY2(home.contains("zt-test-"), qPrintable(home));
        QVERIFY(PlatformFolders::perUserDataFolder().startsWith(home));
        QVERIFY(QFileInfo(PlatformFolders::perUserDataFolder()).isDir());
        QVERIFY(PlatformFolders::documentsFolder().startsWith(home));
    }

    void tempRootIsPrivate()
    {
        const QString t = PlatformFolders::privateTempRoot();
        QVERIFY(!t.isEmpty());
        struct stat st;
        QCOMPARE(::lstat(QFile::encodeName(t).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
    }

    void linkInPlaceOfPrivateFolderIsRefused()
    {
        QTemporaryDir dir;
        const QString target = dir.path() + "/elsewhere";
        QDir().mkpath(target);
        const QString link = dir.path() + "/private";
        // The link leads to a real directory, so a check that followed links would accept it.
        QVERIFY(QFile::link(target, link));
        QVERIFY(!PlatformFolders::ensurePrivateFolder(link));
    }

    // Several starts at once all make the same private folder: the one that loses the race to
    // mkdir must still accept the folder the winner made.
    void simultaneousCreatorsAllSucceed()
    {
        QTemporaryDir dir;
        for (int round = 0; round < 50; ++round) {
            // A new name each round, so the folder is missing at the start and the race is run
            // afresh.
            const QString folder = dir.path() + QStringLiteral("/f%1").arg(round);
            QAtomicInt start(0);
            QAtomicInt failures(0);
            QList<QThread *> threads;
            for (int i = 0; i < 6; ++i) {
                // Each thread spins until start is set, so the six calls fall close together
                // instead of trailing each other's startup. Captures are by reference: the threads
                // have to end before this round's locals go.
                threads << QThread::create([&] {
                    while (!start.loadAcquire()) {
                    }
                    if (!PlatformFolders::ensurePrivateFolder(folder))
                        failures.ref();
                });
                threads.last()->start();
            }
            start.storeRelease(1);
            for (QThread *t : qAsConst(threads)) {
                QVERIFY2(t->wait(10000), "a creating thread did not end");
                delete t;
            }
            QVERIFY2(failures.loadAcquire() == 0, qPrintable(QStringLiteral("round %1: a creator was refused").arg(round)));
        }
    }

    void programDataFolderFollowsOverride()
    {
        qputenv("ZT_DATA_DIR", "/some/where/ztdata");
        QCOMPARE(PlatformFolders::programDataFolder(), QString("/some/where/ztdata"));
        qunsetenv("ZT_DATA_DIR");
        // With the variable gone, just the last path component is checked.
        QVERIFY(PlatformFolders::programDataFolder().endsWith("/ztdata"));
    }
};

ZT_TEST_GUILESS_MAIN(TestPlatformFolders)
#include "tst_platformfolders.moc"
