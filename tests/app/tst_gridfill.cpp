#include <QtTest>

#include <cmath>

#include "../document/DocumentFixture.h"
#include "AweasomeAction.h"
#include "CAppSettings.h"
#include "CCategoryList.h"
#include "CCollector.h"
#include "CDataGrid.h"
#include "CGridDelegate.h"
#include "CListWidget.h"
#include "CTableWidgetItem.h"
#include "CTreeWidget.h"
#include "GridCollection.h"
#include "GridRoles.h"
#include "AweasomeListWidget.h"
#include "CDataFilterDlg.h"
#include "CDataFilterDlgWin.h"
#include "ItemChangeMark.h"
#include "ModalSeam.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QtMath>
#include <QSignalSpy>
#include <QSplitter>
#include <QTreeWidgetItem>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

int packedDate(int y, int m, int d)
{
    return (y << 16) | (m << 8) | d;
}

// The field types of the fixture, one column each, in this order.
const QList<int> kEveryType{
    D::FT_STRING,   D::FT_NUMBER,        D::FT_INTEGER, D::FT_DATE,    D::FT_DATE,     D::FT_TEXT, D::FT_IMAGELIST,
    D::FT_CATEGORY, D::FT_FIXEDCATEGORY, D::FT_TAGS,    D::FT_RATING,  D::FT_RATING,   D::FT_ICON, D::FT_12,
    D::FT_AUTHORS,  D::FT_AUTHORS,       D::FT_FORMULA, D::FT_FORMULA, D::FT_LOCATION, D::FT_TIME, D::FT_NONE5};

// One record with every field filled (the price is a currency field).
void fillEveryType(D &d)
{
    makeListedCollection(d, kEveryType);
    d.doc.docHeader[1].flags |= D::sheaderdata::FLAG_CURRENCY;
    d.doc.dateFormat.currencyPosition = 1;
    d.doc.dateFormat.currencySymbol = QStringLiteral("$");
    D::slinedata *r = appendRecord(d);
    r->setStringValue(0, QStringLiteral("Penny <b>Black</b>"), D::FT_STRING);
    r->setNumberValue(1, 9.5);
    r->setIntValue(2, 42, D::FT_INTEGER);
    r->setDateValue(3, packedDate(2001, 12, 31));
    r->setDateValue(4, packedDate(1840, 5, 0));
    r->setStringValue(5, QStringLiteral("first line\nsecond"), D::FT_TEXT);
    r->setCategoryValue(7, QStringLiteral("France"));
    r->setFixedCategoryValue(8, QStringLiteral("Birds"));
    r->setTags(9, {2, 0, 7});
    r->setRatingValue(10, 3);
    r->setRatingValue(11, 0);
    r->setAuthors(14, {QStringLiteral("Ann  Mary Smith"), QStringLiteral("Bob Jones")});
    D::sfieldFormula ratio = r->formulaField(16);
    ratio.value = 2.5;
    ratio.resultText.clear();
    r->setFormulaField(16, ratio);
    D::sfieldFormula verdict = r->formulaField(17);
    verdict.value = 1;
    verdict.resultText = QStringLiteral("n/a");
    r->setFormulaField(17, verdict);
    r->setLocation(18, 48.5, 2.25);
    r->setTimeValue(19, packedDate(10, 30, 15));
    d.updateDocumentState();
}

// The column showing field `field`, by its header's field index.
int columnOf(const QTableWidget *grid, int field)
{
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (grid->horizontalHeaderItem(c)
            && grid->horizontalHeaderItem(c)->data(GridRoles::FieldIndex).toInt() == field)
            return c;
    }
    return -1;
}

// Column 0 of each row, top to bottom.
QStringList columnTexts(const QTableWidget *grid, int column)
{
    QStringList texts;
    for (int r = 0; r < grid->rowCount(); ++r)
        texts << (grid->item(r, column) ? grid->item(r, column)->text() : QStringLiteral("<none>"));
    return texts;
}

// Everything a fill decides about a grid, as one text to compare.
QString gridState(QTableWidget *grid)
{
    QString out;
    QDebug d(&out);
    const QHeaderView *header = grid->horizontalHeader();
    d << "rows" << grid->rowCount() << "sort" << header->sortIndicatorSection() << "current" << grid->currentRow()
      << grid->currentColumn() << "selected" << grid->selectedItems().size() << "order";
    for (int v = 0; v < header->count(); ++v)
        d << header->logicalIndex(v);
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int col = 0; col < grid->columnCount(); ++col) {
            const QTableWidgetItem *cell = grid->item(r, col);
            d << "\n" << r << col;
            if (!cell) {
                d << "none";
                continue;
            }
            d << cell->text() << cell->data(GridRoles::SortValue) << cell->data(GridRoles::FieldKey)
              << cell->data(GridRoles::ItemId) << cell->data(Qt::TextAlignmentRole) << int(cell->flags())
              << cell->data(Qt::BackgroundRole)
              << const_cast<CTableWidgetItem *>(static_cast<const CTableWidgetItem *>(cell))->searchText();
        }
    }
    return out;
}

// The cells of a grid alone, by item and column: what a fill writes, whatever the order of
// the rows and columns.
QStringList cellsByItem(QTableWidget *grid)
{
    QStringList rows;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QString row;
        QDebug d(&row);
        for (int col = 0; col < grid->columnCount(); ++col) {
            const QTableWidgetItem *cell = grid->item(r, col);
            d << col;
            if (!cell) {
                d << "none";
                continue;
            }
            d << cell->text() << cell->data(GridRoles::SortValue) << cell->data(GridRoles::FieldKey)
              << cell->data(GridRoles::ItemId) << cell->data(Qt::TextAlignmentRole) << int(cell->flags())
              << const_cast<CTableWidgetItem *>(static_cast<const CTableWidgetItem *>(cell))->searchText();
        }
        rows << row;
    }
    rows.sort();
    return rows;
}

// A document of String fields with the given grid positions and one record per row of texts.
void stringCollection(D &d, const QList<int> &positions, const QList<QStringList> &rows)
{
    QList<int> types;
    for (int i = 0; i < positions.size(); ++i)
        types << D::FT_STRING;
    makeListedCollection(d, types);
    for (int i = 0; i < positions.size(); ++i)
        d.doc.docHeader[i].gridPosition = positions.at(i);
    for (const QStringList &texts : rows) {
        D::slinedata *r = appendRecord(d);
        for (int i = 0; i < texts.size(); ++i)
            r->setStringValue(i, texts.at(i), D::FT_STRING);
    }
    d.updateDocumentState();
}

// The category tree as text: every item's columns, depth first.
QStringList treeTexts(const QTreeWidget *tree)
{
    QStringList lines;
    std::function<void(const QTreeWidgetItem *, int)> walk = [&](const QTreeWidgetItem *item, int depth) {
        QStringList columns;
        for (int c = 0; c < item->columnCount(); ++c)
            columns << item->text(c);
        lines << QString(depth, QLatin1Char(' ')) + columns.join(QLatin1Char('|'));
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        walk(tree->topLevelItem(i), 0);
    return lines;
}

} // namespace

class TestGridFill : public QObject
{
    Q_OBJECT

    std::unique_ptr<CCollector> m_collector;

    CCollector &c() { return *m_collector; }
    D &doc() { return *m_collector->datafile; }
    CDataGrid *grid() { return m_collector->listWidget->dataGrid; }

    // A search as the controller runs it: the text typed, then the pause over at once.
    void search(const QString &text)
    {
        c().slotOnSearch(text);
        QTimerEvent expiry(c().searchTimerId);
        QCoreApplication::sendEvent(m_collector.get(), &expiry);
    }

    // The grid a fill gives with every cell made anew, for the document and the sort as they
    // are now; the grid's cells are replaced by it.
    QString freshGridState()
    {
        grid()->setCurrentCell(-1, -1);
        grid()->clearSelection();
        grid()->clearContents();
        grid()->dropParkedRows();
        grid()->dropSpareCells();
        // A list of its own: nothing remembered of the old one (an order taken from it) holds.
        doc().doc.records.detach();
        c().refillViews(true, false, QString());
        grid()->setCurrentCell(-1, -1);
        grid()->clearSelection();
        return gridState(grid());
    }

