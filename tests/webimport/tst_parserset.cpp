/*
 * Checks how a parser.prs file becomes a CParserSet, using well-formed, cut, miscounted and
 * foreign files. ParserFileWriter makes the bytes, with its magic, format and count set wrong
 * where a case needs it, and raw pieces are appended where the defect has to sit inside one entry.
 * Each data row writes its files, loads the folder and compares the set, flattened to one string,
 * with the expected text. The fixture test then holds the writer against a file it did not make,
 * so that a mistake shared by writer and reader would show.
 */
#include <QtTest>

#include "CParserSet.h"
#include "ParserFileWriter.h"
#include "ZtTestEnvironment.h"

#include <QTemporaryDir>

using Files = QMap<QString, QByteArray>;

namespace {

// A set in one line, so that a failing case shows all of it.
QString describe(const CParserSet &set)
{
    QStringList parts;
    for (const CParserEntry &e : set.entries)
        parts << e.name + QLatin1Char('[') + e.scripts.join(QLatin1Char('|')) + QLatin1Char(']');
    // The separators are not escaped, and a null text looks like an empty one. Where that
    // difference matters, the bytes have to be compared as well, as independentFixture() does.
    return QStringList{set.version, set.headerText, set.fileName, set.extra, parts.join(QLatin1Char(';'))}.join(
        QStringLiteral(" / "));
}

// A refused file must compare equal to a default set, so no version, header or file name may be
// left over from it.
const QString kEmpty = describe(CParserSet());

ParserFileWriter twoParsers()
{
    ParserFileWriter w;
    w.version = QStringLiteral("v7");
    w.header = QStringLiteral("head");
    w.add(QStringLiteral("Init"), {QStringLiteral("a()"), QStringLiteral("b()")});
    w.add(QStringLiteral("Colnect"), {QStringLiteral("c()")});
    return w;
}

// The two spaces between the slashes are the empty `extra` text.
const QString kTwoParsers = QStringLiteral("v7 / head / parser.prs /  / Init[a()|b()];Colnect[c()]");
const QString kFirstParser = QStringLiteral("v7 / head / parser.prs /  / Init[a()|b()]");

// A stored text of `bytes` bytes of which only `present` follow.
QByteArray rawText(quint32 bytes, int present)
{
    // QDataStream writes the length as four bytes, high byte first, as it does for a QString. So
    // rawText(40, 16) gives 20 bytes: a length of 40, then only 16 bytes of text.
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << bytes;
    return out + QByteArray(present, 'x');
}

QByteArray withCount(quint32 count)
{
    // The two parsers stay in the writer, so only the stored count disagrees with them.
    ParserFileWriter w = twoParsers();
    w.count = count;
    return w.bytes();
}

} // namespace

