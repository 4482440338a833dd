/*
 * Checks that a protected value opens again under the same context and key file, and is refused
 * once the value, context or key differs. The cases share one piece of state, the key file at
 * DataProtection::keyFilePath(). init() deletes it before every case and data row, so the first
 * protect call has to make a new one. A case then typically disturbs the blob, the key file or its
 * folder and looks at what unprotect returns and leaves in its output.
 */
#include <QtTest>

#include "DataProtection.h"
#include "ZtTestEnvironment.h"

#include <sys/stat.h>

class TestDataProtection : public QObject
{
    Q_OBJECT

    static int modeOf(const QString &path)
    {
        // lstat describes a link itself, not its target. A failed call gives -1, which matches no
        // mode a case expects; the 0777 mask drops the file type bits, so 0100600 becomes 0600.
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        return int(st.st_mode & 0777);
    }

private slots:
    void init()
    {
        QFile::remove(DataProtection::keyFilePath());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("clear");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("short") << QByteArray("token");
        QTest::newRow("exactly one block") << QByteArray(32, 'x');
        QTest::newRow("several blocks, binary") << QByteArray::fromHex("00ff10203040506070").repeated(20);
    }

    void roundTrip()
    {
        QFETCH(QByteArray, clear);
        const QByteArray blob = DataProtection::protect(clear, "ctx");
        QVERIFY(!blob.isEmpty());
        // A very short value could turn up in the blob by chance, and contains() is true for an
        // empty one, so the empty row skips this check.
        if (clear.size() >= 4)
            QVERIFY(!blob.contains(clear));
        // Filled beforehand so that the empty row shows unprotect replacing old content; an
        // untouched empty output would compare equal too.
        QByteArray back("left over");
        QVERIFY(DataProtection::unprotect(blob, "ctx", &back));
        QCOMPARE(back, clear);
    }

    void keyFileIsPrivateAndKept()
    {
        const QByteArray first = DataProtection::protect("a", "ctx");
        QCOMPARE(modeOf(DataProtection::keyFilePath()), 0600);
        QFile key(DataProtection::keyFilePath());
        QVERIFY(key.open(QIODevice::ReadOnly));
        const QByteArray keyBytes = key.readAll();
        key.close();
        QCOMPARE(keyBytes.size(), 32);

        // A second protect uses the same key, with a fresh nonce.
        const QByteArray second = DataProtection::protect("a", "ctx");
        QVERIFY(first != second);
        // Opening again goes by path, so a key file replaced by the second protect would be read
        // here and differ from keyBytes.
        QVERIFY(key.open(QIODevice::ReadOnly));
        QCOMPARE(key.readAll(), keyBytes);
        QByteArray clear;
        QVERIFY(DataProtection::unprotect(first, "ctx", &clear));
        QCOMPARE(clear, QByteArray("a"));
    }

    // Under umask 000 a folder made without care would be open to everyone; the key's
    // folder is private whether protect makes it or finds it open.
    void keyFolderIsPrivateUnderOpenUmask_data()
    {
        QTest::addColumn<bool>("existsOpen");
        QTest::newRow("made by protect") << false;
        QTest::newRow("found with mode 0777") << true;
    }

    void keyFolderIsPrivateUnderOpenUmask()
    {
        QFETCH(bool, existsOpen);
        const QString folder = QFileInfo(DataProtection::keyFilePath()).absolutePath();
        // init() removes just the key file, so a folder from an earlier case may remain;
        // removeRecursively() also succeeds when there is none.
        QVERIFY(QDir(folder).removeRecursively());
        // With umask 0 the folder made by mkpath gets the full 0777; a umask of 022 would leave
        // 0755 and the row would not start from an open folder.
        const mode_t previous = ::umask(0);
        if (existsOpen) {
            QVERIFY(QDir().mkpath(folder));
            QCOMPARE(modeOf(folder), 0777);
        }
        const QByteArray blob = DataProtection::protect("a", "ctx");
        ::umask(previous);

        QVERIFY(!blob.isEmpty());
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(DataProtection::keyFilePath()), 0600);
    }

    void alteredValueIsRefused_data()
    {
        QTest::addColumn<int>("flipAt"); // byte flipped; -1 cuts the last byte instead
        QTest::newRow("magic") << 0;
        QTest::newRow("nonce") << 10;
        QTest::newRow("cipher text") << 21;
        QTest::newRow("tag") << 60;
        QTest::newRow("cut") << -1;
    }

    void alteredValueIsRefused()
    {
        QFETCH(int, flipAt);
        QByteArray blob = DataProtection::protect("the secret token", "ctx");
        QVERIFY(flipAt < blob.size());
        if (flipAt < 0)
            blob.chop(1);
        else
            blob[flipAt] = char(blob[flipAt] ^ 0x01);
        // Starts non-empty so that the last check shows a refusal clearing the output.
        QByteArray clear("x");
        QVERIFY(!DataProtection::unprotect(blob, "ctx", &clear));
        QVERIFY(clear.isEmpty());
    }

    void otherContextOrKeyIsRefused()
    {
        const QByteArray blob = DataProtection::protect("the secret token", "first");
        QByteArray clear;
        QVERIFY(!DataProtection::unprotect(blob, "second", &clear));
        QVERIFY(!DataProtection::unprotect("plain text, never protected", "first", &clear));

        // Has to succeed, or the next refusal would say nothing about a missing key. The context
        // matches from here on, so the key alone decides.
        QVERIFY(QFile::remove(DataProtection::keyFilePath()));
        QVERIFY(!DataProtection::unprotect(blob, "first", &clear));
        // A new key is made for the next protect; the old value stays unreadable.
        QVERIFY(!DataProtection::protect("b", "first").isEmpty());
        QVERIFY(!DataProtection::unprotect(blob, "first", &clear));
    }

    void unsafeKeyFileIsNotUsed_data()
    {
        QTest::addColumn<bool>("asLink");
        QTest::newRow("readable by others") << false;
        QTest::newRow("symbolic link") << true;
    }

    void unsafeKeyFileIsNotUsed()
    {
        QFETCH(bool, asLink);
        const QString path = DataProtection::keyFilePath();
        const QByteArray blob = DataProtection::protect("token", "ctx");
        QVERIFY(!blob.isEmpty());
        // Either way the key bytes stay the ones that made the blob, so the refusal has to come
        // from how the file looks on disk. The link's target even keeps mode 0600, as a rename
        // does not change it.
        if (asLink) {
            const QString elsewhere = path + ".elsewhere";
            QFile::remove(elsewhere);
            QVERIFY(QFile::rename(path, elsewhere));
            QVERIFY(QFile::link(elsewhere, path));
        } else {
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        }
        QByteArray clear;
        QVERIFY(!DataProtection::unprotect(blob, "ctx", &clear));

        // Protecting again puts a fresh private key file in its place.
        const QByteArray fresh = DataProtection::protect("token", "ctx");
        QVERIFY(!fresh.isEmpty());
        QFileInfo info(path);
        QVERIFY(!info.isSymLink());
        QCOMPARE(modeOf(path), 0600);
        QVERIFY(DataProtection::unprotect(fresh, "ctx", &clear));
        QCOMPARE(clear, QByteArray("token"));
    }
};

ZT_TEST_GUILESS_MAIN(TestDataProtection)
#include "tst_dataprotection.moc"
