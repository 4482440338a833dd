#include <QtTest>

#include "AweasomeComboBox.h"
#include "AweasomeTableWidget.h"
#include "AweasomeTreeWidget.h"
#include "CDrawMode.h"
#include "CPWItem.h"
#include "CPropertiesWidget.h"
#include "CreatorScene.h"
#include "DocumentEnv.h"
#include "ZtTestEnvironment.h"

#include <QPainter>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

CDataFile::sheaderdata field(int type, const QString &caption, const QString &key)
{
    CDataFile::sheaderdata f;
    f.type = type;
    f.caption = caption;
    f.key = key;
    return f;
}

const QPoint kMiddle(200, 200);

// The element dropped from the tool box entry `text`, as its content item. "static image" places
// a picture directly (the tool box entry would ask for a file), "alt label" is the field name
// that Alt adds above the field, "block" a reference to a new block.
CREPageItem *addElement(CreatorScene &s, const QString &text, QPoint at = kMiddle)
{
    CReportCreator *c = s.c;
    if (text == QLatin1String("static image")) {
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        return c->view->addImageItem(picture, at);
    }
    if (text == QLatin1String("block")) {
        CREPage *block = c->view->blocks.value(0);
        if (!block) {
            block = c->view->addBlock(QSizeF(300, 200), QStringLiteral("B"));
            c->refreshPanels();
        }
        return s.placeBlock(block, at);
    }
    const bool alt = text == QLatin1String("alt label");
    const QString entry = alt ? QStringLiteral("Country") : text;
    for (QTreeWidgetItem *item : qAsConst(c->toolItems)) {
        if (item->text(0) != entry)
            continue;
        c->toolBox->clearSelection();
        item->setSelected(true);
        c->altHeld = alt;
        c->OnAddField(at);
        c->altHeld = false;
        return s.page()->items.last()->partner;
    }
    return nullptr;
}

void select(CreatorScene &s, const QList<CREPageItem *> &contents)
{
    s.page()->clearSelection();
    for (CREPageItem *content : contents)
        content->frameItem->setSelected(true);
    emit s.view()->selectionChanged();
}

QList<CPWItem *> rows(CreatorScene &s)
{
    return s.c->propertiesWidget->items;
}

QStringList labels(CreatorScene &s)
{
    QStringList names;
    for (const CPWItem *row : rows(s))
        names << row->name;
    return names;
}

// The user picks entry `entry` in the choice or alignment editor of row `r`.
void choose(CreatorScene &s, int r, int entry)
{
    CPWItem *row = rows(s).at(r);
    QVERIFY(row->combo);
    if (row->combo->currentIndex() == entry)
        s.c->propertiesWidget->OnItemsActions(row);
    else
        row->combo->setCurrentIndex(entry);
}

// Row `r` given `colour` as its colour dialog gives it, then the table reports the change.
void setColour(CreatorScene &s, int r, const QColor &colour)
{
    rows(s).at(r)->color = colour;
    s.c->propertiesWidget->OnItemsChanged(nullptr);
}

// The page drawn as printed at one pixel a page unit, without the editor's outlines.
QImage drawnPage(CreatorScene &s)
{
    s.view()->drawMode->boundaries = false;
    QImage paper(s.page()->pageSize().toSize(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    s.page()->draw(&painter, s.view()->drawMode, s.view()->style, true, false);
    return paper;
}

// Whether red ink lies at or next to `at`; the page draws smoothed, so a one-unit line is
// spread over two pixels, each of it only partly red.
bool redNear(const QImage &image, QPoint at)
{
    for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
            const QColor c = image.pixelColor(at + QPoint(dx, dy));
            if (c.red() - c.green() > 60 && c.red() - c.blue() > 60)
                return true;
        }
    }
    return false;
}

const QStringList kFrameRows{"Frame", "Frame Color"};

} // namespace

class TestPropertySheet : public QObject
{
    Q_OBJECT

