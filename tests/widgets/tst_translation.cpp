/*
 * Writes language files in chosen encodings to a temporary directory, loads them and checks the
 * resulting translation table and the lookups in both directions. load and loadText feed the
 * loader, and table copies the loaded entries into a form that can be compared with the expected
 * pairs. The translation table is shared by all tests and outlives them, but each load replaces
 * its content, so rows need no cleanup.
 */
#include <QtTest>

#include "LanguageFileWriter.h"
#include "Translation.h"
#include "ZtTestEnvironment.h"

using LanguageFileWriter::Order;

using Pairs = QVector<QPair<QString, QString>>;
// Order has to be declared for use as a data column; Pairs does not, since Qt handles QVector and
// QPair of known types by itself.
Q_DECLARE_METATYPE(Order)

class TestTranslation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_fileCount = 0;

    // Writes the bytes to a new file and loads it.
    void load(const QByteArray &bytes)
    {
        // The counter gives each load a new name, lang1.lng, lang2.lng and so on, so no test reads
        // what another one wrote.
        const QString path = m_dir.filePath(QStringLiteral("lang%1.lng").arg(++m_fileCount));
        QVERIFY(LanguageFileWriter::write(path, bytes));
        loadLanguageFile(path);
    }

    // Fixes the encoding to little-endian with a mark, so that the callers depend on the text
    // alone; byteOrders covers the other forms.
    void loadText(const QString &text) { load(LanguageFileWriter::encode(text, Order::LittleEndian, true)); }

    // Keeps the table's order and duplicates, so a comparison with the result checks both.
    static Pairs table()
    {
        Pairs pairs;
        for (const TranslationPair &p : translationTable())
            pairs.append({p.english, p.translation});
        return pairs;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Qt Test runs the slots in order of declaration, so this one must stay ahead of the tests
    // that load a file.
    void emptyTableShowsEnglish()
    {
        QVERIFY(translationTable().isEmpty());
        QCOMPARE(translateText(QStringLiteral("Open")), QStringLiteral("Open"));
        QCOMPARE(untranslateText(QStringLiteral("Open")), QStringLiteral("Open"));
    }

    void byteOrders_data()
    {
        QTest::addColumn<Order>("order");
        QTest::addColumn<bool>("withBom");
        QTest::addColumn<QString>("lineEnd");
        QTest::addColumn<bool>("readable");
        QTest::newRow("LE with BOM, LF") << Order::LittleEndian << true << "\n" << true;
        QTest::newRow("LE with BOM, CRLF") << Order::LittleEndian << true << "\r\n" << true;
        QTest::newRow("LE without BOM, CRLF") << Order::LittleEndian << false << "\r\n" << true;
        QTest::newRow("BE with BOM, LF") << Order::BigEndian << true << "\n" << true;
        QTest::newRow("BE with BOM, CRLF") << Order::BigEndian << true << "\r\n" << true;
        // Without a mark the file is taken as little-endian, so big-endian text is garbage.
        QTest::newRow("BE without BOM") << Order::BigEndian << false << "\r\n" << false;
    }
    void byteOrders()
    {
        QFETCH(Order, order);
        QFETCH(bool, withBom);
        QFETCH(QString, lineEnd);
        QFETCH(bool, readable);
        // U+010D and U+0D0A put a CR byte (0x0D) inside a code unit in either byte order.
        const QString open = QStringLiteral("\u00D6ffnen \u010D\u0D0A");
        const QString close = QStringLiteral("Schlie\u00DFen \u4E2D\u6587");
        const QString text = QStringLiteral("Open##") + open + lineEnd + QStringLiteral("Close##") + close + lineEnd;
        load(LanguageFileWriter::encode(text, order, withBom));

        // Read as little-endian, the bytes 00 23 of "#" become U+2300 and the line feed becomes
        // U+0A00, so neither a separator nor a line end is found. The empty table also shows that
        // the pairs of the previous row are gone.
        if (!readable) {
            QVERIFY(translationTable().isEmpty());
            QCOMPARE(translateText(QStringLiteral("Open")), QStringLiteral("Open"));
            return;
        }
        QCOMPARE(table(), (Pairs{{"Open", open}, {"Close", close}}));
        QCOMPARE(translateText(QStringLiteral("Open")), open);
        QCOMPARE(translateText(QStringLiteral("Close")), close);
        QCOMPARE(untranslateText(open), QStringLiteral("Open"));
        QCOMPARE(untranslateText(close), QStringLiteral("Close"));
        QCOMPARE(translateText(QStringLiteral("open")), QStringLiteral("open"));
        QCOMPARE(translateText(QStringLiteral("OPEN")), QStringLiteral("OPEN"));
    }

    // A line gives a pair when it has exactly one "##" with text on both sides, and blanks around
    // the separator are kept. Other lines are skipped without ending the reading.
    void lines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Pairs>("expected");
        QTest::newRow("one pair") << "Open##Offnen\n" << Pairs{{"Open", "Offnen"}};
        QTest::newRow("no final line end") << "Open##Offnen" << Pairs{{"Open", "Offnen"}};
        QTest::newRow("blanks belong to the texts") << "Open ## Offnen\n" << Pairs{{"Open ", " Offnen"}};
        QTest::newRow("leading and trailing blanks") << " Open##Offnen \n" << Pairs{{" Open", "Offnen "}};
        QTest::newRow("begins with ##") << "##Offnen\n" << Pairs{};
        QTest::newRow("ends with ##") << "Open##\n" << Pairs{};
        QTest::newRow("## twice") << "a##b##c\n" << Pairs{};
        // Four signs count as two separators with nothing between them, so the line is dropped
        // like "a##b##c".
        QTest::newRow("## back to back") << "a####b\n" << Pairs{};
        QTest::newRow("### only") << "###\n" << Pairs{};
        QTest::newRow("## only") << "##\n" << Pairs{};
        QTest::newRow("no ##") << "Open Offnen\n" << Pairs{};
        QTest::newRow("single # is text") << "a#b##c#\n" << Pairs{{"a#b", "c#"}};
        QTest::newRow("comment and blank lines")
            << "; language: German\n\n\r\nOpen##Offnen\n   \n" << Pairs{{"Open", "Offnen"}};
        QTest::newRow("bad lines do not stop reading")
            << "x##\nOpen##Offnen\n##\na##b##c\nClose##Schliessen\n"
            << Pairs{{"Open", "Offnen"}, {"Close", "Schliessen"}};
        QTest::newRow("duplicates all kept in order")
            << "Open##A\nOpen##B\nX##A\n" << Pairs{{"Open", "A"}, {"Open", "B"}, {"X", "A"}};
        QTest::newRow("empty file") << "" << Pairs{};
        QTest::newRow("line ends only") << "\n\r\n\n" << Pairs{};
    }
    void lines()
    {
        QFETCH(QString, text);
        QFETCH(Pairs, expected);
        loadText(text);
        QCOMPARE(table(), expected);
    }

    // Both directions return the first match in file order, and a text without a match comes back
    // unchanged. "Open" is translated to "A", but in reverse it matches Save##Open and gives
    // "Save".
    void lookups_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("translated");
        QTest::addColumn<QString>("untranslated");
        // Loaded from: Open##A / Open##B / X##A / Open ## C / Save##Open
        QTest::newRow("first English match wins") << "Open" << "A" << "Save";
        QTest::newRow("first translation match wins") << "A" << "A" << "Open";
        // Translating "Open" stops at "A", yet the reverse lookup still reaches the second entry
        // through "B" and gives "Open".
        QTest::newRow("later duplicate is never found") << "B" << "B" << "Open";
        QTest::newRow("blank stays with its side") << "Open " << " C" << "Open ";
        QTest::newRow("trimmed translation not found") << "C" << "C" << "C";
        QTest::newRow("other case") << "open" << "open" << "open";
        QTest::newRow("part of a text") << "Ope" << "Ope" << "Ope";
        QTest::newRow("empty text") << "" << "" << "";
        QTest::newRow("unknown text") << "Quit" << "Quit" << "Quit";
    }
    void lookups()
    {
        QFETCH(QString, text);
        QFETCH(QString, translated);
        QFETCH(QString, untranslated);
        loadText(QStringLiteral("Open##A\nOpen##B\nX##A\nOpen ## C\nSave##Open\n"));
        QCOMPARE(translateText(text), translated);
        QCOMPARE(untranslateText(text), untranslated);
    }

    // Lines are taken in pieces of at most 4096 characters, line end not counted, and each piece
    // is judged as a line of its own. 4093 + 2 + 1 = 4096 still fits whole.
    void overlongLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Pairs>("expected");
        const QString x4096(4096, 'x');
        QTest::newRow("exactly 4096 characters")
            << QString(4093, 'a') + "##b\nk##v\n" << Pairs{{QString(4093, 'a'), "b"}, {"k", "v"}};
        QTest::newRow("exactly 4096 characters, CRLF")
            << QString(4093, 'a') + "##b\r\nk##v\r\n" << Pairs{{QString(4093, 'a'), "b"}, {"k", "v"}};
        QTest::newRow("rest after 4096 becomes a line") << x4096 + "Key##Value\n" << Pairs{{"Key", "Value"}};
        QTest::newRow("rest after 8192 becomes a line") << x4096 + x4096 + "Key##Value\n" << Pairs{{"Key", "Value"}};
        // The first 4096 characters form a pair of their own; the rest has no "##".
        QTest::newRow("pair cut at 4096")
            << QString(3000, 'a') + "##" + QString(3000, 'b') + "\n"
            << Pairs{{QString(3000, 'a'), QString(1094, 'b')}};
        // The cut falls between the two signs: the first piece ends in "#", the rest is "#v", and
        // neither holds a whole "##".
        QTest::newRow("## split by the cut") << QString(4095, 'x') + "##v\nk##v\n" << Pairs{{"k", "v"}};
        QTest::newRow("long line then pair") << x4096 + x4096 + "yy\nk##v\n" << Pairs{{"k", "v"}};
    }
    void overlongLines()
    {
        QFETCH(QString, text);
        QFETCH(Pairs, expected);
        loadText(text);
        QCOMPARE(table(), expected);
    }

    void damagedBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Pairs>("expected");
        const QByteArray good = LanguageFileWriter::encode(QStringLiteral("Open##Offnen\n"), Order::LittleEndian, true);
        // A single byte cannot form a UTF-16 unit, so it is dropped and the pair before it
        // survives.
        QTest::newRow("odd trailing byte") << good + QByteArray("A", 1) << Pairs{{"Open", "Offnen"}};
        // "Close##Sch" takes 20 bytes; without the last one nine full units remain, so "h" is lost
        // and the pair ends in "Sc".
        QTest::newRow("truncated in the middle")
            << good + LanguageFileWriter::encode("Close##Sch", Order::LittleEndian, false).chopped(1)
            << Pairs{{"Open", "Offnen"}, {"Close", "Sc"}};
        QTest::newRow("BOM only") << LanguageFileWriter::encode(QString(), Order::BigEndian, true) << Pairs{};
        QTest::newRow("one byte") << QByteArray("\xFF", 1) << Pairs{};
        // Two bytes are read as one unit, so "##" becomes the single character U+2323 and no
        // separator is left.
        QTest::newRow("UTF-8 text") << QByteArray("Open##Offnen\n") << Pairs{};
        QTest::newRow("zero bytes") << QByteArray(64, '\0') << Pairs{};
    }
    void damagedBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Pairs, expected);
        load(bytes);
        QCOMPARE(table(), expected);
    }

    void unreadableFileEmptiesTable_data()
    {
        QTest::addColumn<QString>("path");
        // Cannot clash with a file written by load, whose names begin with "lang".
        QTest::newRow("missing") << m_dir.filePath("missing.lng");
        QTest::newRow("folder") << m_dir.path();
        QTest::newRow("empty path") << QString();
    }
    void unreadableFileEmptiesTable()
    {
        QFETCH(QString, path);
        // Fills the table first, so that finding it empty later is the work of the failed load.
        loadText(QStringLiteral("Open##Offnen\n"));
        QCOMPARE(translateText(QStringLiteral("Open")), QStringLiteral("Offnen"));
        loadLanguageFile(path);
        QVERIFY(translationTable().isEmpty());
        QCOMPARE(translateText(QStringLiteral("Open")), QStringLiteral("Open"));
        QCOMPARE(untranslateText(QStringLiteral("Offnen")), QStringLiteral("Offnen"));
    }

    // The two files share one English text: "Close" must change from "B" to "C" and "Open" must be
    // gone, which tells replacing from merging.
    void reloadReplacesTable()
    {
        loadText(QStringLiteral("Open##A\nClose##B\n"));
        loadText(QStringLiteral("Close##C\n"));
        QCOMPARE(table(), (Pairs{{"Close", "C"}}));
        QCOMPARE(translateText(QStringLiteral("Open")), QStringLiteral("Open"));
        QCOMPARE(untranslateText(QStringLiteral("B")), QStringLiteral("B"));
        QCOMPARE(translateText(QStringLiteral("Close")), QStringLiteral("C"));
    }
};

ZT_TEST_GUILESS_MAIN(TestTranslation)
#include "tst_translation.moc"
