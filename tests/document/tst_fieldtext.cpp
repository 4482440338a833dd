#include <QtTest>

#include "TestTimeScale.h"

#include "CDataFile.h"
#include "DocumentFixture.h"
#include "HtmlText.h"
#include "ZtTestEnvironment.h"

#include <cmath>

using D = CDataFile;

namespace {

// Rating rows expect this character repeated, once for each point of the rating.
const QString kStar(QChar(0x2605));
// Opening half of the hit marker; rows add the closing span themselves. The colour must equal the
// one the slots pass to the highlighters, or the rows with a marked hit fail.
const QString kHit = QStringLiteral("<span style=\"background-color: #F6CA29\">");

// One value of one field, and the document settings the text depends on.
struct TextCase
{
    int type = D::FT_STRING;
    QVariant value;
    // Two separate switches: currencyField sets the flag in the field's header, withCurrency is
    // the argument given to fieldText. With either one off, 1234.5 comes out as plain "1234.5",
    // whatever the position and mode say.
    bool currencyField = false;
    bool withCurrency = false;
    // As the rows use it: 0 shows no symbol, 1 puts it before the number, 2 after it.
    int currencyPosition = 0;
    QString currencySymbol = QStringLiteral("$");
    // Mode 1 gives a floating-point number two decimals (1234.5 becomes "1234.50"), mode 0 leaves
    // its digits as they are. It counts when currency formatting applies.
    int numberMode = 0;
    QString dateFormat = QStringLiteral("MM/dd/yyyy");
    // The header's list of names; a tag field stores indexes into it.
    QStringList values;
    bool surnameFirst = false;
    // Folding changes the text when both of these are set: forSearch asks fieldText for the search
    // form, and folding turns on the document's diaeresis setting.
    bool forSearch = false;
    bool folding = false;

    // Switches both currency flags on and returns the same object, so that it can be chained onto
    // the temporary from value(). The row or variable copies it within the same statement; a
    // reference kept to the result would dangle.
    TextCase &currency(int position, int mode, const QString &symbol = QStringLiteral("$"))
    {
        currencyField = withCurrency = true;
        currencyPosition = position;
        numberMode = mode;
        currencySymbol = symbol;
        return *this;
    }
};

TextCase value(int type, const QVariant &v)
{
    TextCase c;
    c.type = type;
    c.value = v;
    return c;
}

// Year from bit 16 up, month in bits 8 to 15, day in the low 8 bits: 2021, 5, 3 gives 132448256 +
// 1280 + 3 = 132449539. Nothing is checked, which lets rows build dates such as 30 February.
int packDate(int y, int m, int d) { return (y << 16) | (m << 8) | d; }
// Same layout for hour, minute and second: 14:07:30 gives 917504 + 1792 + 30 = 919326.
int packTime(int h, int m, int s) { return (h << 16) | (m << 8) | s; }

// Stores `v` in the node of slot 0 by the setter of its type.
void storeValue(D::slinedata *r, int type, const QVariant &v)
{
    switch (type) {
    case D::FT_NUMBER: r->setNumberValue(0, v.toDouble()); break;
    case D::FT_INTEGER:
    case D::FT_DATE:
    case D::FT_RATING:
    case D::FT_TIME:
    case D::FT_ICON: r->setIntValue(0, v.toInt(), type); break;
    case D::FT_STRING:
    case D::FT_TEXT:
        // Strings and texts have two stored copies, one for display and one for searching. Both
        // are filled, since fieldText's search form works on the second.
        r->setStringValue(0, v.toString(), type);
        r->setSearchText(0, v.toString(), type);
        break;
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY: r->setStringValue(0, v.toString(), type); break;
    case D::FT_TAGS:
        for (const QVariant &id : v.toList())
            r->addTag(0, id.toInt());
        break;
    case D::FT_AUTHORS: r->setAuthors(0, v.toStringList()); break;
    // Expects the list {number, result text}. The field is read, changed and written back whole,
    // so its other members keep their values. A missing entry would read as 0 or as empty text.
    case D::FT_FORMULA: {
        const QVariantList l = v.toList();
        D::sfieldFormula f = r->formulaField(0);
        f.value = l.value(0).toDouble();
        f.resultText = l.value(1).toString();
        r->setFormulaField(0, f);
        break;
    }
    case D::FT_LOCATION: {
        const QVariantList l = v.toList();
        r->setLocation(0, l.value(0).toDouble(), l.value(1).toDouble());
        break;
    }
    // Image lists and type 12 land here: their rows test the slot just as initRecordFields left
    // it.
    default: break;
    }
}

} // namespace

