/*
 * Checks how QDropboxFileInfo and QDropboxAccount turn JSON text into fields, and what carries
 * over when such an object is copied or an account is assigned. Small helpers build the JSON of
 * file entries and folder listings and flatten parsed entries back into strings, so that a table
 * row can hold both the input and the expected result. Each table function fills the rows which
 * the test of the same name then fetches. The text goes straight into the constructors, so the
 * tests need no server.
 */
#include <QtTest>

#include "QDropboxAccount.h"
#include "QDropboxFileInfo.h"

namespace {

// Size and modified are pasted in unescaped, so size must be bare digits; an empty string leaves
// its key out. The name is what follows the last slash: "/Zentari/A.znt" gives "A.znt".
QString entryText(const QString &path, const QString &size, const QString &modified)
{
    // One arg call with both values replaces the markers in a single pass, so a percent sign in
    // the name cannot be taken for %2.
    QString text = QStringLiteral("{\".tag\": \"file\", \"name\": \"%1\", \"path_display\": \"%2\"")
                       .arg(path.section(QLatin1Char('/'), -1), path);
    if (!size.isEmpty())
        text += QStringLiteral(", \"size\": ") + size;
    if (!modified.isEmpty())
        text += QStringLiteral(", \"client_modified\": \"%1\"").arg(modified);
    return text + QLatin1Char('}');
}

// The entries are joined unchecked, which lets a row put a malformed one between two good ones.
QString listing(const QStringList &entries)
{
    return QStringLiteral("{\"entries\": [%1], \"cursor\": \"AAE\", \"has_more\": false}")
        .arg(entries.join(QStringLiteral(", ")));
}

// "path|size|client modified" of each entry, as the test table writes them.
QStringList describe(const QList<QDropboxFileInfo> &infos)
{
    QStringList out;
    for (const QDropboxFileInfo &info : infos) {
        // These arg calls are chained, so a path containing "%2" would be filled in by the next
        // call; the paths in the table have no percent signs. A null date leaves the last part
        // empty.
        out << QStringLiteral("%1|%2|%3")
                   .arg(info.pathDisplay())
                   .arg(info.size())
                   .arg(info.clientModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    return out;
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once for each row of its
// _data slot.
class TstDropboxMetadata : public QObject
{
    Q_OBJECT
private slots:
    void fileInfo_data();
    void fileInfo();
    void account_data();
    void account();
    void accountCopies();
};

void TstDropboxMetadata::fileInfo_data()
{
    // Values are streamed into a row in column order and must have the column's exact type, hence
    // the qint64 casts below. QFETCH finds a column by its name.
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("pathDisplay");
    QTest::addColumn<QString>("clientModified"); // "start" for the construction time, "" for null
    QTest::addColumn<QStringList>("contents");

    const QString metadata = QStringLiteral(
        "{\".tag\": \"file\", \"name\": \"Stamps.znt\", \"id\": \"id:a4ayc_80_OEAAAAAAAAAXw\", "
        "\"client_modified\": \"2015-05-12T15:50:38Z\", \"server_modified\": \"2015-05-12T15:50:39Z\", "
        "\"rev\": \"a1c10ce0dd78\", \"size\": %1, \"path_lower\": \"/zentari/stamps.znt\", "
        "\"path_display\": \"/Zentari/Stamps.znt\", \"content_hash\": \"e3b0c442\"}");
    // The second entry has a size of 2^31, one more than a signed 32-bit integer holds, and
    // brackets in its path: a search for the first closing bracket would end the array inside that
    // name.
    const QStringList three{entryText("/Zentari/A.znt", "10", "2017-06-13T11:49:58Z"),
                            entryText("/Zentari/B [2].znt", "2147483648", "2018-01-02T03:04:05Z"),
                            entryText("/Zentari/C.znt", "7", "2019-12-31T23:59:59Z")};
    const QStringList threeRead{"/Zentari/A.znt|10|2017-06-13 11:49:58",
                                "/Zentari/B [2].znt|2147483648|2018-01-02 03:04:05",
                                "/Zentari/C.znt|7|2019-12-31 23:59:59"};

    QTest::newRow("metadata") << metadata.arg(1234) << true << qint64(1234) << "/Zentari/Stamps.znt"
                              << "2015-05-12 15:50:38" << QStringList();
    // 3221225472 is 3 * 2^30, too large for signed 32 bits but not for unsigned.
    QTest::newRow("size of 3 GiB") << metadata.arg(3221225472ll) << true << qint64(3221225472ll)
                                   << "/Zentari/Stamps.znt" << "2015-05-12 15:50:38" << QStringList();
    // 2199023255552 is 2^41, whose low 32 bits are all zero: cut to 32 bits it would read as 0.
    QTest::newRow("size of 2 TiB") << metadata.arg(2199023255552ll) << true << qint64(2199023255552ll)
                                   << "/Zentari/Stamps.znt" << "2015-05-12 15:50:38" << QStringList();
    // A missing size is expected as 0 and a missing date as null, with the object still valid.
    QTest::newRow("folder") << "{\".tag\": \"folder\", \"name\": \"Zentari\", \"path_display\": \"/Zentari\"}" << true
                            << qint64(0) << "/Zentari" << "" << QStringList();
    QTest::newRow("listing of three") << listing(three) << true << qint64(0) << "" << "start" << threeRead;
    // The middle entry has no value after "size", so the text as a whole is not well-formed JSON
    // either. The listing must still be valid and keep its first and third entries in order.
    QTest::newRow("invalid entry dropped")
        << listing({three.at(0), "{\"name\": \"x\", \"size\":}", three.at(2)}) << true << qint64(0) << "" << "start"
        << QStringList{threeRead.at(0), threeRead.at(2)};
    // With no entries, the object's own fields count: the size and path beside the array are read,
    // and the absent date is null instead of the construction time.
    QTest::newRow("empty listing") << "{\"entries\": [], \"path_display\": \"/top\", \"size\": 5}" << true << qint64(5)
                                   << "/top" << "" << QStringList();
    QTest::newRow("not JSON") << "size: 5" << false << qint64(0) << "" << "start" << QStringList();
}

void TstDropboxMetadata::fileInfo()
{
    QFETCH(QString, json);
    QFETCH(bool, valid);
    QFETCH(qint64, size);
    QFETCH(QString, pathDisplay);
    QFETCH(QString, clientModified);
    QFETCH(QStringList, contents);

    // Taken on both sides of the construction, so a time set by the constructor must lie between
    // the two.
    const QDateTime before = QDateTime::currentDateTime();
    // Declared before the objects it parents, so it is destroyed after them; the other way round
    // it would delete children that live on the stack.
    QObject owner;
    const QDropboxFileInfo info(json, &owner);
    const QDateTime after = QDateTime::currentDateTime();

    QCOMPARE(info.isValid(), valid);
    QCOMPARE(info.size(), size);
    QCOMPARE(info.pathDisplay(), pathDisplay);
    if (clientModified == QLatin1String("start")) {
        QVERIFY(info.clientModified() >= before && info.clientModified() <= after);
        QCOMPARE(info.serverModified(), info.clientModified());
    } else if (clientModified.isEmpty()) {
        QVERIFY(info.clientModified().isNull());
    } else {
        // The digits must match those in the JSON text, so a conversion to local time would fail
        // here in any zone with an offset from UTC.
        QCOMPARE(info.clientModified().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), clientModified);
    }
    QCOMPARE(describe(info.contents()), contents);

    // A copy reads the text form anew: the same fields, the same entries, the same parent.
    const QDropboxFileInfo copy(info);
    QCOMPARE(copy.isValid(), valid);
    QCOMPARE(copy.parent(), &owner);
    QCOMPARE(copy.size(), size);
    QCOMPARE(copy.pathDisplay(), pathDisplay);
    QCOMPARE(describe(copy.contents()), contents);
}

void TstDropboxMetadata::account_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("used");
    QTest::addColumn<quint64>("allocated");
    QTest::addColumn<QString>("email");

    const QString answer = QStringLiteral(
        "{\"account_id\": \"dbid:AAH4f99T0taONIb\", \"name\": {\"given_name\": \"Franz\", \"surname\": \"Ferdinand\", "
        "\"familiar_name\": \"Franz\", \"display_name\": \"Franz Ferdinand (Personal)\", \"abbreviated_name\": \"FF\"}, "
        "\"email\": \"franz@example.com\", \"email_verified\": true, \"disabled\": false, \"country\": \"US\", "
        "\"locale\": \"en\", \"referral_link\": \"https://db.tt/ZITNuhtI\", \"is_paired\": false, "
        "\"used\": %1, \"allocated2\": %2}");

    // The first arg fills %1, the used bytes, and the second fills %2, the allocated bytes.
    QTest::newRow("small used") << answer.arg(123).arg(2147483648ll) << true << quint64(123) << quint64(2147483648ll)
                                << "franz@example.com";
    // 3000000000 fits only unsigned 32 bits, and 2^41 needs a 64-bit field.
    QTest::newRow("two tebibytes") << answer.arg(3000000000ll).arg(2199023255552ll) << true
                                   << quint64(3000000000ll) << quint64(2199023255552ll) << "franz@example.com";
    QTest::newRow("not JSON") << "used: 1" << false << quint64(0) << quint64(0) << "";
}

void TstDropboxMetadata::account()
{
    QFETCH(QString, json);
    QFETCH(bool, valid);
    QFETCH(quint64, used);
    QFETCH(quint64, allocated);
    QFETCH(QString, email);

    const QDropboxAccount account(json);
    QCOMPARE(account.isValid(), valid);
    QCOMPARE(account.used(), used);
    QCOMPARE(account.allocated(), allocated);
    QCOMPARE(account.email(), email);
    // The name parts sit in the object under "name", which the flat reader does not open.
    QCOMPARE(account.name(), QString());
    QCOMPARE(account.givenName(), QString());
    QCOMPARE(account.displayName(), QString());
    if (valid) {
        QCOMPARE(account.accountId(), QStringLiteral("dbid:AAH4f99T0taONIb"));
        QVERIFY(account.emailVerified());
        QVERIFY(!account.disabled());
        QCOMPARE(account.country(), QStringLiteral("US"));
        QCOMPARE(account.locale(), QStringLiteral("en"));
        QCOMPARE(account.referralLink(), QStringLiteral("https://db.tt/ZITNuhtI"));
    }
}

// Copies take the fields only: a copy is not valid, an assigned account keeps its own validity.
void TstDropboxMetadata::accountCopies()
{
    QObject owner;
    const QDropboxAccount read(QStringLiteral("{\"email\": \"a@b.c\", \"used\": 5, \"allocated2\": 9}"), &owner);
    QVERIFY(read.isValid());

    const QDropboxAccount copy(read);
    QVERIFY(!copy.isValid());
    QCOMPARE(copy.parent(), &owner);
    QCOMPARE(copy.email(), QStringLiteral("a@b.c"));
    QCOMPARE(copy.used(), quint64(5));
    QCOMPARE(copy.allocated(), quint64(9));

    QDropboxAccount assigned(QStringLiteral("{\"email\": \"x@y.z\"}"));
    QVERIFY(assigned.isValid());
    // The source is not valid and the target is, so a validity taken over by the assignment would
    // show here.
    assigned = copy;
    QVERIFY(assigned.isValid());
    QCOMPARE(assigned.email(), QStringLiteral("a@b.c"));
    QCOMPARE(assigned.parent(), &owner);
    // The assignment also took over the parent, so this stack object is detached from owner again.
    assigned.setParent(nullptr);

    QDropboxAccount empty;
    // The reverse case: a valid source must not make a default-constructed account valid, though
    // its fields arrive.
    empty = read;
    QVERIFY(!empty.isValid());
    QCOMPARE(empty.used(), quint64(5));
    empty.setParent(nullptr);
}

// The main it generates creates a QCoreApplication, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstDropboxMetadata)
#include "tst_dropboxmetadata.moc"
