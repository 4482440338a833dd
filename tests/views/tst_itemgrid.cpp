/*
 * Tests the item grid from the painting of single cells up to the pane that holds the grid.
 * Painting tests call a delegate directly on a white image and then count or probe pixels, so they
 * need no visible window. Sorting tests use the table widget's own sort as the reference or spy on
 * the model's signals, while key and mouse tests show a real grid and send it events. Most of them
 * build on GridDocument, a small in-memory document whose settings and store must outlive it.
 * Drops are handed straight to the pane's handler, with the question box answered by an installed
 * function.
 */
#include <QtTest>

#include <cmath>
#include <QtMath>

#include "../document/DocumentFixture.h"
#include "CAppSettings.h"
#include "CCustomHeaderView.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CGridDelegate.h"
#include "CListWidget.h"
#include "CMenu.h"
#include "CStorage.h"
#include "GridRoles.h"
#include "ModalSeam.h"
#include "MyTableWidgetItem.h"
#include "PixLabel.h"
#include "ZtTestEnvironment.h"
#include "iconDelegate.h"

#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>

#include <malloc.h>

#include <memory>

using D = CDataFile;

namespace {

// The colour that marks a search hit. countColour() looks for exactly this value, so a delegate
// that marks in another shade finds no match here.
const QColor kHit(0xF6, 0xCA, 0x29);

// A document with a title and a note field, one record per title; searching for "e" with
// look-alike letters folded.
struct GridDocument
{
    // The order of these three members matters: the document is given pointers to the settings and
    // the store, so they are built before it and destroyed after it.
    CAppSettings settings;
    CStorage store{nullptr, CStorage::sImageSettings()};
    D doc{&store, &settings};

    // The header is filled before any record is made, because initRecordFields() sets a record up
    // for the document's fields. The title becomes field 0 and the note field 1, so a field
    // appended by a test gets index 2.
    explicit GridDocument(const QStringList &titles = {})
    {
        for (const char *key : {"title", "note"}) {
            D::sheaderdata h;
            h.type = D::FT_STRING;
            h.key = QString::fromLatin1(key);
            h.caption = h.key;
            doc.doc.docHeader.append(h);
        }
        for (const QString &t : titles) {
            auto *r = new D::slinedata;
            doc.initRecordFields(r);
            // Only the title gets a value; the note stays as initRecordFields() left it.
            r->setStringValue(0, t, D::FT_STRING);
            doc.doc.records.append(r);
        }
        doc.updateDocumentState();
    }

    // Sets the search in both places it is kept: the properties, which switch on folding and name
    // the word, and the filter, whose single condition asks for field 0 to contain the word.
    void search(const QString &word)
    {
        doc.doc.props.insert(QStringLiteral("Ignore diaeresis"), QStringLiteral("true"));
        doc.doc.props.insert(QStringLiteral("searchedString"), word);
        doc.searchFilter.conditions = {filterCondition(D::FL_OR, 0, D::FO_CONTAINS, word)};
        doc.filterId = 1;
    }
};

// Counts exact matches only. Smoothed edge pixels, which blend two colours, are left out, so a
// count above zero means that some area is filled with the plain colour.
int countColour(const QImage &image, const QColor &colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y).rgb() == colour.rgb() ? 1 : 0;
    }
    return n;
}

// Rows of the image that hold any dark pixel (text ink).
int inkedRows(const QImage &image)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                // One dark pixel is enough, and leaving the row here keeps it from being counted
                // twice.
                ++rows;
                break;
            }
        }
    }
    return rows;
}

// Groups of consecutive rows with ink: the lines of text painted.
int inkBands(const QImage &image)
{
    // A band starts where an inked row follows a blank one. Rows with ink at 2 to 9 and 14 to 21
    // give two bands; lines that touch would count as one, so the text painted needs a blank row
    // between its lines.
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

// Paints one cell without a view. The option carries nothing but the rectangle, so selection and
// focus play no part, and each pixel the delegate leaves alone stays white. The painter is ended
// before the image is handed on, as an image must not be used elsewhere while it is being painted
// on.
QImage paintCell(QAbstractItemDelegate *delegate, QTableWidget *table, int row, int column, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), size);
    delegate->paint(&p, option, table->model()->index(row, column));
    p.end();
    return image;
}

QImage solid(int w, int h, QColor c)
{
    QImage i(w, h, QImage::Format_ARGB32);
    i.fill(c);
    return i;
}

// The pane with its drop handler in reach: a test has no drag manager to deliver a drop.
struct DropPane : CListWidget
{
    using CListWidget::CListWidget;
    using CListWidget::dropEvent;
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name, which then runs once for each row.
class TestItemGrid : public QObject
{
    Q_OBJECT

private slots:
    // A text longer than the cell: the lines that fit stay whole and the last one shown ends
    // in an ellipsis; a short text stays as it is.
    void cellTextFitting()
    {
        // The sizes are taken from the font's own metrics instead of fixed pixels, so the test
        // holds with whatever font the machine supplies.
        QFont font;
        font.setPixelSize(12);
        const QFontMetrics metrics(font);
        const int spacing = metrics.lineSpacing();
        const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu");
        const int width = metrics.horizontalAdvance(QStringLiteral("epsilon zeta"));

        // Receives the position in the returned text at which the elided last line starts, or -1
        // when nothing had to be cut.
        int cut = 0;
        // Room for two lines: line 0 whole, line 1 the last, elided.
        const QString two = CGridDelegate::fittedText(words, font, metrics, width, 3 * spacing - 1, &cut);
        // A height of three line spacings less one pixel has room for two whole lines only. The
        // cut therefore lies behind the first line and is greater than 0.
        QVERIFY(cut > 0);
        QVERIFY2(two.endsWith(QChar(0x2026)), qPrintable(two));
        // Text before the cut must be the original, character for character; just the line after
        // it may be shortened, and with its ellipsis it must still fit the width.
        QCOMPARE(two.left(cut), words.left(cut));
        QVERIFY(metrics.horizontalAdvance(two.mid(cut)) <= width);

        // One line only: the first line is already the last.
        const QString one = CGridDelegate::fittedText(words, font, metrics, width, spacing, &cut);
        // With a single line the elided part starts at the very beginning, so 0 is a real position
        // here and must not be read as "not cut".
        QCOMPARE(cut, 0);
        QVERIFY(one.endsWith(QChar(0x2026)));

        QCOMPARE(CGridDelegate::fittedText(QStringLiteral("short"), font, metrics, width, 3 * spacing, &cut),
                 QStringLiteral("short"));
        // The variable still holds 0 from the call before, so this also shows that the function
        // writes -1 itself when the text fits.
        QCOMPARE(cut, -1);
    }

