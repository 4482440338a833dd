/*
 * Checks how a document's filter choice, a flag and a list of values per field, becomes one line
 * of text and comes back. The first slots take single values through escaping and unescaping, then
 * whole headers through encode() and decode(). The last two work on a DocumentEnv: restore() is
 * given hand-made properties, and then a choice is stored, saved to bytes, loaded into a second
 * document and restored there. Headers are compared through choices(), which flattens them to
 * strings such as "1|a,b".
 */
#include <QtTest>

#include "CDataFile.h"
#include "DocumentEnv.h"
#include "DocumentFixture.h"
#include "TagFilterSetting.h"
#include "ZtTestEnvironment.h"

#include <QBuffer>

using D = CDataFile;

namespace {

// "flag|value,value" per field, to compare a header's choice in one line.
QStringList choices(const QList<D::sheaderdata> &header)
{
    QStringList out;
    for (const D::sheaderdata &h : header)
        out.append(QString::number(h.inSelection) + QLatin1Char('|') + h.selectedValues.join(QLatin1Char(',')));
    return out;
}

QList<D::sheaderdata> threeCategories()
{
    return makeHeader({D::FT_CATEGORY, D::FT_FIXEDCATEGORY, D::FT_TAGS});
}

} // namespace

// Qt Test runs a slot once for each row that its namesake ending in _data() adds, and QFETCH finds
// a column by the name given to addColumn(), so the two must be changed together.
class TestTagFilterSetting : public QObject
{
    Q_OBJECT

private slots:
    void escaping_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Mint" << "Mint";
        QTest::newRow("hash") << "Set #2" << "Set %232";
        QTest::newRow("percent") << "50%" << "50%25";
        // Escaping the opening bracket alone is enough to protect both separators, since "[,]" and
        // "[|]" each begin with it; the closing bracket stays as it is.
        QTest::newRow("bracket") << "[a]" << "%5Ba]";
        QTest::newRow("separators inside") << "a[,]b[|]c" << "a%5B,]b%5B|]c";
        // The percent sign has to be escaped too. Otherwise the text "%23" would be stored
        // unchanged and read back as "#"; as "%2523" it loses one level only and comes back as
        // "%23".
        QTest::newRow("an escape as text") << "%23" << "%2523";
        QTest::newRow("empty") << "" << "";
    }
    void escaping()
    {
        QFETCH(QString, value);
        QFETCH(QString, escaped);
        QCOMPARE(TagFilterSetting::escapeValue(value), escaped);
        QCOMPARE(TagFilterSetting::unescapeValue(escaped), value);
    }

    // Settings written before values were escaped: only the three escapes change meaning.
    void olderValuesRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("read");
        QTest::newRow("lone percent") << "50%" << "50%";
        // Only one character follows the percent sign here, so a look at the two characters of a
        // code must not run past the end.
        QTest::newRow("percent at the end but one") << "5%2" << "5%2";
        QTest::newRow("other code") << "%41" << "%41";
        QTest::newRow("lower-case code") << "%5b" << "%5b";
        QTest::newRow("hash code") << "A%23B" << "A#B";
        QTest::newRow("percent code") << "%25" << "%";
        QTest::newRow("bracket code") << "%5B" << "[";
    }
    void olderValuesRead()
    {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        QCOMPARE(TagFilterSetting::unescapeValue(stored), read);
    }

    void encodeWritesEveryField()
    {
        QList<D::sheaderdata> header = makeHeader({D::FT_STRING, D::FT_CATEGORY, D::FT_NUMBER});
        // A field that is off and holds nothing still writes its "false[|]", because decoding
        // matches entries to fields by position and count.
        QCOMPARE(TagFilterSetting::encode(header), QString("false[|]#false[|]#false[|]"));

        header[1].inSelection = 1;
        header[1].selectedValues = QStringList{"Set #2", "Uncategorized"};
        // The flag and the values are written independently, so a field that is switched off keeps
        // its choice for later.
        header[2].selectedValues = QStringList{"kept though off"};
        QCOMPARE(TagFilterSetting::encode(header),
                 QString("false[|]#true[|]Set %232[,]Uncategorized#false[|]kept though off"));
    }

    void decodeRules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("result");
        // Every field starts as "1|old" so that the fields left alone show.
        QTest::newRow("three fields") << "true[|]a[,]b#false[|]#true[|]c" << true
                                      << QStringList{"1|a,b", "0|", "1|c"};
        // Split at "[,]", the first entry gives "", "a", "", "b", and the empty pieces go. The
        // same rule turns "false[|]" into an empty list instead of a list with one empty value.
        QTest::newRow("empty pieces dropped") << "true[|][,]a[,][,]b#false[|]#false[|]" << true
                                              << QStringList{"1|a,b", "0|", "0|"};
        // The text splits into "junk", "true[|]x" and an empty entry. That makes three, so the
        // count is right, and only the entry with a flag separator changes its field.
        QTest::newRow("entry without flag separator kept") << "junk#true[|]x#" << true
                                                           << QStringList{"1|old", "1|x", "1|old"};
        // A wrong count is refused before a field is touched: the first two entries are well
        // formed, yet their fields keep "1|old".
        QTest::newRow("too few fields") << "true[|]a#true[|]b" << false << QStringList{"1|old", "1|old", "1|old"};
        QTest::newRow("too many fields") << "true[|]a#true[|]b#true[|]c#true[|]d" << false
                                         << QStringList{"1|old", "1|old", "1|old"};
        // Splitting comes before unescaping. Were "%23" turned into "#" first, this text would
        // fall into four entries and be refused.
        QTest::newRow("escaped values") << "true[|]Set %232[,]%5B1]#false[|]#false[|]" << true
                                        << QStringList{"1|Set #2,[1]", "0|", "0|"};
        // An older setting broke on a value holding "#": the count is off and nothing applies.
        QTest::newRow("unescaped hash of an older setting") << "true[|]Set #2#false[|]#false[|]" << false
                                                             << QStringList{"1|old", "1|old", "1|old"};
    }
    void decodeRules()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(QStringList, result);
        QList<D::sheaderdata> header = threeCategories();
        for (D::sheaderdata &h : header) {
            h.inSelection = 1;
            h.selectedValues = QStringList{"old"};
        }
        QCOMPARE(TagFilterSetting::decode(text, &header), accepted);
        QCOMPARE(choices(header), result);
    }

    void restoreNeedsBothKeys_data()
    {
        QTest::addColumn<QStringList>("keys"); // "key=value"
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QStringList>("result");
        const QString values = "false[|]#true[|]b#false[|]";
        QTest::newRow("both, on") << QStringList{"tagFilterEna=true", "filterEnaAndVal=" + values} << true
                                  << QStringList{"0|", "1|b", "0|"};
        // Off only switches the filter off; the fields keep what they hold.
        QTest::newRow("both, off") << QStringList{"tagFilterEna=false", "filterEnaAndVal=" + values} << false
                                   << QStringList{"1|a", "1|a", "1|a"};
        // The stored switch says off, but without the values beside it the document's own switch
        // stays on.
        QTest::newRow("switch only") << QStringList{"tagFilterEna=false"} << true << QStringList{"1|a", "1|a", "1|a"};
        QTest::newRow("values only") << QStringList{"filterEnaAndVal=" + values} << true
                                     << QStringList{"1|a", "1|a", "1|a"};
    }
    void restoreNeedsBothKeys()
    {
        QFETCH(QStringList, keys);
        QFETCH(bool, switchOn);
        QFETCH(QStringList, result);
        DocumentEnv env;
        env.doc.doc.docHeader = threeCategories();
        for (D::sheaderdata &h : env.doc.doc.docHeader) {
            h.inSelection = 1;
            h.selectedValues = QStringList{"a"};
        }
        env.doc.doc.categorySelectionOn = true;
        // The key is what stands before the first "=", and the value is everything after it,
        // further "=" signs included.
        for (const QString &k : keys)
            env.doc.doc.props.insert(k.section('=', 0, 0), k.section('=', 1));
        TagFilterSetting::restore(&env.doc);
        QCOMPARE(env.doc.doc.categorySelectionOn, switchOn);
        QCOMPARE(choices(env.doc.doc.docHeader), result);
    }

    // The choice goes through the document's settings, is saved with the document and comes
    // back when the file is read again, a value holding "#" included.
    void survivesSavingAndReading()
    {
        DocumentEnv a;
        a.doc.doc.docHeader = threeCategories();
        a.doc.doc.docHeader[0].values = QStringList{"Set #1", "Set #2"};
        a.doc.doc.docHeader[0].inSelection = 1;
        a.doc.doc.docHeader[0].selectedValues = QStringList{"Set #2", "Uncategorized"};
        a.doc.doc.docHeader[2].values = QStringList{"50%", "[x]"};
        a.doc.doc.docHeader[2].inSelection = 1;
        a.doc.doc.docHeader[2].selectedValues = QStringList{"50%", "[x]"};
        a.doc.doc.categorySelectionOn = true;
        a.doc.initRecordFields(a.doc.doc.templateRecord);
        a.doc.updateDocumentState();
        // The choice reaches the file by way of the properties, so store() has to run before
        // save().
        TagFilterSetting::store(&a.doc);
        QCOMPARE(a.doc.doc.props.value("tagFilterEna"), QString("true"));

        QByteArray bytes;
        {
            // The inner block ends the stream and the buffer before the bytes are read again; the
            // byte array itself lives on outside it.
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::WriteOnly));
            QDataStream s(&buffer);
            QVERIFY(a.doc.save(s, a.folder(), a.filePath()));
        }
        DocumentEnv b;
        {
            QBuffer buffer(&bytes);
            QVERIFY(buffer.open(QIODevice::ReadOnly));
            QDataStream s(&buffer);
            QCOMPARE(b.doc.load(s, b.folder(), b.filePath()), int(D::LOAD_OK));
        }
        // Loading alone leaves the switch off, so what is compared below is the work of restore().
        QVERIFY(!b.doc.doc.categorySelectionOn);
        TagFilterSetting::restore(&b.doc);
        QVERIFY(b.doc.doc.categorySelectionOn);
        QCOMPARE(choices(b.doc.doc.docHeader), QStringList({"1|Set #2,Uncategorized", "0|", "1|50%,[x]"}));
    }
};

ZT_TEST_WIDGETS_MAIN(TestTagFilterSetting)
#include "tst_tagfiltersetting.moc"
