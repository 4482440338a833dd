/*
 * Checks how CAppSettings saves, loads and repairs its settings file, together with its
 * recent-document list, its addresses and its language list. One complete file is written at the
 * start and kept in memory; most load tests cut, patch or splice a copy of it by item offsets,
 * write that to disk and load it. Members are compared as serialised bytes, so one loop can handle
 * strings, numbers, lists and maps alike. The settings file on disk is shared by the tests and is
 * removed before each of them, while the copy in memory stays unchanged.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "DataProtection.h"
#include "TestFiles.h"
#include "Translation.h"
#include "ZtTestEnvironment.h"

#include <QRandomGenerator>
#include <QTextCodec>
#include <QtEndian>

#include <functional>
#include <limits>
#include <sys/stat.h>

namespace {

// The item types of "zntset.cfg", in file order.
enum Kind { Str, Int, Bool, U8, Dbl, StrList, BaList, Ba, Map, Time };
// The order must match the order in which the settings are saved, since the file carries no type
// tags: one wrong kind here makes the items after it be read at wrong offsets.
const Kind kLayout[] = {Str, Str, Str, Str, Int, Bool, Int, Int, Int, Int,          // 1-10
                        Int, Int, Int, Int, Int, Int, Int, Int, StrList, Time,      // 11-20
                        Int, StrList, BaList, Ba, Map, Bool, Str, Str, Dbl, U8,     // 21-30
                        Dbl, Dbl, Dbl, Dbl, Str, Int, Int, Bool, Str};              // 31-39
// 39 with the table above. A file that is whole therefore gives 39 offsets from itemEnds, and a
// shorter result means that the walk stopped early.
const int kItems = int(sizeof kLayout / sizeof kLayout[0]);

// Offsets just past each item of a settings file, read by the layout above.
QVector<int> itemEnds(const QByteArray &file)
{
    // Entry n - 1 is the end of item n, so item n takes up the bytes from ends[n - 2] up to ends[n
    // - 1], and item 1 starts at 0. Item 27, for example, lies between ends[25] and ends[26].
    QVector<int> ends;
    QDataStream in(file);
    // The stream version decides how types such as QDateTime are laid out, so it has to be the
    // same here, in bytesOf and in the code that wrote the file.
    in.setVersion(12);
    // The values are read only to move the stream on; the variables are declared anew for each
    // item and then dropped.
    for (Kind k : kLayout) {
        QString s; qint32 i; bool b; quint8 u; double d; QStringList sl; QList<QByteArray> bl;
        QByteArray ba; QMap<QString, QString> m; QDateTime t;
        switch (k) {
        case Str: in >> s; break;
        case Int: in >> i; break;
        case Bool: in >> b; break;
        case U8: in >> u; break;
        case Dbl: in >> d; break;
        case StrList: in >> sl; break;
        case BaList: in >> bl; break;
        case Ba: in >> ba; break;
        case Map: in >> m; break;
        case Time: in >> t; break;
        }
        // The break leaves the loop, not just a switch. An item that is cut off or corrupt adds no
        // offset, so the result holds complete items only.
        if (in.status() != QDataStream::Ok)
            break;
        ends.append(int(in.device()->pos()));
    }
    return ends;
}

// The argument's type picks the encoding, so callers must pass the type that the file holds: a
// qint32 gives 4 bytes, a quint8 or bool 1, a double 8. A QString gives a 4-byte count of bytes
// and then UTF-16 text, which is why some callers cut off the first 4 bytes. A null string is
// written with the count 0xFFFFFFFF and an empty one with 0, so the two differ here.
template <typename T>
QByteArray bytesOf(const T &value)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setVersion(12);
    s << value;
    return out;
}

// Big-endian is QDataStream's default byte order, so the result can stand in for a count or length
// in the file: be32(6) gives the bytes 00 00 00 06.
QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, reinterpret_cast<uchar *>(out.data()));
    return out;
}

// Ties an item number to a way of reading the member as bytes. The number lets a test tell which
// members come before or after a damaged item, and the name labels a failed comparison.
struct StoredMember
{
    int item;
    const char *name;
    std::function<QByteArray(const CAppSettings &)> value;
};

// Every member the file stores, with its item number. The scheme index (item 5) is
// left out: loading always ends in scheme 0.
const QVector<StoredMember> &storedMembers()
{
    // Built once and in a fixed order, so an index into this list fits every snapshot. Items 1, 2
    // and 37 have no entry either, as they fill no member. The date goes in as milliseconds since
    // the epoch, so that the same instant compares equal whatever time zone the QDateTime carries.
    static const QVector<StoredMember> members = {
        {3, "backupFolder", [](const CAppSettings &s) { return bytesOf(s.backupFolder); }},
        {4, "language", [](const CAppSettings &s) { return bytesOf(s.language); }},
        {6, "savePosition", [](const CAppSettings &s) { return bytesOf(s.savePosition); }},
        {7, "windowX", [](const CAppSettings &s) { return bytesOf(s.windowX); }},
        {8, "windowY", [](const CAppSettings &s) { return bytesOf(s.windowY); }},
        {9, "windowWidth", [](const CAppSettings &s) { return bytesOf(s.windowWidth); }},
        {10, "windowHeight", [](const CAppSettings &s) { return bytesOf(s.windowHeight); }},
        {11, "autosaveMinutes", [](const CAppSettings &s) { return bytesOf(s.autosaveMinutes); }},
        {12, "backupsKept", [](const CAppSettings &s) { return bytesOf(s.backupsKept); }},
        {13, "layoutIndex", [](const CAppSettings &s) { return bytesOf(s.layoutIndex); }},
        {14, "splitter1First", [](const CAppSettings &s) { return bytesOf(s.splitter1First); }},
        {15, "splitter1Second", [](const CAppSettings &s) { return bytesOf(s.splitter1Second); }},
        {16, "splitter2First", [](const CAppSettings &s) { return bytesOf(s.splitter2First); }},
        {17, "splitter2Second", [](const CAppSettings &s) { return bytesOf(s.splitter2Second); }},
        {18, "startupMode", [](const CAppSettings &s) { return bytesOf(s.startupMode); }},
        {19, "recentDocuments", [](const CAppSettings &s) { return bytesOf(s.recentDocuments); }},
        {20, "lastUpdateCheck", [](const CAppSettings &s) { return bytesOf(s.lastUpdateCheck.toMSecsSinceEpoch()); }},
        {21, "updateInterval", [](const CAppSettings &s) { return bytesOf(s.updateInterval); }},
        {22, "spareStringList", [](const CAppSettings &s) { return bytesOf(s.spareStringList); }},
        {23, "spareByteArrays", [](const CAppSettings &s) { return bytesOf(s.spareByteArrays); }},
        {24, "spareByteArray", [](const CAppSettings &s) { return bytesOf(s.spareByteArray); }},
        {25, "storedAnswers", [](const CAppSettings &s) { return bytesOf(s.storedAnswers); }},
        {26, "hideDatabasePath", [](const CAppSettings &s) { return bytesOf(s.hideDatabasePath); }},
        {27, "cloudToken", [](const CAppSettings &s) { return bytesOf(s.cloudToken); }},
        {28, "cloudTokenSecret", [](const CAppSettings &s) { return bytesOf(s.cloudTokenSecret); }},
        {29, "uiScale", [](const CAppSettings &s) { return bytesOf(s.uiScale); }},
        {30, "imageCopyMode", [](const CAppSettings &s) { return bytesOf(s.imageCopyMode); }},
        {31, "reportMarginLeft", [](const CAppSettings &s) { return bytesOf(s.reportMarginLeft); }},
        {32, "reportMarginRight", [](const CAppSettings &s) { return bytesOf(s.reportMarginRight); }},
        {33, "reportMarginTop", [](const CAppSettings &s) { return bytesOf(s.reportMarginTop); }},
        {34, "reportMarginBottom", [](const CAppSettings &s) { return bytesOf(s.reportMarginBottom); }},
        {35, "spareText", [](const CAppSettings &s) { return bytesOf(s.spareText); }},
        {36, "spareInt", [](const CAppSettings &s) { return bytesOf(s.spareInt); }},
        {38, "installLayoutTemplates", [](const CAppSettings &s) { return bytesOf(s.installLayoutTemplates); }},
        {39, "cloudAppSecret", [](const CAppSettings &s) { return bytesOf(s.cloudAppSecret); }},
    };
    return members;
}

// Entry i belongs to storedMembers()[i]. The bytes are copies, so a snapshot taken before a load
// still shows the old values after it.
QVector<QByteArray> snapshot(const CAppSettings &s)
{
    QVector<QByteArray> out;
    for (const StoredMember &m : storedMembers())
        out.append(m.value(s));
    return out;
}

// Both texts, and the app secret below, contain "CLEAR", so that a search of the file can find
// even a fragment that was left readable.
const char kToken[] = "tok-CLEAR-7f3a9b21";
const char kTokenSecret[] = "sec-CLEAR-c0ffee55";
// Not ASCII, so that its UTF-8 and Latin-1 forms differ.
const QString kAppSecret = QStringLiteral("app-CLEAR-\u00e9t\u00e9-5b1d");

// The values must differ from the constructor's, or a member that the load skipped would look as
// if it had been read: the width is 1100 against 1024, autosave 7 against 3. They must also be
// ones that a load leaves alone, so numbers stay in range and the backup folder ends in a slash.
void fillNonDefault(CAppSettings &s)
{
    s.backupFolder = "/data/backups/zentari/";
    s.language = "Deutsch";
    // Goes to the file as item 5. It is not 0, so that the tests can tell a load that ends in
    // scheme 0 from one that takes over the stored scheme.
    s.appstyle->setScheme(3);
    s.savePosition = true;
    s.windowX = 11;
    s.windowY = 22;
    s.windowWidth = 1100;
    s.windowHeight = 700;
    s.autosaveMinutes = 7;
    s.backupsKept = 4;
    s.layoutIndex = 1;
    s.splitter1First = 111;
    s.splitter1Second = 222;
    s.splitter2First = 333;
    s.splitter2Second = 444;
    s.startupMode = 5;
    s.recentDocuments = QStringList{"/a/one.znt", "/b/two.znt"};
    // The odd 890 ms show whether the fraction of a second survives the file, and UTC keeps the
    // value independent of the machine's time zone.
    s.lastUpdateCheck = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    s.updateInterval = 3;
    s.spareStringList = QStringList{"x", "y"};
    // The length is given because the text starts with a zero byte, where a plain C string would
    // end. The second element is null, which the stream writes differently from an empty array.
    s.spareByteArrays = QList<QByteArray>{QByteArray("\0\1", 2), QByteArray()};
    s.spareByteArray = "zz";
    s.storedAnswers = {{"askDeleteItemDB", "skip_ask"}, {"#OPENWEB_CODE_42", "showing"}};
    s.hideDatabasePath = true;
    s.cloudToken = kToken;
    s.cloudTokenSecret = kTokenSecret;
    s.uiScale = 1.5;
    s.imageCopyMode = 2;
    s.reportMarginLeft = 1.5;
    s.reportMarginRight = 2.5;
    s.reportMarginTop = 3.5;
    s.reportMarginBottom = 4.5;
    s.spareText = "spare";
    s.spareInt = 99;
    s.installLayoutTemplates = false;
    s.cloudAppSecret = kAppSecret;
}

// The tests rely on different CAppSettings objects giving the same path: one object often writes
// the file and another loads it.
QString settingsPath(CAppSettings &s)
{
    return s.localDataPath() + "/zntset.cfg";
}

// Masks out the file type and keeps the nine permission bits. A file that cannot be examined gives
// -1, which equals no real mode, so a comparison with 0600 then fails.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Points the program data folder at a folder of the test's own while it lives.
class DataFolderOverride
{
public:
    // The old value is read in the initialiser, before the body overwrites it. An object of this
    // class has to be made before the CAppSettings under test, whose constructor already reads the
    // language list.
    DataFolderOverride() : m_old(qgetenv("ZT_DATA_DIR"))
    {
        QDir().mkpath(m_dir.path() + "/languages");
        qputenv("ZT_DATA_DIR", QFile::encodeName(m_dir.path()));
    }
    // The body runs before the members are destroyed, so the variable no longer points at the
    // temporary folder by the time QTemporaryDir removes it.
    ~DataFolderOverride() { qputenv("ZT_DATA_DIR", m_old); }
    QString languages() const { return m_dir.path() + "/languages/"; }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

} // namespace

// Qt Test runs initTestCase once before the other slots, and init before each test and each data
// row. The _data slots can therefore build their rows from m_file and m_ends, which nothing
// changes after initTestCase.
class TestAppSettings : public QObject
{
    Q_OBJECT

    QByteArray m_file;    // a complete file holding fillNonDefault's values
    QVector<int> m_ends;  // offsets just past each of its items

private slots:
    // Saves through CAppSettings itself rather than assembling the bytes by hand, so the rows made
    // from this file carry tokens that were really protected with the current key. If the save
    // fails, Qt Test does not go on to the tests.
    void initTestCase()
    {
        CAppSettings writer;
        fillNonDefault(writer);
        QVERIFY(writer.saveSettings());
        m_file = readAll(settingsPath(writer));
        m_ends = itemEnds(m_file);
    }

    // Leaves no settings file behind from an earlier test or row. Tests that check whether a save
    // took place by looking for the file, and those that need a first start, depend on it. The
    // object is made only to learn the path.
    void init()
    {
        CAppSettings s;
        QFile::remove(settingsPath(s));
    }

    void constructorDefaults()
    {
        CAppSettings s;
        QVERIFY(s.dataFolder.endsWith("/ztdata/"));
        QCOMPARE(s.templatesFolder, s.dataFolder + "templates/");
        QCOMPARE(s.imagesFolder, s.dataFolder + "images/");
        QCOMPARE(s.documentsFolder(), QDir::homePath() + "/Documents/Orvane Zentari Docs/");
        QCOMPARE(s.backupFolder, s.documentsFolder() + "Backup/");
        QVERIFY(s.firstStart);
        QVERIFY(s.installLayoutTemplates);
        QCOMPARE(QVector<int>({s.windowX, s.windowY, s.windowWidth, s.windowHeight}), QVector<int>({10, 20, 1024, 650}));
        QCOMPARE(QVector<int>({s.layoutIndex, s.splitter1First, s.splitter1Second, s.splitter2First, s.splitter2Second}),
                 QVector<int>({2, 100, 600, 300, 300}));
        QCOMPARE(QVector<int>({s.autosaveMinutes, s.updateInterval, s.startupMode, s.backupsKept, s.spareInt}),
                 QVector<int>({3, 1, 2, 0, 0}));
        QCOMPARE(s.uiScale, 1.0);
        // Only the sum of the four margins is checked, not how it is divided among them.
        QCOMPARE(s.reportMarginLeft + s.reportMarginRight + s.reportMarginTop + s.reportMarginBottom, 20.0);
        QCOMPARE(s.screenNumber, -1);
        // The default is one year back from now. The constructor and this line read the clock at
        // different moments, so a difference of under 60 seconds is accepted.
        QVERIFY(qAbs(s.lastUpdateCheck.secsTo(QDateTime::currentDateTime().addYears(-1))) < 60);
        QVERIFY(s.appstyle);
        QCOMPARE(s.appstyle->schemeIndex, 0);
        QVERIFY(s.localDataPath().startsWith(QDir::homePath()));
        // The maker's servers stay quiet until an address is set.
        QVERIFY(s.updateCheckUrl().isEmpty());
        QVERIFY(s.installerUrl().isEmpty());
        QVERIFY(s.whatsNewUrl().isEmpty());
    }

    void writerWritesAllItems()
    {
        QCOMPARE(m_ends.size(), kItems);
        // The last item must end exactly at the end of the file, so extra bytes after item 39 fail
        // here although all 39 items were read.
        QCOMPARE(m_ends.last(), m_file.size());
        QDataStream in(m_file);
        in.setVersion(12);
        QString magic, reserved, folder, language;
        qint32 scheme;
        in >> magic >> reserved >> folder >> language >> scheme;
        QCOMPARE(magic, QString("ZTSET"));
        // Item 2 has to be an empty string and not a null one; the stream keeps the two apart by
        // the length 0 or 0xFFFFFFFF.
        QVERIFY(!reserved.isNull() && reserved.isEmpty());
        QCOMPARE(scheme, 3);
        // m_ends[35] is the end of item 36 and so the start of item 37, whose four bytes are read
        // here without a stream.
        QCOMPARE(qFromBigEndian<qint32>(m_file.constData() + m_ends[35]), 0); // reserved item 37
    }

    // Uses a second object for the load, so that nothing can match merely because it was still in
    // memory. The file mode must be 0600: read and write for the owner, nothing for others.
    void saveAndLoadKeepEveryMember()
    {
        CAppSettings written;
        fillNonDefault(written);
        QVERIFY(written.saveSettings());
        QCOMPARE(modeOf(settingsPath(written)), 0600);

        CAppSettings loaded;
        loaded.loadSettings();
        QVERIFY(!loaded.firstStart);
        const QVector<QByteArray> want = snapshot(written);
        const QVector<QByteArray> got = snapshot(loaded);
        for (int i = 0; i < want.size(); ++i)
            QVERIFY2(got[i] == want[i], storedMembers()[i].name);
        // The file holds scheme 3, yet the load ends in scheme 0.
        QCOMPARE(loaded.appstyle->schemeIndex, 0);
    }

    // The account's token and the program's app secret.
    void secretsNeverInTheClear()
    {
        QTextCodec *le = QTextCodec::codecForName("UTF-16LE");
        for (const QString &s : {QString(kToken), QString(kTokenSecret), kAppSecret}) {
            // mid(4) takes off the length prefix, so that the search is for the text alone and
            // would also find it inside a longer string.
            for (const QByteArray &form : {s.toUtf8(), s.toLatin1(), bytesOf(s).mid(4), le->fromUnicode(s),
                                           s.toUtf8().toBase64()})
                QVERIFY2(!m_file.contains(form), qPrintable(s));
        }
        // Not even a recognisable piece of them.
        QVERIFY(!m_file.contains("CLEAR"));
        // The same search for the text in the big-endian UTF-16 form that QDataStream uses, where
        // a zero byte stands before each of these letters and the plain search above would miss
        // it.
        QVERIFY(!m_file.contains(bytesOf(QString("CLEAR")).mid(4)));
    }

    // Takes the file apart around items 27 and 28, the token and its secret: m_ends[25] ends item
    // 26 and m_ends[27] ends item 28. Head and tail are left untouched, so the rows differ from a
    // good file in these two items only. The last row uses the good file as it is and takes the
    // key away instead.
    void tokenThatCannotBeUnprotectedIsDropped_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("loseKey");
        const QByteArray head = m_file.left(m_ends[25]);
        const QByteArray tail = m_file.mid(m_ends[27]);
        const QByteArray token = m_file.mid(m_ends[25], m_ends[26] - m_ends[25]);
        const QByteArray secret = m_file.mid(m_ends[26], m_ends[27] - m_ends[26]);
        QTest::newRow("written in the clear")
            << head + bytesOf(QString(kToken)) + bytesOf(QString(kTokenSecret)) + tail << false;
        // Both values are properly protected here but stand in each other's place, and both must
        // still be dropped.
        QTest::newRow("token and secret swapped") << head + secret + token + tail << false;
        QTest::newRow("not base 64") << head + bytesOf(QString("@@@@")) + bytesOf(QString("!")) + tail << false;
        QTest::newRow("key lost") << m_file << true;
    }

    void tokenThatCannotBeUnprotectedIsDropped()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, loseKey);
        CAppSettings s;
        QVERIFY(writeAll(settingsPath(s), file));
        // The key file is renamed and not deleted, because m_file was written with it and later
        // tests still need to read that file.
        const QString key = DataProtection::keyFilePath();
        if (loseKey)
            QVERIFY(QFile::rename(key, key + ".away"));
        s.loadSettings();
        // The key goes back before the checks, since a failed check returns from the test at once
        // and would leave the key missing for the tests that follow. QFile::rename does not
        // overwrite, so this also fails if the load made a new key file.
        if (loseKey)
            QVERIFY(QFile::rename(key + ".away", key));
        QVERIFY(s.cloudToken.isEmpty());
        QVERIFY(s.cloudTokenSecret.isEmpty());
        // The app secret is item 39 and so part of the untouched tail. It survives bad tokens, but
        // it needs the key as well and comes out empty when that is gone.
        QCOMPARE(s.cloudAppSecret, loseKey ? QString() : kAppSecret);
        // The items around the tokens are read as usual.
        QVERIFY(s.hideDatabasePath);
        QCOMPARE(s.uiScale, 1.5);
        QVERIFY(!s.installLayoutTemplates);
    }

    // A file cut short or damaged in item lastGood + 1 gives the members of items up to
    // lastGood and leaves every later member at its value from before the load.
    void partialFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("lastGood");
        // Keeps everything up to the end of item `item` and then `extra` bytes of the next one.
        // cut(20, 2) ends after two of the four bytes of item 21.
        auto cut = [this](int item, int extra) { return m_file.left(m_ends[item - 1] + extra); };
        // The 32-bit count or length that begins item `item` + 1, replaced.
        auto patch = [this](int item, quint32 v, int skip = 0) {
            // Overwrites four bytes in place, so the file keeps its size. `skip` moves the spot
            // further into the item, for a length that does not stand at its start.
            QByteArray f = m_file;
            f.replace(m_ends[item - 1] + skip, 4, be32(v));
            return f;
        };
        QTest::newRow("ends after item 20") << cut(20, 0) << 20;
        QTest::newRow("ends after item 25") << cut(25, 0) << 25;
        QTest::newRow("ends after item 37") << cut(37, 0) << 37;
        QTest::newRow("ends after item 38, without the app secret") << cut(38, 0) << 38;
        // Nine bytes of item 39: its 4-byte length and 5 bytes of the text, so the length itself
        // is intact but promises more than is there.
        QTest::newRow("ends inside the app secret") << cut(38, 9) << 38;
        QTest::newRow("ends inside item 21") << cut(20, 2) << 20;
        // Six bytes of item 19: the list's count and half of the first string's length.
        QTest::newRow("ends inside item 19") << cut(18, 6) << 18;
        QTest::newRow("ends inside item 3") << cut(2, 3) << 2;
        QTest::newRow("ends inside the token") << cut(26, 9) << 26;
        // This row and the next ones give counts and lengths far larger than the file. The load
        // has to stop at that item and keep the ones before it.
        QTest::newRow("absurd recent list count") << patch(18, 0x7FFFFFFF) << 18;
        QTest::newRow("absurd byte array list count") << patch(22, 0xFFFFFFF0) << 22;
        QTest::newRow("absurd map count") << patch(24, 0x7FFFFFFF) << 24;
        QTest::newRow("absurd string length") << patch(2, 0x7FFFFFFE) << 2;
        QTest::newRow("absurd byte array length") << patch(23, 0x7FFFFFF0) << 23;
        // A stored QString counts bytes of UTF-16, two for each unit, so an odd length such as 3
        // cannot be valid.
        QTest::newRow("odd string length") << patch(3, 3) << 3;
        // Item 22 starts with its count, which stays 2; skipping those 4 bytes hits the length of
        // its first string.
        QTest::newRow("absurd length inside a list") << patch(21, 0x7FFFFFF0, 4) << 21;
    }

    void partialFiles()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, lastGood);
        CAppSettings written;
        fillNonDefault(written);
        CAppSettings s;
        QVERIFY(writeAll(settingsPath(s), file));
        // Taken from a fresh object before the load, so the expected values of items that were not
        // reached are the constructor's.
        const QVector<QByteArray> before = snapshot(s);
        const QVector<QByteArray> want = snapshot(written);
        s.loadSettings();
        QVERIFY(!s.firstStart);
        const QVector<QByteArray> got = snapshot(s);
        for (int i = 0; i < got.size(); ++i) {
            const StoredMember &m = storedMembers()[i];
            // With lastGood 20, for example, lastUpdateCheck (item 20) must be the stored date,
            // while updateInterval (item 21) must still be 1 and not the stored 3.
            QVERIFY2(got[i] == (m.item <= lastGood ? want[i] : before[i]), m.name);
        }
        QCOMPARE(s.appstyle->schemeIndex, 0);
        // Holds as well in the rows where item 3 could not be read and the folder is the default
        // one.
        QVERIFY(s.backupFolder.endsWith('/'));
    }

    // Numbers that parse but make no sense load as the member's default; the maximised
    // width and negative window corners (screens left of or above the primary) stay.
    void outOfRangeNumbers_data()
    {
        // The values carry explicit qint32 and quint8 casts because their bytes are put straight
        // into the file and must be as long as the item they replace. Pairs such as 899 and 900
        // for the width pin down the edge of a range.
        QTest::addColumn<int>("item");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("kept");

        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("autosave -1") << 11 << bytesOf(qint32(-1)) << false;
        QTest::newRow("autosave 121") << 11 << bytesOf(qint32(121)) << false;
        QTest::newRow("autosave off") << 11 << bytesOf(qint32(0)) << true;
        QTest::newRow("backups kept -1660944384") << 12 << bytesOf(qint32(-1660944384)) << false;
        QTest::newRow("backups kept 11") << 12 << bytesOf(qint32(11)) << false;
        QTest::newRow("backups kept 10") << 12 << bytesOf(qint32(10)) << true;
        QTest::newRow("width -1") << 9 << bytesOf(qint32(-1)) << false;
        QTest::newRow("width 899") << 9 << bytesOf(qint32(899)) << false;
        QTest::newRow("width 900") << 9 << bytesOf(qint32(900)) << true;
        // The exception for a maximised window covers this one negative width: -1 is refused
        // above, and a height of -5 is refused below.
        QTest::newRow("width -5, maximised") << 9 << bytesOf(qint32(-5)) << true;
        QTest::newRow("height 599") << 10 << bytesOf(qint32(599)) << false;
        QTest::newRow("height -5") << 10 << bytesOf(qint32(-5)) << false;
        QTest::newRow("height 600") << 10 << bytesOf(qint32(600)) << true;
        QTest::newRow("left negative") << 7 << bytesOf(qint32(-1700)) << true;
        QTest::newRow("top negative") << 8 << bytesOf(qint32(-300)) << true;
        QTest::newRow("layout index 4") << 13 << bytesOf(qint32(4)) << false;
        QTest::newRow("layout index -1") << 13 << bytesOf(qint32(-1)) << false;
        QTest::newRow("splitter size negative") << 15 << bytesOf(qint32(-20)) << false;
        QTest::newRow("update interval 4") << 21 << bytesOf(qint32(4)) << false;
        // NaN compares false with any bound, so a check written only as "below the least or above
        // the greatest" would let it through.
        QTest::newRow("scale NaN") << 29 << bytesOf(nan) << false;
        QTest::newRow("scale 0.5") << 29 << bytesOf(0.5) << false;
        QTest::newRow("scale 1e300") << 29 << bytesOf(1e300) << false;
        QTest::newRow("scale 2, Big") << 29 << bytesOf(2.0) << true;
        QTest::newRow("image copy mode 3") << 30 << bytesOf(quint8(3)) << false;
        QTest::newRow("margin negative") << 31 << bytesOf(-1.0) << false;
        QTest::newRow("margin NaN") << 34 << bytesOf(nan) << false;
        QTest::newRow("margin 0") << 33 << bytesOf(0.0) << true;
    }

    void outOfRangeNumbers()
    {
        QFETCH(int, item);
        QFETCH(QByteArray, value);
        QFETCH(bool, kept);

        CAppSettings written;
        fillNonDefault(written);
        const QVector<QByteArray> want = snapshot(written);
        // A refused value must give the constructor's default, not the value that the good file
        // held.
        const QVector<QByteArray> defaults = snapshot(CAppSettings());

        QByteArray file = m_file;
        // Item n starts where item n - 1 ends, at m_ends[n - 2]; for the width, item 9, that is
        // m_ends[7]. The size check on the next line makes sure that the replacement does not
        // shift the later items.
        const int start = m_ends[item - 2];
        QCOMPARE(m_ends[item - 1] - start, value.size());
        file.replace(start, value.size(), value);
        CAppSettings s;
        QVERIFY(writeAll(settingsPath(s), file));
        s.loadSettings();

        const QVector<QByteArray> got = snapshot(s);
        for (int i = 0; i < got.size(); ++i) {
            const StoredMember &m = storedMembers()[i];
            // The stored bytes and a snapshot entry have the same form, so a kept value is
            // compared with the bytes that were put in. The other members must load as if the file
            // were undamaged.
            if (m.item == item)
                QVERIFY2(got[i] == (kept ? value : defaults[i]), m.name);
            else
                QVERIFY2(got[i] == want[i], m.name);
        }
    }

    void damagedFilesNeverCrash()
    {
        // Random cuts and overwrites of a good file; every load must come back.
        QRandomGenerator rng(7);
        // One object takes all 400 loads, so each starts from whatever the one before left. The
        // fixed seed makes a failing round come up again on the next run.
        CAppSettings s;
        for (int round = 0; round < 400; ++round) {
            QByteArray f = m_file;
            const int changes = 1 + rng.bounded(4);
            for (int c = 0; c < changes; ++c) {
                // Each change hits one byte or up to four. Near the end fewer than four bytes are
                // replaced by four, so the file can grow: at the last byte, by three.
                const int at = rng.bounded(f.size());
                if (rng.bounded(2))
                    f[at] = char(rng.bounded(256));
                else
                    f.replace(at, qMin(4, f.size() - at), be32(rng.generate()));
            }
            // About one round in three also loses its end; the new length can be 0, which leaves
            // an empty file.
            if (rng.bounded(3) == 0)
                f.truncate(rng.bounded(f.size()));
            QVERIFY(writeAll(settingsPath(s), f));
            s.loadSettings();
            QVERIFY(s.backupFolder.endsWith('/'));
        }
    }

    void wrongFirstItemIsRefused_data()
    {
        QTest::addColumn<QByteArray>("first");
        // The length 6 counts the closing zero byte, and the text is in single bytes, where a
        // stored QString has two for each letter.
        QTest::newRow("C-string form") << be32(6) + QByteArray("ZTSET", 6);
        QTest::newRow("C-string form without zero") << be32(5) + QByteArray("ZTSET");
        QTest::newRow("lower case") << bytesOf(QString("ztset"));
        QTest::newRow("trailing blank") << bytesOf(QString("ZTSET "));
        QTest::newRow("null string") << be32(0xFFFFFFFF);
        QTest::newRow("empty file") << QByteArray();
    }

    void wrongFirstItemIsRefused()
    {
        QFETCH(QByteArray, first);
        CAppSettings s;
        fillNonDefault(s);
        const QVector<QByteArray> before = snapshot(s);
        // m_ends[0] is the start of item 2, so only the first item is wrong and the rest is good
        // data that must still be ignored. The row for the empty file stays empty, with nothing
        // added after it.
        QVERIFY(writeAll(settingsPath(s), first.isEmpty() ? first : first + m_file.mid(m_ends[0])));
        s.loadSettings();

        QVERIFY(!s.firstStart); // the file was there
        // The recent list is cleared even though the file is refused, which is why item 19 is left
        // out of the comparison below.
        QVERIFY(s.recentDocuments.isEmpty());
        QCOMPARE(s.appstyle->schemeIndex, 0);
        const QVector<QByteArray> got = snapshot(s);
        for (int i = 0; i < got.size(); ++i) {
            if (storedMembers()[i].item != 19)
                QVERIFY2(got[i] == before[i], storedMembers()[i].name);
        }

        // The next save replaces it with a good file.
        QVERIFY(s.saveSettings());
        QCOMPARE(itemEnds(readAll(settingsPath(s))).size(), kItems);
    }

    void missingFileKeepsDefaults()
    {
        CAppSettings s;
        // Put in so that the test can see the load empty the list when there is no file. The other
        // members keep their defaults.
        s.recentDocuments << "/x/y.znt";
        s.loadSettings();
        QVERIFY(s.firstStart);
        QVERIFY(s.recentDocuments.isEmpty());
        QCOMPARE(s.windowWidth, 1024);
    }

    // Addresses live in the remembered-answers map: a changed one survives the file, one at
    // its default leaves no entry, and the maker's servers have no default at all.
    void addresses_data()
    {
        // The last column tells whether the value must have an entry in the map after saving: true
        // where it differs from the default, false where it equals it.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expectedDefault");
        QTest::addColumn<bool>("stored");
        QTest::newRow("server set") << CAppSettings::kAddOnsAddress << "http://127.0.0.1:8080/addons" << "" << true;
        QTest::newRow("server empty") << CAppSettings::kUpdateCheckAddress << "" << "" << false;
        QTest::newRow("search site moved") << CAppSettings::kDelcampeAddress << "http://127.0.0.1:8080"
                                           << "https://www.delcampe.net/en_GB/collectables" << true;
        QTest::newRow("search site at default")
            << CAppSettings::kEBayDeAddress << "https://www.ebay.de/sch/i.html?_nkw="
            << "https://www.ebay.de/sch/i.html?_nkw=" << false;
        QTest::newRow("form site moved") << CAppSettings::kFormAmazonAddress << "http://127.0.0.1:8080"
                                         << "https://www.amazon.com" << true;
        QTest::newRow("search engine at default") << CAppSettings::kSearchEngineHomeAddress
                                                  << "https://www.google.com/" << "https://www.google.com/" << false;
        QTest::newRow("cloud api moved") << CAppSettings::kCloudApiAddress << "127.0.0.1:8443"
                                         << "api.dropboxapi.com" << true;
        QTest::newRow("cloud web at default") << CAppSettings::kCloudWebAddress << "www.dropbox.com"
                                              << "www.dropbox.com" << false;
        QTest::newRow("cloud content moved") << CAppSettings::kCloudContentAddress << "files.test:444"
                                             << "content.dropboxapi.com" << true;
        QTest::newRow("cloud app key set") << CAppSettings::kCloudAppKey << "k3y0fthe0app0z1" << "" << true;
        QTest::newRow("catalogue site moved") << CAppSettings::kColnectSiteAddress << "127.0.0.1:8080"
                                              << "colnect.com" << true;
        QTest::newRow("catalogue pictures at default") << CAppSettings::kColnectImageAddress
                                                       << "https://i.colnect.net" << "https://i.colnect.net" << false;
    }

    void addresses()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, expectedDefault);
        QFETCH(bool, stored);
        CAppSettings written;
        QCOMPARE(written.address(name), expectedDefault);
        // Sets another address first, so that going back to the default has to remove an existing
        // entry and not merely avoid adding one.
        written.setAddress(name, "http://stale.test/");
        written.setAddress(name, value);
        QVERIFY(written.saveSettings());

        CAppSettings loaded;
        loaded.loadSettings();
        QCOMPARE(loaded.address(name), value);
        QCOMPARE(loaded.storedAnswers.contains(QString(CAppSettings::kAddressKeyPrefix) + name), stored);
        // The count shows that no entry other than the one for this address reached the file.
        QCOMPARE(loaded.storedAnswers.size(), stored ? 1 : 0);
    }

    void saveReplacesTheFileWhole()
    {
        CAppSettings s;
        const QString path = settingsPath(s);
        // The old file is no valid settings file and is readable by others; the save must replace
        // both its contents and its permissions.
        QVERIFY(writeAll(path, "old contents"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
        QVERIFY(s.saveSettings());
        QCOMPARE(modeOf(path), 0600);
        QCOMPARE(itemEnds(readAll(path)).size(), kItems);
        // The pattern and the Hidden flag would also find a temporary or backup file that the save
        // left beside the real one.
        QCOMPARE(QDir(s.localDataPath()).entryList({"zntset.cfg*"}, QDir::Files | QDir::Hidden),
                 QStringList{"zntset.cfg"});
    }

    // The first save finds no file and sets firstStart back to true. The second finds the file
    // from the first and leaves the flag false.
    void saveMarksFirstStartWhenNoFileWasThere()
    {
        CAppSettings s;
        s.firstStart = false;
        QVERIFY(s.saveSettings());
        QVERIFY(s.firstStart);
        s.firstStart = false;
        QVERIFY(s.saveSettings());
        QVERIFY(!s.firstStart);
    }

    void pathsAreNormalisedOnLoad()
    {
        CAppSettings s;
        s.backupFolder = "D:\\Backups\\Zentari";
        // With backslashes turned into slashes the first two paths are the same, and one is
        // dropped. The last two differ in case only and both stay, in their old order.
        s.recentDocuments = QStringList{"C:\\Docs\\a.znt", "C:/Docs/a.znt", "C:/Docs/b.znt", "C:/docs/b.znt"};
        QVERIFY(s.saveSettings());
        CAppSettings loaded;
        loaded.loadSettings();
        QCOMPARE(loaded.backupFolder, QString("D:/Backups/Zentari/"));
        QCOMPARE(loaded.recentDocuments, QStringList({"C:/Docs/a.znt", "C:/Docs/b.znt", "C:/docs/b.znt"}));
    }

    void addRecentDocument_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("saved");
        // A new path goes to the end of the list, not the front.
        QTest::newRow("new, saved") << "/c/new.znt" << true << QStringList{"/a/one.znt", "/c/new.znt"} << true;
        QTest::newRow("new, not saved") << "/c/new.znt" << false << QStringList{"/a/one.znt", "/c/new.znt"} << false;
        // A path already in the list changes nothing, so no file is written even though saving was
        // asked for.
        QTest::newRow("listed: no save") << "/a/one.znt" << true << QStringList{"/a/one.znt"} << false;
        QTest::newRow("backslashes become slashes") << "\\a\\one.znt" << true << QStringList{"/a/one.znt"} << false;
        QTest::newRow("case counts") << "/A/one.znt" << true << QStringList{"/a/one.znt", "/A/one.znt"} << true;
    }

    void addRecentDocument()
    {
        QFETCH(QString, path);
        QFETCH(bool, save);
        QFETCH(QStringList, expected);
        QFETCH(bool, saved);
        CAppSettings s;
        s.recentDocuments = QStringList{"/a/one.znt"};
        s.addRecentDocument(path, save);
        QCOMPARE(s.recentDocuments, expected);
        // The file's existence can stand for "was saved" because init removed it before this row.
        QCOMPARE(QFile::exists(settingsPath(s)), saved);
    }

    void removeRecentDocumentAlwaysSaves_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("expected");
        // Of two equal entries only the first goes; the later one and the order of the rest stay.
        QTest::newRow("listed twice: first removed") << "/a/one.znt" << QStringList{"/b/two.znt", "/a/one.znt"};
        QTest::newRow("not listed") << "/z/none.znt" << QStringList{"/a/one.znt", "/b/two.znt", "/a/one.znt"};
        // The path is compared as given, unlike in addRecentDocument, so backslashes do not match
        // the entry with slashes. The file must be written here too, although nothing was removed.
        QTest::newRow("no slash conversion") << "\\a\\one.znt" << QStringList{"/a/one.znt", "/b/two.znt", "/a/one.znt"};
    }

    void removeRecentDocumentAlwaysSaves()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, expected);
        CAppSettings s;
        s.recentDocuments = QStringList{"/a/one.znt", "/b/two.znt", "/a/one.znt"};
        s.removeRecentDocument(path);
        QCOMPARE(s.recentDocuments, expected);
        QVERIFY(QFile::exists(settingsPath(s)));
    }

    // Each match gives two entries, first name/name and then the name alone. The text file does
    // not count, nor does the symbolic link, although it ends in .znt and points to a real file.
    void addDocumentsFromFolder()
    {
        QTemporaryDir dir;
        const QString d = dir.path();
        QVERIFY(writeAll(d + "/stamps.znt", "x"));
        QVERIFY(writeAll(d + "/notes.txt", "x"));
        QVERIFY(QFile::link(d + "/stamps.znt", d + "/linked.znt"));
        CAppSettings s;
        s.recentDocuments.clear();
        s.addDocumentsFromFolder(d);
        QCOMPARE(s.recentDocuments, QStringList({d + "/stamps.znt/stamps.znt", d + "/stamps.znt"}));
        QVERIFY(!QFile::exists(settingsPath(s)));

        // A folder of the collection's name holding it gives the same two entries.
        QTemporaryDir dir2;
        // The folder stays empty, so its name alone is enough for both entries. It is looked up
        // with a slash after the parent folder's path, which must not lead to a double slash in
        // the entries.
        QVERIFY(QDir().mkpath(dir2.path() + "/coins.znt"));
        s.recentDocuments.clear();
        s.addDocumentsFromFolder(dir2.path() + "/");
        QCOMPARE(s.recentDocuments, QStringList({dir2.path() + "/coins.znt/coins.znt", dir2.path() + "/coins.znt"}));
    }

    void languageList_data()
    {
        QTest::addColumn<QByteArray>("cfg");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("files");
        // The literal is split after \xa7 because the letter a that follows is a hex digit and
        // would be read as part of the escape.
        QTest::newRow("two languages") << QByteArray("Deutsch,de.lng\nFran\xc3\xa7" "ais,fr.lng\n")
                                       << QStringList{"Deutsch", QString::fromUtf8("Fran\xc3\xa7" "ais")}
                                       << QStringList{"de.lng", "fr.lng"};
        QTest::newRow("three parts skipped") << QByteArray("a,b,c\nDeutsch,de.lng") << QStringList{"Deutsch"}
                                             << QStringList{"de.lng"};
        QTest::newRow("empty file part") << QByteArray("Name,\n") << QStringList{"Name"} << QStringList{""};
        QTest::newRow("no comma, blank line") << QByteArray("English\n\n") << QStringList() << QStringList();
        // Blanks around the name and the file part are kept, but the carriage return goes with the
        // line end.
        QTest::newRow("nothing trimmed") << QByteArray(" Deutsch , de.lng\r\n") << QStringList{" Deutsch "}
                                         << QStringList{" de.lng"};
    }

    void languageList()
    {
        QFETCH(QByteArray, cfg);
        QFETCH(QStringList, names);
        QFETCH(QStringList, files);
        // Must come before the CAppSettings below: the lists are checked straight after
        // construction, with no load in between.
        DataFolderOverride data;
        QVERIFY(writeAll(data.languages() + "lang.cfg", cfg));
        CAppSettings s;
        QCOMPARE(s.languageNames, names);
        QStringList expectedFiles;
        // The list gives bare file names and the object full paths, so an empty file part comes
        // out as the languages folder itself.
        for (const QString &f : files)
            expectedFiles << data.languages() + f;
        QCOMPARE(s.languageFiles, expectedFiles);
    }

    void missingLanguageList()
    {
        // The languages folder exists but holds no lang.cfg, which must give empty lists.
        DataFolderOverride data;
        CAppSettings s;
        QVERIFY(s.languageNames.isEmpty());
        QVERIFY(s.languageFiles.isEmpty());
    }

    void chosenLanguageIsLoaded()
    {
        DataFolderOverride data;
        // Two entries share a name and have different texts, so the translation shows which of the
        // files was used.
        QVERIFY(writeAll(data.languages() + "lang.cfg", "Deutsch,de1.lng\nDeutsch,de2.lng\nFrancais,fr.lng\n"));
        QTextCodec *utf16 = QTextCodec::codecForName("UTF-16");
        QVERIFY(writeAll(data.languages() + "de1.lng", utf16->fromUnicode("Open##Oeffnen 1\n")));
        QVERIFY(writeAll(data.languages() + "de2.lng", utf16->fromUnicode("Open##Oeffnen 2\n")));
        QVERIFY(writeAll(data.languages() + "fr.lng", utf16->fromUnicode("Open##Ouvrir\n")));

        CAppSettings s;
        // The language has to be saved first, because loadSettings takes it from the file. The
        // check then goes through translateText, whose table is not tied to one settings object.
        s.language = "Deutsch";
        QVERIFY(s.saveSettings());
        CAppSettings loaded;
        loaded.loadSettings();
        // With a name listed twice the later file is in force.
        QCOMPARE(translateText("Open"), QString("Oeffnen 2"));

        // A name without a list entry loads nothing: the table stays as it was.
        s.language = "Klingon";
        QVERIFY(s.saveSettings());
        loaded.loadSettings();
        QCOMPARE(translateText("Open"), QString("Oeffnen 2"));
    }
};

// The .moc file is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
ZT_TEST_WIDGETS_MAIN(TestAppSettings)
#include "tst_appsettings.moc"