    // The column-0 cell of each item, by item id.
    QHash<int, const QTableWidgetItem *> firstCells()
    {
        QHash<int, const QTableWidgetItem *> cells;
        for (int r = 0; r < grid()->rowCount(); ++r)
            cells.insert(grid()->item(r, 0)->data(GridRoles::ItemId).toInt(), grid()->item(r, 0));
        return cells;
    }

private slots:
    void initTestCase()
    {
        // The deferred start would open the database manager, which these cases do not answer.
        CCollector::setDeferredStartEnabled(false);
        m_collector = std::make_unique<CCollector>(nullptr);
        QVERIFY(c().listWidget && c().catList);
    }

    void init()
    {
        doc().doc.props.clear();
        doc().filterId = 0;
        c().catList->OnItemChanged(nullptr, 0);
    }

    // At every interface scale, at the lowest row the slider offers and at the usual one,
    // every row holds a whole line of the cell text, and a column whose caption fits at
    // "Normal" still holds it in the scaled header font.
    void textFitsAtEveryScale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("rowHeight");
        for (double scale : {1.0, 1.5, 2.0}) {
            for (int rowHeight : {16, 22})
                QTest::addRow("scale %g, row %d", scale, rowHeight) << scale << rowHeight;
        }
    }

    void textFitsAtEveryScale()
    {
        QFETCH(double, scale);
        QFETCH(int, rowHeight);
        const QString caption = QStringLiteral("Denomination");
        QFont normalHeader;
        normalHeader.setPixelSize(12);
        makeListedCollection(doc(), {D::FT_STRING, D::FT_STRING});
        doc().doc.docHeader[1].caption = caption;
        doc().doc.docHeader[1].gridWidth = QFontMetrics(normalHeader).horizontalAdvance(caption) + 12;
        appendRecord(doc())->setStringValue(1, QStringLiteral("10 c"), D::FT_STRING);
        doc().updateDocumentState();

        const double before = c().settings->uiScale;
        const int thumbBefore = c().thumbSize;
        c().settings->uiScale = scale;
        c().thumbSize = rowHeight;
        c().applyStyle();
        c().refillViews(true, false, QString());
        const int shownRow = grid()->rowHeight(0);
        const int shownWidth = grid()->columnWidth(1);
        c().settings->uiScale = before;
        c().thumbSize = thumbBefore;
        c().applyStyle();

        const int line = qCeil(QFontMetricsF(CGridDelegate::cellFont(QFont(), scale)).lineSpacing());
        QVERIFY2(shownRow - 6 >= line, qPrintable(QStringLiteral("row %1 for a line of %2").arg(shownRow).arg(line)));
        QFont scaledHeader;
        scaledHeader.setPixelSize(int(12 * scale));
        const int captionWidth = QFontMetrics(scaledHeader).horizontalAdvance(caption);
        QVERIFY2(shownWidth >= captionWidth + 6,
                 qPrintable(QStringLiteral("column %1 for a caption of %2").arg(shownWidth).arg(captionWidth)));
    }

    void everyType_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QVariant>("sortValue");

        QTest::newRow("String") << 0 << "Penny <b>Black</b>" << QVariant(QStringLiteral("Penny <b>Black</b>"));
        QTest::newRow("Number, currency") << 1 << "$9.5" << QVariant(9.5);
        QTest::newRow("Integer") << 2 << "42" << QVariant(42);
        QTest::newRow("Date") << 3 << "12/31/2001" << QVariant(packedDate(2001, 12, 31));
        QTest::newRow("Date without day") << 4 << "05/-/1840" << QVariant(packedDate(1840, 5, 0));
        QTest::newRow("Text") << 5 << "first line\nsecond" << QVariant(QStringLiteral("first line\nsecond"));
        QTest::newRow("Image List") << 6 << "" << QVariant();
        QTest::newRow("Category") << 7 << "France" << QVariant(QStringLiteral("France"));
        QTest::newRow("Fixed Category") << 8 << "Birds" << QVariant(QStringLiteral("Birds"));
        QTest::newRow("Tags, unknown position left out")
            << 9 << "green; red; " << QVariant(QStringLiteral("green; red; "));
        QTest::newRow("Rating") << 10 << QString(3, QChar(0x2605)) << QVariant(3);
        QTest::newRow("Rating 0") << 11 << "" << QVariant(0);
        QTest::newRow("Icon") << 12 << "" << QVariant(QStringLiteral(""));
        QTest::newRow("type 12") << 13 << "" << QVariant();
        QTest::newRow("Authors") << 14 << "Ann Mary Smith; Bob Jones" << QVariant(QStringList{"Smith Ann"});
        QTest::newRow("Authors, none") << 15 << "" << QVariant(QStringList{" "});
        QTest::newRow("Formula number") << 16 << "2.5" << QVariant(2.5);
        QTest::newRow("Formula text") << 17 << "n/a" << QVariant(QStringLiteral("n/a"));
        QTest::newRow("Location") << 18 << "48.5; 2.25" << QVariant(QStringLiteral("48.5; 2.25"));
        QTest::newRow("Time") << 19 << "10:30" << QVariant(packedDate(10, 30, 15));
        QTest::newRow("type 5") << 20 << "" << QVariant();
    }

    void everyType()
    {
        QFETCH(int, field);
        QFETCH(QString, text);
        QFETCH(QVariant, sortValue);

        fillEveryType(doc());
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->rowCount(), 1);
        const int column = columnOf(grid(), field);
        QVERIFY(column >= 0);
        const QTableWidgetItem *cell = grid()->item(0, column);
        QVERIFY(cell);
        QCOMPARE(cell->text(), text);
        const QVariant stored = cell->data(GridRoles::SortValue);
        QCOMPARE(stored.isValid(), sortValue.isValid());
        if (sortValue.isValid()) {
            QCOMPARE(stored.userType(), sortValue.userType());
            QCOMPARE(stored, sortValue);
        }
        QCOMPARE(cell->data(GridRoles::FieldKey).toString(), doc().doc.docHeader.at(field).key);
        QCOMPARE(cell->flags(), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        QCOMPARE(grid()->horizontalHeaderItem(column)->text(), doc().doc.docHeader.at(field).caption);
    }

    void rowsCarryTheirRecords()
    {
        stringCollection(doc(), {1, 2}, {{"a", "x"}, {"b", "y"}, {"c", "z"}});
        doc().doc.docHeader[0].align = 2;
        doc().doc.docHeader[1].align = 1;
        c().thumbSize = 40;
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->rowCount(), 3);
        for (int r = 0; r < 3; ++r) {
            QCOMPARE(grid()->item(r, 0)->data(GridRoles::ItemId).toInt(), doc().doc.records.at(r)->id);
            QVERIFY(!grid()->item(r, 1)->data(GridRoles::ItemId).isValid());
            QCOMPARE(grid()->rowHeight(r), int(40 * doc().settings->uiScale));
        }
        QCOMPARE(grid()->item(0, 0)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
        QCOMPARE(grid()->item(0, 1)->textAlignment(), int(Qt::AlignHCenter | Qt::AlignVCenter));
        QCOMPARE(grid()->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid()->selectionMode(), QAbstractItemView::ExtendedSelection);
        c().thumbSize = 64;

        // One row again: the same cells take the new values, nothing is made twice.
        QTableWidgetItem *before = grid()->item(1, 1);
        doc().doc.records.at(0)->setStringValue(1, QStringLiteral("changed"), D::FT_STRING);
        c().fillItemRow(1, 0);
        QCOMPARE(grid()->item(1, 1), before);
        QCOMPARE(before->text(), QStringLiteral("changed"));
        QCOMPARE(grid()->item(1, 0)->data(GridRoles::ItemId).toInt(), doc().doc.records.at(0)->id);
        // No such record: nothing.
        c().fillItemRow(2, 3);
        c().fillItemRow(2, -1);
        QCOMPARE(grid()->item(2, 0)->text(), QStringLiteral("c"));
    }

    // A record with fewer nodes than the structure has fields gets no cell for the rest.
    void shortRecordLeavesCellsEmpty()
    {
        stringCollection(doc(), {1}, {{"a"}});
        D::sheaderdata extra;
        extra.type = D::FT_STRING;
        extra.key = QStringLiteral("late");
        extra.listKind = 1;
        extra.gridPosition = 2;
        doc().doc.docHeader.append(extra);
        doc().updateDocumentState();
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->columnCount(), 2);
        QVERIFY(grid()->item(0, 0));
        QVERIFY(!grid()->item(0, 1));
    }

    // A refill with a step reports to it while it takes over the previous fill's cells, before
    // the grid is emptied, and not only once the new rows are made: at many rows the taking
    // alone would hold the window. The grid comes out the same.
    void refillStepsWhileTakingCells()
    {
        QList<QStringList> texts;
        for (int i = 0; i < 400; ++i)
            texts << QStringList{QStringLiteral("a%1").arg(i), QStringLiteral("b%1").arg(i)};
        stringCollection(doc(), {1, 2}, texts);
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->rowCount(), 400);
        bool emptied = false;
        const QMetaObject::Connection removed =
            connect(grid()->model(), &QAbstractItemModel::rowsRemoved, [&emptied] { emptied = true; });
        int stepsBeforeEmptied = 0;
        c().refillViews(false, [&](double) {
            if (!emptied)
                ++stepsBeforeEmptied;
        });
        disconnect(removed);
        QVERIFY2(emptied, "the grid was not emptied");
        QVERIFY2(stepsBeforeEmptied > 0, "no step while the previous cells were taken over");
        QCOMPARE(grid()->rowCount(), 400);
        QCOMPARE(grid()->item(399, 1)->text(), QStringLiteral("b399"));
    }

    // A refill writes over the cells of the previous one where the columns stayed: whatever
    // the user or the program did to the grid since, the result is the grid an emptied one
    // would get.
    void refillOverPreviousCells()
    {
        stringCollection(doc(), {1, 2}, {{"a0", "b0"}, {"a1", "b1"}, {"a2", "b2"}, {"a3", "b3"}});
        D::sheaderdata late;
        late.type = D::FT_STRING;
        late.key = QStringLiteral("late");
        late.listKind = 1;
        late.gridPosition = 3;
        doc().doc.docHeader.append(late);
        for (int n = 4; n < 6; ++n) {
            D::slinedata *r = appendRecord(doc());
            for (int f = 0; f < 3; ++f)
                r->setStringValue(f, QStringLiteral("%1%2").arg(QChar('a' + f)).arg(n), D::FT_STRING);
        }
        doc().updateDocumentState();
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->columnCount(), 3);
        QVERIFY(grid()->item(4, 2) && !grid()->item(0, 2));

        // What happens to a grid between two refills.
        grid()->item(0, 0)->setData(Qt::BackgroundRole, QColor(Qt::red));
        grid()->item(1, 1)->setFlags(grid()->item(1, 1)->flags() | Qt::ItemIsEditable);
        grid()->sortItems(1, Qt::DescendingOrder);
        grid()->horizontalHeader()->moveSection(0, 2);
        grid()->setCurrentCell(3, 1);
        grid()->selectRow(4);
        // The records with every field move to the top; the short ones below them.
        doc().doc.records.move(4, 0);
        doc().doc.records.move(5, 1);
        doc().doc.docHeader[0].align = 9; // no alignment
        doc().doc.docHeader[1].align = 2;
        doc().updateDocumentState();

        // The refill keeps the current row's item current and selected, which a grid emptied
        // before its fill has nothing of: compared here is everything else.
        grid()->setCurrentCell(-1, -1);
        grid()->clearSelection();
        c().refillViews(false, false, QString());
        const QString over = gridState(grid());
        grid()->clear();
        grid()->setColumnCount(0);
        grid()->setRowCount(0);
        c().refillViews(false, false, QString());
        QCOMPARE(over, gridState(grid()));
        QVERIFY(over.contains(QStringLiteral("c4")));
    }

    // Rows a filter hid keep their cells for the next fill; the cells come back as the next
    // fill's, showing what a grid filled from nothing shows. The cells of items that went are
    // let go (no fill can place more cells than there are items), and a fill of other columns
    // lets the kept ones go.
    void spareCellsServeTheNextFill()
    {
        stringCollection(doc(), {1, 2}, {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}});
        c().refillViews(false, false, QString());
        const QString full = gridState(grid());
        QCOMPARE(grid()->spareCellCount(), 0);

        D::sFilter onlyA;
        onlyA.conditions = {filterCondition(D::FL_OR, 0, D::FO_EQUAL, QStringLiteral("A"))};
        doc().doc.filters = {onlyA};
        doc().filterId = 2;
        c().refillViews(false, false, QString());
        QCOMPARE(columnTexts(grid(), 0), QStringList{"A"});
        QCOMPARE(grid()->spareCellCount(), 8);
        doc().filterId = 0;
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->spareCellCount(), 0);
        QCOMPARE(gridState(grid()), full);

        QList<D::slinedata *> gone{doc().doc.records.takeLast(), doc().doc.records.takeLast()};
        doc().updateDocumentState();
        c().refillViews(false, false, QString());
        QCOMPARE(columnTexts(grid(), 0), (QStringList{"A", "B", "C"}));
        QCOMPARE(grid()->spareCellCount(), 0);
        doc().doc.records << gone.at(1) << gone.at(0);
        doc().updateDocumentState();
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->spareCellCount(), 0);
        QCOMPARE(gridState(grid()), full);

        doc().doc.records.move(0, 4);
        doc().updateDocumentState();
        doc().filterId = 2;
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->spareCellCount(), 8);
        doc().doc.docHeader[1].listKind = 0;
        doc().updateDocumentState();
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->columnCount(), 1);
        QCOMPARE(grid()->spareCellCount(), 0);
    }

    void authors_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("surnameFirst");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sortName");

        QTest::newRow("three words") << QStringList{"Ann Mary Smith"} << false << "Ann Mary Smith"
                                     << "Smith Ann";
        QTest::newRow("three words, surname first") << QStringList{"Ann Mary Smith"} << true << "Smith Ann Mary"
                                                    << "Smith Ann";
        QTest::newRow("four words lose the fourth") << QStringList{"Ann Mary Lee Smith"} << true << "Lee Ann Mary"
                                                    << "Lee Ann";
        QTest::newRow("two words") << QStringList{"Bob  Jones", "Ann Lee"} << true << "Jones Bob; Lee Ann"
                                   << "Jones Bob";
        QTest::newRow("one word") << QStringList{"Plato"} << true << "Plato"
                                  << "Plato";
    }

    void authors()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, surnameFirst);
        QFETCH(QString, text);
        QFETCH(QString, sortName);

        makeListedCollection(doc(), {D::FT_AUTHORS});
        appendRecord(doc())->setAuthors(0, names);
        if (surnameFirst)
            doc().doc.props.insert(QStringLiteral("rew_author_name"), QStringLiteral("true"));
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->item(0, 0)->text(), text);
        QCOMPARE(grid()->item(0, 0)->data(GridRoles::SortValue).toStringList(), QStringList{sortName});
    }

    // Visible columns stand in the order of their grid positions, equal ones in field order;
    // a column at position 0 is hidden and keeps its place.
    void columnOrder_data()
    {
        QTest::addColumn<QList<int>>("positions");
        QTest::addColumn<QList<int>>("visualOrder"); // logical section at each visual place
        QTest::addColumn<QList<int>>("hidden");

        QTest::newRow("in field order") << QList<int>{1, 2, 3} << QList<int>{0, 1, 2} << QList<int>{};
        QTest::newRow("reversed") << QList<int>{3, 2, 1} << QList<int>{2, 1, 0} << QList<int>{};
        QTest::newRow("equal and zero") << QList<int>{3, 1, 0, 1, 2} << QList<int>{1, 3, 2, 4, 0} << QList<int>{2};
        QTest::newRow("all equal") << QList<int>{5, 5, 5} << QList<int>{0, 1, 2} << QList<int>{};
        QTest::newRow("all hidden") << QList<int>{0, 0} << QList<int>{0, 1} << QList<int>{0, 1};
    }

    void columnOrder()
    {
        QFETCH(QList<int>, positions);
        QFETCH(QList<int>, visualOrder);
        QFETCH(QList<int>, hidden);

        QStringList texts;
        for (int i = 0; i < positions.size(); ++i)
            texts << QString::number(i);
        stringCollection(doc(), positions, {texts});
        c().refillViews(false, false, QString());
        // Twice: a refill starts again from the fields, not from the order it left.
        c().refillViews(false, false, QString());
        const QHeaderView *header = grid()->horizontalHeader();
        QList<int> order;
        QList<int> hiddenSections;
        for (int v = 0; v < header->count(); ++v)
            order << header->logicalIndex(v);
        for (int k = 0; k < header->count(); ++k) {
            if (header->isSectionHidden(k))
                hiddenSections << k;
        }
        QCOMPARE(order, visualOrder);
        QCOMPARE(hiddenSections, hidden);
        QVERIFY(header->sectionsMovable());
        QVERIFY(header->sectionsClickable());
        QVERIFY(header->isSortIndicatorShown());
    }

    // The sort the user chose survives a refill that keeps it; its state goes into the
    // document first.
    void keepSortRoundTrip()
    {
        stringCollection(doc(), {1, 2, 3}, {{"b", "1", "x"}, {"a", "3", "y"}, {"c", "2", "z"}});
        c().refillViews(false, false, QString());
        grid()->sortItems(2, Qt::DescendingOrder);
        QCOMPARE(columnTexts(grid(), 2), (QStringList{"z", "y", "x"}));

        c().refillViews(true, false, QString());
        QCOMPARE(doc().doc.sortState, 0x10002);
        QCOMPARE(doc().doc.viewAction, 0);
        QCOMPARE(columnTexts(grid(), 2), (QStringList{"z", "y", "x"}));
        QCOMPARE(grid()->horizontalHeader()->sortIndicatorSection(), 2);
        QCOMPARE(grid()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

        grid()->sortItems(1, Qt::AscendingOrder);
        c().refillViews(true, false, QString());
        QCOMPARE(doc().doc.sortState, 1);
        QCOMPARE(columnTexts(grid(), 1), (QStringList{"1", "2", "3"}));
    }

    // A stored section past the last column sorts by the last one.
    void keepSortPastLastColumn()
    {
        stringCollection(doc(), {1, 2, 3, 4}, {{"b", "2", "x", "q"}, {"a", "1", "y", "p"}});
        c().refillViews(false, false, QString());
        grid()->sortItems(3, Qt::AscendingOrder);
        doc().doc.docHeader[2].listKind = 0;
        doc().doc.docHeader[3].listKind = 0;
        doc().updateDocumentState();
        c().refillViews(true, false, QString());
        QCOMPARE(doc().doc.sortState, 3);
        QCOMPARE(grid()->columnCount(), 2);
        QCOMPARE(grid()->horizontalHeader()->sortIndicatorSection(), 1);
        QCOMPARE(columnTexts(grid(), 1), (QStringList{"1", "2"}));
    }

    // Without columns there is nothing to sort by, and a refill without keepSort leaves the
    // stored state alone.
    void sortStateEdges()
    {
        makeListedCollection(doc(), {D::FT_STRING});
        doc().doc.docHeader[0].listKind = 0;
        doc().updateDocumentState();
        appendRecord(doc());
        c().refillViews(true, false, QString());
        QCOMPARE(grid()->columnCount(), 0);
        QCOMPARE(grid()->rowCount(), 1);

        stringCollection(doc(), {1, 2}, {{"a", "b"}});
        doc().doc.sortState = 0x10001;
        c().refillViews(false, false, QString());
        QCOMPARE(doc().doc.sortState, 0x10001);
    }

    // The indicator changes the refill makes itself (here: its section is gone, the last
    // one takes over) come while the flag is up; the user's own come without it.
    void refillFlagOnlyDuringRefill()
    {
        stringCollection(doc(), {1, 2}, {{"a", "1"}, {"b", "2"}});
        c().refillViews(false, false, QString());
        QList<bool> during;
        QMetaObject::Connection seen = connect(grid()->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
                                               [&during, this] { during << c().isRefillingGrid(); });
        grid()->sortItems(1, Qt::DescendingOrder);
        doc().doc.docHeader[1].listKind = 0;
        doc().updateDocumentState();
        c().refillViews(true, false, QString());
        disconnect(seen);
        QVERIFY(during.size() >= 2);
        QCOMPARE(during.constFirst(), false);
        QCOMPARE(during.constLast(), true);
        QVERIFY(!c().isRefillingGrid());
    }

    // The category tree's selection: exact values, a Tags value contained (case-sensitive) in
    // the tag text, and Uncategorized only for an empty text. The document's own selection
    // and filter apply as well.
    void categorySelection_data()
    {
        QTest::addColumn<int>("field"); // 1 Category, 2 Tags; -1 none
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("filterId");
        QTest::addColumn<QStringList>("shown");

        const QStringList all{"A", "B", "C", "D", "E"};
        QTest::newRow("no selection") << -1 << "" << 0 << all;
        QTest::newRow("category France") << 1 << "France" << 0 << QStringList{"A", "E"};
        QTest::newRow("category is not contained") << 1 << "Franc" << 0 << QStringList{};
        QTest::newRow("category Uncategorized") << 1 << "" << 0 << QStringList{"C"};
        QTest::newRow("tags red in dark red") << 2 << "red" << 0 << QStringList{"A", "D"};
        QTest::newRow("tags Red, other case") << 2 << "Red" << 0 << QStringList{"B"};
        QTest::newRow("tags Uncategorized: only without tags") << 2 << "" << 0 << QStringList{"C"};
        QTest::newRow("selection and the saved filter") << 1 << "France" << 2 << QStringList{"A"};
    }

    void categorySelection()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(int, filterId);
        QFETCH(QStringList, shown);

        makeListedCollection(doc(), {D::FT_STRING, D::FT_CATEGORY, D::FT_TAGS});
        doc().doc.docHeader[2].values = QStringList{"dark red", "blue", "Red", "red"};
        const QList<std::tuple<QString, QString, QList<int>>> items{
            {"A", "France", {0, 1}}, {"B", "Frances", {2}}, {"C", "", {}}, {"D", "Spain", {3}}, {"E", "France", {1}}};
        for (const auto &item : items) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, std::get<0>(item), D::FT_STRING);
            r->setCategoryValue(1, std::get<1>(item));
            r->setTags(2, std::get<2>(item));
        }
        D::sFilter notE;
        notE.conditions = {filterCondition(D::FL_OR, 0, D::FO_NOT_EQUAL, QStringLiteral("E"))};
        doc().doc.filters = {notE};
        doc().filterId = filterId;
        doc().updateDocumentState();

        c().catList->buildCategoryMenu(&doc());
        if (field >= 0) {
            c().catList->fieldActions().at(field - 1)->setCheckedAndTrigger(true, true);
            QTreeWidgetItem top;
            auto *group = new QTreeWidgetItem(&top);
            group->setText(3, value.isEmpty() ? QStringLiteral("Uncategorized") : value);
            c().catList->OnItemChanged(group, 0);
            QCOMPARE(c().catList->selectedFieldIndex(), field);
            QCOMPARE(c().catList->selectedValue(), value);
        }
        c().refillViews(false, false, QString());
        QCOMPARE(columnTexts(grid(), 0), shown);

        if (field >= 0) {
            c().refillViews(true, false, QString());
            QCOMPARE(doc().doc.viewAction, field - 1);
        }
    }

    // Texts of recurring values are shared between cells through a table of limited size:
    // with more distinct values than it holds, and each value coming back out of order,
    // every cell still shows its own record's text and sorts by its own value.
    void recurringValuesKeepTheirOwnTexts()
    {
        const QList<int> types{D::FT_NUMBER, D::FT_INTEGER, D::FT_DATE,    D::FT_TIME,
                               D::FT_RATING, D::FT_TAGS,    D::FT_FORMULA, D::FT_AUTHORS};
        makeListedCollection(doc(), types);
        const int records = 9000;
        quint32 seed = 99;
        auto next = [&seed](quint32 range) {
            seed = seed * 1664525u + 1013904223u;
            return int((seed >> 8) % range);
        };
        for (int n = 0; n < records; ++n) {
            D::slinedata *r = appendRecord(doc());
            r->setNumberValue(0, next(6000) / 4.0);
            r->setIntValue(1, next(7000), D::FT_INTEGER);
            r->setDateValue(2, packedDate(1900 + next(20), 1 + next(12), next(29)));
            r->setTimeValue(3, packedDate(next(24), next(60), 0));
            r->setRatingValue(4, next(6));
            r->setTags(5, {next(3), next(3)});
            D::sfieldFormula f = r->formulaField(6);
            f.value = next(5000) / 8.0;
            r->setFormulaField(6, f);
            r->setAuthors(7, {QStringLiteral("Given%1 Sur%2").arg(next(80)).arg(next(80))});
        }
        doc().updateDocumentState();
        c().refillViews(false, false, QString());
        QCOMPARE(grid()->rowCount(), records);
        for (int row = 0; row < records; ++row) {
            D::slinedata *record = doc().doc.records.at(row);
            QCOMPARE(grid()->item(row, 0)->data(GridRoles::ItemId).toInt(), record->id);
            for (int field = 0; field < types.size(); ++field) {
                const QTableWidgetItem *cell = grid()->item(row, columnOf(grid(), field));
                // The grid shows partial dates too ("09/-/1911"), where the document's text is empty.
                const int date = record->findFieldAs<D::sfieldInteger>(2, D::FT_DATE)->value;
                const QString expected =
                    field == 2 ? formatDateText(date >> 16, (date >> 8) & 0xFF, date & 0xFF, doc().doc.dateFormat.dateFormat)
                               : doc().fieldText(record, field, true, false);
                QCOMPARE(cell->text(), expected);
            }
            const QTableWidgetItem *number = grid()->item(row, columnOf(grid(), 0));
            QCOMPARE(number->data(GridRoles::SortValue).toDouble(),
                     record->findFieldAs<D::sfieldNumber>(0, D::FT_NUMBER)->value);
            const QStringList author = record->findFieldAs<D::sfieldAuthors>(7, D::FT_AUTHORS)->value.first().split(' ');
            QCOMPARE(grid()->item(row, columnOf(grid(), 7))->data(GridRoles::SortValue).toStringList(),
                     QStringList{author.at(1) + ' ' + author.at(0)});
        }
    }

    // The rows are reported to the views as a whole instead of cell by cell; with or without
    // the progress dialog (which lets events through on the way) every filled row is
    // reported and the model is left able to report again.
    void filledRowsReported_data()
    {
        QTest::addColumn<bool>("progress");
        QTest::newRow("without progress") << false;
        QTest::newRow("with progress") << true;
    }
    void filledRowsReported()
    {
        QFETCH(bool, progress);
        QList<QStringList> rows;
        for (int i = 0; i < 300; ++i)
            rows << QStringList{QString::number(i), QStringLiteral("x")};
        stringCollection(doc(), {1, 2}, rows);
        QAbstractItemModel *model = grid()->model();
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        c().refillViews(false, progress, QStringLiteral("Searching..."));
        QVERIFY(!model->signalsBlocked());
        QCOMPARE(grid()->rowCount(), 300);
        QVector<int> reported(300, 0);
        for (const QList<QVariant> &signal : qAsConst(changed)) {
            const QModelIndex from = signal.at(0).toModelIndex();
            const QModelIndex to = signal.at(1).toModelIndex();
            QCOMPARE(from.column(), 0);
            QCOMPARE(to.column(), 1);
            for (int r = from.row(); r <= to.row(); ++r)
                ++reported[r];
        }
        QCOMPARE(reported, QVector<int>(300, 1));
        if (progress)
            QVERIFY(changed.count() > 1);
    }

    void progressDialogRefill()
    {
        stringCollection(doc(), {1}, {{"a"}, {"b"}, {"c"}});
        c().refillViews(true, true, QStringLiteral("Searching..."));
        QCOMPARE(grid()->rowCount(), 3);
        QVERIFY(!c().isRefillingGrid());
    }

    // A hidden column's cells are made when it is shown (the column list, a layout and a drag
    // all show it through the header) or sorted by; until then the grid has none. Nothing
    // else reads them: sort and search read the sort column's cells and the records.
    void hiddenColumnCellsMadeWhenNeeded()
    {
        stringCollection(doc(), {1, 0, 2, 0}, {{"b", "2", "x", "q"}, {"a", "3", "y", "r"}, {"c", "1", "z", "p"}});
        c().refillViews(false, false, QString());
        QVERIFY(grid()->isColumnHidden(1) && grid()->isColumnHidden(3));
        for (int r = 0; r < grid()->rowCount(); ++r) {
            QVERIFY(grid()->item(r, 0) && grid()->item(r, 2));
            QVERIFY(!grid()->item(r, 1) && !grid()->item(r, 3));
        }

        // Shown: every row gets its cell, as a fill with the column shown gives it.
        grid()->setColumnHidden(1, false);
        QCOMPARE(columnTexts(grid(), 1), (QStringList{"2", "3", "1"}));
        const QStringList shown = cellsByItem(grid());
        doc().doc.docHeader[1].gridPosition = 3;
        doc().updateDocumentState();
        c().refillViews(false, false, QString());
        QCOMPARE(cellsByItem(grid()), shown);

        // Sorted by from the sort list while hidden: its cells are made for the sort.
        QVERIFY(grid()->isColumnHidden(3));
        c().OnGridMouseClicked(3, Qt::DescendingOrder);
        QCOMPARE(columnTexts(grid(), 3), (QStringList{"r", "q", "p"}));
        QCOMPARE(columnTexts(grid(), 0), (QStringList{"a", "b", "c"}));

        // A stored sort on a hidden column: the refill makes that column's cells to sort by.
        c().refillViews(true, false, QString());
        QCOMPARE(doc().doc.sortState, 0x10003);
        QCOMPARE(columnTexts(grid(), 3), (QStringList{"r", "q", "p"}));
        QCOMPARE(columnTexts(grid(), 0), (QStringList{"a", "b", "c"}));
        c().refillViews(false, false, QString());
        QVERIFY(!grid()->item(0, 3));
    }

    // A search keeps the cells of the items it lists, and clearing it brings every item back
    // with the cells it had, in the sorted order a fill gives.
    void searchKeepsEachItemsCells_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("descending");
        QTest::newRow("sorted by the text") << 0 << false;
        QTest::newRow("sorted by the number, descending") << 1 << true;
        QTest::newRow("unsorted") << -1 << false;
    }
    void searchKeepsEachItemsCells()
    {
        QFETCH(int, sortColumn);
        QFETCH(bool, descending);
        // Equal sort values among the rows, so that ties must stay in document order.
        makeListedCollection(doc(), {D::FT_STRING, D::FT_NUMBER, D::FT_CATEGORY});
        const char *names[] = {"pear", "apple", "fig", "apple pie", "plum", "grape", "apricot"};
        const double numbers[] = {2, 1, 2, 3, 1, 2, 3};
        for (int i = 0; i < 7; ++i) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, QString::fromLatin1(names[i]), D::FT_STRING);
            r->setNumberValue(1, numbers[i]);
            r->setCategoryValue(2, i % 2 ? QStringLiteral("red") : QStringLiteral("green"));
        }
        doc().updateDocumentState();
        doc().doc.sortState = sortColumn < 0 ? 0 : (sortColumn | (descending ? 0x10000 : 0));
        c().refillViews(false, false, QString());
        if (sortColumn >= 0)
            c().OnGridMouseClicked(sortColumn, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        const QHash<int, const QTableWidgetItem *> before = firstCells();

        search(QStringLiteral("ap"));
        QCOMPARE(grid()->rowCount(), 4);
        const QHash<int, const QTableWidgetItem *> during = firstCells();
        for (auto it = during.constBegin(); it != during.constEnd(); ++it)
            QCOMPARE(it.value(), before.value(it.key()));
        grid()->setCurrentCell(-1, -1);
        const QString searched = gridState(grid());

        search(QString());
        QCOMPARE(grid()->rowCount(), 7);
        QCOMPARE(firstCells(), before);
        grid()->setCurrentCell(-1, -1);
        QCOMPARE(gridState(grid()), freshGridState());

        search(QStringLiteral("ap"));
        QCOMPARE(searched, freshGridState());
    }

    // Choosing a filter in the editor, another one, and none again: the grid is the one a fill
    // from nothing gives, and the tree the one a fresh pane builds, whatever the sort and
    // whichever columns are hidden.
    void filterChoicesGiveWhatAFreshFillGives_data()
    {
        QTest::addColumn<QList<int>>("choices"); // rows chosen in the editor, in turn
        QTest::addColumn<int>("sortColumn");      // -1: none
        QTest::addColumn<bool>("hiddenColumn");
        QTest::newRow("a filter chosen") << QList<int>{2} << 0 << false;
        QTest::newRow("a filter chosen, sorted by a number, descending") << QList<int>{2} << 1 << false;
        QTest::newRow("another filter") << QList<int>{2, 3} << 0 << false;
        QTest::newRow("the filter taken off") << QList<int>{2, 0} << 0 << false;
        QTest::newRow("changed, then taken off, unsorted") << QList<int>{3, 2, 0} << -1 << false;
        QTest::newRow("changed, then taken off, a column hidden") << QList<int>{2, 3, 0} << 2 << true;
        QTest::newRow("the same filter again") << QList<int>{2, 2} << 0 << false;
    }
    void filterChoicesGiveWhatAFreshFillGives()
    {
        QFETCH(QList<int>, choices);
        QFETCH(int, sortColumn);
        QFETCH(bool, hiddenColumn);
        // Shown, so that the tree's pane has room and its tree is made.
        c().resize(1400, 900);
        c().show();
        QVERIFY(QTest::qWaitForWindowExposed(m_collector.get()));
        c().outerSplitter->setSizes({300, 1100});
        makeListedCollection(doc(), {D::FT_STRING, D::FT_NUMBER, D::FT_CATEGORY, D::FT_INTEGER});
        if (hiddenColumn)
            doc().doc.docHeader[3].gridPosition = 0;
        const char *names[] = {"pear", "apple", "fig", "apple pie", "plum", "grape", "apricot", "date"};
        const double numbers[] = {2, 1, 2, 3, 1, 2, 3, 5};
        for (int i = 0; i < 8; ++i) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, QString::fromLatin1(names[i]), D::FT_STRING);
            r->setNumberValue(1, numbers[i]);
            r->setCategoryValue(2, i % 3 ? QStringLiteral("red") : QStringLiteral("green"));
            r->setIntValue(3, i * 7 % 5, D::FT_INTEGER);
        }
        D::sFilter cheap;
        cheap.name = QStringLiteral("cheap");
        cheap.conditions = {filterCondition(D::FL_OR, 1, D::FO_LESS, QStringLiteral("3"))};
        D::sFilter apples;
        apples.name = QStringLiteral("apples");
        apples.conditions = {filterCondition(D::FL_OR, 0, D::FO_CONTAINS, QStringLiteral("ap")),
                             filterCondition(D::FL_OR, 2, D::FO_EQUAL, QStringLiteral("green"))};
        doc().doc.filters = {cheap, apples};
        doc().updateDocumentState();
        doc().doc.sortState = sortColumn < 0 ? 0 : (sortColumn | (sortColumn == 1 ? 0x10000 : 0));
        c().refillViews(false, false, QString());
        c().catList->buildCategoryMenu(&doc());
        if (sortColumn >= 0)
            c().OnGridMouseClicked(sortColumn, sortColumn == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);

        int choice = 0;
        const ModalSeam::Handler previous = ModalSeam::install([&choice](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            if (auto *win = qobject_cast<CDataFilterDlgWin *>(r.dialog))
                win->body->filterList->setCurrentRow(choice);
            return a;
        });
        for (const int row : qAsConst(choices)) {
            choice = row;
            c().OnFilter();
        }
        ModalSeam::install(previous);
        QCOMPARE(doc().filterId, choices.last());
        grid()->setCurrentCell(-1, -1);
        grid()->clearSelection();
        const QString chosen = gridState(grid());
        const QStringList tree = treeTexts(c().catList->tree);
        QCOMPARE(chosen, freshGridState());
        c().hide();
        QVERIFY(tree.size() > 1);
        CCategoryList fresh(c().settings);
        fresh.buildCategoryMenu(&doc());
        QCOMPARE(tree, treeTexts(fresh.tree));
    }

    // What changed while a search hid an item, or since the cells were written, shows when
    // the item comes back: the kept cells are only those that still show what a fill from
    // nothing would.
    // A delete changes no item that stays: the rows a search parked are still known to show
    // their items and come back as they stand when the search is cleared, not compared with
    // every item again; an item changed after the delete still shows its change.
    void deleteUnderSearchKeepsParkedRows_data()
    {
        QTest::addColumn<bool>("renameAfter");
        QTest::newRow("nothing changed after the delete") << false;
        QTest::newRow("a hidden item renamed after the delete") << true;
    }
    void deleteUnderSearchKeepsParkedRows()
    {
        QFETCH(bool, renameAfter);
        stringCollection(doc(), {1, 2}, {{"A1", "x"}, {"B", "y"}, {"A2", "z"}, {"C", "w"}, {"D", "v"}});
        c().refillViews(false, false, QString());
        // A search typed and cleared first, as in use: whatever the first fill leaves pending
        // is done.
        search(QStringLiteral("A"));
        search(QString());
        search(QStringLiteral("A"));
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(grid()->parkedRows().count(), 3);
        QCOMPARE(grid()->parkedRows().mark, ItemChangeMark::current());

        doc().doc.props.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
        grid()->setCurrentCell(0, 0);
        grid()->selectRow(0);
        c().OnDelItem();
        doc().doc.props.remove(QStringLiteral("askDeleteItemDB"));
        QCOMPARE(doc().doc.records.size(), 4);
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(grid()->parkedRows().mark, ItemChangeMark::current());
        if (renameAfter)
            doc().doc.records.at(0)->setStringValue(0, QStringLiteral("Renamed"), D::FT_STRING);

        search(QString());
        grid()->setCurrentCell(-1, -1);
        QCOMPARE(gridState(grid()), freshGridState());
        QCOMPARE(columnTexts(grid(), 0).contains(QStringLiteral("Renamed")), renameAfter);
    }

    // Copying items (Ctrl+Alt+N) or making a series of one adds items and changes none: the
    // rows of the items there before, listed or parked by a search or filter, are taken as they
    // stand, only the new items' rows are made, and the grid is the one a fill from nothing
    // gives (each new item at its place in the sort, the filter and the search), the first new
    // item the current row and the new ones alone chosen.
    void addingMakesOnlyTheNewRows_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<bool>("filtered");
        QTest::addColumn<bool>("searched");
        for (const char *command : {"copy", "series"}) {
            for (const int sortColumn : {1, -1}) {
                for (const bool filtered : {false, true}) {
                    for (const bool searched : {false, true}) {
                        QTest::addRow("%s, %s%s%s", command,
                                      sortColumn < 0 ? "unsorted" : "sorted by the number, descending",
                                      filtered ? ", filter on" : "", searched ? ", searched" : "")
                            << QString::fromLatin1(command) << sortColumn << filtered << searched;
                    }
                }
            }
        }
    }
    void addingMakesOnlyTheNewRows()
    {
        QFETCH(QString, command);
        QFETCH(int, sortColumn);
        QFETCH(bool, filtered);
        QFETCH(bool, searched);
        const bool copy = command == QLatin1String("copy");
        makeListedCollection(doc(), {D::FT_STRING, D::FT_NUMBER, D::FT_CATEGORY});
        const char *names[] = {"pear", "apple", "fig", "apple pie", "plum", "grape", "apricot", "apex", "kiwi"};
        const double numbers[] = {2, 1, 2, 3, 1, 2, 3, 2, 1};
        for (int i = 0; i < 9; ++i) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, QString::fromLatin1(names[i]), D::FT_STRING);
            r->setNumberValue(1, numbers[i]);
            r->setCategoryValue(2, i % 3 ? QStringLiteral("red") : QStringLiteral("green"));
        }
        doc().updateDocumentState();
        doc().doc.sortState = sortColumn < 0 ? 0 : (sortColumn | 0x10000);
        c().refillViews(false, false, QString());
        if (sortColumn >= 0)
            c().OnGridMouseClicked(sortColumn, Qt::DescendingOrder);
        if (filtered) {
            D::sFilter onlyRed;
            onlyRed.conditions = {filterCondition(D::FL_OR, 2, D::FO_EQUAL, QStringLiteral("red"))};
            doc().doc.filters = {onlyRed};
            doc().filterId = 2;
            c().refillViews(true, false, QString());
        }
        if (searched)
            search(QStringLiteral("ap"));
        const int listed = grid()->rowCount();
        QVERIFY(listed >= 2);
        const bool parks = filtered || searched;
        QCOMPARE(grid()->parkedRows().count() > 0, parks);

        // The top and the bottom row chosen, the top one current.
        grid()->setCurrentCell(0, 0);
        grid()->selectionModel()->select(grid()->model()->index(listed - 1, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const int items = doc().doc.records.size();
        const int topId = grid()->item(0, 0)->data(GridRoles::ItemId).toInt();
        if (copy) {
            c().OnCopyItem();
            ZT_WAIT_FOR(!c().copyProgress, "the end of the copy", 10000);
        } else {
            // Two items numbered 1 and 2, as the series dialog is answered.
            const ModalSeam::Handler previous = ModalSeam::install([](const ModalSeam::Request &r) {
                ModalSeam::Answer a;
                a.answered = true;
                a.result = 0;
                const char *names[] = {"titleEdit", "prefixEdit", "startEdit", "endEdit", "suffixEdit"};
                const QStringList values{"", "", "1", "2", ""};
                for (int i = 0; r.dialog && i < 5; ++i) {
                    if (auto *edit = r.dialog->findChild<QLineEdit *>(QString::fromLatin1(names[i])))
                        edit->setText(values.at(i));
                }
                return a;
            });
            c().OnAddSItem();
            ModalSeam::install(previous);
        }
        QCOMPARE(doc().doc.records.size(), items + 2);
        const D::slinedata *firstCopy = doc().doc.records.at(items);
        QCOMPARE(firstCopy->stringValue(0, D::FT_STRING),
                 doc().doc.records.at(doc().recordIndexById(topId))->stringValue(0, D::FT_STRING)
                     + (copy ? " (Copy)" : ""));

        const CCollector::GridFillCounts fill = c().lastGridFill();
        QCOMPARE(fill.compared, 0);
        QCOMPARE(fill.taken, listed);
        QCOMPARE(fill.made, 2);
        if (parks)
            QCOMPARE(grid()->parkedRows().mark, ItemChangeMark::current());

        QCOMPARE(grid()->rowCount(), listed + 2);
        QCOMPARE(grid()->item(grid()->currentRow(), 0)->data(GridRoles::ItemId).toInt(), firstCopy->id);
        QStringList chosen;
        for (const QModelIndex &row : grid()->selectionModel()->selectedRows())
            chosen << QString::number(grid()->item(row.row(), 0)->data(GridRoles::ItemId).toInt());
        chosen.sort();
        QStringList added{QString::number(firstCopy->id)};
        if (!copy)
            added << QString::number(doc().doc.records.at(items + 1)->id);
        added.sort();
        QCOMPARE(chosen, added);
        grid()->setCurrentCell(-1, -1);
        grid()->clearSelection();
        QCOMPARE(gridState(grid()), freshGridState());

        // The rows parked before the copy come back as a fill from nothing would make them.
        if (searched)
            search(QString());
        if (filtered) {
            doc().filterId = 0;
            c().refillViews(true, false, QString());
        }
        grid()->setCurrentCell(-1, -1);
        grid()->clearSelection();
        QCOMPARE(gridState(grid()), freshGridState());
        QCOMPARE(grid()->rowCount(), items + 2);
    }

    // Deleting every item leaves the grid holding nothing of their rows: no room is kept in the
    // parked store for rows that could not park there (their items are gone), nor cells.
    void deleteEveryItemKeepsNoRowRoom_data()
    {
        QTest::addColumn<int>("sortState");
        QTest::addColumn<QString>("searchedBefore");
        QTest::newRow("unsorted") << 0 << QString();
        QTest::newRow("sorted by the second column, descending") << (1 | 0x10000) << QString();
        QTest::newRow("after a search and its clearing") << 0 << QStringLiteral("A");
    }
    void deleteEveryItemKeepsNoRowRoom()
    {
        QFETCH(int, sortState);
        QFETCH(QString, searchedBefore);
        QList<QStringList> texts;
        for (int i = 0; i < 300; ++i)
            texts << QStringList{QStringLiteral("%1%2").arg(QLatin1Char(i % 3 ? 'B' : 'A')).arg(i),
                                 QString::number(i % 7)};
        stringCollection(doc(), {1, 2}, texts);
        doc().doc.sortState = sortState;
        c().refillViews(false, false, QString());
        if (!searchedBefore.isEmpty()) {
            search(searchedBefore);
            QVERIFY(grid()->parkedRows().count() > 0);
            search(QString());
        }
        QCOMPARE(grid()->rowCount(), texts.size());

        doc().doc.props.insert(QStringLiteral("askDeleteItemDB"), QStringLiteral("skip_ask"));
        grid()->setCurrentCell(0, 0);
        grid()->selectAll();
        c().OnDelItem();
        doc().doc.props.remove(QStringLiteral("askDeleteItemDB"));
        QVERIFY(doc().doc.records.isEmpty());
        QCOMPARE(grid()->rowCount(), 0);
        const CDataGrid::ParkedRows &parked = grid()->parkedRows();
        QCOMPARE(parked.count(), 0);
        QCOMPARE(parked.itemIds.capacity(), size_t(0));
        QCOMPARE(parked.cells.capacity(), size_t(0));
        QCOMPARE(parked.rowOfId.capacity(), 0);
        QCOMPARE(grid()->spareCellCount(), 0);
    }

    void keptCellsFollowChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("a hidden item's values") << "values";
        QTest::newRow("the date format") << "date format";
        QTest::newRow("the currency") << "currency";
        QTest::newRow("a cell written from outside") << "cell";
        QTest::newRow("a hidden item removed") << "removed";
        QTest::newRow("the items reordered") << "reordered";
        QTest::newRow("a field's alignment") << "alignment";
        QTest::newRow("folded search") << "folding";
        QTest::newRow("a listed item's sort value") << "sort value";
        QTest::newRow("the currency, refilled while searched") << "currency, refilled";
        QTest::newRow("a hidden item's longitude by a hair") << "longitude";
        QTest::newRow("a hidden item's tags in another order") << "tag order";
        QTest::newRow("a hidden item's authors") << "authors";
        QTest::newRow("a hidden item's result text given up") << "result text";
        QTest::newRow("a hidden item's number under currency") << "currency result";
        // While nothing changes, a fill takes a parked row as it stands; each of these changes
        // must still show.
        QTest::newRow("a hidden item written in place, marked changed") << "in place";
        QTest::newRow("a hidden item freed, another made under its id") << "same id";
        QTest::newRow("a hidden item's formula worked out again") << "formula";
        QTest::newRow("a cell written from outside, then hidden") << "cell, then hidden";
        QTest::newRow("another collection read in") << "read in";
    }
    void keptCellsFollowChanges()
    {
        QFETCH(QString, change);
        makeListedCollection(doc(), {D::FT_STRING, D::FT_NUMBER, D::FT_DATE, D::FT_INTEGER, D::FT_RATING,
                                     D::FT_CATEGORY, D::FT_TAGS, D::FT_TEXT, D::FT_LOCATION, D::FT_AUTHORS,
                                     D::FT_FORMULA, D::FT_FORMULA});
        doc().doc.docHeader[1].flags |= D::sheaderdata::FLAG_CURRENCY;
        doc().doc.docHeader[11].flags |= D::sheaderdata::FLAG_CURRENCY;
        for (int i = 0; i < 6; ++i) {
            D::slinedata *r = appendRecord(doc());
            r->setStringValue(0, QStringLiteral("Caf\u00e9 %1").arg(i), D::FT_STRING);
            r->setNumberValue(1, 1.5 * i);
            r->setDateValue(2, (2000 + i) << 16 | 3 << 8 | 4);
            r->setIntValue(3, 10 * i, D::FT_INTEGER);
            r->setRatingValue(4, i % 4);
            r->setCategoryValue(5, i % 2 ? QStringLiteral("odd") : QStringLiteral("even"));
            r->setTags(6, {i % 3});
            r->setStringValue(7, QStringLiteral("note %1").arg(i), D::FT_TEXT);
            r->setLocation(8, 48.5 + i, 2.25 * i);
            r->setAuthors(9, {QStringLiteral("Ann  Mary Smith %1").arg(i), QStringLiteral("Bob Jones")});
            for (const int f : {10, 11}) {
                D::sfieldFormula result = r->formulaField(f);
                result.value = 2.5 * i;
                result.resultText = i == 1 ? QStringLiteral("2.50") : QString();
                r->setFormulaField(f, result);
            }
        }
        doc().updateDocumentState();
        c().refillViews(false, false, QString());
        c().OnGridMouseClicked(1, Qt::DescendingOrder);
        // A fill of every item first: its order is the one a later fill may take over.
        search(QString());
        D::slinedata *hidden = doc().doc.records.at(1);
        if (change == "formula") {
            hidden->setFormulaScript(10, QStringLiteral("7*3"));
            search(QString());
        } else if (change == "cell, then hidden") {
            for (int r = 0; r < grid()->rowCount(); ++r) {
                if (grid()->item(r, 0)->data(GridRoles::ItemId).toInt() == hidden->id)
                    grid()->item(r, 3)->setText(QStringLiteral("written"));
            }
        }
        search(QStringLiteral("3"));
        QCOMPARE(grid()->rowCount(), 1);

        if (change == "values") {
            hidden->setStringValue(0, QStringLiteral("Renamed"), D::FT_STRING);
            hidden->setNumberValue(1, 99.25);
            hidden->setDateValue(2, 1999 << 16 | 12 << 8 | 31);
            hidden->setIntValue(3, -7, D::FT_INTEGER);
            hidden->setRatingValue(4, 5);
            hidden->setCategoryValue(5, QStringLiteral("other"));
            hidden->setTags(6, {0, 2});
            hidden->setStringValue(7, QStringLiteral("new note"), D::FT_TEXT);
            hidden->setLocation(8, -1.5, 1e22);
            hidden->setAuthors(9, {QStringLiteral("Cy Young")});
            D::sfieldFormula result = hidden->formulaField(10);
            result.resultText = QStringLiteral("none");
            hidden->setFormulaField(10, result);
        } else if (change == "date format") {
            doc().doc.dateFormat.dateFormat = QStringLiteral("yyyy-MM-dd");
        } else if (change == "currency, refilled") {
            // Other than any currency an earlier case left.
            doc().doc.dateFormat.currencyPosition = 1;
            doc().doc.dateFormat.currencySymbol = QStringLiteral("GBP ");
        } else if (change == "currency") {
            doc().doc.dateFormat.currencyPosition = 2;
            doc().doc.dateFormat.currencySymbol = QStringLiteral(" EUR");
        } else if (change == "cell") {
            grid()->item(0, 3)->setText(QStringLiteral("written"));
        } else if (change == "removed") {
            delete doc().doc.records.takeAt(1);
            doc().updateDocumentState();
        } else if (change == "reordered") {
            doc().doc.records.move(5, 0);
            doc().doc.records.move(2, 4);
        } else if (change == "alignment") {
            doc().doc.docHeader[0].align = 2;
            doc().doc.docHeader[3].align = 1;
            doc().updateDocumentState();
        } else if (change == "folding") {
            doc().doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("1"));
        } else if (change == "longitude") {
            hidden->setLocation(8, 49.5, std::nextafter(2.25, 3.0));
        } else if (change == "tag order") {
            hidden->setTags(6, {2, 0});
        } else if (change == "authors") {
            hidden->setAuthors(9, {QStringLiteral("Bob Jones"), QStringLiteral("Ann Mary Smith 1")});
        } else if (change == "result text") {
            // "2.50" was shown as it stands; the number alone reads "2.5".
            D::sfieldFormula result = hidden->formulaField(10);
            result.resultText.clear();
            hidden->setFormulaField(10, result);
        } else if (change == "currency result") {
            // A currency field shows the number, whatever the result text it sorts by.
            D::sfieldFormula result = hidden->formulaField(11);
            result.value = 4.0;
            hidden->setFormulaField(11, result);
        } else if (change == "in place") {
            // As a mass edit writes the nodes it changes, marking the collection afterwards.
            static_cast<D::sfieldString *>(hidden->findField(0, D::FT_STRING))->value = QStringLiteral("In place");
            static_cast<D::sfieldNumber *>(hidden->findField(1, D::FT_NUMBER))->value = 77.0;
            doc().modified = true;
        } else if (change == "same id") {
            const int id = hidden->id;
            doc().deleteRecordFields(hidden);
            delete doc().doc.records.takeAt(1);
            D::slinedata *other = appendRecord(doc());
            other->id = id;
            // Its values written into its nodes as a read writes them, not through setters.
            static_cast<D::sfieldString *>(other->findField(0, D::FT_STRING))->value = QStringLiteral("Other");
            static_cast<D::sfieldNumber *>(other->findField(1, D::FT_NUMBER))->value = 12.0;
            doc().updateDocumentState();
        } else if (change == "formula") {
            // Worked out in place, as the command that works out every formula does.
            doc().calcFormula(hidden, 10, hidden->id);
            QCOMPARE(hidden->formulaField(10).value, 21.0);
        } else if (change == "read in") {
            // The same collection with other values, read over the one shown: its items have the
            // same ids.
            for (D::slinedata *r : doc().doc.records)
                r->setStringValue(0, r->stringValue(0, D::FT_STRING) + QStringLiteral(" read"), D::FT_STRING);
            QByteArray bytes;
            {
                QDataStream out(&bytes, QIODevice::WriteOnly);
                QVERIFY(doc().save(out, QString(), QString(), false, true));
            }
            for (D::slinedata *r : doc().doc.records)
                r->setStringValue(0, QStringLiteral("old"), D::FT_STRING);
            search(QStringLiteral("3"));
            QDataStream in(bytes);
            QCOMPARE(doc().load(in, QString(), QString(), nullptr), int(D::LOAD_OK));
        } else if (change == "sort value") {
            // The listed item's new value is written into its row, as an edit of it does.
            doc().doc.records.at(3)->setNumberValue(1, -4.0);
            c().fillItemRow(0, 3);
        }

        if (change == "currency, refilled")
            search(QStringLiteral("3"));
        search(change == "folding" ? QStringLiteral("cafe") : QString());
        grid()->setCurrentCell(-1, -1);
        const QString kept = gridState(grid());
        QCOMPARE(kept, freshGridState());
        if (change == "folding") {
            search(QString());
            grid()->setCurrentCell(-1, -1);
            QCOMPARE(gridState(grid()), freshGridState());
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestGridFill)
#include "tst_gridfill.moc"