// Lets QVariant hold a TextCase, which addColumn and QFETCH need. It has to stand at global scope,
// after the type and before its first use in the test class.
Q_DECLARE_METATYPE(TextCase)

class TestFieldText : public QObject
{
    Q_OBJECT

private slots:
    void fieldText_data()
    {
        QTest::addColumn<TextCase>("c");
        QTest::addColumn<QString>("expected");

        QTest::newRow("currency left, fixed") << value(D::FT_NUMBER, 1234.5).currency(1, 1) << "$1234.50";
        QTest::newRow("currency left, float style") << value(D::FT_NUMBER, 1234.5).currency(1, 0) << "$1234.5";
        // Same value and settings as the first row with one switch cleared, so a failure points at
        // that switch. The fixed decimals go together with the symbol.
        TextCase noCurrency = value(D::FT_NUMBER, 1234.5).currency(1, 1);
        noCurrency.withCurrency = false;
        QTest::newRow("currency field, without currency") << noCurrency << "1234.5";
        TextCase plainField = value(D::FT_NUMBER, 1234.5).currency(1, 1);
        plainField.currencyField = false;
        QTest::newRow("not a currency field") << plainField << "1234.5";
        // Position 0 drops the symbol but keeps the currency formatting, hence two decimals here
        // and not in the two rows above.
        QTest::newRow("currency hidden, fixed") << value(D::FT_NUMBER, 1234.5).currency(0, 1) << "1234.50";
        // Numbers show as stored: every digit, written out, whatever their size.
        QTest::newRow("number, seven whole digits") << value(D::FT_NUMBER, 1234567.0) << "1234567";
        QTest::newRow("number, a million") << value(D::FT_NUMBER, 1000000.0) << "1000000";
        QTest::newRow("number, cents of a million") << value(D::FT_NUMBER, 1234567.89) << "1234567.89";
        QTest::newRow("number, fifteen digits") << value(D::FT_NUMBER, 123456789.012345) << "123456789.012345";
        // The next double above 0.9919 lies about 1.1e-16 away, beyond the fifteenth digit, so it
        // must read the same as 0.9919.
        QTest::newRow("number, a hair above 0.9919") << value(D::FT_NUMBER, std::nextafter(0.9919, 1.0)) << "0.9919";
        QTest::newRow("number, small") << value(D::FT_NUMBER, -0.000015) << "-0.000015";
        // Whole numbers the double holds exactly keep their sixteenth digit; a sum's noise
        // still goes at fifteen.
        QTest::newRow("number, 2^53 - 1") << value(D::FT_NUMBER, 9007199254740991.0) << "9007199254740991";
        QTest::newRow("number, sixteen digits") << value(D::FT_NUMBER, 1234567890123456.0) << "1234567890123456";
        QTest::newRow("number, sixteen digits ending in 1")
            << value(D::FT_NUMBER, -4000000000000001.0) << "-4000000000000001";
        QTest::newRow("number, 0.1 + 0.2") << value(D::FT_NUMBER, 0.1 + 0.2) << "0.3";
        // The exponent form is expected at this size, unlike the smaller whole numbers above,
        // which are written out.
        QTest::newRow("number, 10^21") << value(D::FT_NUMBER, 1e21) << "1e+21";
        // The sign of a negative zero must not reach the text.
        QTest::newRow("number, minus zero") << value(D::FT_NUMBER, -0.0) << "0";
        QTest::newRow("formula number, sixteen digits")
            << value(D::FT_FORMULA, QVariantList{1234567890123456.0, ""}) << "1234567890123456";
        QTest::newRow("number, currency float style")
            << value(D::FT_NUMBER, 1234567.89).currency(2, 0, QString::fromUtf8("€"))
            << QString::fromUtf8("1234567.89€");
        QTest::newRow("number, currency fixed") << value(D::FT_NUMBER, 1000000.0).currency(1, 1) << "$1000000.00";
        // Mode 1 adds no decimals to an integer field: "7€", not "7.00€".
        QTest::newRow("integer currency right, fixed")
            << value(D::FT_INTEGER, 7).currency(2, 1, QString::fromUtf8("€")) << QString::fromUtf8("7€");
        QTest::newRow("integer") << value(D::FT_INTEGER, -42) << "-42";

        // Qt's own formatting of the same day supplies the expected text. Day 3 and month 5
        // differ, so swapped parts would show: "yyyy/dd/MM" gives 2021/03/05.
        for (const QString &format : {QString("yyyy/dd/MM"), QString("yyyy/MM/dd"), QString("dd/MM/yyyy"),
                                      QString("MM/dd/yyyy")}) {
            TextCase c = value(D::FT_DATE, packDate(2021, 5, 3));
            c.dateFormat = format;
            QTest::addRow("date %s", qPrintable(format)) << c << QDate(2021, 5, 3).toString(format);
        }
        // The year is padded to four digits. In the next two rows the parts form no real date, and
        // the text is empty rather than a partly filled one.
        QTest::newRow("date, year 999") << value(D::FT_DATE, packDate(999, 12, 1)) << "12/01/0999";
        QTest::newRow("date, day and month 0") << value(D::FT_DATE, packDate(1999, 0, 0)) << "";
        QTest::newRow("date, 30 February") << value(D::FT_DATE, packDate(2021, 2, 30)) << "";

        QTest::newRow("string") << value(D::FT_STRING, QString::fromUtf8("Café noir"))
                                << QString::fromUtf8("Café noir");
        // This case is reused with one change at a time: search form without folding, then with
        // it, then display form with folding still on. Only the combination of both drops the
        // accent.
        TextCase search = value(D::FT_STRING, QString::fromUtf8("Café noir"));
        search.forSearch = true;
        QTest::newRow("string, search form, no folding") << search << QString::fromUtf8("Café noir");
        search.folding = true;
        QTest::newRow("string, search form, folding") << search << "Cafe noir";
        TextCase displayWhileFolding = search;
        displayWhileFolding.forSearch = false;
        QTest::newRow("string, display form, folding") << displayWhileFolding << QString::fromUtf8("Café noir");
        search.type = D::FT_TEXT;
        QTest::newRow("text, search form, folding") << search << "Cafe noir";
        TextCase category = value(D::FT_CATEGORY, QString::fromUtf8("Übersee"));
        category.forSearch = category.folding = true;
        QTest::newRow("category is not folded") << category << QString::fromUtf8("Übersee");
        QTest::newRow("fixed category") << value(D::FT_FIXEDCATEGORY, "Red") << "Red";

        // Indexes 0 and 2 pick "A" and "C". The separator follows each name, the last one
        // included, so the text ends in "; ".
        TextCase tags = value(D::FT_TAGS, QVariantList{0, 2});
        tags.values = QStringList{"A", "B", "C"};
        QTest::newRow("tags end with the separator") << tags << "A; C; ";
        // Valid indexes are 0 to 2. 5 and -1 are clearly outside and 3 is the first one past the
        // end; 1 alone remains and gives "B; ".
        tags.value = QVariantList{5, -1, 1, 3};
        QTest::newRow("tags outside the list skipped") << tags << "B; ";
        tags.value = QVariantList{};
        QTest::newRow("no tags") << tags << "";

        QTest::newRow("rating 3") << value(D::FT_RATING, 3) << kStar.repeated(3);
        QTest::newRow("rating 0") << value(D::FT_RATING, 0) << "";
        QTest::newRow("rating negative") << value(D::FT_RATING, -4) << "";
        // The number of stars stops at 100. Without that limit, a corrupt rating would ask for a
        // string of two billion characters.
        QTest::newRow("rating from a damaged file") << value(D::FT_RATING, 2000000000) << kStar.repeated(100);

        // The doubled space in the first name comes out as a single one.
        const QStringList authors{"John  Zurado Zavavoz", "Ann Smith"};
        QTest::newRow("authors") << value(D::FT_AUTHORS, authors) << "John Zurado Zavavoz; Ann Smith";
        TextCase rewritten = value(D::FT_AUTHORS, authors);
        // With this setting the last word of a two- or three-word name moves to the front and the
        // others keep their order.
        rewritten.surnameFirst = true;
        QTest::newRow("authors surname first") << rewritten << "Zavavoz John Zurado; Smith Ann";
        // Edge cases in one list: a single word keeps a trailing space, a four-word name comes out
        // as its third word followed by the first two, and the empty name leaves no more than the
        // separator before it.
        rewritten.value = QStringList{"  Plato ", "A B C D", ""};
        QTest::newRow("authors of one and four words") << rewritten << "Plato ; C A B;";

        // The three rows show the order of choice: a result text wins over the number, an empty
        // one falls back to the number, and currency formatting uses the number even when a text
        // exists, so 2.5 with "n/a" gives "2.50$".
        QTest::newRow("formula result text") << value(D::FT_FORMULA, QVariantList{2.5, "n/a"}) << "n/a";
        QTest::newRow("formula number") << value(D::FT_FORMULA, QVariantList{2.5, ""}) << "2.5";
        QTest::newRow("formula currency") << value(D::FT_FORMULA, QVariantList{2.5, "n/a"}).currency(2, 1)
                                          << "2.50$";
        QTest::newRow("formula number, a million") << value(D::FT_FORMULA, QVariantList{1000000.0, ""}) << "1000000";
        QTest::newRow("formula currency, float style")
            << value(D::FT_FORMULA, QVariantList{1234567.89, "1234567.89"}).currency(1, 0) << "$1234567.89";
        QTest::newRow("location") << value(D::FT_LOCATION, QVariantList{48.5, 2.25}) << "48.5; 2.25";
        // Coordinates must keep all their decimals; a default six-digit conversion would shorten
        // 48.12345678 to 48.1235.
        QTest::newRow("location, eight decimals") << value(D::FT_LOCATION, QVariantList{48.12345678, -122.4194155})
                                                  << "48.12345678; -122.4194155";
        // Seconds are left out. The next rows separate a stored 0, which is a real time and shows
        // as "00:00", from hour 25, which is no time and shows as nothing.
        QTest::newRow("time") << value(D::FT_TIME, packTime(14, 7, 30)) << "14:07";
        QTest::newRow("time, midnight") << value(D::FT_TIME, 0) << "00:00";
        QTest::newRow("time, hour 25") << value(D::FT_TIME, packTime(25, 0, 0)) << "";
        QTest::newRow("icon") << value(D::FT_ICON, 3) << "";
        QTest::newRow("image list") << value(D::FT_IMAGELIST, QVariant()) << "";
        QTest::newRow("type 12") << value(D::FT_12, QVariant()) << "";
    }
    void fieldText()
    {
        QFETCH(TextCase, c);
        QFETCH(QString, expected);

        // A new document for each row, so that properties set for one row cannot leak into the
        // next.
        D d(nullptr, nullptr);
        // The header must be filled before initRecordFields, which lays out the record's slots
        // from it; storeValue then writes to slot 0.
        d.doc.docHeader = makeHeader({c.type});
        d.doc.docHeader[0].values = c.values;
        if (c.currencyField)
            d.doc.docHeader[0].flags |= D::sheaderdata::FLAG_CURRENCY;
        d.doc.dateFormat.currencyPosition = c.currencyPosition;
        d.doc.dateFormat.currencySymbol = c.currencySymbol;
        d.doc.dateFormat.numberMode = c.numberMode;
        d.doc.dateFormat.dateFormat = c.dateFormat;
        if (c.surnameFirst)
            d.doc.props.insert("rew_author_name", "true");
        if (c.folding) {
            d.doc.props.insert("Ignore diaeresis", "1");
            d.doc.props.insert("searchedString", "cafe");
        }
        ScopedRecord r;
        d.initRecordFields(r.get());
        storeValue(r.get(), c.type, c.value);

        QCOMPARE(d.fieldText(r.get(), 0, c.withCurrency, c.forSearch), expected);
    }

