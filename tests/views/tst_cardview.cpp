/*
 * Tests the pane that shows a collection's items as cards beside its grid. The path under test
 * starts with card settings and template bytes in the document and item ids in column 0 of the
 * grid; updateThumbs() turns them into a template editor, a shared card size and scale, and a
 * model of cards that the list view paints. Other tests cover storing scales, repainting when
 * background thumbnails arrive, keyboard handling and the scale pop-up. The grid has to be filled
 * before updateThumbs() is called, since the cards are read from its rows.
 */
#include <QtTest>

#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "CDataGrid.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CMenu.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CStorage.h"
#include "DocumentEnv.h"
#include "GridRoles.h"
#include "PixLabel.h"
#include "ZtTestEnvironment.h"
#include "viewItemDelegate.h"
#include "viewListItemData.h"
#include "viewListModel.h"

#include <QBuffer>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <memory>

using D = CDataFile;

namespace {

// A collection of stamps with a title and a country field, opened (it has a file name), and a
// pane whose grid lists the stamps as the controller's fill does: column 0 carries the item id.
struct CardFixture
{
    // Declaration order matters: the pane is given pointers to the store, settings, document and
    // search element, so it comes last and is destroyed first. The document likewise goes before
    // the store and settings it was built on.
    CAppSettings settings;
    CStorage store{nullptr, CStorage::sImageSettings()};
    D doc{&store, &settings};
    D::sFormulaElement search;
    QStringList titles;
    std::unique_ptr<CListWidget> pane;

    CardFixture() : titles{"Penny Black", "Inverted Jenny", "Blue Mauritius", "Basel Dove"}
    {
        // The pixel sizes and positions expected by the tests are those at a UI scale of 1.
        settings.uiScale = 1.0;
        for (const char *key : {"title", "country"}) {
            D::sheaderdata h;
            h.type = D::FT_STRING;
            h.key = QString::fromLatin1(key);
            h.caption = h.key;
            doc.doc.docHeader.append(h);
        }
        // The template record was created before the two header fields were appended. Its field
        // nodes are dropped and built again so that they match the header, as those of the records
        // added below do.
        doc.deleteRecordFields(doc.doc.templateRecord);
        doc.initRecordFields(doc.doc.templateRecord);
        for (const QString &t : titles) {
            auto *r = new D::slinedata;
            doc.initRecordFields(r);
            r->setStringValue(0, t, D::FT_STRING);
            r->setStringValue(1, QStringLiteral("of ") + t, D::FT_STRING);
            doc.doc.records.append(r);
        }
        doc.setCurrentFolder(QStringLiteral("/collections"));
        doc.setCurrentFileName(QStringLiteral("cards.znt"));
        doc.updateDocumentState();
        // Created last, so that the pane is built over a document that already has its header,
        // records and file name.
        pane = std::make_unique<CListWidget>(&store, &settings, &doc, &search);
    }

    int idOf(int record) const { return doc.doc.records.at(record)->id; }

    // Grid rows showing the given records in this order.
    void listRecords(const QList<int> &records)
    {
        // This sets the grid back to a single column, so a test that needs the thumbnail column
        // has to raise the column count after calling listRecords(), not before. The grid takes
        // ownership of the cells passed to setItem().
        CDataGrid *grid = pane->dataGrid;
        grid->setColumnCount(1);
        grid->setRowCount(records.size());
        for (int row = 0; row < records.size(); ++row) {
            auto *cell = new QTableWidgetItem(titles.at(records.at(row)));
            cell->setData(GridRoles::ItemId, idOf(records.at(row)));
            grid->setItem(row, 0, cell);
        }
    }

    // Gives record positions, not item ids, so a result can be compared directly with the list
    // passed to listRecords().
    QList<int> cardRecords() const
    {
        QList<int> out;
        for (const viewListItemData *card : pane->model()->items)
            out << card->recordIndex;
        return out;
    }
};

// A card template of one page of `size`, written as the document stores its card templates.
QByteArray templateBytes(D *doc, const QSizeF &size, const QString &title)
{
    // The editor is a temporary one used just to produce bytes. QDataStream encodes Qt types
    // according to its version, so pinning the version keeps the bytes independent of the Qt the
    // test is built with, and templateChoice() needs the pane to read them back under the title
    // given here.
    CReportPE editor(doc, nullptr);
    editor.newReport();
    editor.currentPage()->setSize(size);
    editor.title = title;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_6);
    editor.save(out);
    return bytes;
}