    DocumentEnv env;

private slots:
    void init()
    {
        env.doc.doc.docHeader = {field(CDataFile::FT_NUMBER, "Price", "price"),
                                 field(CDataFile::FT_AUTHORS, "Authors", "authors"),
                                 field(CDataFile::FT_IMAGELIST, "Pictures", "pics"),
                                 field(CDataFile::FT_ICON, "Thumb", "thumb"),
                                 field(CDataFile::FT_RATING, "Stars", "stars"),
                                 field(CDataFile::FT_STRING, "Country", "country")};
    }

    void rowsPerElement_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QStringList>("expected");
        const QStringList styled{"Color", "Font", "Alignement", "Frame", "Frame Color"};
        QTest::newRow("static text") << 0 << "Text" << (QStringList{"Text", "Color", "Font"} + kFrameRows);
        QTest::newRow("image list") << 0 << "Pictures" << QStringList{"Image #", "Alignement", "Fit to"};
        QTest::newRow("icon") << 1 << "Thumb" << QStringList{"Alignement", "Image #"};
        QTest::newRow("static image") << 0 << "static image" << QStringList();
        QTest::newRow("block reference") << 0 << "block" << (QStringList{"Order #"} + kFrameRows);
        QTest::newRow("barcode") << 0 << "Bar Code"
                                 << QStringList{"Field", "Bar code", "Text", "Color", "Alignement"};
        QTest::newRow("field value") << 0 << "Country" << (styled + QStringList{"Field"});
        QTest::newRow("rating value") << 0 << "Stars" << (styled + QStringList{"Field"});
        QTest::newRow("date") << 0 << "Date" << styled;
        QTest::newRow("page number") << 0 << "Page number" << styled;
        QTest::newRow("field name (Alt)") << 0 << "alt label" << styled;
    }
    void rowsPerElement()
    {
        QFETCH(int, mode);
        QFETCH(QString, element);
        QFETCH(QStringList, expected);
        CreatorScene s(&env.doc, &env.settings, mode);
        CREPageItem *content = addElement(s, element);
        QVERIFY(content);
        select(s, {content});
        QCOMPARE(labels(s), expected);
        QCOMPARE(s.c->propertiesWidget->table->rowCount(), expected.size());
        // The selection buttons follow the one selected element.
        QVERIFY(s.c->deleteButton->isEnabled());
    }

    void choicesAndInitialEntries_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("key"); // given to the element before it is selected; "-" keeps its own
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<int>("index");
        QStringList pictures;
        for (int i = 1; i <= 29; ++i)
            pictures << QString::number(i);
        QTest::newRow("image list") << 0 << "Pictures" << "-" << 0 << pictures << 0;
        QTest::newRow("icon") << 1 << "Thumb" << "-" << 1 << QStringList{"All", "1", "2", "3"} << 0;
        QTest::newRow("barcode without key") << 0 << "Bar Code" << "" << 0 << QStringList{"some text", "Price", "Country"}
                                             << 0;
        QTest::newRow("barcode on country") << 0 << "Bar Code" << "country" << 0
                                            << QStringList{"some text", "Price", "Country"} << 2;
        // Rating fields may be shown as values, never encoded.
        QTest::newRow("value on stars") << 0 << "Country" << "stars" << 5 << QStringList{"Price", "Stars", "Country"}
                                        << 1;
        QTest::newRow("value, key not listed") << 0 << "Country" << "authors" << 5
                                               << QStringList{"Price", "Stars", "Country"} << 0;
        // The positions after the fields stand for the variables; the table shows the first field.
        QTest::newRow("value, #dbname key") << 0 << "Country" << "#dbname" << 5
                                            << QStringList{"Price", "Stars", "Country"} << 6;
        QTest::newRow("frame none") << 0 << "Text" << "-" << 3 << QStringList{"None", "Solid"} << 0;
    }
    void choicesAndInitialEntries()
    {
        QFETCH(int, mode);
        QFETCH(QString, element);
        QFETCH(QString, key);
        QFETCH(int, row);
        QFETCH(QStringList, choices);
        QFETCH(int, index);
        CreatorScene s(&env.doc, &env.settings, mode);
        CREPageItem *content = addElement(s, element);
        QVERIFY(content);
        if (key != QLatin1String("-"))
            content->key = key;
        select(s, {content});
        QCOMPARE(rows(s).at(row)->choices, choices);
        QCOMPARE(rows(s).at(row)->index, index);
        QCOMPARE(rows(s).at(row)->combo->currentIndex(), index < choices.size() ? index : 0);
    }

    void staticTextSetsItsProperties()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *content = addElement(s, "Text");
        select(s, {content});
        s.c->propertiesWidget->table->item(0, 1)->setText(QStringLiteral("Hello"));
        QCOMPARE(content->displayText(), QStringLiteral("Hello"));
        // The font dialog shows the element's own text.
        QCOMPARE(rows(s).at(2)->value, QStringLiteral("Text"));
        setColour(s, 4, QColor(255, 0, 0));
        choose(s, 3, 1);
        QCOMPARE(content->frameStyle, 1);
        QCOMPARE(content->frameColor, QColor(255, 0, 0));

        // A solid frame is drawn in its colour around the element.
        const QRect area = content->frameItem->mappedRect().toRect();
        const QPoint onLeftEdge(area.left(), area.center().y());
        QVERIFY(redNear(drawnPage(s), onLeftEdge));
        choose(s, 3, 0);
        QVERIFY(!redNear(drawnPage(s), onLeftEdge));
    }

    void fieldChoiceRebindsAndRebuilds()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *content = addElement(s, "Stars");
        select(s, {content});
        QCOMPARE(rows(s).at(5)->index, 1);
        QCOMPARE(rows(s).at(5)->combo->currentText(), QStringLiteral("Stars"));
        const QList<CPWItem *> before = rows(s);
        // Chosen from inside the editor's own signal; the table must survive its rows being replaced.
        choose(s, 5, 0);
        QCOMPARE(content->key, QStringLiteral("price"));
        QCOMPARE(content->displayText(), QStringLiteral("Price"));
        QCOMPARE(content->kind, int(REKindField));
        QVERIFY(rows(s) != before);
        QCOMPARE(rows(s).size(), 6);
        QCOMPARE(rows(s).at(5)->index, 0);
        QTest::qWait(0); // the replaced rows are released now
        QCOMPARE(rows(s).at(5)->combo->currentText(), QStringLiteral("Price"));
    }

    void unlistedKeyTakesTheFirstFieldOnAnyChange()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *content = addElement(s, "Country");
        content->key = QStringLiteral("authors");
        select(s, {content});
        QCOMPARE(rows(s).at(5)->combo->currentText(), QStringLiteral("Price"));
        setColour(s, 0, QColor(0, 128, 0));
        QCOMPARE(content->color, QColor(0, 128, 0));
        QCOMPARE(content->key, QStringLiteral("price"));
        QCOMPARE(content->displayText(), QStringLiteral("Price"));
    }

    // A field value holding a variable's key keeps that variable on the next change, and is
    // then shown as the variable: fixed, with its placeholder text.
    void variableKeyIsRestored_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("page number") << "#pagenumber" << "PAGE #";
        QTest::newRow("date") << "#date" << "DATE";
        QTest::newRow("db name") << "#dbname" << "DB NAME";
    }
    void variableKeyIsRestored()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *content = addElement(s, "Country");
        content->key = key;
        select(s, {content});
        setColour(s, 0, QColor(9, 9, 9));
        QCOMPARE(content->key, key);
        QCOMPARE(content->kind, int(REKindLabel));
        QVERIFY(content->fixedContent);
        QVERIFY(!content->literalText);
        QCOMPARE(content->displayText(), text);
        QCOMPARE(content->color, QColor(9, 9, 9));
    }

    // Without any listed field a field value has nothing to be bound to: it becomes typed text.
    void noListedFieldTurnsAValueIntoText()
    {
        env.doc.doc.docHeader = {field(CDataFile::FT_AUTHORS, "Authors", "authors")};
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *content = s.view()->addDataItem(QStringLiteral("Old value"), kMiddle, QSize(150, 25));
        content->key = QStringLiteral("gone");
        select(s, {content});
        QVERIFY(rows(s).at(5)->choices.isEmpty());
        setColour(s, 0, QColor(0, 0, 255));
        QCOMPARE(content->key, QStringLiteral("#text"));
        QCOMPARE(content->kind, int(REKindLabel));
        QVERIFY(content->literalText);
        QVERIFY(!content->fixedContent);
        QCOMPARE(content->displayText(), QStringLiteral("Old value"));
        // Now a static text, with its rows.
        QCOMPARE(labels(s), (QStringList{"Text", "Color", "Font"} + kFrameRows));
    }

    void barcodeFieldAndOwnText()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *content = addElement(s, "Bar Code");
        select(s, {content});
        choose(s, 0, 2);
        QCOMPARE(content->key, QStringLiteral("country"));
        choose(s, 1, 5);
        QCOMPARE(content->barcodeType, int(Ean13));
        s.c->propertiesWidget->table->item(2, 1)->setText(QStringLiteral("4006381333931"));
        QCOMPARE(content->displayText(), QStringLiteral("4006381333931"));
        QCOMPARE(content->key, QStringLiteral("country"));
        choose(s, 0, 0);
        QVERIFY(content->key.isEmpty());
        QCOMPARE(content->barcodeType, int(Ean13));
    }

    // A barcode of its own text grows until a module is a quarter of a millimetre wide (one
    // page unit), so that the symbol at the new element's size scans; a barcode of a field's
    // values keeps its size, and is marked where a value does not fit.
    void barcodeGrowsToItsText_data()
    {
        QTest::addColumn<int>("field"); // the "Field" entry: 0 its own text, 2 "Country"
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("grows");
        QTest::newRow("Code 128 of a catalogue code") << 0 << int(Code128) << "Yvert et Tellier 795" << true;
        QTest::newRow("Code 128 that fits") << 0 << int(Code128) << "GB-1" << false;
        QTest::newRow("Code 39 of a catalogue code") << 0 << int(Code39) << "Yvert 795" << true;
        QTest::newRow("QR code of a catalogue code") << 0 << int(QrCode) << "Yvert et Tellier 795 and more text"
                                                     << true;
        QTest::newRow("Code 128 of a field") << 2 << int(Code128) << "Yvert et Tellier 795" << false;
    }
    void barcodeGrowsToItsText()
    {
        QFETCH(int, field);
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(bool, grows);
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *content = addElement(s, "Bar Code");
        CREPageItem *frame = content->frameItem;
        const QSizeF before = frame->mappedSizeRect().size();
        QCOMPARE(before, QSizeF(120, 25));
        select(s, {content});
        choose(s, 0, field);
        s.c->propertiesWidget->table->item(2, 1)->setText(text);
        choose(s, 1, type);
        QCOMPARE(content->barcodeType, type);
        QCOMPARE(content->displayText(), text);
        const QSizeF after = frame->mappedSizeRect().size();
        QCOMPARE(after != before, grows);
        if (field == 0) {
            QVERIFY2(frame->barcodeModuleWidth() >= CREPageItem::kBarcodeModuleUnits - 1e-9,
                     qPrintable(QString::number(frame->barcodeModuleWidth())));
            QVERIFY(!frame->barcodeTooNarrow());
        }
        // A square symbol grows in both directions alike.
        if (type == QrCode)
            QVERIFY(qAbs(after.width() / before.width() - after.height() / before.height()) < 0.05);
    }

    void imageAndIconChoices()
    {
        {
            CreatorScene s(&env.doc, &env.settings);
            CREPageItem *content = addElement(s, "Pictures");
            select(s, {content});
            choose(s, 0, 2); // "3"
            QCOMPARE(content->listIndex, 2);
            choose(s, 1, 2); // right
            QCOMPARE(content->alignment, int(Qt::AlignRight));
            choose(s, 2, 0);
            QCOMPARE(content->fitTo, 0);
        }
        CreatorScene s(&env.doc, &env.settings, 1);
        CREPageItem *content = addElement(s, "Thumb");
        select(s, {content});
        choose(s, 1, 3);
        QCOMPARE(content->iconNumber, 3);
        choose(s, 0, 1);
        QCOMPARE(content->alignment, int(Qt::AlignHCenter));
    }

    // orders: the references' orders in page order before; moved: which one is changed (-1: only
    // selected, the first); entry: the Order # entry index chosen; after: the orders then.
    void blockReferenceOrders_data()
    {
        QTest::addColumn<QList<int>>("orders");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("first to third") << QList<int>{0, 1, 2, 3} << 0 << 2 << QList<int>{2, 0, 1, 3};
        QTest::newRow("second to last") << QList<int>{0, 1, 2, 3} << 1 << 3 << QList<int>{0, 3, 1, 2};
        QTest::newRow("last to first") << QList<int>{0, 1, 2, 3} << 3 << 0 << QList<int>{1, 2, 3, 0};
        QTest::newRow("from a file, renumbered") << QList<int>{5, 5, 9} << -1 << -1 << QList<int>{0, 1, 2};
        QTest::newRow("from a file, out of order") << QList<int>{9, 5, 5} << -1 << -1 << QList<int>{2, 0, 1};
    }
    void blockReferenceOrders()
    {
        QFETCH(QList<int>, orders);
        QFETCH(int, moved);
        QFETCH(int, entry);
        QFETCH(QList<int>, after);
        CreatorScene s(&env.doc, &env.settings);
        QList<CREPageItem *> refs;
        for (int i = 0; i < orders.size(); ++i) {
            refs << addElement(s, "block", QPoint(60 + 60 * i, 60 + 60 * i));
            QVERIFY(refs.last());
        }
        for (int i = 0; i < orders.size(); ++i)
            refs.at(i)->order = orders.at(i);
        select(s, {refs.value(qMax(0, moved))});
        QCOMPARE(rows(s).at(0)->choices.size(), orders.size());
        if (entry >= 0)
            choose(s, 0, entry);
        QList<int> got;
        for (const CREPageItem *r : refs)
            got << r->order;
        QCOMPARE(got, after);
    }

    void emptyOrSeveralSelectedShowNothing()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *a = addElement(s, "Country", QPoint(100, 100));
        CREPageItem *b = addElement(s, "Text", QPoint(100, 300));
        select(s, {a});
        QCOMPARE(rows(s).size(), 6);
        select(s, {a, b});
        QVERIFY(rows(s).isEmpty());
        QVERIFY(s.c->deleteButton->isEnabled());
        select(s, {});
        QVERIFY(rows(s).isEmpty());
        QVERIFY(!s.c->deleteButton->isEnabled());
        QVERIFY(!s.c->frontButton->isEnabled());
        // A change reported with nothing selected changes nothing.
        const QColor before = a->color;
        emit s.c->propertiesWidget->dataChanged();
        QCOMPARE(a->color, before);
    }

    // Rows made for one element are never read into another, even one of the same row count.
    void rowsOfAnotherElementAreNotApplied()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *text = addElement(s, "Text", QPoint(100, 100));
        CREPageItem *date = addElement(s, "Date", QPoint(100, 300));
        select(s, {text});
        QCOMPARE(rows(s).size(), 5);
        date->setColor(QColor(1, 2, 3));
        s.page()->clearSelection();
        date->frameItem->setSelected(true); // no rebuild of the rows
        emit s.c->propertiesWidget->dataChanged();
        QCOMPARE(date->color, QColor(1, 2, 3));
        QCOMPARE(date->key, QStringLiteral("#date"));
    }

    // Switching to another page rebuilds the rows, so an element selected there is not changed by
    // the rows of one on the page left behind.
    void switchingPagesRebuildsTheRows()
    {
        CreatorScene s(&env.doc, &env.settings);
        CREPageItem *onFirst = addElement(s, "Text");
        select(s, {onFirst});
        CREPage *first = s.page();
        s.c->OnAddPage();
        CREPageItem *onSecond = addElement(s, "Country");
        onSecond->frameItem->setSelected(true);
        QVERIFY(s.click(CreatorScene::tileOf(s.pagesList(), first)));
        QCOMPARE(s.page(), first);
        QCOMPARE(labels(s).first(), QStringLiteral("Text"));
        QVERIFY(s.click(s.pagesList()->allTiles().at(1)));
        QCOMPARE(rows(s).size(), 6);
        emit s.c->propertiesWidget->dataChanged();
        QCOMPARE(onSecond->key, QStringLiteral("country"));
        QCOMPARE(onFirst->displayText(), QStringLiteral("Text"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestPropertySheet)
#include "tst_propertysheet.moc"
