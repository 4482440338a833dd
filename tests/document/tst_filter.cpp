/*
 * Checks which records of a small in-memory document pass the category and tag selection and the
 * current filter. A builder makes eight records with known values, a case structure describes one
 * setup, and the data-driven slot applies that setup to a new document, asks
 * passesCategorySelection about each record and compares the positions that passed with a list
 * such as "1 3 5 7". Conditions on three bit fields cover the joins, the other fields cover
 * comparison by type. Further slots call matchesFilter and matchesCondition directly, for null
 * arguments and for the outcomes stored in the conditions.
 */
#include <QtTest>

#include "CDataFile.h"
#include "DocumentFixture.h"
#include "ZtTestEnvironment.h"

#include <cmath>
#include <memory>

using D = CDataFile;
using Conditions = QVector<D::sFormulaElement>;

namespace {

// Fields of the fixture. Records 0..7 carry the bits of their number in A, B and C, so that
// every combination of three conditions occurs once.
enum Field { A, B, C, N, DATE, TIME, RATING, STR, CAT, TAGS, NUM, FORMULA, FIELD_COUNT };

const QString kStar(QChar(0x2605));

// Short for the tables below.
D::sFormulaElement cond(int logic, int field, int op, const QString &text, bool caseSensitive = false)
{
    return filterCondition(logic, field, op, text, caseSensitive);
}

// The bit conditions: field A, B or C equals 1.
D::sFormulaElement bit(int logic, int field) { return cond(logic, field, D::FO_EQUAL, "1"); }

D::sFormulaElement group(int logic, const Conditions &members)
{
    // The group carries a comparison of its own, A equals 1. With members present it must not
    // count, which a case below shows with a group holding just B; a group without members is
    // judged by it.
    D::sFormulaElement g = cond(logic, A, D::FO_EQUAL, "1");
    g.subConditions = members;
    return g;
}

struct FilterCase
{
    Conditions conditions;
    // Passed on with a shift: 2 becomes the document's number 3, while 0, 1 and other numbers go
    // to it unchanged.
    int filterId = 2;       // 1 the Search filter, 2 the saved filter holding the conditions
    bool searchText = false; // "searchedString" set; "Ignore diaeresis" is always on
    QString dateFormat = QStringLiteral("MM/dd/yyyy");
    QStringList categories; // selected values of CAT; empty: the field takes no part
    QStringList tags;       // selected values of TAGS; empty: the field takes no part
};

FilterCase filter(const Conditions &c)
{
    FilterCase f;
    f.conditions = c;
    return f;
}

FilterCase filter(const D::sFormulaElement &c) { return filter(Conditions{c}); }

FilterCase withDateFormat(FilterCase f, const QString &format)
{
    f.dateFormat = format;
    return f;
}

// An empty list means that the field stays out of the selection, not that nothing is selected;
// with both lists empty the selection is left off altogether.
FilterCase selection(const QStringList &categories, const QStringList &tags, const Conditions &c = {})
{
    FilterCase f = filter(c);
    f.categories = categories;
    f.tags = tags;
    return f;
}

// Year, month and day share one integer with the year highest, so comparing packed numbers orders
// dates: 2021-05-03 is 2021 * 65536 + 5 * 256 + 3 = 132449539.
int packDate(int y, int m, int d) { return (y << 16) | (m << 8) | d; }
int packTime(int h, int m, int s) { return (h << 16) | (m << 8) | s; }

// A document of FIELD_COUNT fields and the eight records.
std::unique_ptr<D> makeDocument()
{
    auto d = std::make_unique<D>(nullptr, nullptr);
    // The structure comes first: initRecordFields below is given just the record, so the field
    // types have to be in the document by then. The types stand in the order of the Field enum,
    // whose values the setters use as index.
    d->doc.docHeader = makeHeader({D::FT_INTEGER, D::FT_INTEGER, D::FT_INTEGER, D::FT_INTEGER, D::FT_DATE,
                                   D::FT_TIME, D::FT_RATING, D::FT_STRING, D::FT_CATEGORY, D::FT_TAGS,
                                   D::FT_NUMBER, D::FT_FORMULA});
    // "Mint" is listed twice: a tag at either place is a Mint tag.
    d->doc.docHeader[TAGS].values = QStringList{"Mint", "Used", "Rare", "Mint"};

    // As text, 10, 100 and 50 sort before 9, so a comparison by text instead of by number would
    // show.
    const int n[] = {10, 5, 9, 100, -1, 0, 50, 2};
    const int dates[] = {packDate(2021, 5, 3),  packDate(2020, 1, 1), packDate(1999, 12, 31), packDate(2021, 11, 30),
                         packDate(2010, 6, 15), packDate(2021, 5, 3), packDate(2030, 1, 1),   packDate(1900, 2, 2)};
    const int times[] = {packTime(14, 7, 30), packTime(14, 7, 0), packTime(9, 0, 0),  packTime(23, 59, 59),
                         0,                   packTime(14, 6, 59), packTime(14, 8, 0), packTime(1, 0, 0)};
    const int ratings[] = {0, 1, 2, 3, 4, 5, 3, 6};
    // Four texts begin with cafe in different case and accent; the empty text checks the order and
    // the negated comparisons.
    const QStringList strings{"Black", "Penny Black", QString::fromUtf8("Café noir"), "CAFE", "cafeteria", "",
                              "Inverted Jenny", QString::fromUtf8("café")};
    const QStringList categories{"", "Red", "Blue", "Red", "", "Green", "red", "Blue"};
    // Tags are positions in the value list above. 5 and -1 lie outside it: record 4 has a tag
    // without a name, so it counts neither as Uncategorized nor as Mint or Rare.
    const QList<QList<int>> tags{{}, {0}, {2}, {0, 2}, {5}, {}, {1}, {-1, 3}};
    const double numbers[] = {1.5, 2, 3, 4, 5, 6, 7, std::nan("")};

    for (int i = 0; i < 8; ++i) {
        auto *r = new D::slinedata;
        d->initRecordFields(r);
        r->setIntValue(A, i & 1, D::FT_INTEGER);
        r->setIntValue(B, (i >> 1) & 1, D::FT_INTEGER);
        r->setIntValue(C, (i >> 2) & 1, D::FT_INTEGER);
        r->setIntValue(N, n[i], D::FT_INTEGER);
        r->setDateValue(DATE, dates[i]);
        r->setTimeValue(TIME, times[i]);
        r->setRatingValue(RATING, ratings[i]);
        r->setStringValue(STR, strings.at(i), D::FT_STRING);
        r->setSearchText(STR, strings.at(i), D::FT_STRING);
        r->setCategoryValue(CAT, categories.at(i));
        r->setTags(TAGS, tags.at(i));
        r->setNumberValue(NUM, numbers[i]);
        D::sfieldFormula f = r->formulaField(FORMULA);
        f.value = i;
        r->setFormulaField(FORMULA, f);
        d->doc.records.append(r);
    }
    return d;
}

} // namespace

