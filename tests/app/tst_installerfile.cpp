#include <QtTest>

#include "InstallerFile.h"
#include "ZtTestEnvironment.h"

class TestInstallerFile : public QObject
{
    Q_OBJECT

private slots:
    // The saved file keeps the type of the installer's own name; anything that is not a
    // plain short suffix is dropped rather than put into a file name.
    void suffix_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("AppImage") << "https://dl.example/Zentari-6.1.5.AppImage" << ".AppImage";
        QTest::newRow("query ignored") << "https://dl.example/setup.exe?build=7" << ".exe";
        QTest::newRow("last suffix") << "https://dl.example/zentari.tar.gz" << ".gz";
        QTest::newRow("no suffix") << "https://dl.example/latest" << QString();
        QTest::newRow("folder") << "https://dl.example/latest/" << QString();
        QTest::newRow("no path") << "https://dl.example" << QString();
        QTest::newRow("space") << "https://dl.example/setup.e%20xe" << QString();
        QTest::newRow("encoded slash") << "https://dl.example/setup.x%2F..%2F..%2Fevil" << QString();
        QTest::newRow("too long") << "https://dl.example/setup.abcdefghijklmnopq" << QString();
    }

    void suffix()
    {
        QFETCH(QString, address);
        QFETCH(QString, suffix);
        QCOMPARE(InstallerFile::suffixFor(QUrl(address)), suffix);
    }

    // Every name taken by something that cannot be written: nothing is saved and nothing is
    // left behind. A folder that cannot be made private is never written to.
    void noName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (int n = 0; n < InstallerFile::kNameCount; ++n)
            QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("orvane_collector_update%1.bin").arg(n))));
        QCOMPARE(InstallerFile::save(dir.path(), ".bin", "body"), QString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
        QCOMPARE(InstallerFile::save(QString(), ".bin", "body"), QString());
    }

    void folderNotPrivate()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
        QVERIFY(QDir().mkpath(dir.filePath("OrvaneZT")));
        QVERIFY(QFile::link(dir.filePath("elsewhere"), dir.filePath("OrvaneZT/updates")));
        QCOMPARE(InstallerFile::folder(dir.path()), QString());
    }
};

ZT_TEST_GUILESS_MAIN(TestInstallerFile)
#include "tst_installerfile.moc"