    void longTextPaintsFittingLines_data()
    {
        // Each height is the slider value times the scale: 64 × 1.5 = 96 and 22 × 1.5 = 33, 64 × 2
        // = 128 and 22 × 2 = 44.
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("height");
        // Rows of the row-height slider's 22 and 64 at each interface scale.
        QTest::newRow("Normal") << 1.0 << 64;
        QTest::newRow("Large") << 1.5 << 96;
        QTest::newRow("Large, low row") << 1.5 << 33;
        QTest::newRow("Big") << 2.0 << 128;
        QTest::newRow("Big, low row") << 2.0 << 44;
    }

    // Painted, the long text shows the lines that fit and its elided last line: as many
    // lines of ink as the row height allows in the cell's font at the interface scale, and no
    // clipped line below them.
    void longTextPaintsFittingLines()
    {
        QFETCH(double, scale);
        QFETCH(int, height);
        GridDocument g;
        g.settings.uiScale = scale;
        CDataGrid grid(&g.settings, QStringLiteral("grid"));
        grid.setColumnCount(1);
        grid.setRowCount(1);
        auto *cell = new MyTableWidgetItem(&g.doc, 0);
        // Eighty words are far more than a cell 200 pixels wide can show at these heights, so the
        // text is cut in each data row. The word has no letter that reaches below the baseline,
        // which leaves blank rows between the lines for inkBands() to find.
        cell->setItemText(QStringLiteral("word ").repeated(80).trimmed());
        grid.setItem(0, 0, cell);
        D::sFormulaElement search;
        CGridDelegate delegate(&g.doc, &grid, &search);

        const QSize size(200, height);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        // The expected line count is measured in the font that cellFont() makes for this scale,
        // not in the item's unscaled one; otherwise the larger scales would expect too many lines.
        const QFont font = CGridDelegate::cellFont(cell->font(), scale);
        const int spacing = qCeil(QFontMetricsF(font).lineSpacing());
        QStyleOptionViewItem option;
        option.rect = image.rect();
        delegate.paint(&p, option, grid.model()->index(0, 0));
        p.end();
        int lines = 1;
        // Six pixels of the height are not available to text, and one line is expected however low
        // the row is. With a spacing of 16 and a height of 64, three lines (48) fit into the
        // remaining 58 and four (64) do not.
        while ((lines + 1) * spacing <= size.height() - 6)
            ++lines;
        QCOMPARE(inkBands(image), lines);
    }

    void searchHighlight_data()
    {
        // The document has fields 0 (title) and 1 (note). Extra keys add columns to the searched
        // field, so "note" is marked although the index names the title. An index of 2 or -1 names
        // no field, and then even a matching key marks nothing.
        QTest::addColumn<QString>("columnKey");
        QTest::addColumn<int>("searchField");
        QTest::addColumn<QStringList>("searchKeys");
        QTest::addColumn<bool>("marked");

        QTest::newRow("the searched field") << "title" << 0 << QStringList() << true;
        QTest::newRow("another field") << "note" << 0 << QStringList() << false;
        QTest::newRow("one of several searched keys") << "note" << 0 << QStringList{"other", "note"} << true;
        QTest::newRow("field index past the header") << "title" << 2 << QStringList{"title"} << false;
        QTest::newRow("negative field index") << "title" << -1 << QStringList() << false;
    }

    // "e" finds the É of Éclair only when look-alike letters are folded, and only columns the
    // search covers are marked.
    void searchHighlight()
    {
        QFETCH(QString, columnKey);
        QFETCH(int, searchField);
        QFETCH(QStringList, searchKeys);
        QFETCH(bool, marked);

        GridDocument g({QStringLiteral("Éclair")});
        g.search(QStringLiteral("e"));
        CDataGrid grid(&g.settings, QStringLiteral("grid"));
        grid.setColumnCount(1);
        grid.setRowCount(1);
        auto *cell = new MyTableWidgetItem(&g.doc, 0);
        cell->setItemText(QStringLiteral("Éclair"));
        // The delegate learns from this key which field the column shows; the grid's column
        // number, 0 in each data row, says nothing about it.
        cell->setData(GridRoles::FieldKey, columnKey);
        grid.setItem(0, 0, cell);
        D::sFormulaElement search;
        search.fieldIndex = searchField;
        search.extraTexts = searchKeys;
        CGridDelegate delegate(&g.doc, &grid, &search);
        const QImage image = paintCell(&delegate, &grid, 0, 0, QSize(120, 30));
        // Any amount of the hit colour counts as marked, so the test does not depend on how wide
        // the font draws the letter.
        QCOMPARE(countColour(image, kHit) > 0, marked);
        // The text has to be there in both cases: a column outside the search loses the mark, not
        // its contents.
        QVERIFY(inkedRows(image) > 0);
    }

