/*
 * Pins down how text is folded for searching: one character maps to one character, so that
 * accented and look-alike letters of several scripts meet. Two implementations run over the same
 * inputs: foldSearchText with a single map, and foldSearchTextByRows, which applies 43
 * replacements in order and serves as the reference. Literal expectations fix the table itself,
 * generated texts compare the two functions with each other, and the last test checks that a text
 * with nothing to fold keeps its shared buffer.
 */
#include <QtTest>

#include "SearchFolding.h"
#include "ZtTestEnvironment.h"

#include <QRandomGenerator>

class TestSearchFolding : public QObject
{
    Q_OBJECT
private slots:
    void folds_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("Ärger") << QString::fromUtf8("Ärger") << QString("arger");
        QTest::newRow("Čeština") << QString::fromUtf8("Čeština") << QString("cestina");
        QTest::newRow("Ørsted") << QString::fromUtf8("Ørsted") << QString("orsted");
        QTest::newRow("Œuvre") << QString::fromUtf8("Œuvre") << QString("ouvre");
        QTest::newRow("Straße") << QString::fromUtf8("Straße") << QString("strabe");
        QTest::newRow("kilo") << QString("kilo") << QString("Kilo");
        QTest::newRow("KILO") << QString("KILO") << QString("KilO");
        QTest::newRow("capitals") << QString("ABCDEFGHIJKLMNOPQRSTUVWXYZ") << QString("ABCdefgHijKlMnOPqrstuVwXYZ");
        QTest::newRow("smalls") << QString("abcdefghijklmnopqrstuvwxyz") << QString("abcdefghijKlmnopqrstuvwxyz");
        QTest::newRow("dollar at pound") << QString::fromUtf8("$@£") << QString("sae");
        QTest::newRow("digits and spaces stay") << QString("12 3.4,5-6") << QString("12 3.4,5-6");
        QTest::newRow("Москва") << QString::fromUtf8("Москва") << QString("mocKba");
        QTest::newRow("Привет") << QString::fromUtf8("Привет") << QString::fromUtf8("Пpubet");
        // A result is not folded again within one call: U+048A ends as й here, although й given as
        // input becomes u in a later row.
        QTest::newRow("short i with tail") << QString(QChar(0x048A)) << QString::fromUtf8("й");
        QTest::newRow("yat") << QString(QChar(0x0463)) << QString::fromUtf8("ь");
        // U+09DD decomposes into U+09A2 and U+09BC. U+09A2 on its own has to stay, so the table
        // may hold only the single character of the next row.
        QTest::newRow("bengali ddha stays") << QString(QChar(0x09A2)) << QString(QChar(0x09A2));
        QTest::newRow("bengali rha") << QString(QChar(0x09DD)) << QString::fromUtf8("б");
        QTest::newRow("thai no nu") << QString(QChar(0x0E19)) << QString::fromUtf8("и");
        QTest::newRow("cyrillic i") << QString::fromUtf8("и") << QString("u");
        // U+1F600 takes two QChars, a surrogate pair. Replacing either half would break the
        // character.
        QTest::newRow("outside BMP stays") << QString::fromUtf8("a\U0001F600b") << QString::fromUtf8("a\U0001F600b");
        // Characters listed by two rows take the first row's target.
        QTest::newRow("i with ogonek") << QString(QChar(0x012F)) << QString("i");
        QTest::newRow("iota") << QString(QChar(0x03B9)) << QString("i");
        QTest::newRow("iota dialytika tonos") << QString(QChar(0x0390)) << QString("i");
        QTest::newRow("en with hook") << QString(QChar(0x04C7)) + QChar(0x04C8) << QString("hh");
        QTest::newRow("OE O-stroke O-horn") << QString(QChar(0x0152)) + QChar(0x0153) + QChar(0x00D8) + QChar(0x1EE2)
                                            << QString("oooo");
        QTest::newRow("lao ko, double intersection") << QString(QChar(0x0E81)) + QChar(0x22D2) << QString("nn");
        QTest::newRow("armenian ayb") << QString(QChar(0x0531)) << QString("u");
        QTest::newRow("u horn dot") << QString(QChar(0x1EF1)) << QString("u");
        // Accented letters no row lists fold as their letter does, one character for one.
        QTest::newRow("Polish Z dot") << QString::fromUtf8("Żywiec") << QString("Zywiec");
        QTest::newRow("Romanian t comma") << QString::fromUtf8("Țară") << QString("tara");
        QTest::newRow("caron vowels") << QString::fromUtf8("ǎǐǒǔ") << QString("aiou");
        QTest::newRow("dot below") << QString::fromUtf8("ḍhaka") << QString("dhaKa");
        QTest::newRow("short i") << QString::fromUtf8("й") << QString("u");
        QTest::newRow("Aero") << QString::fromUtf8("Ærø") << QString("aro");
        // A letter a row lists keeps the row's target.
        QTest::newRow("u ogonek stays the table's") << QString::fromUtf8("Ų") << QString::fromUtf8("ц");
        QTest::newRow("u tilde family")
            << QString::fromUtf16(u"\u0168\u0169\u016A\u016B\u016C\u016D\u00D9\u00DA\u00F9\u00FA") << QString(10, 'u');
    }

    // Both functions change their argument in place, so each gets its own copy of the input and is
    // held to the same literal result.
    void folds()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString fast = input;
        foldSearchText(fast);
        QCOMPARE(fast, expected);
        QString slow = input;
        foldSearchTextByRows(slow);
        QCOMPARE(slow, expected);
    }

    void tableShape()
    {
        QCOMPARE(foldingRowCount(), 43);
        QCOMPARE(foldingRowTarget(10), QChar('K'));
        // U+09DD must be one character of row 28, not its decomposed pair.
        QVERIFY(foldingRowClass(27).contains(QChar(0x09DD)));
        QVERIFY(!foldingRowClass(27).contains(QChar(0x09BC)));
        // Sizes count the QChars a row lists, by index from 0: index 27 has 8 and the last row has
        // 1. A character lost, added or decomposed in the table shifts one of these numbers.
        const int expectedSizes[] = {54, 25, 27, 43, 57, 18, 20, 51, 35, 14, 21, 23, 18, 27, 55, 41, 14, 21, 28, 26, 49,
                                     11, 32, 16, 34, 13, 3,  8,  14, 8,  4,  4,  12, 8,  8,  12, 5,  8,  2,  2,  5,  7, 1};
        for (int r = 0; r < 43; ++r)
            QCOMPARE(foldingRowClass(r).size(), expectedSizes[r]);
    }

    // The single per-character map must equal the 43 replacements in order, over every
    // listed character and over texts mixing them.
    void mapEqualsRowByRow()
    {
        // Targets are added to the listed characters because a target can itself be listed in
        // another row, which is where the order of the rows matters.
        QString all;
        for (int r = 0; r < foldingRowCount(); ++r)
            all += foldingRowClass(r) + foldingRowTarget(r);
        for (QChar c : all) {
            QString a(c), b(c);
            foldSearchText(a);
            foldSearchTextByRows(b);
            QVERIFY2(a == b, qPrintable(QString("U+%1").arg(c.unicode(), 4, 16, QChar('0'))));
        }
        // The fixed seed gives the same 200 texts of 40 characters in each run, so a failure can
        // be repeated.
        QRandomGenerator rng(1234);
        for (int n = 0; n < 200; ++n) {
            QString s;
            for (int i = 0; i < 40; ++i)
                s += all.at(int(rng.bounded(all.size())));
            QString a = s, b = s;
            foldSearchText(a);
            foldSearchTextByRows(b);
            QCOMPARE(a, b);
        }
    }

    // The map equals the reference over the Latin letters with accents, the row-by-row
    // replacements and the letters they leave.
    void accentedLettersAsTheReference()
    {
        // The two ranges are U+00C0 to U+024F and U+1E00 to U+1F8F, 0x190 code points each. The
        // size check rules out a letter folding to its base plus a loose accent.
        for (int c : {0x00C0, 0x1E00}) {
            for (int u = c; u < c + 0x190; ++u) {
                QString a{QChar(char16_t(u))}, b = a;
                foldSearchText(a);
                foldSearchTextByRows(b);
                QVERIFY2(a == b, qPrintable(QString("U+%1").arg(u, 4, 16, QChar('0'))));
                QCOMPARE(a.size(), 1);
            }
        }
    }

    void foldingTwiceChangesOnlyProducedI()
    {
        // The first pass turns U+0E19 into и, and the second turns that и into u. The K made from
        // к is stable, as K folds to itself.
        QString s = QString::fromUtf8("Ärger Москва") + QChar(0x0E19);
        foldSearchText(s);
        QString again = s;
        foldSearchText(again);
        QCOMPARE(again, QString::fromUtf8("arger mocKba") + QChar('u'));
    }

    void sharedTextIsNotDetachedWhenNothingFolds_data()
    {
        QTest::addColumn<QString>("text");
        // A, B and C are among the capitals that stay; a D would become d and force a write.
        QTest::newRow("digits and capitals") << QStringLiteral("12345 ABC");
        // Rows list their own plain letter among its forms; such a letter changes nothing.
        QTest::newRow("plain lower-case words") << QStringLiteral("the brown fox jumps over lazy dogs");
        // Neither this text nor the one before it contains a k, which would become K and change
        // the buffer.
        QTest::newRow("catalogue text") << QStringLiteral("stamp 12 / 3, perforation 14, mint");
    }

    void sharedTextIsNotDetachedWhenNothingFolds()
    {
        QFETCH(QString, text);
        // Copies of a QString share one buffer until one is written to. Equal constData pointers
        // after the call therefore prove that the folding did not write, not merely that the text
        // is equal.
        const QString original = text;
        QString copy = original;
        foldSearchText(copy);
        QCOMPARE(copy, original);
        QCOMPARE(copy.constData(), original.constData());
    }
};

ZT_TEST_GUILESS_MAIN(TestSearchFolding)
#include "tst_searchfolding.moc"
