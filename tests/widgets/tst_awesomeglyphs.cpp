/*
 * Leads the icon font through its stages by pointing ZT_DATA_DIR first at an empty folder, then at
 * one with a junk file, then at the real data, and back at the empty one. After each step it asks
 * for glyphs, the font and its family name: failed loads must leave the glyph and the name empty
 * and the font at the application's default, and a successful load must hold whatever the variable
 * says later.
 */
#include <QtTest>

#include "AwesomeGlyphs.h"
#include "ZtTestEnvironment.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>

// The icon font is process-wide state that only ever goes from "not loaded" to
// "loaded", so the slots run in declaration order: unloaded cases first.
class TestAwesomeGlyphs : public QObject
{
    Q_OBJECT

    QByteArray m_realDataDir;
    QTemporaryDir m_emptyDataDir;
    QTemporaryDir m_brokenDataDir;

    // Serves both to place the junk file and to predict the logged path, so it must match the path
    // the font code builds.
    static QString fontPathIn(const QString &dataDir) { return dataDir + "/fonts/fontawesome-4.7.0.ttf"; }
    static void useDataDir(const QString &dir) { qputenv("ZT_DATA_DIR", QFile::encodeName(dir)); }

private slots:
    void initTestCase()
    {
        m_realDataDir = qgetenv("ZT_DATA_DIR");
        QVERIFY2(QFile::exists(fontPathIn(QFile::decodeName(m_realDataDir))), "the build places the icon font");
        QVERIFY(m_emptyDataDir.isValid());
        QVERIFY(m_brokenDataDir.isValid());
        QVERIFY(QDir().mkpath(m_brokenDataDir.filePath("fonts")));
        // Closed, and so written out, when this function ends, before any test reads it.
        QFile broken(fontPathIn(m_brokenDataDir.path()));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a font at all");
    }

    void cleanupTestCase() { qputenv("ZT_DATA_DIR", m_realDataDir); }

    void familyEmptyBeforeAnyLoad() { QCOMPARE(awesomeFontFamily(), QString()); }

    void missingFontFile_data()
    {
        QTest::addColumn<int>("code");
        QTest::newRow("first code") << 0xF000;
        QTest::newRow("address card") << 0xF2B9;
        QTest::newRow("plain letter") << int('A');
    }
    void missingFontFile()
    {
        QFETCH(int, code);
        useDataDir(m_emptyDataDir.path());
        // Every call retries, so every call logs.
        const QString message = "Font awesome font could not be loaded!  " + fontPathIn(m_emptyDataDir.path());
        // One ignoreMessage() covers one message and fails the test if it never comes, so it is
        // set anew before each of the two calls that try to load.
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
        QCOMPARE(awesomeGlyph(code), QString());
        QTest::ignoreMessage(QtDebugMsg, qPrintable(message));
        QCOMPARE(awesomeFont().family(), QFont().family());
        QCOMPARE(awesomeFontFamily(), QString());
    }

    // Here the file exists and can be read but holds no font, so finding it is not enough.
    void unusableFontFile()
    {
        useDataDir(m_brokenDataDir.path());
        QCOMPARE(awesomeGlyph(0xF000), QString());
        QCOMPARE(awesomeFont().family(), QFont().family());
        QCOMPARE(awesomeFontFamily(), QString());
    }

    // The failures before must not be remembered: the next call with a good folder loads the font.
    void loadsOnceTheFileIsThere()
    {
        useDataDir(QFile::decodeName(m_realDataDir));
        QCOMPARE(awesomeGlyph(0xF2B9), QString(QChar(0xF2B9)));
        QCOMPARE(awesomeFontFamily(), QStringLiteral("FontAwesome"));
    }

    void glyphs_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("character");
        QTest::newRow("first code") << 0xF000 << 0xF000;
        QTest::newRow("circle") << 0xF111 << 0xF111;
        // Only the low 16 bits count: 0x1F111 loses its leading 1 and gives 0xF111; -1 has all
        // bits set and gives 0xFFFF.
        QTest::newRow("high bits dropped") << 0x1F111 << 0xF111;
        QTest::newRow("negative keeps low 16 bits") << -1 << 0xFFFF;
    }
    void glyphs()
    {
        QFETCH(int, code);
        QFETCH(int, character);
        QCOMPARE(awesomeGlyph(code), QString(QChar(character)));
    }

    void fontHasDefaultsAndTheGlyphs()
    {
        const QFont font = awesomeFont();
        QCOMPARE(font.family(), awesomeFontFamily());
        QCOMPARE(font.pointSize(), QFont().pointSize());
        QCOMPARE(font.weight(), int(QFont::Normal));
        QVERIFY(!font.italic());
        // family() only repeats the name asked for; QFontInfo tells which font was really matched
        // and so reveals a substitute.
        QVERIFY(QFontInfo(font).family().contains(QStringLiteral("FontAwesome")));
        QVERIFY(QFontMetrics(font).inFont(QChar(0xF2B9)));
    }

    void notLoadedAgain()
    {
        useDataDir(m_emptyDataDir.path());
        // The folder is empty, so a new load would fail; this code was not asked for before, so
        // the glyph cannot be a remembered answer either.
        QCOMPARE(awesomeGlyph(0xF067), QString(QChar(0xF067)));
        QCOMPARE(awesomeFontFamily(), QStringLiteral("FontAwesome"));
    }
};

ZT_TEST_GUI_MAIN(TestAwesomeGlyphs)
#include "tst_awesomeglyphs.moc"