    // The grid gets rows and columns but no items, so item lookups yield null. Both delegates must
    // take that without painting or failing, and the whole 40 x 40 image stays white.
    void missingCellPaintsNothing()
    {
        GridDocument g;
        CDataGrid grid(&g.settings, QStringLiteral("grid"));
        grid.setColumnCount(2);
        grid.setRowCount(1);
        D::sFormulaElement search;
        CGridDelegate cells(&g.doc, &grid, &search);
        iconDelegate thumbs(&g.doc, &grid, &g.store);
        // The casts give both pointers the common base type, without which the braced list has no
        // single element type to loop over.
        for (QAbstractItemDelegate *d :
             {static_cast<QAbstractItemDelegate *>(&cells), static_cast<QAbstractItemDelegate *>(&thumbs)}) {
            const QImage image = paintCell(d, &grid, 0, 1, QSize(40, 40));
            QCOMPARE(countColour(image, Qt::white), 40 * 40);
        }
    }

    // Three images of heights 40, 60 and 50 make a 95 x 62 strip, each centred on the tallest
    // with one pixel between them.
    void thumbnailStrip()
    {
        // The width is one pixel on the left, three pictures of 30, a pixel in each of the two
        // gaps and two pixels on the right: 1 + 90 + 2 + 2 = 95. The height is the tallest picture
        // with one pixel above and below: 60 + 2 = 62.
        const QImage strip =
            iconDelegate::imageStrip({solid(30, 40, Qt::red), solid(30, 60, Qt::green), solid(30, 50, Qt::blue)});
        QCOMPARE(strip.size(), QSize(95, 62));
        QCOMPARE(strip.pixelColor(0, 31).alpha(), 0);
        // Red is 20 pixels lower than the tallest picture, so it starts at 1 + 20 / 2 = 11 and
        // ends at row 50. It fills columns 1 to 30, which leaves column 31 as the transparent gap
        // before green at 32.
        QCOMPARE(strip.pixelColor(1, 11), QColor(Qt::red));
        QCOMPARE(strip.pixelColor(1, 10).alpha(), 0);
        QCOMPARE(strip.pixelColor(30, 50), QColor(Qt::red));
        QCOMPARE(strip.pixelColor(31, 31).alpha(), 0);
        QCOMPARE(strip.pixelColor(32, 1), QColor(Qt::green));
        QCOMPARE(strip.pixelColor(32, 60), QColor(Qt::green));
        // Blue starts at column 63, after the gap at 62, and at row 1 + 10 / 2 = 6. Its last
        // pixels are column 92 and row 55, with two transparent columns behind it.
        QCOMPARE(strip.pixelColor(63, 6), QColor(Qt::blue));
        QCOMPARE(strip.pixelColor(63, 5).alpha(), 0);
        QCOMPARE(strip.pixelColor(92, 55), QColor(Qt::blue));
        QCOMPARE(strip.pixelColor(93, 31).alpha(), 0);
        QCOMPARE(strip.pixelColor(94, 31).alpha(), 0);
        // The same sums for a single picture, which has no gap: 1 + 10 + 2 = 13 wide and 10 + 2 =
        // 12 high.
        QCOMPARE(iconDelegate::imageStrip({solid(10, 10, Qt::red)}).size(), QSize(13, 12));
    }

    void thumbnailCell_data()
    {
        // Each outcome has its own colour: blue for the record's icon, red for the document's
        // placeholder, white for a cell left unpainted. The last row has an icon and still expects
        // white, because the record is not found.
        QTest::addColumn<bool>("withIcon");
        QTest::addColumn<bool>("knownId");
        QTest::addColumn<QColor>("expected");

        QTest::newRow("icon images") << true << true << QColor(Qt::blue);
        QTest::newRow("neither icon nor thumbnails: placeholder") << false << true << QColor(Qt::red);
        QTest::newRow("an id no record has: nothing") << true << false << QColor(Qt::white);
    }

    void thumbnailCell()
    {
        QFETCH(bool, withIcon);
        QFETCH(bool, knownId);
        QFETCH(QColor, expected);

        GridDocument g;
        D::sheaderdata icon;
        icon.type = D::FT_ICON;
        icon.key = QStringLiteral("icon");
        // The icon field has to be in the header before the record is set up, so that the record
        // gets a place for it. It follows title and note and is therefore field 2 below.
        g.doc.doc.docHeader.append(icon);
        auto *r = new D::slinedata;
        g.doc.initRecordFields(r);
        g.doc.doc.records.append(r);
        g.doc.updateDocumentState();
        if (withIcon) {
            // The field is read, changed and written back as a whole, so whatever else the value
            // holds is kept.
            D::sfieldIcon value = r->iconField(2);
            value.icons = {solid(20, 20, Qt::blue)};
            r->setIconField(2, value);
        }
        g.doc.noImage = solid(20, 20, Qt::red);

        CDataGrid grid(&g.settings, QStringLiteral("grid"));
        grid.setColumnCount(2);
        grid.setRowCount(1);
        auto *first = new MyTableWidgetItem(&g.doc, 0);
        // The record's id sits on the cell in column 0, while the picture is painted in column 1:
        // the delegate finds the record through the first cell of the row. The document has one
        // record, so its id plus 100 belongs to none.
        first->setData(GridRoles::ItemId, knownId ? r->id : r->id + 100);
        grid.setItem(0, 0, first);
        auto *thumb = new MyTableWidgetItem(&g.doc, 0);
        thumb->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        grid.setItem(0, 1, thumb);
        iconDelegate delegate(&g.doc, &grid, &g.store);
        // The size hint is fixed. It is asked for with an invalid index, so it must not look at a
        // cell or a record.
        QCOMPARE(delegate.sizeHint(QStyleOptionViewItem(), QModelIndex()), QSize(10, 10));
        const QImage image = paintCell(&delegate, &grid, 0, 1, QSize(60, 40));
        // Centred: the middle of the cell shows the picture, the far left does not.
        QCOMPARE(image.pixelColor(30, 20), expected);
        QCOMPARE(image.pixelColor(2, 20), QColor(Qt::white));
    }

