/*
 * Checks how a new collection gets its proposed file name and when its location is accepted, using
 * real files in temporary folders. Folder, file name and collection name go into a
 * NewCollectionCheck, which is then asked for its problem and the resulting paths. Tests with a
 * _data() partner run once per row, each time on a fresh temporary folder. Because the check
 * probes the disk, several tests list the folder afterwards to prove that nothing was left behind.
 */
#include <QtTest>

#include "NewCollectionCheck.h"
#include "ZtTestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using C = NewCollectionCheck;
// Lets the enum travel through QVariant, which addColumn() and QFETCH need for the problem column
// of names_data(). The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(NewCollectionCheck::Problem)

namespace {

// Opening for writing is enough to create the empty file, and the destructor closes it. A failing
// QVERIFY records the failure but returns only from this helper, so the calling test goes on.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Hidden and System bring dot files and broken links into the listing, so a leftover of that kind
// would show up too. Subfolders are not entered.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class TestNewCollectionCheck : public QObject
{
    Q_OBJECT

private slots:
    void proposedName_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("proposed");
        const QString b = QStringLiteral("mystampcollection");
        QTest::newRow("free") << QStringList() << QStringList() << b;
        QTest::newRow("bare name alone is no obstacle") << QStringList{b} << QStringList() << b;
        QTest::newRow("collection present") << QStringList() << QStringList{b + ".znt"} << b + "1";
        QTest::newRow("file in the way") << QStringList{b + ".znt"} << QStringList() << b + "1";
        QTest::newRow("next collection too") << QStringList{b + "1.znt"} << QStringList{b + ".znt"} << b + "2";
        QTest::newRow("folder of the bare name") << QStringList() << QStringList{b + ".znt", b + "1"} << b + "2";
        // The plain name is stopped by its .znt folder, 1 by a folder without the suffix and 2 by
        // a .znt file, so 3 is the first free number.
        QTest::newRow("gap is taken") << QStringList{b + "2.znt"} << QStringList{b + ".znt", b + "1"} << b + "3";
    }

