/*
 * Tests how MaterializeItemDelegate paints a card, by rendering it to an image and looking at
 * pixels. CardModel supplies the item, cardOption the style option and paintCard the image;
 * countColour and anyShown then search it for an exact colour or for anything painted at all. The
 * image starts transparent and leaves a margin round the card, which lets the shadow's reach be
 * measured. The delegate keeps its blurred shadow between paints, and the last test compares the
 * kept one with a fresh one.
 */
#include <QtTest>

#include "COpenFileDlg.h"
#include "MaterializeItemDelegate.h"
#include "ZtTestEnvironment.h"

#include <QPainter>
#include <QStandardItemModel>

namespace {

const QSize kCard(242, 65);
const QPoint kCardAt(60, 40); // room for the shadow all round
const QColor kName(QStringLiteral("#6281AB"));
const QColor kSelectedName(QStringLiteral("#c7ddfa"));

QFont nameFont()
{
    QFont font(QStringLiteral("Sans Serif"), 10, QFont::Bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// One card item as the database manager makes it.
struct CardModel
{
    QStandardItemModel model;
    // Twice as wide as high, so a delegate that kept the aspect ratio would leave part of the
    // square picture box unfilled.
    QImage picture{20, 10, QImage::Format_RGB32};

    explicit CardModel(const QString &name = QStringLiteral("HHHH"))
    {
        picture.fill(QColor(255, 0, 255));
        auto *item = new QStandardItem(QStringLiteral("\nItems: 3\nSize: 12Kb"));
        item->setData(name, COpenFileDlg::NameRole);
        item->setData(picture, COpenFileDlg::PictureRole);
        item->setData(nameFont(), COpenFileDlg::NameFontRole);
        item->setData(QStringLiteral("disable icon"), Qt::DecorationRole);
        QFont font = item->font();
        font.setPixelSize(13);
        item->setFont(font);
        model.appendRow(item);
    }
    QModelIndex index() const { return model.index(0, 0); }
};

QStyleOptionViewItem cardOption(bool selected)
{
    QStyleOptionViewItem option;
    option.rect = QRect(kCardAt, kCard);
    option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
    option.font = QFont();
    option.fontMetrics = QFontMetrics(option.font);
    // What the manager's list gives its items: icon mode with an icon size taller than a card.
    option.decorationSize = QSize(65, 93);
    option.decorationPosition = QStyleOptionViewItem::Top;
    option.displayAlignment = Qt::AlignCenter;
    option.features = QStyleOptionViewItem::HasDisplay;
    return option;
}

QImage paintCard(const MaterializeItemDelegate &delegate, const CardModel &card, bool selected)
{
    // The image is 362 x 165, leaving 60 px left, right and below the card and 40 above, more than
    // the shadow's 20, 25 and 5.
    QImage image(kCard.width() + 120, kCard.height() + 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    delegate.paint(&painter, cardOption(selected), card.index());
    return image;
}

// Pixels of the image inside the rectangle that have exactly the colour.
int countColour(const QImage &image, const QRect &rect, const QColor &colour)
{
    int n = 0;
    const QRect r = rect & image.rect();
    // QRect's bottom() and right() belong to the rectangle, hence <=. Building a QColor from a
    // pixel drops the alpha, so opacity is tested separately; half transparent pixels are not
    // counted.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += QColor(image.pixel(x, y)).rgb() == colour.rgb() && qAlpha(image.pixel(x, y)) == 255;
    return n;
}

bool anyShown(const QImage &image, const QRect &rect)
{
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return true;
    return false;
}

} // namespace

class TestMaterializeItemDelegate : public QObject
{
    Q_OBJECT

private slots:
    void nameColour_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<QColor>("other");
        QTest::newRow("selected") << true << kSelectedName << kName;
        QTest::newRow("not selected") << false << kName << kSelectedName;
    }
    void nameColour()
    {
        QFETCH(bool, selected);
        QFETCH(QColor, expected);
        QFETCH(QColor, other);
        MaterializeItemDelegate delegate;
        const CardModel card;
        const QImage image = paintCard(delegate, card, selected);
        // The glyphs' box with its baseline at (17, 20) in the card.
        const QRect glyphs = QFontMetrics(nameFont()).boundingRect(QStringLiteral("HHHH")).translated(kCardAt + QPoint(17, 20));
        // The upright stems of the H give solid pixels in the pure text colour. More than 10 are
        // asked for instead of an exact number, which would depend on the installed font.
        QVERIFY(countColour(image, glyphs, expected) > 10);
        QCOMPARE(countColour(image, glyphs, other), 0);
    }

    // The picture fills the 55 x 55 box 60 px in from the right and 5 down, whatever its shape.
    void pictureAtTopRight()
    {
        MaterializeItemDelegate delegate;
        const CardModel card;
        const QImage image = paintCard(delegate, card, false);
        const QColor magenta(255, 0, 255);
        // The box starts at 242 - 60 = 182 in the card, so it covers x 182 to 236 and y 5 to 59.
        const QRect box(kCardAt + QPoint(kCard.width() - 60, 5), QSize(55, 55));
        QCOMPARE(countColour(image, box, magenta), 55 * 55);
        // Widening the box by a pixel all round must not add to the 3025, which shows that the
        // picture stops at the box's edges.
        QCOMPARE(countColour(image, box.adjusted(-1, -1, 1, 1), magenta), 55 * 55);
    }

    void cardWithoutPictureDrawsNone()
    {
        MaterializeItemDelegate delegate;
        CardModel card;
        card.model.item(0)->setData(QImage(), COpenFileDlg::PictureRole);
        const QImage image = paintCard(delegate, card, false);
        QCOMPARE(countColour(image, image.rect(), QColor(255, 0, 255)), 0);
    }

    // The count and size lines stand on the card below the name, though the list keeps a
    // tall icon size and the decoration role is set.
    void countAndSizeLinesOnTheCard()
    {
        MaterializeItemDelegate delegate;
        const CardModel card;
        CardModel bare;
        bare.model.item(0)->setText(QString());
        const QImage withLines = paintCard(delegate, card, false);
        // Both cards have the same name, picture and shadow, so a difference can come from the
        // text alone. It must show in the strip from y 24 to 62 and must not reach the 40 px under
        // the card.
        const QImage without = paintCard(delegate, bare, false);
        const QRect lines(kCardAt + QPoint(10, 24), QSize(140, kCard.height() - 26));
        QVERIFY(withLines.copy(lines) != without.copy(lines));
        const QRect below(kCardAt + QPoint(0, kCard.height()), QSize(kCard.width(), 40));
        QVERIFY(withLines.copy(below) == without.copy(below));
    }

    // The shadow shows 20 px beyond either side, 5 above and 25 below the card, and no further.
    void shadowReach_data()
    {
        QTest::addColumn<QRect>("inside");
        QTest::addColumn<QRect>("beyond");
        const int x = kCardAt.x(), y = kCardAt.y(), w = kCard.width(), h = kCard.height();
        // With the card at x 60, column 40 is the outermost one with shadow and columns 0 to 39
        // must be empty. The one pixel strip fixes the limit from inside, the second rectangle
        // from outside.
        QTest::newRow("left") << QRect(x - 20, y, 1, h) << QRect(0, 0, x - 20, h + 200);
        QTest::newRow("right") << QRect(x + w + 19, y, 1, h) << QRect(x + w + 20, 0, 200, h + 200);
        QTest::newRow("above") << QRect(x, y - 5, w, 1) << QRect(0, 0, w + 200, y - 5);
        // The last row with shadow is 40 + 65 + 24 = 129; from 130 on the image must be empty.
        QTest::newRow("below") << QRect(x, y + h + 24, w, 1) << QRect(0, y + h + 25, w + 200, 200);
    }
    void shadowReach()
    {
        QFETCH(QRect, inside);
        QFETCH(QRect, beyond);
        MaterializeItemDelegate delegate;
        const CardModel card;
        const QImage image = paintCard(delegate, card, false);
        QVERIFY(anyShown(image, inside));
        QVERIFY(!anyShown(image, beyond));
    }

    // A card painted with the kept shadow is the card painted with a freshly blurred one.
    void keptShadowIsTheFreshOne()
    {
        const int fh = QFontMetrics(QFont()).height();
        MaterializeItemDelegate delegate;
        const QImage first = delegate.shadow(kCard, fh);
        const QImage again = delegate.shadow(kCard, fh);
        QCOMPARE(again.cacheKey(), first.cacheKey()); // not blurred a second time
        const QImage fresh = MaterializeItemDelegate::makeShadow(kCard, fh);
        QCOMPARE(fresh.size(), QSize(kCard.width() + 40, kCard.height() + 40 + fh));
        QCOMPARE(fresh.format(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(again == fresh);
        // Its shape in the one shadow colour.
        int shown = 0;
        for (int y = 0; y < fresh.height(); ++y)
            for (int x = 0; x < fresh.width(); ++x) {
                const QColor c = fresh.pixelColor(x, y);
                // Faint pixels are skipped because premultiplied storage rounds their colour. At
                // alpha 64 a channel moves in steps of about 4, so an error of up to 2 remains,
                // which is the tolerance below.
                if (c.alpha() < 64)
                    continue;
                ++shown;
                QVERIFY2(qAbs(c.red() - 171) <= 2 && qAbs(c.green() - 173) <= 2 && qAbs(c.blue() - 191) <= 2, qPrintable(c.name(QColor::HexArgb)));
            }
        // More than 242 x 65 = 15730 pixels must have been checked, so the loop cannot pass on a
        // nearly empty image.
        QVERIFY(shown > kCard.width() * kCard.height());
        QVERIFY(delegate.shadow(QSize(100, 30), fh) != fresh);

        const CardModel card;
        // The comma operator drops the first painting and keeps the second, which is compared with
        // the first painting of a delegate that has kept nothing yet.
        const QImage reused = (paintCard(delegate, card, true), paintCard(delegate, card, true));
        MaterializeItemDelegate other;
        QVERIFY(reused == paintCard(other, card, true));
    }
};

ZT_TEST_WIDGETS_MAIN(TestMaterializeItemDelegate)
#include "tst_materializedelegate.moc"