// How templateChoice() prepares the stored bytes: intact, replaced by unrelated text, or cut to
// half their length. The data table carries the value as an int, so no metatype has to be declared
// for it.
enum TemplateKind { Good, NotATemplate, CutShort };

// Counts the paints of a widget, each numbered in one sequence with the events noted beside it.
struct PaintLog : QObject
{
    // Paints and noted events draw from this one counter, so comparing two numbers tells which
    // came later. With a paint numbered 0, arrivals 1 and 2 and a paint 3, lastPaint is 3 and the
    // last arrival 2, so the view was painted after the final arrival. A value of -1 means that
    // nothing has been seen yet.
    int next = 0;
    int lastPaint = -1;
    int note() { return next++; }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            lastPaint = note();
        // Returning false passes the event on; true would swallow the paint and leave the watched
        // widget undrawn.
        return false;
    }
};

} // namespace

// Each test builds its own fixture, so none relies on what another left behind. A function ending
// in _data supplies the rows for the test of the same name, which runs once per row.
class TestCardView : public QObject
{
    Q_OBJECT

private slots:
    // Which template the cards are drawn from, the card size it gives and the scale they
    // start at.
    void templateChoice_data()
    {
        QTest::addColumn<QStringList>("cardSettings");
        QTest::addColumn<int>("templates");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("card");
        QTest::addColumn<int>("percent");

        // Unscaled card sizes: the built-in card comes from a page of 150 x 150. The scale is not
        // part of them and is checked separately as a percentage.
        const QSize builtIn(112, 112);
        const QSize wide(224, 149); // a 300 x 200 page
        QTest::newRow("empty settings: the built-in card") << QStringList() << 0 << int(Good) << "Cards" << builtIn
                                                            << 100;
        QTest::newRow("template 0 at 150 %") << QStringList{"0", "100[,]150"} << 1 << int(Good) << "Wide" << wide
                                             << 150;
        QTest::newRow("index 5 of two templates: the built-in card")
            << QStringList{"5"} << 2 << int(Good) << "Cards" << builtIn << 100;
        QTest::newRow("-1 with a scale for the built-in card")
            << QStringList{"-1", "120[,]150"} << 1 << int(Good) << "Cards" << builtIn << 120;
        QTest::newRow("a damaged index names no template")
            << QStringList{"first", "130[,]150"} << 1 << int(Good) << "Cards" << builtIn << 130;
        QTest::newRow("a stored scale beyond the slider is held at its end")
            << QStringList{"0", "100[,]900"} << 1 << int(Good) << "Wide" << wide << 400;
        // A template that cannot be read changes what is drawn, not which scale is used. The
        // stored index is still 0, so the cards start at template 0's 150 % and not at the
        // built-in card's 100 %. The same holds for the stream cut short below.
        QTest::newRow("not a template stream: the built-in card")
            << QStringList{"0", "100[,]150"} << 1 << int(NotATemplate) << "Cards" << builtIn << 150;
        QTest::newRow("a template stream cut short: the built-in card")
            << QStringList{"0", "100[,]150"} << 1 << int(CutShort) << "Cards" << builtIn << 150;
    }

    // The title identifies the template that was really loaded: "Wide" is written by
    // templateBytes(), while "Cards" is the title of the built-in card. The slider, its label and
    // the shared scale are checked together because updateThumbs() has to leave all three in
    // agreement.
    void templateChoice()
    {
        QFETCH(QStringList, cardSettings);
        QFETCH(int, templates);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QSize, card);
        QFETCH(int, percent);

        CardFixture f;
        for (int i = 0; i < templates; ++i) {
            QByteArray bytes = templateBytes(&f.doc, QSizeF(300, 200), QStringLiteral("Wide"));
            if (kind == NotATemplate)
                bytes = QByteArray("a stamp, not a card template").repeated(4);
            else if (kind == CutShort)
                bytes.truncate(bytes.size() / 2);
            f.doc.doc.cardTemplates << bytes;
        }
        f.doc.doc.cardSettings = cardSettings;
        f.listRecords({0, 1});

        f.pane->updateThumbs(&f.doc);

