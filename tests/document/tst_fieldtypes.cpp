/*
 * Takes single field nodes through their life: createField makes one, cloneField copies it, and
 * deleteFieldNode frees it once type and key agree. Further cases fix the packed forms of dates
 * and times, the folding of search text, and the tables of type names and date texts. No document
 * holds the nodes here, so each test frees what it created or cloned. The tables of type codes
 * also run one step outside the range 0 to 16, to fix the answer for unknown codes.
 */
#include <QtTest>

#include "CDataFile.h"
#include "ZtTestEnvironment.h"

using D = CDataFile;

class TestFieldTypes : public QObject
{
    Q_OBJECT
private slots:
    void typeNames_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        // The position in the array is the type code, so the order matters: 5 and 12 expect "-",
        // the same answer as the codes outside the range.
        const char *names[] = {"Number", "Integer", "Date", "String", "Text", "-", "Image List", "Category",
                               "Fixed Category", "Tags", "Rating", "Icon", "-", "Authors", "Formula", "Location", "Time"};
        for (int i = 0; i <= 16; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i << QString(names[i]);
        QTest::newRow("-1") << -1 << QString("-");
        QTest::newRow("17") << 17 << QString("-");
    }
    void typeNames()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        QCOMPARE(fieldTypeName(code), name);
    }

    void factory_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("hasNode");
        // Code 5 lies in the range but gets no node. Code 12 does get one, although its name is
        // "-" too, so the name does not tell whether a node exists.
        for (int i = -1; i <= 17; ++i)
            QTest::newRow(qPrintable(QString::number(i))) << i << (i >= 0 && i <= 16 && i != 5);
    }
    void factory()
    {
        QFETCH(int, type);
        QFETCH(bool, hasNode);
        D::sfielddata *n = D::createField(type, "k1");
        QCOMPARE(n != nullptr, hasNode);
        if (!n)
            return;
        QCOMPARE(n->type, type);
        QCOMPARE(n->key(), QString("k1"));
        D::sfielddata *copy = D::cloneField(n);
        QVERIFY(copy && copy != n);
        QCOMPARE(copy->type, type);
        QCOMPARE(copy->key(), QString("k1"));
        // A null key skips the key comparison, so the copy goes by type alone. The source node is
        // then freed with its full key, which also shows that it outlived its copy.
        QVERIFY(D::deleteFieldNode(copy, type, QString()));
        QVERIFY(D::deleteFieldNode(n, type, "k1"));
    }

    void defaults()
    {
        auto *date = static_cast<D::sfieldDate *>(D::createField(D::FT_DATE, "d"));
        // The year fills the bits from 16 up, month and day one byte each: 2000 is 0x7D0, so 1
        // January 2000 is 0x07D00101.
        QCOMPARE(date->value, 0x07D00101);
        QCOMPARE(date->date(), QDate(2000, 1, 1));
        auto *rating = static_cast<D::sfieldRating *>(D::createField(D::FT_RATING, "r"));
        QCOMPARE(rating->value, 1);
        auto *t12 = static_cast<D::sfield12 *>(D::createField(D::FT_12, "x"));
        QCOMPARE(t12->value, -1);
        auto *time = static_cast<D::sfieldTime *>(D::createField(D::FT_TIME, "t"));
        QCOMPARE(time->time(), QTime(0, 0, 0));
        auto *formula = static_cast<D::sfieldFormula *>(D::createField(D::FT_FORMULA, "f"));
        QCOMPARE(formula->auxInt, 0);
        // Empty and null differ here: a new formula has an empty script that is not null, while
        // the search text of a new string node is null. QDataStream writes the two differently.
        QVERIFY(formula->script.isEmpty() && !formula->script.isNull());
        auto *str = static_cast<D::sfieldString *>(D::createField(D::FT_STRING, "s"));
        QVERIFY(str->value.isEmpty());
        QVERIFY(str->searchText.isNull());
        // The int value sits at the same place in every int-valued node.
        QCOMPARE(static_cast<D::sfieldInteger *>(rating)->value, 1);
        QVERIFY(D::deleteFieldNode(date, D::FT_DATE, ""));
        QVERIFY(D::deleteFieldNode(rating, D::FT_RATING, ""));
        QVERIFY(D::deleteFieldNode(t12, D::FT_12, ""));
        QVERIFY(D::deleteFieldNode(time, D::FT_TIME, ""));
        QVERIFY(D::deleteFieldNode(formula, D::FT_FORMULA, ""));
        QVERIFY(D::deleteFieldNode(str, D::FT_STRING, ""));
    }

    void packing()
    {
        // 2021 * 65536 + 12 * 256 + 31 = 132451359. With the year on top, packed dates of positive
        // years sort as plain integers.
        QCOMPARE(D::sfieldDate::pack(2021, 12, 31), 132451359);
        QCOMPARE(D::sfieldDate::unpack(132451359), QDate(2021, 12, 31));
        QCOMPARE(D::sfieldTime::pack(QTime(23, 59, 58)), (23 << 16) | (59 << 8) | 58);
        QCOMPARE(D::sfieldTime::unpack((13 << 16) | (5 << 8) | 7), QTime(13, 5, 7));
    }

    void deletionChecks()
    {
        D::sfielddata *n = D::createField(D::FT_NUMBER, "price");
        // The three refused calls must leave the node alone, because its key is read afterwards
        // and the last call still has to free it.
        QVERIFY(!D::deleteFieldNode(nullptr, D::FT_NUMBER, QString()));
        QVERIFY(!D::deleteFieldNode(n, D::FT_INTEGER, QString()));
        QVERIFY(!D::deleteFieldNode(n, D::FT_NUMBER, "Price")); // case-sensitive key
        QCOMPARE(n->key(), QString("price"));                    // survived
        QVERIFY(D::deleteFieldNode(n, D::FT_NUMBER, QString()));
    }

    void copiesKeepEveryMember()
    {
        D::sfieldFormula f(2.5, "r", "tv", "f_a*2", 7, "aux", "key");
        D::sfieldFormula g(f);
        QCOMPARE(g.value, 2.5);
        QCOMPARE(g.resultText, QString("r"));
        QCOMPARE(g.textValue, QString("tv"));
        QCOMPARE(g.script, QString("f_a*2"));
        QCOMPARE(g.auxInt, 7);
        QCOMPARE(g.auxText, QString("aux"));

        QImage img(4, 4, QImage::Format_RGB32);
        D::sfieldIcon icon(3, -1, {img}, "ic");
        QCOMPARE(icon.uid, qint64(-1)); // widened with its sign
        // Only the clone goes to deleteFieldNode. The icon it was made from is a local object that
        // ends with the scope, and so is the image list below.
        D::sfieldIcon *copy = static_cast<D::sfieldIcon *>(D::cloneField(&icon));
        QCOMPARE(copy->value, 3);
        QCOMPARE(copy->uid, qint64(-1));
        QCOMPARE(copy->icons.size(), 1);
        QVERIFY(D::deleteFieldNode(copy, D::FT_ICON, "ic"));

        D::sfieldImageList list("il");
        list.value << idNameImg(5, "front.jpg") << idNameImg(-2, "back");
        auto *lc = static_cast<D::sfieldImageList *>(D::cloneField(&list));
        QCOMPARE(lc->value, list.value);
        QVERIFY(D::deleteFieldNode(lc, D::FT_IMAGELIST, ""));

        D::sfieldLocation *loc = D::sfieldLocation::createEmpty("loc");
        QCOMPARE(loc->latitude, 0.0);
        QCOMPARE(loc->longitude, 0.0);
        QVERIFY(D::deleteFieldNode(loc, D::FT_LOCATION, "loc"));
    }

    void foldedSearchText()
    {
        D::sfieldText t("t");
        t.value = QString::fromUtf8("Ärger");
        // Folding lowers the case and drops the diaeresis, "Ärger" to "arger", in the search copy
        // only; the value keeps its spelling for display.
        t.setFoldedSearchText(t.value);
        QCOMPARE(t.searchText, QString("arger"));
        QCOMPARE(t.value, QString::fromUtf8("Ärger"));
    }

    void dateText_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("m");
        QTest::addColumn<int>("d");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");
        // A part that is 0 is written as "-", and the format decides the order of the parts.
        QTest::newRow("year only US") << 1999 << 0 << 0 << "MM/dd/yyyy" << "-/-/1999";
        // Without exactly three parts between slashes the format is not used, and the text falls
        // back to year/month/day.
        QTest::newRow("no slashes") << 5 << 3 << 21 << "yyyy.MM.dd" << "0005/03/21";
        QTest::newRow("two parts") << 5 << 3 << 21 << "yyyy/MM" << "0005/03/21";
        QTest::newRow("full EU") << 2021 << 12 << 31 << "dd/MM/yyyy" << "31/12/2021";
        QTest::newRow("yyyy/dd/MM") << 2021 << 2 << 3 << "yyyy/dd/MM" << "2021/03/02";
        QTest::newRow("year zero") << 0 << 4 << 5 << "yyyy/MM/dd" << "-/04/05";
        // The sign comes before the four padded digits and does not count as one of them: -44
        // gives "-0044".
        QTest::newRow("negative year") << -44 << 3 << 15 << "yyyy/MM/dd" << "-0044/03/15";
        QTest::newRow("odd part length skipped") << 2021 << 2 << 3 << "yyy/MM/dd" << "/02/03";
        QTest::newRow("five-digit year not cut") << 12345 << 1 << 2 << "yyyy/MM/dd" << "12345/01/02";
    }
    void dateText()
    {
        QFETCH(int, y);
        QFETCH(int, m);
        QFETCH(int, d);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        QCOMPARE(formatDateText(y, m, d, format), expected);
        // Read once for many dates, the format gives the same texts.
        QCOMPARE(formatDateText(y, m, d, dateFormatParts(format)), expected);
    }
};

// QImage works without a GUI application, so the guiless main is enough; a QPixmap in these tests
// would need another one.
ZT_TEST_GUILESS_MAIN(TestFieldTypes)
#include "tst_fieldtypes.moc"