// Lets QtTest carry a FilterCase through a data column and QFETCH. The macro has to stand at
// global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(FilterCase)

class TestFilter : public QObject
{
    Q_OBJECT

private slots:
    void passesCategorySelection_data()
    {
        // Expected positions are in rising order, separated by one blank, because the test joins
        // the positions that passed in that way. Of the bits, A holds for 1 3 5 7, B for 2 3 6 7
        // and C for 4 5 6 7.
        QTest::addColumn<FilterCase>("f");
        QTest::addColumn<QString>("passing");
        const int OR = D::FL_OR, OR_NOT = D::FL_OR_NOT, AND = D::FL_AND, AND_NOT = D::FL_AND_NOT;
        const QString all("0 1 2 3 4 5 6 7");

        // Joins
        QTest::newRow("no conditions") << filter(Conditions{}) << all;
        // The condition would reject the even records if it were applied, so a full result shows
        // that no filter ran; 0 and 99 both have to lead to that.
        FilterCase none = filter(bit(0, A));
        none.filterId = 0;
        QTest::newRow("no current filter") << none << all;
        none.filterId = 99;
        QTest::newRow("filter number outside the list") << none << all;
        QTest::newRow("A") << filter(bit(0, A)) << "1 3 5 7";
        // At the top level AND joins before OR, so record 1 passes by A alone. Inside a group the
        // same chain is read from left to right and loses record 1, because C is not set there.
        QTest::newRow("A, OR B, AND C is A or (B and C)")
            << filter({bit(0, A), bit(OR, B), bit(AND, C)}) << "1 3 5 6 7";
        QTest::newRow("A, AND B, OR C is (A and B) or C")
            << filter({bit(0, A), bit(AND, B), bit(OR, C)}) << "3 4 5 6 7";
        QTest::newRow("group A, OR B, AND C is (A or B) and C")
            << filter(group(0, {bit(0, A), bit(OR, B), bit(AND, C)})) << "5 6 7";
        QTest::newRow("group A, AND B, OR C is (A and B) or C")
            << filter(group(0, {bit(0, A), bit(AND, B), bit(OR, C)})) << "3 4 5 6 7";
        QTest::newRow("group A, AND NOT C") << filter(group(0, {bit(0, A), bit(AND_NOT, C)})) << "1 3";
        QTest::newRow("group A, OR NOT C") << filter(group(0, {bit(0, A), bit(OR_NOT, C)})) << "0 1 2 3 5 7";
        QTest::newRow("group ignores join 7") << filter(group(0, {bit(0, A), bit(7, B)})) << "1 3 5 7";
        QTest::newRow("A, OR group (B, AND C)") << filter({bit(0, A), group(OR, {bit(0, B), bit(AND, C)})})
                                                << "1 3 5 6 7";
        QTest::newRow("group (A, OR B), AND C") << filter({group(0, {bit(0, A), bit(OR, B)}), bit(AND, C)})
                                                << "5 6 7";
        // A leading join has nothing before it to join with, so OR NOT leaves its condition as it
        // stands. Code 6 in that place acts differently and negates the outcome of the whole
        // filter: A or B holds for 1 2 3 5 6 7, which leaves 0 and 4.
        QTest::newRow("first OR NOT is not applied") << filter(bit(OR_NOT, A)) << "1 3 5 7";
        QTest::newRow("first code 6 inverts") << filter(bit(D::FL_INVERT, A)) << "0 2 4 6";
        QTest::newRow("code 6 inverts the whole filter") << filter({bit(D::FL_INVERT, A), bit(OR, B)}) << "0 4";
        QTest::newRow("A, AND NOT B") << filter({bit(0, A), bit(AND_NOT, B)}) << "1 5";
        QTest::newRow("A, OR NOT B") << filter({bit(0, A), bit(OR_NOT, B)}) << "0 1 3 4 5 7";
        QTest::newRow("join 5 is skipped") << filter({bit(0, A), bit(5, B)}) << "1 3 5 7";
        QTest::newRow("group without members is plain") << filter(group(0, {})) << "1 3 5 7";
        QTest::newRow("group's own comparison unused") << filter(group(0, {bit(0, B)})) << "2 3 6 7";
        // Codes that are no comparison let the record pass, in contrast to a field the record
        // lacks, which fails even for not equal.
        QTest::newRow("comparison code 0 matches") << filter(cond(0, A, 0, "x")) << all;
        QTest::newRow("comparison code 11 matches") << filter(cond(0, A, 11, "x")) << all;
        QTest::newRow("field beyond the record is false") << filter({bit(0, A), bit(OR, FIELD_COUNT)}) << "1 3 5 7";
        QTest::newRow("negative field is false") << filter(cond(0, -1, D::FO_NOT_EQUAL, "x")) << "";

        // Numbers
        QTest::newRow("integer > 9 is numeric") << filter(cond(0, N, D::FO_GREATER, "9")) << "0 3 6";
        QTest::newRow("integer equal 5") << filter(cond(0, N, D::FO_EQUAL, "5")) << "1";
        QTest::newRow("integer > text is > 0") << filter(cond(0, N, D::FO_GREATER, "abc")) << "0 1 2 3 6 7";
        QTest::newRow("integer contains compares text") << filter(cond(0, N, D::FO_CONTAINS, "0")) << "0 3 5 6";
        QTest::newRow("number NaN: only not equal") << filter(cond(0, NUM, D::FO_NOT_EQUAL, "2")) << "0 2 3 4 5 6 7";
        QTest::newRow("number NaN is not less") << filter(cond(0, NUM, D::FO_LESS, "1e9")) << "0 1 2 3 4 5 6";
        QTest::newRow("number <= 2.0") << filter(cond(0, NUM, D::FO_LESS_EQUAL, "2.0")) << "0 1";
        QTest::newRow("formula > 2") << filter(cond(0, FORMULA, D::FO_GREATER, "2")) << "3 4 5 6 7";

        // Dates and times
        QTest::newRow("date equal, MM/dd/yyyy") << filter(cond(0, DATE, D::FO_EQUAL, "05/03/2021")) << "0 5";
        QTest::newRow("date equal, dd/MM/yyyy")
            << withDateFormat(filter(cond(0, DATE, D::FO_EQUAL, "03/05/2021")), "dd/MM/yyyy") << "0 5";
        QTest::newRow("date in the other order is another day")
            << withDateFormat(filter(cond(0, DATE, D::FO_EQUAL, "05/03/2021")), "dd/MM/yyyy") << "";
        QTest::newRow("date > empty text") << filter(cond(0, DATE, D::FO_GREATER, "")) << all;
        QTest::newRow("date < 2000") << filter(cond(0, DATE, D::FO_LESS, "01/01/2000")) << "2 7";
        QTest::newRow("date contains 2021") << filter(cond(0, DATE, D::FO_CONTAINS, "2021")) << "0 3 5";
        QTest::newRow("time > abc") << filter(cond(0, TIME, D::FO_GREATER, "abc")) << all;
        // The entered text has no seconds and means 14:07:00, so record 0 at 14:07:30 is later
        // rather than equal.
        QTest::newRow("time equal has no seconds") << filter(cond(0, TIME, D::FO_EQUAL, "14:07")) << "1";
        QTest::newRow("time >= 14:07") << filter(cond(0, TIME, D::FO_GREATER_EQUAL, "14:07")) << "0 1 3 6";
        QTest::newRow("time starts with 14") << filter(cond(0, TIME, D::FO_STARTS_WITH, "14")) << "0 1 5 6";

        // Ratings
        QTest::newRow("rating contains three stars")
            << filter(cond(0, RATING, D::FO_CONTAINS, kStar.repeated(3))) << "3 4 5 6 7";
        QTest::newRow("rating >= 3") << filter(cond(0, RATING, D::FO_GREATER_EQUAL, "3")) << "3 4 5 6 7";
        // Stars are no number: equality reads them as 0 and finds just the unrated record, while
        // contains works on the text of stars.
        QTest::newRow("rating equal stars is equal 0")
            << filter(cond(0, RATING, D::FO_EQUAL, kStar.repeated(3))) << "0";

        // Texts
        QTest::newRow("equal, case-sensitive") << filter(cond(0, STR, D::FO_EQUAL, "Black", true)) << "0";
        QTest::newRow("equal, other case") << filter(cond(0, STR, D::FO_EQUAL, "black", true)) << "";
        QTest::newRow("equal, case-insensitive") << filter(cond(0, STR, D::FO_EQUAL, "black")) << "0";
        QTest::newRow("not equal") << filter(cond(0, STR, D::FO_NOT_EQUAL, "black")) << "1 2 3 4 5 6 7";
        QTest::newRow("after C, code-unit order")
            << filter(cond(0, STR, D::FO_GREATER, "C", true)) << "1 2 3 4 6 7";
        QTest::newRow("before or equal Black") << filter(cond(0, STR, D::FO_LESS_EQUAL, "Black", true)) << "0 5";
        QTest::newRow("starts with penny") << filter(cond(0, STR, D::FO_STARTS_WITH, "penny")) << "1";
        QTest::newRow("ends with noir") << filter(cond(0, STR, D::FO_ENDS_WITH, "NOIR")) << "2";
        QTest::newRow("not contains a") << filter(cond(0, STR, D::FO_NOT_CONTAINS, "a")) << "5 6";

        // Folding
        FilterCase search = filter(cond(OR, STR, D::FO_CONTAINS, "cafe"));
        // While a search runs, accents are ignored on both sides, so cafe finds Café noir and café
        // as well.
        search.filterId = 1;
        search.searchText = true;
        QTest::newRow("search, folded both sides") << search << "2 3 4 7";
        // Without the search text the same word is compared with the text as stored, so the
        // accented records 2 and 7 are lost; CAFE still matches because case is ignored.
        FilterCase saved = filter(cond(OR, STR, D::FO_CONTAINS, "cafe"));
        QTest::newRow("saved filter, search text cleared") << saved << "3 4";
        D::sFormulaElement accented = cond(0, STR, D::FO_CONTAINS, QString::fromUtf8("café"));
        QTest::newRow("unfolded text compared as entered") << filter(accented) << "2 7";
        FilterCase foldedSaved = filter(accented);
        foldedSaved.searchText = true;
        QTest::newRow("folded copy compared while searching") << foldedSaved << "2 3 4 7";

        // Category and tag selection, then the filter
        QTest::newRow("Uncategorized and Red") << selection({"Uncategorized", "Red"}, {}) << "0 1 3 4";
        QTest::newRow("Red only") << selection({"Red"}, {}) << "1 3";
        QTest::newRow("selection, then the filter") << selection({"Uncategorized", "Red"}, {}, {bit(0, A)}) << "1 3";
        QTest::newRow("tags: Uncategorized") << selection({}, {"Uncategorized"}) << "0 5";
        QTest::newRow("tags: unknown name selects nothing") << selection({}, {"Nope"}) << "";
        QTest::newRow("tags: Rare") << selection({}, {"Rare"}) << "2 3";
        // An unknown name adds nothing but does not spoil the names beside it: Mint is position 0
        // or 3, held by records 1, 3 and 7.
        QTest::newRow("tags: unknown, then Mint") << selection({}, {"Nope", "Mint"}) << "1 3 7";
        QTest::newRow("tags: a name listed twice, either place") << selection({}, {"Mint"}) << "1 3 7";
        QTest::newRow("category and tags") << selection({"Red"}, {"Rare"}) << "3";
    }
    void passesCategorySelection()
    {
        QFETCH(FilterCase, f);
        QFETCH(QString, passing);

        std::unique_ptr<D> d = makeDocument();
        d->doc.dateFormat.dateFormat = f.dateFormat;
        d->doc.props.insert("Ignore diaeresis", "1");
        if (f.searchText)
            d->doc.props.insert("searchedString", "cafe");
        if (f.filterId == 1)
            d->searchFilter.conditions = f.conditions;
        // The first saved filter has no conditions and would let every record pass, so a wrong
        // position in the list is noticed. Number 1 means the Search filter, hence the saved ones
        // start at 2 and the second is 3.
        D::sFilter unused;
        unused.name = "first";
        D::sFilter saved;
        saved.conditions = f.conditions;
        d->doc.filters = {unused, saved};
        d->filterId = f.filterId == 2 ? 3 : f.filterId;
        // The selection is switched on only when a row selects something; a field whose list is
        // empty stays out of it through inSelection.
        if (!f.categories.isEmpty() || !f.tags.isEmpty()) {
            d->doc.categorySelectionOn = true;
            d->doc.docHeader[CAT].inSelection = !f.categories.isEmpty();
            d->doc.docHeader[CAT].selectedValues = f.categories;
            d->doc.docHeader[TAGS].inSelection = !f.tags.isEmpty();
            d->doc.docHeader[TAGS].selectedValues = f.tags;
        }

        QStringList passed;
        for (int i = 0; i < d->doc.records.size(); ++i) {
            if (d->passesCategorySelection(d->doc.records.at(i)))
                passed << QString::number(i);
        }
        QCOMPARE(passed.join(' '), passing);
    }

