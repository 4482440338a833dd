/*
 * Checks how cards in a list are sized, painted, cached and marked, mostly by painting into an
 * image and counting pixels of known colours. A CardCollection supplies three records, a one-page
 * template and the width, height and scale that its cards point at; a viewListModel holds those
 * cards, and a viewItemDelegate paints one of them through paintCell. Expected positions follow
 * from the 150-unit page becoming a 112-pixel cell. Other tests drive CardImageCache,
 * viewListItemWidget or a real QListView directly, and thumbnails put into the image store have to
 * show up in both the cache and the painted cell.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "CDrawMode.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "CStyle.h"
#include "CardTestHelpers.h"
#include "CardImageCache.h"
#include "DocumentEnv.h"
#include "ZtTestEnvironment.h"
#include "viewItemDelegate.h"
#include "viewListItemData.h"
#include "viewListItemWidget.h"
#include "viewListModel.h"

#include <QListView>
#include <QPainter>

#include <climits>
#include <memory>

using D = CDataFile;

namespace {

const QColor kHit(0xF6, 0xCA, 0x29);
const QColor kOutline(180, 180, 180);
const QColor kGrid(222, 222, 222);
const QColor kBackdrop(10, 200, 10);

// Compares red, green and blue separately and ignores alpha. With tolerance 2, (180, 180, 180)
// matches (182, 178, 180) but not (183, 180, 180).
bool near(const QColor &a, const QColor &b, int tolerance)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance;
}

// The area is clipped to the image first, so a rectangle wholly outside gives 0. QRect's right()
// and bottom() are the last column and row inside, hence the <= in both loops.
int countColour(const QImage &img, const QColor &colour, const QRect &area, int tolerance = 2)
{
    int n = 0;
    const QRect r = area.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += near(img.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

QImage solidImage(int w, int h, const QColor &colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A collection of three stamps (a String field "f0" and an Icon field "f1") with thumbnails in a
// temporary store, and a card template of one 150 x 150 page showing both fields.
struct CardCollection
{
    // The order of these members matters: doc is a reference into env and report is built from
    // both, so env has to be constructed first and is destroyed last.
    DocumentEnv env;
    D &doc = env.doc;
    CReportPE report{&doc, &env.settings};
    CREPage *page = nullptr;
    CREPageItem *value = nullptr;
    CREPageItem *icon = nullptr;
    // Cards hold pointers to width, height and scale, not copies. Changing one here changes the
    // size of every card handed out, and the fixture has to outlive the cards' use.
    int width = 0;
    int height = 0;
    double scale = 1.0;
    QList<viewListItemData *> cards;

    CardCollection()
    {
        env.store.imageSettings.setCachePath(env.folder() + "cache/");
        QDir().mkpath(env.folder() + "cache/");
        env.settings.uiScale = 1.0;
        doc.doc.docHeader = makeHeader({D::FT_STRING, D::FT_ICON});
        for (const QString &name :
             {QStringLiteral("Penny Black"), QStringLiteral("Inverted Jenny"), QStringLiteral("Blue Mauritius")}) {
            auto *record = new D::slinedata;
            doc.initRecordFields(record);
            record->setStringValue(0, name, D::FT_STRING);
            record->setSearchText(0, name, D::FT_STRING);
            doc.doc.records.append(record);
        }
        doc.updateDocumentState();

        report.clearReport();
        page = report.addPage(QSizeF(150, 150), QStringLiteral("Cards"));
        // The first element covers y 5 to 65 and the second y 75 to 145. The strip from 65 to 75
        // stays empty and lands near pixel rows 49 to 56 of the card, where tests probe the blank
        // background.
        value = addElement(page, REKindField, QRectF(5, 5, 140, 60));
        value->key = QStringLiteral("f0");
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(16);
        value->setFont(font);
        icon = addElement(page, REKindIconField, QRectF(5, 75, 140, 70));
        icon->key = QStringLiteral("f1");
        report.setCurrentPage(page);
        // 150 / 1.334 is 112.44, which int() cuts to 112. The 112s in the tests below are this
        // value.
        width = int(150 / 1.334);
        height = int(150 / 1.334);
    }
    // The fixture owns the cards and the models only share the pointers. Tests declare the model
    // after the fixture, so the model is gone before the cards are deleted.
    ~CardCollection() { qDeleteAll(cards); }

    // A card record as the card view fills it.
    viewListItemData *card(int recordIndex)
    {
        auto *c = new viewListItemData;
        c->recordIndex = recordIndex;
        c->doc = &doc;
        c->loader = &report;
        c->cardWidth = &width;
        c->cardHeight = &height;
        c->cardScale = &scale;
        cards << c;
        return c;
    }

    // Gives the record the picture as its only thumbnail, as the store does after an edit.
    void setThumbnail(int recordIndex, const QColor &colour)
    {
        const idNameImg image = env.store.addImage(solidImage(60, 60, colour), QStringLiteral("stamp.jpg"));
        QList<QImage> unused;
        env.store.loadThumbIcon(recordIndex, unused, 0, QList<idNameImg>{image}, true, false);
    }
};

// The cell painted by the delegate onto a backdrop twice its size.
QImage paintCell(viewItemDelegate &delegate, const viewListModel &model, int row, bool selected = false)
{
    QStyleOptionViewItem option;
    const QModelIndex index = model.index(row, 0);
    // A cell without a record has the size QSize(), which is -1 by -1. Expanding it to 112 x 112
    // gives such a cell a usable rectangle and image, so a test can still see that nothing was
    // painted.
    const QSize cell = delegate.sizeHint(option, index).expandedTo(QSize(112, 112));
    option.rect = QRect(QPoint(0, 0), cell);
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    QImage img(cell * 2, QImage::Format_ARGB32);
    img.fill(kBackdrop);
    QPainter painter(&img);
    delegate.paint(&painter, option, index);
    return img;
}

} // namespace

class TestCardList : public QObject
{
    Q_OBJECT

private slots:
    void modelRows()
    {
        CardCollection c;
        viewListModel model;
        model.items << c.card(0) << c.card(1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1, 0)).value<viewListItemData *>(), c.cards.at(1));
        QVERIFY(!model.data(model.index(1, 0), Qt::DecorationRole).isValid());
        QVERIFY(!model.data(model.index(2, 0)).isValid());
        QVERIFY(!model.data(QModelIndex()).isValid());
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
        QCOMPARE(model.flags(QModelIndex()), Qt::ItemFlags(Qt::ItemIsEnabled));
    }

    void sizeFollowsSharedScale()
    {
        CardCollection c;
        viewItemDelegate delegate(&c.env.store);
        viewListModel model;
        model.items << c.card(0);
        const QModelIndex index = model.index(0, 0);
        QStyleOptionViewItem option;
        QCOMPARE(delegate.sizeHint(option, index), QSize(112, 112));
        // The side is the card's 112 pixels times uiScale times the shared card scale: 112 x 1.25
        // is 140, and further down 112 x 2.0 is 224 with uiScale back at 1.0.
        c.env.settings.uiScale = 1.25;
        QCOMPARE(delegate.sizeHint(option, index), QSize(140, 140));
        c.env.settings.uiScale = 1.0;
        // The scale is shared: the same record, no new fill.
        c.scale = 2.0;
        QCOMPARE(delegate.sizeHint(option, index), QSize(224, 224));
        QCOMPARE(model.items.first(), c.cards.first());
        // A side far beyond what a widget can take stays within it instead of overflowing.
        c.width = INT_MAX / 2;
        // Width times scale is now about twice INT_MAX and has to come out as 32767. The height
        // does not reach that limit: 112 x 4 is 448, written as 224 * 2.
        c.scale = 4.0;
        QCOMPARE(delegate.sizeHint(option, index), QSize(32767, 224 * 2));
        // Cells without a record have no size.
        QCOMPARE(delegate.sizeHint(option, model.index(5, 0)), QSize());
        QCOMPARE(delegate.sizeHint(option, QModelIndex()), QSize());
    }

    void cardDrawing_data()
    {
        QTest::addColumn<int>("recordIndex");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("first record") << 0 << true;
        QTest::newRow("last record") << 2 << true;
        QTest::newRow("one past the end") << 3 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void cardDrawing()
    {
        QFETCH(int, recordIndex);
        QFETCH(bool, drawn);
        CardCollection c;
        viewItemDelegate delegate(&c.env.store);
        viewListModel model;
        model.items << c.card(recordIndex);
        const QImage img = paintCell(delegate, model, 0);
        const QRect cell(0, 0, 112, 112);
        // The cell is white, with or without the stamp's name on it; nothing beyond the cell.
        QCOMPARE(countColour(img, kBackdrop, cell), 0);
        // Ink is whatever is not white: the cell has 12544 pixels, and a drawn name must leave
        // more than 50 of them coloured. Comparing the outcome with drawn lets one check serve the
        // rows where the name has to be absent as well.
        const int ink = 112 * 112 - countColour(img, Qt::white, cell);
        QVERIFY2((ink > 50) == drawn, qPrintable(QString::number(ink)));
        QCOMPARE(countColour(img, kBackdrop, QRect(112, 0, 112, 224)), 112 * 224);
        QCOMPARE(countColour(img, kBackdrop, QRect(0, 112, 112, 112)), 112 * 112);
    }

    void cellsWithoutARecordPaintNothing()
    {
        CardCollection c;
        viewItemDelegate delegate(&c.env.store);
        viewListModel model;
        model.items << c.card(0);
        const QImage img = paintCell(delegate, model, 1);
        QCOMPARE(countColour(img, kBackdrop, img.rect()), img.width() * img.height());
    }

    void pageLargerThanAnyCard()
    {
        CardCollection c;
        // At scale 400 such a page would measure about 3e14 pixels a side, far beyond int. The
        // call has to return and count as one rendering.
        c.page->setSize(QSizeF(1e12, 1e12));
        viewListItemWidget widget(&c.env.store);
        QImage img(50, 50, QImage::Format_ARGB32);
        img.fill(Qt::white);
        QPainter painter(&img);
        widget.renderCard(&painter, 0, &c.doc, &c.report, 400.0, false, nullptr);
        QCOMPARE(widget.renderCount, 1);
    }

    void quickSearchMarksHits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("marked");
        QTest::newRow("matching") << QStringLiteral("Black") << true;
        QTest::newRow("not matching") << QStringLiteral("Jenny") << false;
    }
    void quickSearchMarksHits()
    {
        QFETCH(QString, text);
        QFETCH(bool, marked);
        CardCollection c;
        c.doc.filterId = 1;
        c.doc.searchFilter.conditions.append(filterCondition(0, 0, D::FO_CONTAINS, text));
        viewItemDelegate delegate(&c.env.store);
        viewListModel model;
        model.items << c.card(0);
        // The card points at the condition inside the document's own list, so the condition has to
        // be appended first and the list left alone until the painting is done.
        c.cards.first()->fastSearch = &c.doc.searchFilter.conditions.first();
        const QImage img = paintCell(delegate, model, 0);
        const int hits = countColour(img, kHit, QRect(0, 0, 112, 112));
        QVERIFY2((hits > 10) == marked, qPrintable(QString::number(hits)));
    }

    void iconShowsTheCurrentThumbnail()
    {
        CardCollection c;
        viewItemDelegate delegate(&c.env.store);
        viewListModel model;
        model.items << c.card(0);
        const QRect icons(0, 56, 112, 56);
        c.setThumbnail(0, Qt::red);
        QImage img = paintCell(delegate, model, 0);
        QVERIFY(countColour(img, Qt::red, icons, 40) > 100);
        // Painted again from the card's own copy, then rebuilt by the store with another picture.
        img = paintCell(delegate, model, 0);
        QVERIFY(countColour(img, Qt::red, icons, 40) > 100);
        c.setThumbnail(0, Qt::blue);
        img = paintCell(delegate, model, 0);
        // A copy kept from the two earlier paintings would still show red here. The card has to
        // notice that the store replaced the thumbnail, without the test telling it.
        QCOMPARE(countColour(img, Qt::red, icons, 40), 0);
        QVERIFY(countColour(img, Qt::blue, icons, 40) > 100);
    }

    void cacheIsBoundedAndFollowsTheStore()
    {
        CardCollection c;
        for (int r = 0; r < 3; ++r)
            c.setThumbnail(r, Qt::red);
        CardImageCache cache(&c.env.store);
        cache.setCapacity(2);
        const QSize card(40, 40);
        QCOMPARE(cache.thumbnails(0, card).size(), 1);
        QCOMPARE(cache.thumbnails(1, card).size(), 1);
        // Reading record 0 again makes record 1 the least recently used, so with room for two it
        // is record 1 that has to go when record 2 arrives.
        cache.thumbnails(0, card);
        cache.thumbnails(2, card); // record 1 was used longest ago
        QCOMPARE(cache.thumbnailEntries(), 2);
        // Thumbnails (256 pixels in the store) are kept no larger than the card, and taken again
        // for a larger card.
        QCOMPARE(cache.thumbnails(0, QSize(20, 20)).first().size(), QSize(40, 40));
        // The request for 20 x 20 got the 40 x 40 copy, which also shows that record 0 was not the
        // one dropped: a fresh copy would be 20 x 20. Now 50 is more than 40, so the thumbnail is
        // taken again, and 500 stops at the store's 256.
        QCOMPARE(cache.thumbnails(0, QSize(50, 50)).first().size(), QSize(50, 50));
        QCOMPARE(cache.thumbnails(0, QSize(500, 500)).first().size(), QSize(256, 256));
        const idNameImg picture = c.env.store.addImage(solidImage(400, 200, Qt::red), QStringLiteral("big.jpg"));
        // Kept at the size it is drawn, not the picture's own.
        QCOMPARE(cache.picture(picture.id, QSize(40, 40)).size(), QSize(40, 20));
        QCOMPARE(cache.picture(picture.id, QSize(20, 20)).size(), QSize(40, 20));
        // A larger request replaces the kept copy, but a picture is not enlarged beyond its own
        // 400 x 200. The sides keep their 2 to 1 ratio, so a 40 x 40 box gave 40 x 20.
        QCOMPARE(cache.picture(picture.id, QSize(800, 800)).size(), QSize(400, 200));
        QVERIFY(cache.picture(12345, QSize(40, 40)).isNull());
    }

    // Whatever makes the store's own copies stale empties the card side too: record indexes
    // moving, a refresh, a new document's image ids.
    void cacheEmptiedWithTheStore_data()
    {
        QTest::addColumn<QString>("step");
        for (const char *step : {"clearCaches", "refreshAll", "removeItem", "resetImages"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void cacheEmptiedWithTheStore()
    {
        QFETCH(QString, step);
        CardCollection c;
        c.setThumbnail(1, Qt::red);
        const idNameImg picture = c.env.store.addImage(solidImage(40, 40, Qt::red), QStringLiteral("a.jpg"));
        CardImageCache cache(&c.env.store);
        // Both kinds of entry have to exist before the step runs, or the two zero counts at the
        // end would prove nothing.
        QCOMPARE(cache.thumbnails(1, QSize(50, 50)).size(), 1);
        QVERIFY(!cache.picture(picture.id, QSize(50, 50)).isNull());
        // Only the store is called, the cache is not. Removing record 0 also affects the cached
        // record 1, because its index becomes 0.
        if (step == QLatin1String("clearCaches"))
            c.env.store.clearCaches();
        else if (step == QLatin1String("refreshAll"))
            c.env.store.refreshAll();
        else if (step == QLatin1String("removeItem"))
            c.env.store.removeItem(0);
        else
            c.env.store.resetImages();
        QCOMPARE(cache.thumbnailEntries(), 0);
        QCOMPARE(cache.pictureEntries(), 0);
    }

    void veilOnlyWhenSelected()
    {
        CardCollection c;
        viewItemDelegate delegate(&c.env.store);
        viewListModel model;
        model.items << c.card(2);
        QSignalSpy seen(delegate.widget, &viewListItemWidget::selected);
        const QPoint edge(0, 100);   // left border
        const QPoint inside(60, 52); // blank card area between the two elements
        QImage img = paintCell(delegate, model, 0, false);
        QCOMPARE(img.pixelColor(edge), QColor(Qt::white));
        QCOMPARE(img.pixelColor(inside), QColor(Qt::white));
        QCOMPARE(seen.count(), 0);
        // Painting twice while selected must look the same both times but emit the signal once:
        // the card remembers in selectedSeen that its selection was already reported.
        for (int i = 0; i < 2; ++i) {
            img = paintCell(delegate, model, 0, true);
            QVERIFY(near(img.pixelColor(edge), QColor(150, 150, 150), 2));
            QVERIFY(near(img.pixelColor(inside), QColor(243, 243, 243), 3));
            QVERIFY(near(img.pixelColor(111, 52), QColor(150, 150, 150), 2));
        }
        QCOMPARE(seen.count(), 1);
        QVERIFY(c.cards.first()->selectedSeen);
    }

    // Borderless frames are outlined in the editor and in page previews, never on cards; the
    // editor's grid lies at twice its step.
    void drawModeOfEachSituation()
    {
        CardCollection c;
        // Nothing but the two frames: no text or picture whose greys could pass for an outline.
        c.value->key = c.icon->key = QStringLiteral("none");
        viewListItemWidget widget(&c.env.store);
        QImage card(112, 112, QImage::Format_ARGB32);
        card.fill(Qt::white);
        {
            QPainter painter(&card);
            widget.renderCard(&painter, 2, &c.doc, &c.report, 1.0, false, nullptr);
        }
        QCOMPARE(countColour(card, kOutline, card.rect(), 6), 0);

        c.page->updatePreview(false);
        QVERIFY(c.page->preview);
        QVERIFY(countColour(*c.page->preview, kOutline, c.page->preview->rect(), 6) > 100);

        c.report.resize(400, 400);
        c.report.zoom = 1.0;
        c.report.gridStepX = c.report.gridStepY = 5;
        c.report.refreshView();
        const QImage editor = c.report.grab().toImage();
        QVERIFY(countColour(editor, kOutline, editor.rect(), 6) > 100);
        // The grid's columns along a row through the page between the two elements.
        const QPoint origin = c.report.pageOrigin().toPoint() + c.report.viewport()->pos();
        // Row 73 lies between the elements, which end at 65 and begin at 75, and is not a multiple
        // of 10, so no horizontal grid line runs along it. A horizontal line would make each
        // column match.
        auto gridColumns = [&origin](const QImage &image) {
            QList<int> columns;
            for (int x = origin.x() + 20; x < origin.x() + 130; ++x) {
                if (near(image.pixelColor(x, origin.y() + 73), kGrid, 12))
                    columns << x - origin.x();
            }
            return columns;
        };
        const QList<int> columns = gridColumns(editor);
        // Steps of 5 drawn at twice their size put a column at every tenth pixel, about 11 within
        // the 110 scanned. Requiring 8 keeps the spacing loop below from passing on an empty list.
        QVERIFY2(columns.size() >= 8, qPrintable(QString::number(columns.size())));
        for (int i = 1; i < columns.size(); ++i)
            QCOMPARE(columns.at(i) - columns.at(i - 1), 10);

        // Half-unit steps would put lines one pixel apart and fill the page with grey, so no grid
        // is expected at all.
        c.report.gridStepX = c.report.gridStepY = 0.5;
        c.report.refreshView();
        QCOMPARE(gridColumns(c.report.grab().toImage()), QList<int>());
    }

    // A viewport of a list of 20,000 cards draws only the cards it shows.
    void viewportDrawsOnlyVisibleCards()
    {
        CardCollection c;
        viewItemDelegate delegate(&c.env.store);
        viewListModel model;
        for (int i = 0; i < 20000; ++i)
            model.items << c.card(i % 3);
        QListView view;
        view.setViewMode(QListView::IconMode);
        view.setMovement(QListView::Static);
        view.setResizeMode(QListView::Adjust);
        view.setSpacing(2);
        view.setUniformItemSizes(true);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.scrollTo(model.index(10000, 0));
        // Pending layout and paint events have to run before the counter is reset, otherwise their
        // cards would be added to the count.
        QCoreApplication::processEvents();

        delegate.widget->renderCount = 0;
        QImage img(view.viewport()->size(), QImage::Format_ARGB32);
        view.viewport()->render(&img);
        int meeting = 0;
        for (int row = 0; row < model.rowCount(); ++row)
            meeting += view.visualRect(model.index(row, 0)).intersects(view.viewport()->rect()) ? 1 : 0;
        // Equality alone would also hold for a view that shows nothing, so several cards have to
        // be visible. The exact match then rules out hidden cards being drawn and visible cards
        // being drawn twice.
        QVERIFY(meeting > 6);
        QCOMPARE(delegate.widget->renderCount, meeting);
    }
};

ZT_TEST_WIDGETS_MAIN(TestCardList)
#include "tst_cardlist.moc"