    // The search form folds the record's stored search copy once; later reads find it folded.
    void searchFormRefoldsTheStoredCopy()
    {
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader({D::FT_STRING});
        ScopedRecord r;
        d.initRecordFields(r.get());
        r->setStringValue(0, QString::fromUtf8("Crème"), D::FT_STRING);
        r->setSearchText(0, QString::fromUtf8("Crème"), D::FT_STRING);
        d.doc.props.insert("Ignore diaeresis", "1");
        // The searched string does not occur in the value, so the folding seen below does not
        // depend on a hit.
        d.doc.props.insert("searchedString", "x");
        // Order matters: this call writes the folded text back into the record, and the next line
        // reads that stored copy directly. The display value, checked last, must keep its accent.
        QCOMPARE(d.fieldText(r.get(), 0, false, true), QString("Creme"));
        QCOMPARE(r->searchText(0, D::FT_STRING), QString("Creme"));
        QCOMPARE(r->stringValue(0, D::FT_STRING), QString::fromUtf8("Crème"));
    }

    void fieldTextOfBadArguments_data()
    {
        // Slot count and header size vary separately because an index has to be valid in both. The
        // rows are, in order: below zero, past the slots while the header still has an entry, a
        // slot that exists but is null, and a slot without a header entry.
        QTest::addColumn<int>("slotCount");
        QTest::addColumn<int>("headerSize");
        QTest::addColumn<int>("index");
        QTest::newRow("negative index") << 2 << 2 << -1;
        QTest::newRow("index at slot count") << 2 << 3 << 2;
        QTest::newRow("null slot") << 3 << 3 << 2;
        QTest::newRow("index beyond the header") << 3 << 2 << 2;
    }
    void fieldTextOfBadArguments()
    {
        QFETCH(int, slotCount);
        QFETCH(int, headerSize);
        QFETCH(int, index);
        D d(nullptr, nullptr);
        d.doc.docHeader = makeHeader(QList<int>{D::FT_STRING, D::FT_STRING});
        ScopedRecord r;
        d.initRecordFields(r.get());
        r->setStringValue(0, "x", D::FT_STRING);
        // Adds the third slot: null when the header will also have three entries, so the null is
        // the sole problem, or a real field when the header stays at two.
        if (slotCount == 3)
            r->appendField(headerSize == 3 ? nullptr : D::createField(D::FT_STRING, "f2"), "f2");
        // The header grows after the record was laid out; done earlier, the record would get the
        // extra slot too and the "index at slot count" row would test nothing.
        while (d.doc.docHeader.size() < headerSize)
            d.doc.docHeader.append(makeHeader({D::FT_STRING}).first());
        // QCOMPARE treats null and empty strings as equal, so these two lines do not tell them
        // apart.
        QCOMPARE(d.fieldText(r.get(), index, true, false), QString(""));
        QCOMPARE(d.fieldText(nullptr, 0, true, false), QString());
    }