    void selectionOffIgnoresTheFields()
    {
        std::unique_ptr<D> d = makeDocument();
        d->doc.docHeader[CAT].inSelection = true;
        d->doc.docHeader[CAT].selectedValues = QStringList{"Red"};
        for (D::slinedata *r : qAsConst(d->doc.records))
            QVERIFY(d->passesCategorySelection(r));
        QVERIFY(d->passesCategorySelection(nullptr));
    }

    // The two functions answer null differently: with no record or no conditions there is nothing
    // to reject and the filter passes, while a single condition without its element or its record
    // is not met.
    void nullArguments()
    {
        std::unique_ptr<D> d = makeDocument();
        D::slinedata *r = d->doc.records.at(1);
        Conditions conditions{bit(0, B)};
        QVERIFY(d->matchesFilter(nullptr, &conditions));
        QVERIFY(d->matchesFilter(r, nullptr));
        QVERIFY(!d->matchesCondition(nullptr, r));
        QVERIFY(!d->matchesCondition(&conditions.first(), nullptr));
    }

    // Every condition and member records its outcome, also where the verdict was already known.
    void resultsWritten()
    {
        std::unique_ptr<D> d = makeDocument();
        // Reads as (A and (B or C)) or C. For record 5 the first part already holds, yet the last
        // C must still be evaluated and stored.
        Conditions conditions{bit(0, A), group(D::FL_AND, {bit(0, B), bit(D::FL_OR, C)}), bit(D::FL_OR, C)};
        QVERIFY(d->matchesFilter(d->doc.records.at(5), &conditions)); // A and C set, B not
        QCOMPARE(conditions.at(0).result, true);
        QCOMPARE(conditions.at(1).subConditions.at(0).result, false);
        QCOMPARE(conditions.at(1).subConditions.at(1).result, true);
        QCOMPARE(conditions.at(1).result, true);
        QCOMPARE(conditions.at(2).result, true);
        QVERIFY(!d->matchesFilter(d->doc.records.at(0), &conditions));
        QCOMPARE(conditions.at(0).result, false);
        QCOMPARE(conditions.at(1).result, false);
        QCOMPARE(conditions.at(2).result, false);
    }

    // The editor's lists are matched to the codes by position plus one, so reordering them or
    // inserting a text in the middle would give a chosen entry another code.
    void editorTexts()
    {
        QCOMPARE(D::filterOpTexts().indexOf("Starts with") + 1, int(D::FO_STARTS_WITH));
        QCOMPARE(D::filterOpTexts().size(), int(D::FO_ENDS_WITH));
        QCOMPARE(D::filterLogicTexts().indexOf("AND NOT") + 1, int(D::FL_AND_NOT));
    }
};

ZT_TEST_GUILESS_MAIN(TestFilter)
#include "tst_filter.moc"