    void proposedName()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, folders);
        QFETCH(QString, proposed);
        QTemporaryDir dir;
        for (const QString &f : files)
            touch(dir.path() + "/" + f);
        for (const QString &f : folders)
            QVERIFY(QDir(dir.path()).mkdir(f));
        // Without and with the trailing separator.
        QCOMPARE(C::proposeFileName(dir.path(), QStringLiteral("mystampcollection")), proposed);
        // Getting the same answer again also shows that the first call did not create anything
        // under the proposed name.
        QCOMPARE(C::proposeFileName(dir.path() + "/", QStringLiteral("mystampcollection")), proposed);
    }

    void asFolder()
    {
        QCOMPARE(C::asFolder(QStringLiteral("/a/b")), QStringLiteral("/a/b/"));
        QCOMPARE(C::asFolder(QStringLiteral("/a/b/")), QStringLiteral("/a/b/"));
        // A backslash is part of a name here, not a separator.
        QCOMPARE(C::asFolder(QStringLiteral("/a/b\\")), QStringLiteral("/a/b\\/"));
    }

    void names_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("collectionName");
        QTest::addColumn<NewCollectionCheck::Problem>("problem");
        QTest::newRow("plain") << "abc" << "My stamps" << C::None;
        QTest::newRow("any script") << QString::fromUtf8("Sammlung_Ä1") << "x" << C::None;
        QTest::newRow("blank in file name") << "my collection" << "x" << C::BadFileName;
        QTest::newRow("hyphen") << "stamps-2020" << "x" << C::BadFileName;
        QTest::newRow("dot") << "a.b" << "x" << C::BadFileName;
        QTest::newRow("slash") << "a/b" << "x" << C::BadFileName;
        QTest::newRow("empty file name") << "" << "x" << C::BadFileName;
        // Both names are wrong in this row, which pins the order of the checks: file name before
        // collection name.
        QTest::newRow("bad file name is reported first") << "a-b" << "" << C::BadFileName;
        QTest::newRow("empty collection name") << "abc" << "" << C::BadCollectionName;
        QTest::newRow("three blanks") << "abc" << "   " << C::BadCollectionName;
        QTest::newRow("blanks around a name") << "abc" << "  Stamps  " << C::None;
        // Only U+0020 counts as a blank.
        QTest::newRow("a tab is a name") << "abc" << "\t" << C::None;
    }

    void names()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, collectionName);
        QFETCH(NewCollectionCheck::Problem, problem);
        QTemporaryDir dir;
        const C check(dir.path() + "/", fileName, collectionName);
        QCOMPARE(check.problem(), problem);
        QCOMPARE(check.ok(), problem == C::None);
        // A refused check must hand out no path, so a caller cannot go on with a half-valid one.
        QCOMPARE(check.documentPath().isEmpty(), problem != C::None);
        // Neither a failed nor a passed check leaves anything behind.
        QCOMPARE(entries(dir.path()), QStringList());
    }

    void acceptedPaths()
    {
        QTemporaryDir dir;
        const QString f = dir.path() + "/";
        const C check(f, QStringLiteral("abc"), QStringLiteral("Stamps"));
        QVERIFY(check.ok());
        // The name is used twice: abc gives the folder abc.znt and, inside it, the document
        // abc.znt.
        QCOMPARE(check.documentPath(), f + "abc.znt/abc.znt");
        QCOMPARE(check.collectionFolder(), f + "abc.znt/");
    }

    void somethingInTheWay_data()
    {
        QTest::addColumn<QString>("dirPath");
        QTest::addColumn<QString>("filePath");
        QTest::newRow("collection folder") << "abc.znt" << "";
        QTest::newRow("file of the collection folder's name") << "" << "abc.znt";
        QTest::newRow("document") << "abc.znt" << "abc.znt/abc.znt";
        QTest::newRow("image folder") << "abc.znt/abc" << "";
    }

    void somethingInTheWay()
    {
        QFETCH(QString, dirPath);
        QFETCH(QString, filePath);
        QTemporaryDir dir;
        // Folders come first, because the "document" row puts its file inside the abc.znt folder
        // made here.
        if (!dirPath.isEmpty())
            QVERIFY(QDir(dir.path()).mkpath(dirPath));
        if (!filePath.isEmpty())
            touch(dir.path() + "/" + filePath);
        const QStringList before = entries(dir.path());
        // The folder is passed without a closing separator, unlike in names(), so the check has to
        // supply it to find abc.znt at all.
        const C check(dir.path(), QStringLiteral("abc"), QStringLiteral("Stamps"));
        QCOMPARE(check.problem(), C::AlreadyExists);
        QCOMPARE(entries(dir.path()), before);
    }

    void danglingLinkIsInTheWay()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::link(dir.path() + "/nowhere", dir.path() + "/abc.znt"));
        const C check(dir.path(), QStringLiteral("abc"), QStringLiteral("Stamps"));
        QCOMPARE(check.problem(), C::AlreadyExists);
        // exists() follows links, so it would turn true if the check had created the target by
        // writing through the link.
        QVERIFY(!QFileInfo::exists(dir.path() + "/nowhere"));
    }

    // Tests run as root, so a read-only folder would not stop the probe; a folder below a
    // regular file can never be written to.
    void failedProbeLeavesNothing()
    {
        QTemporaryDir dir;
        touch(dir.path() + "/plain");
        const C check(dir.path() + "/plain/", QStringLiteral("abc"), QStringLiteral("Stamps"));
        QCOMPARE(check.problem(), C::NotWritable);
        QVERIFY(check.documentPath().isEmpty());
        QCOMPARE(entries(dir.path()), QStringList{"plain"});
        QCOMPARE(QFileInfo(dir.path() + "/plain").size(), 0);
    }

    void messages()
    {
        QCOMPARE(C::messageLines(C::BadFileName), QStringList{"Wrong database file name!"});
        QCOMPARE(C::messageLines(C::BadCollectionName), QStringList{"Wrong collection name!"});
        // The extra parentheses keep the comma between the braces from splitting the macro's
        // arguments.
        QCOMPARE(C::messageLines(C::AlreadyExists),
                 (QStringList{"Files or folders for new collection already exists!", "Use another file name!"}));
        QCOMPARE(C::messageLines(C::NotWritable),
                 (QStringList{"Bad DB name or destination folder is write-protected!", "Use another file name!"}));
        QVERIFY(C::messageLines(C::None).isEmpty());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included below it;
// without that the meta-object would be undefined at link time.
ZT_TEST_GUILESS_MAIN(TestNewCollectionCheck)
#include "tst_newcollectioncheck.moc"