    void arrowKeys_data()
    {
        // Up and Down report a row through itemClicked, chosen from the selection and not from the
        // current cell. Left and Right report nothing and move the scroll bar by one pixel
        // instead.
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<int>("clickedRow"); // -1: no itemClicked
        QTest::addColumn<int>("scroll");

        QTest::newRow("Up reports the first selected") << int(Qt::Key_Up) << QList<int>{2, 5} << 2 << 0;
        QTest::newRow("Down reports the last selected") << int(Qt::Key_Down) << QList<int>{2, 5} << 5 << 0;
        QTest::newRow("Up without selection") << int(Qt::Key_Up) << QList<int>{} << -1 << 0;
        QTest::newRow("Left one pixel") << int(Qt::Key_Left) << QList<int>{3} << -1 << -1;
        QTest::newRow("Right one pixel") << int(Qt::Key_Right) << QList<int>{3} << -1 << 1;
    }

    // Four columns of 150 pixels make 600 in a grid 200 wide, so there is room to scroll both ways
    // from the starting value of 40.
    void arrowKeys()
    {
        QFETCH(int, key);
        QFETCH(QList<int>, selectedRows);
        QFETCH(int, clickedRow);
        QFETCH(int, scroll);

        CAppSettings settings;
        CDataGrid grid(&settings, QStringLiteral("grid"));
        grid.resize(200, 200);
        grid.setColumnCount(4);
        grid.setRowCount(8);
        for (int c = 0; c < 4; ++c)
            grid.setColumnWidth(c, 150);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 4; ++c)
                grid.setItem(r, c, new QTableWidgetItem(QString("%1,%2").arg(r).arg(c)));
        }
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.setSelectionMode(QAbstractItemView::MultiSelection);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // NoUpdate moves the current cell without touching the selection. The rows selected
        // afterwards are then exactly those of the data row, which multi-selection lets
        // selectRow() add one by one.
        grid.setCurrentCell(3, 1, QItemSelectionModel::NoUpdate);
        grid.clearSelection();
        for (int r : selectedRows)
            grid.selectRow(r);
        grid.horizontalScrollBar()->setValue(40);
        // Kept for the check after the key: by default Left and Right move the current cell to the
        // next column, and here it must stay where it is.
        const QTableWidgetItem *current = grid.currentItem();