        // The pane loads the chosen template into the editor inside its holder window. The holder
        // stays hidden, as it serves to draw the cards and not to be seen.
        CReportPE *editor = f.pane->templateHolder()->body->view;
        QCOMPARE(editor->title, title);
        QCOMPARE(QSize(*f.pane->cardWidth, *f.pane->cardHeight), card);
        QCOMPARE(f.pane->cardScaleSlider->value(), percent);
        QCOMPARE(f.pane->cardScaleLabel->text(), QString::number(percent) + "%");
        QCOMPARE(*f.pane->cardScale, percent / 100.0);
        QVERIFY(f.pane->templateHolder()->isHidden());
        // Each card is drawn at the shared size and scale.
        const QModelIndex first = f.pane->model()->index(0, 0);
        // The scaled size is cut to whole pixels, not rounded. For the wide card at 150 %, 224 *
        // 1.5 gives 336 and 149 * 1.5 = 223.5 gives 223.
        QCOMPARE(f.pane->cardDelegate()->sizeHint(QStyleOptionViewItem(), first),
                 QSize(int(card.width() * percent / 100.0), int(card.height() * percent / 100.0)));
        // The settings are only read.
        QCOMPARE(f.doc.doc.cardSettings, cardSettings);

        if (title != QLatin1String("Cards"))
            return;
        // The built-in card: the second field as a heading over the first, centred below it.
        CREPage *page = editor->currentPage();
        QCOMPARE(page->pageSize(), QSizeF(150, 150));
        QCOMPARE(page->items.size(), 2);
        CREPageItem *heading = page->items.at(0)->partner;
        CREPageItem *name = page->items.at(1)->partner;
        QCOMPARE(heading->key, QStringLiteral("country"));
        QCOMPARE(heading->alignment, 1);
        QCOMPARE(name->key, QStringLiteral("title"));
        QCOMPARE(name->alignment, 4);
        // Placed 2 and 60 view pixels from the page's corner, at the editor's zoom of 0.75.
        QCOMPARE(page->items.at(0)->mappedRect(), QRectF(2 / 0.75, 2 / 0.75, 144, 75));
        // In page units the heading starts at 2 / 0.75 = 2.67 and ends at 77.67, and the title
        // starts at 60 / 0.75 = 80 and ends at 140. The two therefore don't overlap, and both fit
        // in the page height of 150.
        QCOMPARE(page->items.at(1)->mappedRect(), QRectF(2 / 0.75, 60 / 0.75, 144, 60));
    }

    // The second settings entry is a list of percentages joined by "[,]", with the built-in card
    // first and template n at position n + 1. From "110[,]150", index -1 gives 110 and index 0
    // gives 150. Index -2, a position beyond the list and text that is not a number all fall back
    // to 100.
    void scaleFor_data()
    {
        QTest::addColumn<QStringList>("cardSettings");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("percent");

        QTest::newRow("no settings") << QStringList() << 0 << 100;
        QTest::newRow("no scale entry") << QStringList{"0"} << 0 << 100;
        QTest::newRow("template 0") << QStringList{"0", "110[,]150"} << 0 << 150;
        QTest::newRow("the built-in card") << QStringList{"0", "110[,]150"} << -1 << 110;
        QTest::newRow("empty settings' index") << QStringList{"0", "110[,]150"} << -2 << 100;
        QTest::newRow("beyond the list") << QStringList{"0", "110[,]150"} << 1 << 100;
        QTest::newRow("not a number") << QStringList{"0", "110[,]big"} << 0 << 100;
    }

    void scaleFor()
    {
        QFETCH(QStringList, cardSettings);
        QFETCH(int, index);
        QFETCH(int, percent);
        CardFixture f;
        f.doc.doc.cardSettings = cardSettings;
        // The document holds no templates here, so the lookup has to work from the settings text
        // alone: index 0 yields 150 although there is no template 0.
        QCOMPARE(CListWidget::cardScaleFor(index, &f.doc), percent);
    }

    void storeScale_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("templates");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QStringList>("after");

        // With two templates the list needs three entries. "100" is first filled up to
        // "100[,]100[,]100", then position 1 + 1 is set to 130, which leaves the built-in card and
        // template 0 at 100.
        QTest::newRow("130 % for template 1")
            << QStringList{"1", "100"} << 2 << 1 << 130 << QStringList{"1", "100[,]100[,]130"};
        QTest::newRow("empty settings: filled out, nothing stored")
            << QStringList() << 2 << -2 << 150 << QStringList{"-1", "100[,]100[,]100"};
        QTest::newRow("then the built-in card's scale")
            << QStringList{"-1", "100[,]100[,]100"} << 2 << -1 << 150 << QStringList{"-1", "150[,]100[,]100"};
        QTest::newRow("no scale entry yet") << QStringList{"0"} << 1 << 0 << 80 << QStringList{"0", "100[,]80"};
        // One template needs just two entries, but the list is not shortened: 90 replaces the 110
        // at position 1 and the trailing 120 is kept.
        QTest::newRow("scales of removed templates stay")
            << QStringList{"0", "100[,]110[,]120"} << 1 << 0 << 90 << QStringList{"0", "100[,]90[,]120"};
    }

    void storeScale()
    {
        QFETCH(QStringList, before);
        QFETCH(int, templates);
        QFETCH(int, index);
        QFETCH(int, percent);
        QFETCH(QStringList, after);
        CardFixture f;
        // Placeholder bytes are enough, as the expected lists depend on how many templates there
        // are and not on what they contain.
        for (int i = 0; i < templates; ++i)
            f.doc.doc.cardTemplates << QByteArray("template");
        f.doc.doc.cardSettings = before;
        CListWidget::storeCardScale(index, percent, &f.doc);
        QCOMPARE(f.doc.doc.cardSettings, after);
        // Index -2 stands for no stored choice, so its 150 is not kept and reading it back would
        // give the default of 100.
        if (index >= -1)
            QCOMPARE(CListWidget::cardScaleFor(index, &f.doc), percent);
    }

    // One card per grid row in the grid's order, up to the first row that names no record.
    void cardsFollowGridRows_data()
    {
        QTest::addColumn<int>("badRow"); // how row 2 of five fails
        QTest::addColumn<QList<int>>("cards");

        // In the failing rows, records 0 and 2 still stand in the grid below the bad row with
        // valid ids. They get no cards because the build stops at the first failure instead of
        // skipping it.
        QTest::newRow("every row names a record") << 0 << QList<int>{3, 1, 0, 2};
        QTest::newRow("a row without a first cell") << 1 << QList<int>{3, 1};
        QTest::newRow("an id that is not a number") << 2 << QList<int>{3, 1};
        QTest::newRow("an id of no record") << 3 << QList<int>{3, 1};
    }

    void cardsFollowGridRows()
    {
        QFETCH(int, badRow);
        QFETCH(QList<int>, cards);

        CardFixture f;
        f.listRecords({3, 1, 0, 2});
        if (badRow) {
            CDataGrid *grid = f.pane->dataGrid;
            // The new row pushes the last two down, making five rows. Nothing more is done when
            // badRow is 1, which leaves row 2 without a cell. For 2 the cell has text but no
            // ItemId data, and for 3 the id is a number that matches no record.
            grid->insertRow(2);
            if (badRow == 2)
                grid->setItem(2, 0, new QTableWidgetItem(QStringLiteral("no id")));
            else if (badRow == 3) {
                auto *cell = new QTableWidgetItem(QStringLiteral("gone"));
                cell->setData(GridRoles::ItemId, 987654);
                grid->setItem(2, 0, cell);
            }
        }

        f.pane->updateThumbs(&f.doc);

        QCOMPARE(f.cardRecords(), cards);
        CReportPE *editor = f.pane->templateHolder()->body->view;
        for (int i = 0; i < cards.size(); ++i) {
            const viewListItemData *card = f.pane->model()->items.at(i);
            const int record = cards.at(i);
            QCOMPARE(card->itemId, f.idOf(record));
            QCOMPARE(card->firstFieldTexts, QStringList(f.titles.at(record)));
            // Stays empty although the records also have a country text, so a card built from this
            // grid carries just the title.
            QVERIFY(card->secondFieldTexts.isEmpty());
            QCOMPARE(card->iconSize, 70);
            // These compare pointers, not values. The cards share the pane's own width, height and
            // scale, which is how a later change of scale reaches them without a rebuild.
            QCOMPARE(card->cardWidth, f.pane->cardWidth);
            QCOMPARE(card->cardHeight, f.pane->cardHeight);
            QCOMPARE(card->cardScale, f.pane->cardScale);
            QCOMPARE(card->doc, &f.doc);
            QCOMPARE(card->loader, editor);
            QCOMPARE(card->fastSearch, &f.search);
        }
    }

    // A rebuild that stops early after a longer one: the view has exactly the new cards, and
    // painting it reads none of the old ones.
    void shorterRebuildResetsTheView()
    {
        CardFixture f;
        f.pane->resize(400, 300);
        // The card view starts hidden, so it has to be shown explicitly before it can lay out and
        // paint cards.
        f.pane->thumbview->show();
        f.pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.pane.get()));
        f.listRecords({0, 1, 2, 3});
        f.pane->updateThumbs(&f.doc);
        QCOMPARE(f.pane->thumbview->model()->rowCount(), 4);
        const QRect lastCard = f.pane->thumbview->visualRect(f.pane->model()->index(3, 0));
        QVERIFY(lastCard.isValid());
        // Makes the view paint all four cards once, so that it has really used them before the
        // rebuild takes them away.
        f.pane->thumbview->grab();

        // The grid deletes the cell it had at this place and takes the new one. Row 1 now has no
        // item id, so the rebuild ends after row 0 and leaves one card.
        f.pane->dataGrid->setItem(1, 0, new QTableWidgetItem(QStringLiteral("no id")));
        f.pane->updateThumbs(&f.doc);

        QCOMPARE(f.pane->model()->items.size(), 1);
        QCOMPARE(f.pane->thumbview->model()->rowCount(), 1);
        // Probes the spot where the fourth card was. An index found there would mean that the view
        // still works from its old layout.
        QVERIFY(!f.pane->thumbview->indexAt(lastCard.center()).isValid());
        const QImage painted = f.pane->thumbview->grab().toImage();
        QVERIFY(!painted.isNull());
        // A scale change reaches the one card left without a rebuild.
        *f.pane->cardScale = 2.0;
        // The view keeps the geometry of its last layout, so it is reset to ask the delegate for
        // sizes again. The built-in card's 112 pixels at a scale of 2 then give 224.
        f.pane->thumbview->reset();
        QCOMPARE(f.pane->thumbview->visualRect(f.pane->model()->index(0, 0)).size(), QSize(224, 224));
    }

    // An empty document keeps what the view shows; so does a missing document.
    void emptyDocumentChangesNothing()
    {
        CardFixture f;
        f.listRecords({0, 1});
        f.pane->updateThumbs(&f.doc);
        CReportCreatorWin *holder = f.pane->templateHolder();

        // Unlike the fixture's document, this one has no file name, fields or records. Both calls
        // must return without touching the template holder or the two cards already built.
        D closed(&f.store, &f.settings);
        f.pane->updateThumbs(&closed);
        f.pane->updateThumbs(nullptr);

        QCOMPARE(f.pane->templateHolder(), holder);
        QCOMPARE(f.cardRecords(), (QList<int>{0, 1}));
    }

    // Thumbnails a reading left to the background show in the cards and in the grid's thumbnail
    // column once they arrive, without anything else asking for a repaint.
    void arrivingThumbnailsArePainted_data()
    {
        QTest::addColumn<bool>("cards");
        QTest::newRow("cards") << true;
        QTest::newRow("grid") << false;
    }

    void arrivingThumbnailsArePainted()
    {
        QFETCH(bool, cards);
        QTemporaryDir root;
        CardFixture f;
        // The folders are set and created before addImage() runs, so the pictures go into the
        // temporary directory.
        f.store.imageSettings.setImagesPath(root.path() + "/images/");
        f.store.imageSettings.setCachePath(root.path() + "/cache/");
        QVERIFY(QDir().mkpath(root.path() + "/images") && QDir().mkpath(root.path() + "/cache"));
        QList<idNameImg> pictures;
        for (int r = 0; r < f.titles.size(); ++r) {
            QImage picture(200, 100, QImage::Format_RGB32);
            picture.fill(QColor(60 * r, 120, 200));
            pictures.append(f.store.addImage(picture, QString()));
        }
        f.listRecords({0, 1, 2, 3});
        // Raised after listRecords(), which sets the count to 1. The second column is the one
        // where the grid shows thumbnails.
        f.pane->dataGrid->setColumnCount(2);
        f.pane->updateThumbs(&f.doc);
        f.pane->thumbview->setVisible(cards);
        f.pane->dataGrid->setVisible(!cards);
        f.pane->resize(600, 400);
        f.pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.pane.get()));

        QWidget *viewport = cards ? f.pane->thumbview->viewport() : f.pane->dataGrid->viewport();
        PaintLog log;
        // Item views paint on their viewport, so a filter on the view itself would miss these
        // paints. It is installed after the pane is exposed, to watch what follows from the
        // thumbnails and not the first showing.
        viewport->installEventFilter(&log);
        int lastArrival = -1;
        // The log is the connection's context object and is destroyed before the fixture, so the
        // connection ends before the store goes and the lambda can't run on dead locals.
        connect(&f.store, &CStorage::recordThumbnailsChanged, &log, [&] { lastArrival = log.note(); });
        QList<QImage> icons;
        for (int r = 0; r < pictures.size(); ++r)
            f.store.loadThumbIcon(r, icons, 0, {pictures.at(r)}, false, true, -1);
        QVERIFY2(QTest::qWaitFor([&] { return f.store.pendingThumbnailCount() == 0; }, 10000),
                 "the thumbnails never came");
        // An empty queue does not yet mean a painted view, since a repaint is delivered later
        // through the event loop. This second wait needs a paint numbered after the last arrival.
        QVERIFY2(QTest::qWaitFor([&] { return log.lastPaint > lastArrival; }, 5000),
                 "the view was not painted after the thumbnails came");
        for (int r = 0; r < pictures.size(); ++r)
            QCOMPARE(f.store.readyThumbnails(r).size(), 1);
    }

    // Items of two pictures read from a collection file whose thumbnail size byte says 1, as the
    // shipped sample's does (the program's own saves write the row height there): the thumbnails
    // are made in the background, and once they have come both pictures of each item are drawn
    // in the grid and handed to the cards, as a new start after a save shows them.
    void everyPictureOfAReadItemIsDrawn()
    {
        DocumentEnv writer;
        // The header is cleared first so that the loop's fields land at known positions: the text
        // at 0, the image list at 1 and the icon at 2. Keys come from the size before appending,
        // which gives f0, f1 and f2.
        writer.doc.doc.docHeader = {};
        for (int type : {D::FT_STRING, D::FT_IMAGELIST, D::FT_ICON}) {
            D::sheaderdata h;
            h.type = type;
            h.key = QStringLiteral("f%1").arg(writer.doc.doc.docHeader.size());
            h.caption = h.key;
            writer.doc.doc.docHeader.append(h);
        }
        writer.doc.deleteRecordFields(writer.doc.doc.templateRecord);
        writer.doc.initRecordFields(writer.doc.doc.templateRecord);
        const int items = 3;
        for (int i = 0; i < items; ++i) {
            auto *r = new D::slinedata;
            writer.doc.initRecordFields(r);
            r->setStringValue(0, QStringLiteral("Stamp %1").arg(i), D::FT_STRING);
            QImage front(120, 100, QImage::Format_RGB32);
            // Two plain colours make the pictures distinguishable by counting pixels later: red
            // for the front, blue for the back.
            front.fill(Qt::red);
            QImage back(120, 100, QImage::Format_RGB32);
            back.fill(Qt::blue);
            r->setImageList(1, {writer.store.addImage(front, "Front"), writer.store.addImage(back, "Back")});
            writer.doc.doc.records.append(r);
        }
        writer.doc.doc.thumbSize = 1;
        writer.doc.updateDocumentState();
        QByteArray bytes;
        {
            // The block ends the stream and the buffer before the bytes are used again. The block
            // for reading does the same.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QDataStream out(&buffer);
            QVERIFY(writer.doc.save(out, writer.folder(), writer.filePath()));
        }

        DocumentEnv reader;
        {
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::ReadOnly);
            QDataStream in(&buffer);
            // The reader is given the writer's folder and path because the pictures were stored
            // through the writer, which stays alive for the whole test.
            QCOMPARE(reader.doc.load(in, writer.folder(), writer.filePath()), int(D::LOAD_OK));
        }
        // Confirms that loading left work to the background. Without pending thumbnails the waits
        // below would not exercise the repaint this test is about.
        QVERIFY2(reader.store.pendingThumbnailCount() > 0, "the reading made the thumbnails itself");
        D::sFormulaElement search;
        CListWidget pane(&reader.store, &reader.settings, &reader.doc, &search);
        CDataGrid *grid = pane.dataGrid;
        grid->setColumnCount(2);
        grid->setRowCount(items);
        for (int row = 0; row < items; ++row) {
            auto *cell = new QTableWidgetItem(QStringLiteral("Stamp %1").arg(row));
            cell->setData(GridRoles::ItemId, reader.doc.doc.records.at(row)->id);
            grid->setItem(row, 0, cell);
            grid->setRowHeight(row, 50);
        }
        grid->setColumnWidth(1, 200);
        pane.resize(600, 400);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));

        PaintLog log;
        grid->viewport()->installEventFilter(&log);
        int lastArrival = -1;
        connect(&reader.store, &CStorage::recordThumbnailsChanged, &log, [&] { lastArrival = log.note(); });
        QVERIFY2(QTest::qWaitFor([&] { return reader.store.pendingThumbnailCount() == 0; }, 10000),
                 "the thumbnails never came");
        QVERIFY2(QTest::qWaitFor([&] { return log.lastPaint > lastArrival; }, 5000),
                 "the grid was not painted after the thumbnails came");

        const QImage shown = grid->viewport()->grab().toImage();
        for (int row = 0; row < items; ++row) {
            // visualRect() is in viewport coordinates and the grab is of the viewport, so the
            // rectangle can be used directly for reading pixels.
            const QRect cell = grid->visualRect(grid->model()->index(row, 1));
            int red = 0;
            int blue = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y) {
                for (int x = cell.left(); x <= cell.right(); ++x) {
                    const QColor c = shown.pixelColor(x, y);
                    // The limits accept strongly coloured pixels and leave out background, text
                    // and blended edges. More than 50 of each colour are required, so a cell that
                    // shows one picture of the two fails.
                    red += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
                    blue += c.blue() > 200 && c.red() < 60 && c.green() < 60 ? 1 : 0;
                }
            }
            QVERIFY2(red > 50 && blue > 50,
                     qPrintable(QStringLiteral("row %1 shows %2 red and %3 blue pixels").arg(row).arg(red).arg(blue)));
            // The cards read the same thumbnails.
            QCOMPARE(reader.store.readyThumbnails(row, QSize(60, 60)).size(), 2);
        }
    }

    void cardViewSettings()
    {
        CardFixture f;
        CListView *view = f.pane->thumbview;
        QVERIFY(view->isHidden());
        QCOMPARE(view->movement(), QListView::Static);
        QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(view->viewMode(), QListView::IconMode);
        QCOMPARE(view->resizeMode(), QListView::Adjust);
        QCOMPARE(view->spacing(), 2);
        QCOMPARE(view->contextMenuPolicy(), Qt::CustomContextMenu);
        // Uniform sizes let the view ask for one size and use it for all items, which fits cards
        // that share a single width, height and scale.
        QVERIFY(view->uniformItemSizes());
        QCOMPARE(view->itemDelegate(), f.pane->cardDelegate());
        QCOMPARE(view->model(), f.pane->model());
        f.pane->resize(300, 200);
        f.pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.pane.get()));
        // The card view is still hidden at this point, so the pane must place it even while it is
        // not the one being shown.
        QCOMPARE(view->geometry(), QRect(0, 7, 300, 194));
    }

    // The controller handles the whole selection once, at the end of a select-all.
    void selectAllIsBracketed()
    {
        CardFixture f;
        f.listRecords({0, 1, 2});
        f.pane->updateThumbs(&f.doc);
        CListView *view = f.pane->thumbview;
        QList<int> selectedAt;
        connect(view, &CListView::signalSelectAllStart, this,
                [&] { selectedAt << view->selectionModel()->selectedIndexes().size(); });
        connect(view, &CListView::signalSelectAllEnd, this,
                [&] { selectedAt << view->selectionModel()->selectedIndexes().size(); });
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        // Nothing is selected at the start signal and all three cards are at the end signal, so a
        // listener can ignore the changes in between and act once.
        QCOMPARE(selectedAt, (QList<int>{0, 3}));
    }

    // Enter while the cards are shown opens the grid's last selected item.
    void enterInCardMode_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<int>>("selectedRows");
        QTest::addColumn<int>("opened"); // -1: nothing

        QTest::newRow("Return, two rows") << int(Qt::Key_Return) << QList<int>{0, 2} << 2;
        QTest::newRow("Enter, one row") << int(Qt::Key_Enter) << QList<int>{1} << 1;
        QTest::newRow("nothing selected") << int(Qt::Key_Return) << QList<int>() << -1;
    }

    void enterInCardMode()
    {
        QFETCH(int, key);
        QFETCH(QList<int>, selectedRows);
        QFETCH(int, opened);

        CardFixture f;
        f.listRecords({0, 1, 2});
        f.pane->updateThumbs(&f.doc);
        CDataGrid *grid = f.pane->dataGrid;
        // In this mode each selectRow() adds to the selection, so rows 0 and 2 both stay selected
        // instead of the second replacing the first.
        grid->setSelectionMode(QAbstractItemView::MultiSelection);
        for (int row : selectedRows)
            grid->selectRow(row);
        grid->hide();
        f.pane->thumbview->show();
        f.pane->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.pane.get()));
        QList<QTableWidgetItem *> openedItems;
        // Enter on the cards is expected to come out as the grid's own double-click signal,
        // carrying the cell in column 0 of the row. The hidden grid keeps its selection and still
        // decides what is opened.
        connect(grid, &QTableWidget::itemDoubleClicked, this, [&](QTableWidgetItem *item) { openedItems << item; });

        QTest::keyClick(f.pane->thumbview, Qt::Key(key));

        if (opened < 0)
            QVERIFY(openedItems.isEmpty());
        else
            QCOMPARE(openedItems, QList<QTableWidgetItem *>{grid->item(opened, 0)});
    }

    // The card-scale pop-up: its own slider and label, the arrow at 100 %, under the ribbon's
    // card button.
    void cardScalePopup()
    {
        CardFixture f;
        QWidget ribbon;
        ribbon.setGeometry(40, 30, 300, 80);
        auto *cardButton = new AweasomePushButton(&ribbon, 0, Qt::black, 1.0, false, false);
        cardButton->setGeometry(20, 10, 40, 60);
        ribbon.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ribbon));
        // The second anchor is the button the card pop-up is placed by. The first stays null, even
        // when the grid's pop-up is opened below.
        f.pane->setScaleAnchors(nullptr, cardButton);

        f.pane->slotPopupScaleThumbs();

        CMenu *popup = f.pane->scalePopup();
        QTRY_VERIFY(popup->isShown());
        // Both pop-ups use the same container, so the slider and label not in use have to be
        // hidden. isVisibleTo() looks at visibility relative to the container and does not depend
        // on the pop-up being on screen.
        QVERIFY(f.pane->cardScaleSlider->isVisibleTo(f.pane->sliderContainer));
        QVERIFY(f.pane->cardScaleLabel->isVisibleTo(f.pane->sliderContainer));
        QVERIFY(!f.pane->rowHeightSlider->isVisibleTo(f.pane->sliderContainer));
        QVERIFY(!f.pane->rowHeightLabel->isVisibleTo(f.pane->sliderContainer));
        QCOMPARE(popup->size(), QSize(150, 31));
        // int(60 * 0.7) + 19 is 42 + 19 = 61, so the pop-up starts just under the 60-pixel-high
        // button, aligned with its left edge.
        QCOMPARE(popup->pos(), cardButton->mapToGlobal(QPoint(0, int(60 * 0.7) + 19)));
        // Images of different formats don't compare as equal, and a pixmap may hold its data in
        // another one, so it is converted before the comparison.
        QCOMPARE(f.pane->sliderContainer->pixmap(Qt::ReturnByValue).toImage().convertToFormat(QImage::Format_ARGB32),
                 f.pane->arrowPicture());

        // Back to the grid's pop-up: the arrow goes.
        popup->hide();
        f.pane->slotPopupScaleGrid();
        QVERIFY(!f.pane->cardScaleSlider->isVisibleTo(f.pane->sliderContainer));
        QVERIFY(f.pane->sliderContainer->pixmap(Qt::ReturnByValue).isNull());
        popup->hide();
    }

    // The arrow: a shaft from y 5 and a head onto a base line 5 pixels above the bottom.
    void arrowPicture_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<bool>("drawn");

        // Drawn points are paired with empty neighbours to pin the outline. The left side of the
        // head moves out one pixel per row: x is 26 at y 23, 25 at y 24, 24 at y 25, and the base
        // line begins at 23 in row 26.
        QTest::newRow("shaft top") << QPoint(28, 5) << true;
        QTest::newRow("shaft, second line") << QPoint(27, 15) << true;
        QTest::newRow("above the shaft") << QPoint(28, 4) << false;
        QTest::newRow("head, inner") << QPoint(26, 23) << true;
        QTest::newRow("head, outer") << QPoint(25, 24) << true;
        QTest::newRow("head tip") << QPoint(24, 25) << true;
        QTest::newRow("beside the head") << QPoint(24, 24) << false;
        QTest::newRow("base line, left end") << QPoint(23, 26) << true;
        QTest::newRow("base line, right end") << QPoint(32, 26) << true;
        QTest::newRow("beyond the base line") << QPoint(33, 26) << false;
        QTest::newRow("below the base line") << QPoint(28, 27) << false;
    }

    void arrowPicture()
    {
        QFETCH(QPoint, at);
        QFETCH(bool, drawn);
        CardFixture f;
        const QImage &arrow = f.pane->arrowPicture();
        QCOMPARE(arrow.size(), QSize(150, 31));
        // Alpha is compared too: pixels outside the arrow must be fully transparent, so the
        // pop-up's background shows through.
        QCOMPARE(arrow.pixelColor(at), drawn ? QColor(Qt::black) : QColor(0, 0, 0, 0));
    }
};

ZT_TEST_WIDGETS_MAIN(TestCardView)
#include "tst_cardview.moc"