    void convertBBCode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bold and underline") << "[b]bold[/b] and [u]under[/u]" << "<b>bold</b> and <u>under</u>";
        QTest::newRow("nested, inner first") << "[b][i]x[/i][/b]" << "<b><i>x</i></b>";
        // Each end of a pair is converted by its own letter. That is also why "[s]a[/x]" below
        // gets its opening tag converted while the unknown closing one stays.
        QTest::newRow("letters need not match") << "[b]x[/i]" << "<b>x</i>";
        QTest::newRow("unknown letter stays") << "[x]a[/x]" << "[x]a[/x]";
        QTest::newRow("unknown closing letter") << "[s]a[/x]" << "<s>a[/x]";
        QTest::newRow("capitals stay") << "[B]a[/B]" << "[B]a[/B]";
        QTest::newRow("digits are no tags") << "[1]a[/2]" << "[1]a[/2]";
        QTest::newRow("no closing tag") << "[b]open" << "[b]open";
        QTest::newRow("across lines") << "[i]a\nb[/i]" << "<i>a\nb</i>";
        QTest::newRow("empty") << "" << "";
    }
    void convertBBCode()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(convertBBCodeToHtml(text), expected);
    }

    void convertBBCodeOnceConvertsTheInnerPair()
    {
        // One call converts just the innermost pair and reports through the flag whether it did
        // anything, which lets a caller repeat it until nothing changes. The second call starts
        // with the flag true, so it also proves that the function resets it.
        bool changed = false;
        QCOMPARE(convertBBCodeOnce("[b][i]x[/i][/b]", changed), QString("[b]<i>x</i>[/b]"));
        QVERIFY(changed);
        QCOMPARE(convertBBCodeOnce("[x]a[/x]", changed), QString("[x]a[/x]"));
        QVERIFY(!changed);
    }

    void addSelectBackground_data()
    {
        QTest::addColumn<QString>("text");
        // Used when folding is on; otherwise the slot passes the text itself as the folded copy.
        QTest::addColumn<QString>("folded");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("folding");
        QTest::addColumn<QString>("expected");
        const QString close("</span>");
        // The search ignores case, yet the marked text keeps its own: "ab" marks "Ab" in "Abc".
        // The "ab" in the link address stays untouched, since a marker there would break the tag.
        QTest::newRow("hits outside the tag, own case kept")
            << "Abc ab <a href=\"http://x/ab\">ab</a>" << QString() << "ab" << false
            << kHit + "Ab" + close + "c " + kHit + "ab" + close + " <a href=\"http://x/ab\">" + kHit + "ab" + close
                   + "</a>";
        QTest::newRow("no hit inside image and break tags")
            << "<img src=\"ab.png\">ab<br ab>" << QString() << "ab" << false
            << "<img src=\"ab.png\">" + kHit + "ab" + close + "<br ab>";
        QTest::newRow("other tags are searched") << "<p>ab</p>" << QString() << "p" << false
                                                 << "<" + kHit + "p" + close + ">ab</" + kHit + "p" + close + ">";
        // After the hit at position 0 the search goes on at position 2, where a lone "a" is left.
        QTest::newRow("hits do not overlap") << "aaa" << QString() << "aa" << false << kHit + "aa" + close + "a";
        QTest::newRow("empty word") << "[b]ab[/b]" << QString() << "" << false << "<b>ab</b>";
        QTest::newRow("BBCode after marking") << "[b]ab[/b]" << QString() << "ab" << false
                                              << "<b>" + kHit + "ab" + close + "</b>";
        // The hit is found in the folded copy and its position applied to the original, so both
        // must line up character by character: "Cafe" at 0 to 3 marks "Café".
        QTest::newRow("hit found in the folded copy")
            << QString::fromUtf8("Café au lait") << "Cafe au lait" << "cafe" << true
            << kHit + QString::fromUtf8("Café") + close + " au lait";
        // An entity counts as one character of text. A word inside its name is no hit, while "&"
        // in the next row matches "&amp;" as a whole; marking a part of it would leave broken
        // HTML.
        QTest::newRow("no entity split") << "a &amp; b" << QString() << "amp" << false << "a &amp; b";
        QTest::newRow("entity matched whole") << "a &amp; b &#38;" << QString() << "&" << false
                                              << "a " + kHit + "&amp;" + close + " b &#38;";
        // The word is plain text and the searched text is already escaped, so "<b>" has to match
        // "&lt;b&gt;".
        QTest::newRow("word with markup is plain text") << "x &lt;b&gt;" << QString() << "<b>" << false
                                                        << "x " + kHit + "&lt;b&gt;" + close;
    }
    void addSelectBackground()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QFETCH(QString, word);
        QFETCH(bool, folding);
        QFETCH(QString, expected);
        D d(nullptr, nullptr);
        if (folding) {
            d.doc.props.insert("Ignore diaeresis", "1");
            d.doc.props.insert("searchedString", word);
        }
        QCOMPARE(D::addSelectBackground(&d, text, folding ? folded : text, word, "#F6CA29"), expected);
    }

    void addSelectBackgroundWithoutDocument()
    {
        // Without a document nothing is marked although the word occurs, but BBCode is still
        // converted.
        QCOMPARE(D::addSelectBackground(nullptr, "[i]ab[/i]", "[i]ab[/i]", "ab", "#F6CA29"), QString("<i>ab</i>"));
    }

    // Values reach HTML escaped: markup in a value is shown, never run; BBCode still applies.
    void highlightSearchHits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("filterId");
        QTest::addColumn<bool>("folding");
        QTest::addColumn<QString>("expected");
        const QString close("</span>");
        const QString script("<script>alert(1)</script> ab");
        const QString escapedScript("&lt;script&gt;alert(1)&lt;/script&gt; ");
        QTest::newRow("script in a value, hit marked") << script << "ab" << 1 << false
                                                       << escapedScript + kHit + "ab" + close;
        // Filter id 0 switches marking off even though the slot has added a condition with this
        // word; escaping still applies.
        QTest::newRow("script in a value, no search") << script << "ab" << 0 << false << escapedScript + "ab";
        QTest::newRow("script word finds the escaped text")
            << script << "<script>" << 1 << false << kHit + "&lt;script&gt;" + close + "alert(1)&lt;/script&gt; ab";
        // The value's own "<a" is escaped first and so is not taken for a tag, which would
        // otherwise shield the text after it from the search.
        QTest::newRow("fake link tag does not hide a hit")
            << "<a href=x>ab" << "ab" << 1 << false << "&lt;a href=x&gt;" + kHit + "ab" + close;
        QTest::newRow("ampersand escaped") << "Tom & Jerry" << "jerry" << 1 << false
                                           << "Tom &amp; " + kHit + "Jerry" + close;
        QTest::newRow("BBCode in a value still applies") << "[b]ab[/b] <i>" << "ab" << 1 << false
                                                         << "<b>" + kHit + "ab" + close + "</b> &lt;i&gt;";
        QTest::newRow("folded, markup escaped") << QString::fromUtf8("Café <b>") << "cafe" << 1 << true
                                                << kHit + QString::fromUtf8("Café") + close + " &lt;b&gt;";
    }
    void highlightSearchHits()
    {
        QFETCH(QString, text);
        QFETCH(QString, word);
        QFETCH(int, filterId);
        QFETCH(bool, folding);
        QFETCH(QString, expected);
        D d(nullptr, nullptr);
        // One search condition carries the word. Its folded form can be the same string because
        // the word in the folding row has no accent.
        D::sFormulaElement c;
        c.value = word;
        c.foldedValue = word;
        d.searchFilter.conditions.append(c);
        d.filterId = filterId;
        // The copy swaps one character for one, which keeps the positions of hits equal in both
        // strings.
        QString folded = text;
        if (folding) {
            d.doc.props.insert("Ignore diaeresis", "1");
            d.doc.props.insert("searchedString", word);
            folded.replace(QString::fromUtf8("é"), "e");
        }
        // The leading :: is needed because this slot has the same name and hides the free
        // function. The folded copy goes first, the original third.
        QCOMPARE(::highlightSearchHits(folded, &d, text, "#F6CA29"), expected);
        // This variant takes a single text, so it is compared just where the folded copy equals
        // the original.
        if (!folding)
            QCOMPARE(highlightSearchHitsText(&d, text, "#F6CA29"), expected);
    }

    void highlightWithoutSearchFilter()
    {
        D d(nullptr, nullptr);
        // An active filter id with no conditions must mark nothing; the text is still escaped, as
        // it is without a document.
        d.filterId = 1;
        QCOMPARE(highlightSearchHitsText(&d, "a<b", "#F6CA29"), QString("a&lt;b"));
        QCOMPARE(highlightSearchHitsText(nullptr, "a<b", "#F6CA29"), QString("a&lt;b"));
    }

    void buildPreviewHtml_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholePage");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QString>("expected");
        // Expected start for a fragment in bold 12 point Arial, alignment 4. The tail closes these
        // elements in reverse order, so the two have to be changed together.
        const QString head("<div align=\"center\" ><font color=\"#ff0000\" style=\"font-size: 12pt; "
                           "font-family: 'Arial'\"><b><div style=\" \">");
        const QString tail("</div></b></font></div>");
        QTest::newRow("two lines, bold Arial 12, centred") << "one\ntwo" << false << 4 << head + "one<br>two" + tail;
        QTest::newRow("markup in the value escaped, BBCode kept")
            << "<img src=x onerror=alert(1)>\n[b]x[/b] & y" << false << 4
            << head + "&lt;img src=x onerror=alert(1)&gt;<br><b>x</b> &amp; y" + tail;
        // As a whole page, the font element carries no size or family although the slot passes the
        // same font; bold and colour remain. The alignment numbers used in these tests are 0 for
        // none, 1 left, 2 right and 4 centred.
        QTest::newRow("whole page, right")
            << "t" << true << 2
            << "<html><head></head><body ><div align=\"right\" ><font color=\"#ff0000\" style=\" \"><b>"
               "<div style=\" \">t</div></b></font></div></body></html>";
        QTest::newRow("whole page, no alignment")
            << "t" << true << 0
            << "<html><head></head><body ><div align=\"\" ><font color=\"#ff0000\" style=\" \"><b>"
               "<div style=\" \">t</div></b></font></div></body></html>";
    }
    void buildPreviewHtml()
    {
        QFETCH(QString, text);
        QFETCH(bool, wholePage);
        QFETCH(int, alignment);
        QFETCH(QString, expected);
        QFont font("Arial");
        font.setPointSize(12);
        font.setBold(true);
        QCOMPARE(::buildPreviewHtml(text, &font, Qt::red, alignment, wholePage), expected);
    }

    void buildPreviewHtmlFontParts()
    {
        // A quote in the family name would end the style attribute early, so it must come out as
        // &quot;. The size set in pixels is written as px, where the point size above gave pt.
        QFont font("Quote\"Sans");
        font.setPixelSize(15);
        font.setItalic(true);
        font.setUnderline(true);
        QCOMPARE(::buildPreviewHtml("x", &font, QColor("#00ff00"), 1, false),
                 QString("<div align=\"left\" ><font color=\"#00ff00\" style=\"font-size: 15px; font-family: "
                         "'Quote&quot;Sans'\"><i><u><div style=\" \">x</div></i></u></font></div>"));
        // A null font is accepted: size and family stay empty, and there are no bold, italic or
        // underline elements.
        QCOMPARE(::buildPreviewHtml("x", nullptr, QColor("#00ff00"), 1, false),
                 QString("<div align=\"left\" ><font color=\"#00ff00\" style=\"font-size:  font-family: ''\">"
                         "<div style=\" \">x</div></font></div>"));
    }

    void unescapeUnicode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("e acute") << "caf\\u00e9" << QString::fromUtf8("café");
        QTest::newRow("capital hex digits") << "\\u00C9t\\u00E9" << QString::fromUtf8("Été");
        // Too few digits, or digits that are not hexadecimal as in the next row, give the
        // character 0. In that next row the four characters after the u are still consumed,
        // leaving "y".
        QTest::newRow("two digits at the end") << "x\\u00" << QString("x") + QChar(0);
        QTest::newRow("not hexadecimal") << "\\uzz12y" << QString(QChar(0)) + "y";
        QTest::newRow("escape made by an escape") << "a\\u005cu0041" << "aA";
        QTest::newRow("no escape") << "plain \\n" << "plain \\n";
        QTest::newRow("u made after a backslash") << "\\\\u00750041" << "A";
        QTest::newRow("backslash made, then u made") << "\\u005c\\u00750043x" << "Cx";
        // Of the two decoded backslashes, the second joins the decoded "u" and 0044 to give "D";
        // the first stays.
        QTest::newRow("two backslashes made") << "a\\u005c\\u005c\\u00750044" << "a\\D";
    }
    void unescapeUnicode()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::unescapeUnicode(text), expected);
    }

    // A parser hands the program long texts full of escapes; reading one is a single pass, not
    // a pass for every escape.
    void unescapeUnicodeLongText()
    {
        // 200000 escapes make 1.2 million characters, enough for work that grows with the square
        // of the length to go far beyond the limit below.
        const QString text = QString("\\u0041").repeated(200000);
        // Processor time of this thread is measured instead of elapsed time, so waiting for other
        // processes does not count against the limit.
        const qint64 before = ztThreadCpuMs();
        const QString plain = ::unescapeUnicode(text);
        const qint64 used = ztThreadCpuMs() - before;
        QCOMPARE(plain, QString(200000, QLatin1Char('A')));
        QVERIFY2(used < ztScaledMs(500), qPrintable(QString("%1 ms of processor time").arg(used)));
    }
};

// The tests build QFont objects, which need a GUI application. The moc file is included after the
// class because Q_OBJECT is used in a source file and not in a header.
ZT_TEST_GUI_MAIN(TestFieldText)
#include "tst_fieldtext.moc"