// The parser file read as outside input: whatever it holds, the reader keeps what it could read
// whole and allocates nothing for counts it cannot hold.
class TestParserSet : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void read_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");

        const QByteArray two = twoParsers().bytes();
        // One whole entry under a count of 2: whatever a row appends is read as the second entry,
        // and the first must survive its failure.
        const QByteArray first = [] {
            ParserFileWriter w = twoParsers();
            w.parsers.removeLast();
            w.count = 2;
            return w.bytes();
        }();

        QTest::newRow("two parsers") << Files{{"parser.prs", two}} << "" << kTwoParsers;
        QTest::newRow("trailing slash") << Files{{"parser.prs", two}} << "/" << kTwoParsers;
        QTest::newRow("trailing bytes") << Files{{"parser.prs", two + "more bytes"}} << "" << kTwoParsers;
        QTest::newRow("no folder") << Files{} << "/missing" << kEmpty;
        QTest::newRow("no file") << Files{{"notes.txt", two}} << "" << kEmpty;
        QTest::newRow("parser2.prs beside it") << Files{{"parser.prs", two}, {"parser2.prs", withCount(0)}} << ""
                                               << kTwoParsers;
        QTest::newRow("parser2.prs alone") << Files{{"parser2.prs", two}} << "" << kEmpty;
        QTest::newRow("name in capitals") << Files{{"PARSER.PRS", two}} << "" << kEmpty;
        QTest::newRow("empty file") << Files{{"parser.prs", QByteArray()}} << "" << kEmpty;

        // The files are complete apart from the format number, so that number alone must get them
        // refused.
        for (quint32 format : {1u, 3u}) {
            ParserFileWriter w = twoParsers();
            w.format = format;
            QTest::addRow("format %u", format) << Files{{"parser.prs", w.bytes()}} << "" << kEmpty;
        }
        {
            ParserFileWriter w = twoParsers();
            w.magic = 0x00707274;
            QTest::newRow("wrong magic") << Files{{"parser.prs", w.bytes()}} << "" << kEmpty;
        }
        QTest::newRow("n = 0") << Files{{"parser.prs", withCount(0)}} << ""
                               << QStringLiteral("v7 / head / parser.prs /  / ");
        // Gives no entries, just like 0, although 0x7FFFFFFF below reads entries until the data
        // runs out.
        QTest::newRow("count from 2^31") << Files{{"parser.prs", withCount(0x80000000u)}} << ""
                                         << QStringLiteral("v7 / head / parser.prs /  / ");
        {
            ParserFileWriter w;
            w.version = QString();
            w.header = QString();
            w.add(QString(), {QString(), QStringLiteral("x")});
            QTest::newRow("null texts") << Files{{"parser.prs", w.bytes()}} << ""
                                        << QStringLiteral(" /  / parser.prs /  / [|x]");
        }
        QTest::newRow("count > entries") << Files{{"parser.prs", withCount(5)}} << "" << kTwoParsers;
        // Any list or reservation sized by the count would ask for gigabytes here.
        QTest::newRow("count 0x7FFFFFFF, 20 bytes left")
            << Files{{"parser.prs", withCount(0x7FFFFFFF) + rawText(40, 16)}} << "" << kTwoParsers;
        // The appended entry has an empty name, then the script count, then 20 bytes that cannot
        // hold that many scripts. The explicit length of 4 keeps exactly the count's bytes.
        QTest::newRow("script count 0x7FFFFFFF")
            << Files{{"parser.prs", first + rawText(0, 0) + QByteArray("\x7f\xff\xff\xff", 4) + QByteArray(20, 'y')}}
            << "" << kFirstParser;
        // The last script, "c()", takes 6 bytes as UTF-16. Losing 3 of them drops the whole second
        // entry, not just that script.
        QTest::newRow("cut inside an entry") << Files{{"parser.prs", two.left(two.size() - 3)}} << "" << kFirstParser;
        // The version's text starts at byte 12, so 14 bytes end in the middle of "v7". Without a
        // whole head nothing is kept.
        QTest::newRow("cut inside the head") << Files{{"parser.prs", two.left(14)}} << "" << kEmpty;
        // Texts are UTF-16, so a byte length of 3 is invalid even though all 3 bytes are there.
        // The name "xx" is stored as one character, and the single script spoils the entry.
        QTest::newRow("odd byte length in an entry")
            << Files{{"parser.prs", first + rawText(2, 2) + QByteArray("\0\0\0\1", 4) + rawText(3, 3)}} << ""
            << kFirstParser;
        {
            ParserFileWriter w;
            QByteArray bytes = w.bytes();
            // The version text's length, made odd.
            bytes[11] = bytes[11] + 1;
            QTest::newRow("odd byte length in the head") << Files{{"parser.prs", bytes}} << "" << kEmpty;
        }
    }

    void read()
    {
        // The alias is needed here: the comma in QMap<QString, QByteArray> would split the macro's
        // arguments.
        QFETCH(Files, files);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        // All rows share one temporary directory, so the row's tag names its folder. Tags must
        // therefore be unique and usable as folder names.
        const QString folder = m_dir.path() + "/" + QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(QDir().mkpath(folder));
        for (auto it = files.cbegin(); it != files.cend(); ++it)
            QVERIFY(ParserFileWriter::write(folder, it.value(), it.key()));
        QCOMPARE(describe(loadParserFolder(folder + suffix)), expected);
    }

    // A set laid out by hand, byte by byte (data/make_parser_fixture.py), reads as the one the
    // test writer makes with Qt's own stream code.
    void independentFixture()
    {
        ParserFileWriter w;
        w.version = QStringLiteral("2026.12.1");
        w.header = QString();
        w.add(QStringLiteral("Init"), {QStringLiteral("var fields = [];"), QStringLiteral("")});
        w.add(QStringLiteral("ParserXml"),
              {QStringLiteral("if (PTools.nameXml(0) == 'Title') PTools.addData('title', PTools.currentData);"),
               QStringLiteral("PTools.addData(PTools.nameXml(0), PTools.currentData);")});
        w.add(QStringLiteral("Colnect"), {});
        // The last character of the name lies outside the 16-bit range and takes two UTF-16 units,
        // so its stored length is 4 bytes.
        w.add(QString::fromUtf8("Marken \u00fc\u00df \U0001F4EE"), {QString::fromUtf8("// Gr\u00fc\u00dfe")});
        const QString ours = m_dir.path() + "/ours";
        QVERIFY(w.write(ours));

        const CParserSet fromPython = loadParserFolder(QStringLiteral(ZT_TEST_DATA "/parser-python"));
        QCOMPARE(fromPython.entries.size(), 4);
        QCOMPARE(describe(fromPython), describe(loadParserFolder(ours)));
        QCOMPARE(fromPython.indexOf(QStringLiteral("ParserXml")), 1);
        QCOMPARE(fromPython.indexOf(QStringLiteral("Amazon")), -1);
        QFile python(QStringLiteral(ZT_TEST_DATA "/parser-python/parser.prs"));
        QVERIFY(python.open(QIODevice::ReadOnly));
        // Stricter than the comparison of descriptions: the null header and the empty second
        // script of "Init" have different stored lengths, which describe() cannot show.
        QCOMPARE(python.readAll(), w.bytes());
    }
};

// Loading needs no window, hence the main without a GUI. The moc include must follow the class,
// whose definition it uses.
ZT_TEST_GUILESS_MAIN(TestParserSet)
#include "tst_parserset.moc"