        QList<QTableWidgetItem *> clicked;
        connect(&grid, &QTableWidget::itemClicked, this, [&clicked](QTableWidgetItem *i) { clicked << i; });
        QTest::keyClick(&grid, Qt::Key(key));
        // A data row with -1 expects no report at all. Looking at the list's first entry would be
        // out of range there.
        if (clickedRow < 0) {
            QCOMPARE(clicked.count(), 0);
        } else {
            QCOMPARE(clicked.count(), 1);
            QCOMPARE(clicked.at(0)->row(), clickedRow);
        }
        if (scroll != 0) {
            QCOMPARE(grid.horizontalScrollBar()->value(), 40 + scroll);
            QCOMPARE(grid.currentItem(), current);
        }
    }

    // Control with Home or End moves to the first or the last item in the column the user is
    // in: the grid is not scrolled sideways, and the title column stays in sight.
    void homeAndEndKeepTheColumn_data()
    {
        // The current row is 3 before each key. Without Shift just the target row ends up
        // selected; with Shift the selection runs from row 3 to the target, so End gives 3 to 7
        // and Home gives 0 to 3.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("row");
        QTest::addColumn<QList<int>>("highlighted");
        const int ctrl = int(Qt::ControlModifier);
        const int shift = int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << ctrl << 7 << QList<int>{7};
        QTest::newRow("Ctrl+Shift+End") << int(Qt::Key_End) << (ctrl | shift) << 7 << QList<int>{3, 4, 5, 6, 7};
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << ctrl << 0 << QList<int>{0};
        QTest::newRow("Ctrl+Shift+Home") << int(Qt::Key_Home) << (ctrl | shift) << 0 << QList<int>{0, 1, 2, 3};
    }
    void homeAndEndKeepTheColumn()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, row);
        QFETCH(QList<int>, highlighted);

        CAppSettings settings;
        CDataGrid grid(&settings, QStringLiteral("grid"));
        grid.resize(300, 200);
        // Six columns of 150 pixels are three times the grid's width. A move to the last column,
        // which is what Ctrl+End does in a plain table, would scroll sideways and show up in the
        // checks below.
        grid.setColumnCount(6);
        grid.setRowCount(8);
        for (int c = 0; c < 6; ++c)
            grid.setColumnWidth(c, 150);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 6; ++c)
                grid.setItem(r, c, new QTableWidgetItem(QString("%1,%2").arg(r).arg(c)));
        }
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // This also selects row 3 and makes it the start of the range that Shift extends.
        grid.setCurrentCell(3, 0);
        QCOMPARE(grid.horizontalScrollBar()->value(), 0);

        QTest::keyClick(&grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(grid.currentRow(), row);
        QCOMPARE(grid.currentColumn(), 0);
        QCOMPARE(grid.horizontalScrollBar()->value(), 0);
        QList<int> rows;
        for (const QModelIndex &index : grid.selectionModel()->selectedRows())
            rows << index.row();
        // The selection model promises no order for the rows it returns, so they are sorted before
        // the comparison.
        std::sort(rows.begin(), rows.end());
        QCOMPARE(rows, highlighted);
    }

    void selectAllSignalsAroundSelection()
    {
        CAppSettings settings;
        CDataGrid grid(&settings, QStringLiteral("grid"));
        grid.setColumnCount(1);
        grid.setRowCount(3);
        QStringList events;
        // Both handlers read the selection at the moment of the signal. The end count uses
        // selected rows, because the grid has no items and a count of selected items would stay 0
        // even with all three rows selected.
        connect(&grid, &CDataGrid::signalSelectAllStart, this,
                [&] { events << QStringLiteral("start %1").arg(grid.selectedItems().size()); });
        connect(&grid, &CDataGrid::signalSelectAllEnd, this,
                [&] { events << QStringLiteral("end %1").arg(grid.selectionModel()->selectedRows().size()); });
        grid.selectAll();
        QCOMPARE(events, (QStringList{"start 0", "end 3"}));
    }

    // The grid's own row move gives what the table's sort gives: ties keep their rows' order,
    // rows without a cell in the column come last as they stood, numbers before NaN before
    // texts, texts in code-unit order (upper case before lower, accented letters after z), a
    // list by its first text, a cell without a sort value by its display text, the indicator on
    // the column; with a sub-sort, as the table's sort by the sub-sort column and then by the
    // column; with a row selected the table sorts and the selection follows.
    void sortRowsAsTableSorts_data()
    {
        // The loops give each column three sub-sort choices (none and the two other columns), both
        // directions, and a row selected or not: 3 × 3 × 2 × 2 = 36 cases. Two more for each
        // column mix in a plain table item, which makes 42.
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("subColumn");
        QTest::addColumn<bool>("plainCell"); // row 1's cells are plain table items
        for (int column : {0, 1, 2}) {
            for (int subColumn : {-1, 0, 1, 2}) {
                if (subColumn == column)
                    continue;
                for (bool descending : {false, true}) {
                    for (bool selected : {false, true})
                        QTest::addRow("column %d%s%s%s", column, descending ? ", descending" : "",
                                      subColumn >= 0 ? qPrintable(QStringLiteral(", sub-sort %1").arg(subColumn)) : "",
                                      selected ? ", a row selected" : "")
                            << column << descending << selected << subColumn << false;
                }
            }
            QTest::addRow("column %d, a plain table item among the cells", column)
                << column << false << false << -1 << true;
            // The remainder wraps the sub-sort column round: column 0 is sub-sorted by 1, column 1
            // by 2 and column 2 by 0.
            QTest::addRow("column %d, descending, a plain table item among the cells, sub-sort", column)
                << column << true << false << (column + 1) % 3 << true;
        }
    }

    // No expected order is written down. Two grids are filled alike, one is sorted by the table's
    // own sort and the other by sortRows(), and rows, indicator, selection and current cell are
    // compared.
    void sortRowsAsTableSorts()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(bool, selected);
        QFETCH(int, subColumn);
        QFETCH(bool, plainCell);
        CAppSettings settings;
        GridDocument g;
        const double nan = std::nan("");
        const QString shared = QStringLiteral("Chile");
        // Column 0 mixes numbers, texts, a tie and a cell without a sort value; column 1 has
        // ties and a row without a cell; column 2 texts whose order is by code unit, lists, a
        // NaN and texts equal by value whether or not they share their characters.
        const QList<QVariant> first{3, QString("b"), 1.5, QString("a"), 3, QVariant(), 1.5, QString("b"), -2, 2.25};
        const QList<QVariant> second{QString("x"), QString("x"), QVariant(), QString("y"), 2, 2, QString("x"), 1,
                                     QString("y"), 2};
        const QList<QVariant> third{QString(QChar(0xe9)) + QStringLiteral("cu"), QString("Zaire"), shared, QString("ecu"),
                                    QStringList{"Brown", "Smith"}, QStringList{}, nan, QString("Chile"), shared,
                                    QString("Ecu")};
        // Used for both grids, so that they start in the same state. Sorting is switched on after
        // the cells are in, because a table that sorts while it is being filled can move a row
        // before its other cells are set.
        const auto fill = [&](CDataGrid &grid) {
            grid.setColumnCount(3);
            grid.setRowCount(first.size());
            for (int r = 0; r < first.size(); ++r) {
                for (int c = 0; c < 3; ++c) {
                    const QVariant v = (c == 0 ? first : c == 1 ? second : third).at(r);
                    if (c == 1 && r == 2)
                        continue; // no cell
                    QTableWidgetItem *cell = plainCell && r == 1 ? new QTableWidgetItem
                                                                 : new MyTableWidgetItem(&g.doc, 0);
                    // The text names the row and column a cell came from, so the sorted grid shows
                    // where each row went, also among rows with equal sort values. For the cell
                    // with an invalid sort value, "r5c0" is what it is sorted by.
                    cell->setText(QStringLiteral("r%1c%2").arg(r).arg(c));
                    cell->setData(GridRoles::SortValue, v);
                    grid.setItem(r, c, cell);
                }
            }
            grid.setSortingEnabled(true);
            grid.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
            if (selected)
                grid.selectRow(4);
        };
        // Reads a grid as one line of text for each row, with a dash for a missing cell, so a cell
        // that lost its row shows up as well as a row out of place.
        const auto rows = [](const CDataGrid &grid) {
            QStringList texts;
            for (int r = 0; r < grid.rowCount(); ++r) {
                QStringList row;
                for (int c = 0; c < grid.columnCount(); ++c)
                    row << (grid.item(r, c) ? grid.item(r, c)->text() : QStringLiteral("-"));
                texts << row.join(QLatin1Char(' '));
            }
            return texts;
        };
        const Qt::SortOrder order = descending ? Qt::DescendingOrder : Qt::AscendingOrder;
        // The sub-sort runs the other way, so that it shows.
        const Qt::SortOrder subOrder = descending ? Qt::AscendingOrder : Qt::DescendingOrder;
        CDataGrid table(&settings, QStringLiteral("table"));
        fill(table);
        // Between a plain item and a grid cell the order depends on which one is asked, so a
        // second sort of sorted rows may move them: the table, sorting again for each new
        // indicator, would sort twice.
        if (plainCell)
            table.setSortingEnabled(false);
        // The sub-sort goes first and the main sort second: the table's sort is stable, so rows
        // equal in the main column keep the order the first pass gave them.
        if (subColumn >= 0)
            table.sortItems(subColumn, subOrder);
        table.sortItems(column, order);
        CDataGrid moved(&settings, QStringLiteral("moved"));
        fill(moved);
        {
            // As the controller sorts: the indicator moves quietly, or the table would sort
            // the rows once more itself and hide what the grid's own move did.
            const QSignalBlocker quietHeader(moved.horizontalHeader());
            if (subColumn >= 0)
                moved.sortRows(column, order, subColumn, subOrder);
            else
                moved.sortRows(column, order);
        }
        QCOMPARE(rows(moved), rows(table));
        // Although the header's signals were blocked, its indicator must have moved; blocking
        // stops the report, not the change.
        QCOMPARE(moved.horizontalHeader()->sortIndicatorSection(), column);
        QCOMPARE(moved.horizontalHeader()->sortIndicatorOrder(), order);
        // Looks each cell up the other way round, from the item to its row. A move that swapped
        // pointers but left the table's own record of places wrong would pass the text comparison
        // and fail here.
        for (int r = 0; r < moved.rowCount(); ++r) {
            if (QTableWidgetItem *cell = moved.item(r, 0))
                QCOMPARE(moved.row(cell), r);
        }
        const auto selectedRows = [](const CDataGrid &grid) {
            QList<int> list;
            for (const QModelIndex &index : grid.selectionModel()->selectedRows())
                list << index.row();
            return list;
        };
        // The selected row has to be found at its new place after the sort, not at the number it
        // had before.
        QCOMPARE(selectedRows(moved), selectedRows(table));
        QCOMPARE(moved.currentRow(), table.currentRow());
        QCOMPARE(moved.currentColumn(), table.currentColumn());
    }

    // With sorting on, a change of the header's indicator (a click on a column's title) sorts
    // the rows as the table's own sort would, once; rows that stand in the column's order
    // already (a picture column's cells show no text and sort alike) are left as they are, and
    // the table's own sort, which records the place of every cell, does not run.
    void headerIndicatorSortsRows_data()
    {
        // The last column is the number of layoutChanged signals expected: 1 for a sort that moves
        // rows, 0 when they already stand in order. Expecting exactly 1 also catches a grid that
        // sorts twice for one change of the indicator.
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("descending");
        QTest::addColumn<QString>("names");
        QTest::addColumn<int>("layoutChanges");
        QTest::newRow("picture column") << 1 << false << "b a c" << 0;
        QTest::newRow("picture column, descending") << 1 << true << "b a c" << 0;
        QTest::newRow("names") << 0 << false << "a b c" << 1;
        QTest::newRow("names, descending") << 0 << true << "c b a" << 1;
    }
    void headerIndicatorSortsRows()
    {
        QFETCH(int, column);
        QFETCH(bool, descending);
        QFETCH(QString, names);
        QFETCH(int, layoutChanges);
        GridDocument g;
        CDataGrid grid(&g.settings, QStringLiteral("grid"));
        grid.setColumnCount(2);
        const QStringList stored{"b", "a", "c"};
        grid.setRowCount(stored.size());
        for (int r = 0; r < stored.size(); ++r) {
            auto *name = new MyTableWidgetItem(&g.doc, 0);
            name->setText(stored.at(r));
            name->setData(GridRoles::SortValue, stored.at(r));
            grid.setItem(r, 0, name);
            auto *picture = new MyTableWidgetItem(&g.doc, 0);
            // All picture cells get the same sort value, so no two rows differ in this column and
            // neither direction may move them. Descending must not turn equal rows round either.
            picture->setData(GridRoles::SortValue, QStringLiteral(""));
            grid.setItem(r, 1, picture);
        }
        {
            // Starts with no column as the sorted one, and quietly, so that this reset is not
            // itself taken for a click on a title.
            const QSignalBlocker quietHeader(grid.horizontalHeader());
            grid.horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        }
        grid.setSortingEnabled(true);
        // Created after sorting was switched on, so that it counts only what the indicator change
        // below sets off.
        QSignalSpy changes(grid.model(), &QAbstractItemModel::layoutChanged);
        grid.horizontalHeader()->setSortIndicator(column, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        QStringList shown;
        for (int r = 0; r < grid.rowCount(); ++r)
            shown << grid.item(r, 0)->text();
        QCOMPARE(shown.join(QLatin1Char(' ')), names);
        QCOMPARE(changes.count(), layoutChanges);
    }

    // The table keeps room for the cell places of the most rows it held (one pointer a cell):
    // emptied, the grid gives that room back, and rows placed afterwards get room for
    // themselves. A grid with rows keeps them as they are. Nobody hears of it.
    void emptiedGridGivesRowRoomBack_data()
    {
        // With no rows left, the room must come back; with two left, the call must change nothing.
        QTest::addColumn<int>("rowsLeft");
        QTest::newRow("every row removed") << 0;
        QTest::newRow("rows left") << 2;
    }
    void emptiedGridGivesRowRoomBack()
    {
        QFETCH(int, rowsLeft);
        // Bytes the C library has handed out: blocks from its heap plus large ones mapped on their
        // own. Both are needed, since a table of this size is normally mapped separately.
        // mallinfo2() belongs to glibc, so this test is tied to it.
        const auto heapInUse = [] {
            const struct mallinfo2 m = mallinfo2();
            return qint64(m.uordblks + m.hblkhd);
        };
        constexpr int kRows = 100000;
        constexpr int kColumns = 31;
        // One pointer for each cell: 100000 × 31 × 8 = 24,800,000 bytes with 8-byte pointers. That
        // is large enough to stand out from other allocations.
        constexpr qint64 kRoom = qint64(kRows) * kColumns * qint64(sizeof(void *));
        GridDocument g;
        CDataGrid grid(&g.settings, QStringLiteral("grid"));
        grid.setColumnCount(kColumns);
        grid.setRowCount(kRows);
        auto *kept = new MyTableWidgetItem(&g.doc, 0);
        kept->setText(QStringLiteral("kept"));
        // Placed in the last row that stays, row 1 when two are left. With none left it goes into
        // row 0 and is deleted along with the rows, so the pointer may be used only in the branch
        // where rows remain.
        grid.setItem(qMax(0, rowsLeft - 1), 3, kept);
        grid.setRowCount(rowsLeft);
        // The spies are made after the rows were removed and before the heap is measured, so
        // neither the removal's signals nor the spies' own memory blur the result.
        QSignalSpy layout(grid.model(), &QAbstractItemModel::layoutChanged);
        QSignalSpy reset(grid.model(), &QAbstractItemModel::modelReset);
        const qint64 before = heapInUse();
        grid.releaseRowRoom();
        const qint64 given = before - heapInUse();
        QCOMPARE(layout.count(), 0);
        QCOMPARE(reset.count(), 0);
        QCOMPARE(grid.rowCount(), rowsLeft);
        QCOMPARE(grid.columnCount(), kColumns);
        if (rowsLeft == 0) {
            // The limits leave a tenth for other heap traffic: at least 22,320,000 of the
            // 24,800,000 bytes must come back from an empty grid, and less than 2,480,000 from one
            // with rows.
            QVERIFY2(given >= kRoom * 9 / 10, qPrintable(QStringLiteral("%1 bytes given back").arg(given)));
        } else {
            QVERIFY2(given < kRoom / 10, qPrintable(QStringLiteral("%1 bytes given back").arg(given)));
            // The same item, not a copy, must still be in its cell.
            QCOMPARE(grid.item(rowsLeft - 1, 3), kept);
        }
        // The grid takes rows and cells as before.
        grid.setRowCount(rowsLeft + 3);
        auto *cell = new MyTableWidgetItem(&g.doc, 0);
        cell->setText(QStringLiteral("new"));
        // The last row and last column are the far corner of the new room, where a table with too
        // little of it would fail first.
        grid.setItem(rowsLeft + 2, kColumns - 1, cell);
        QCOMPARE(grid.item(rowsLeft + 2, kColumns - 1), cell);
        QCOMPARE(grid.item(rowsLeft + 2, kColumns - 1)->text(), QStringLiteral("new"));
        // A new row without items must read as empty and not show something left over from before.
        QVERIFY(!grid.item(rowsLeft + 1, 0));
    }

    void headerReportsPress()
    {
        CAppSettings settings;
        CDataGrid grid(&settings, QStringLiteral("grid"));
        grid.setColumnCount(2);
        grid.resize(300, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The custom header must really be installed in the grid, or its press signal would never
        // be sent for clicks on the titles.
        QVERIFY(grid.horizontalHeader() == grid.headerView());
        QSignalSpy headerPress(grid.headerView(), &CCustomHeaderView::mousePressEventSignal);
        QSignalSpy gridPress(&grid, &CDataGrid::mousePressEventSignal);
        // Clicks go to the viewports, since scroll areas such as the header and the grid receive
        // their mouse events there. The grid has no rows, so the second click shows that a press
        // on the empty area is reported too.
        QTest::mouseClick(grid.headerView()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(headerPress.count(), 1);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(gridPress.count(), 1);
    }

    void rowHeightLabel_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("text");
        // Two leading spaces stand in for the missing digit of a two-digit number, while
        // three-digit numbers get none. Two spaces follow the unit in both cases.
        QTest::newRow("22") << 22 << "  22 px  ";
        QTest::newRow("99") << 99 << "  99 px  ";
        QTest::newRow("100") << 100 << "100 px  ";
        QTest::newRow("150") << 150 << "150 px  ";
    }

    void rowHeightLabel()
    {
        QFETCH(int, pixels);
        QFETCH(QString, text);
        PixLabel label;
        label.tag = 1;
        setPixelLabelText(&label, pixels);
        QCOMPARE(label.text(), text);
    }

    // The pop-up shows the controller's row height without reporting it back as a change.
    void rowHeightPopup()
    {
        GridDocument g;
        g.settings.uiScale = 1.5;
        D::sFormulaElement search;
        // The pane is declared after its parents and so destroyed before them. In the other order
        // a parent would try to delete a child that lives on the stack.
        QWidget top;
        QWidget middle(&top);
        CListWidget pane(&g.store, &g.settings, &g.doc, &search, &middle);
        // The pop-up belongs to the top widget and not to the pane's direct parent.
        QCOMPARE(pane.scalePopup()->parentWidget(), &top);
        QSignalSpy changed(pane.rowHeightSlider, &QSlider::valueChanged);
        pane.setRowHeight(64);
        pane.slotPopupScaleGrid();
        // The slider keeps the unscaled height of 64, while the label shows it at the interface
        // scale: 64 × 1.5 = 96. Moving the slider to 64 must not send valueChanged, which would
        // come back as a change made by the user.
        QCOMPARE(pane.rowHeightSlider->value(), 64);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(pane.rowHeightLabel->text(), QStringLiteral("  96 px  "));
        // Polled for a while, since the pop-up need not count as shown the moment the call
        // returns.
        QTRY_VERIFY(pane.scalePopup()->isShown());
        QCOMPARE(pane.scalePopup()->size(), QSize(150, 31));
        pane.scalePopup()->hide();
        QVERIFY(!pane.scalePopup()->isShown());
    }

    void paneLayout()
    {
        GridDocument g;
        D::sFormulaElement search;
        CListWidget pane(&g.store, &g.settings, &g.doc, &search);
        pane.resize(300, 200);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        // In a pane of 300 x 200 the grid starts at 6 and reaches the bottom: 6 + 194 = 200. The
        // other widget lies one pixel inside it at top and bottom, from 7 to 7 + 192 = 199.
        QCOMPARE(pane.dataGrid->geometry(), QRect(0, 6, 300, 194));
        QCOMPARE(pane.wvbkg->geometry(), QRect(0, 7, 300, 192));
        QVERIFY(pane.dataGrid->itemDelegate() == pane.cellDelegate());
        // Column 1 has its own delegate for pictures; the other columns use the one set for the
        // whole grid.
        QVERIFY(pane.dataGrid->itemDelegateForColumn(1) == pane.thumbnailDelegate());
        QVERIFY(pane.dataGrid->verticalHeader()->isHidden());
    }

    void drop_data()
    {
        // One question is asked for each drop, however many images it holds, and none when nothing
        // could be created. A suffix counts in any letter case but needs its dot, so neither "png"
        // nor "scan_png" is an image.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("withFields");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<int>("questions");

        QTest::newRow("a.PNG and b.txt") << QStringList{"a.PNG", "b.txt"} << true << QStringList{"a.PNG"} << 1;
        QTest::newRow("every image suffix in drop order")
            << QStringList{"1.bmp", "2.gif", "3.jpg", "4.JPEG", "5.tif", "6.Tiff", "7.png"} << true
            << QStringList{"1.bmp", "2.gif", "3.jpg", "4.JPEG", "5.tif", "6.Tiff", "7.png"} << 1;
        QTest::newRow("no image: no question") << QStringList{"notes.txt", "png"} << true << QStringList() << 0;
        QTest::newRow("a name ending in the letters without a dot")
            << QStringList{"scan_png", "x.png"} << true << QStringList{"x.png"} << 1;
        QTest::newRow("collection without fields") << QStringList{"a.png"} << false << QStringList() << 0;
    }

    void drop()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, withFields);
        QFETCH(QStringList, emitted);
        QFETCH(int, questions);

        GridDocument g;
        // A collection without fields has nothing an item could be made of, so the drop must end
        // before the question.
        if (!withFields)
            g.doc.doc.docHeader.clear();
        D::sFormulaElement search;
        DropPane pane(&g.store, &g.settings, &g.doc, &search);
        QSignalSpy created(&pane, &CListWidget::pleaseCrateItemsFromImages);
        QStringList asked;
        // Takes the place of the message box, which would otherwise wait for a user and stop the
        // test. It notes each question and answers Yes.
        ModalSeam::install([&asked](const ModalSeam::Request &r) {
            asked << r.text;
            return ModalSeam::Answer{true, QMessageBox::Yes, QString(), {}};
        });
        QList<QUrl> urls;
        QStringList paths;
        for (const QString &f : files) {
            // The test creates no such files, so the choice between image and other file has to
            // come from the name alone.
            urls << QUrl::fromLocalFile("/pictures/" + f);
        }
        for (const QString &f : emitted)
            paths << "/pictures/" + f;
        QMimeData mime;
        mime.setUrls(urls);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        pane.dropEvent(&event);
        // Removed before the checks, because a failed check leaves the function at once and the
        // installed function refers to the local list.
        ModalSeam::install({});

        QCOMPARE(asked.size(), questions);
        if (questions)
            QCOMPARE(asked.constFirst(), QStringLiteral("Create item(s) from images?"));
        // All images of a drop travel in one signal as a list of paths, in the order they were
        // dropped; without an image there is no signal at all.
        QCOMPARE(created.count(), emitted.isEmpty() ? 0 : 1);
        if (!emitted.isEmpty())
            QCOMPARE(created.at(0).at(0).toStringList(), paths);
    }

    // The counterpart of drop(): the same kind of image file, but with the question answered No,
    // must create nothing.
    void dropAnsweredNo()
    {
        GridDocument g;
        D::sFormulaElement search;
        DropPane pane(&g.store, &g.settings, &g.doc, &search);
        QSignalSpy created(&pane, &CListWidget::pleaseCrateItemsFromImages);
        ModalSeam::install([](const ModalSeam::Request &) { return ModalSeam::Answer{true, QMessageBox::No, {}, {}}; });
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile("/pictures/a.png")});
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        pane.dropEvent(&event);
        ModalSeam::install({});
        QCOMPARE(created.count(), 0);
    }

    // Enter opens the last selected row, also while the grid is hidden behind the cards.
    void enterOpensLastSelected()
    {
        // The keys are sent to the pane, not to the grid, which is hidden for the second one. The
        // pane must therefore handle them itself and pass them on as the grid's itemDoubleClicked.
        GridDocument g;
        D::sFormulaElement search;
        CListWidget pane(&g.store, &g.settings, &g.doc, &search);
        CDataGrid *grid = pane.dataGrid;
        grid->setColumnCount(1);
        grid->setRowCount(4);
        for (int r = 0; r < 4; ++r)
            grid->setItem(r, 0, new QTableWidgetItem(QString::number(r)));
        grid->setSelectionMode(QAbstractItemView::MultiSelection);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        QList<QTableWidgetItem *> opened;
        connect(grid, &QTableWidget::itemDoubleClicked, this, [&opened](QTableWidgetItem *i) { opened << i; });

        // With nothing selected there is no row to open, and the key must do nothing.
        QTest::keyClick(&pane, Qt::Key_Return);
        QCOMPARE(opened.count(), 0);

        grid->selectRow(1);
        grid->selectRow(2);
        grid->hide();
        QTest::keyClick(&pane, Qt::Key_Enter);
        // Two rows are selected, but a single one opens: row 2, the lower of the two.
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0)->row(), 2);
    }
};

// The moc output is included below because the class with Q_OBJECT is declared in this source file
// and not in a header.
ZT_TEST_WIDGETS_MAIN(TestItemGrid)
#include "tst_itemgrid.moc"
