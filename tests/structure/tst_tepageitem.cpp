/*
 * Checks the page editor's grid, its tiles and the eight handles that resize a tile. A tile builds
 * a hidden editor for its field type and renders it into snapshot; the handles sit on the page
 * around the tile, show while it is selected and turn left drags into geometry that snaps to steps
 * of 8. Tests work on the page that init() shows and cleanup() destroys before the document the
 * tiles point into. Caption, style, alignment and colours that an editor should pick up are set
 * before setType(), which builds the editor from them.
 */
#include <QtTest>

#include "AweasomeTimeEdit.h"
#include "AweasomePlainTextEdit.h"
#include "CComboBox.h"
#include "CDataFile.h"
#include "CFormulaWidget.h"
#include "CLineEdit.h"
#include "CRatingWidget.h"
#include "CTEPage.h"
#include "CTEPageItem.h"
#include "CTEPageItemHandle.h"
#include "DocumentEnv.h"
#include "ZtTestEnvironment.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>

#include <memory>

using D = CDataFile;

namespace {

// The border rows of handleResize_data() depend on this page size: a pointer at x = 1000 counts as
// 400, and 390 is already too close to the right border.
constexpr int kPageW = 400;
constexpr int kPageH = 300;

// How far two colours lie apart, channel by channel.
int colourDistance(const QColor &a, const QColor &b)
{
    // The sum runs from 0 for equal colours to 765 for black against white; alpha plays no part,
    // so callers check it themselves where it matters.
    return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
}

// Skips pixels that are not fully opaque, as their colour still depends on what lies beneath. The
// area has to lie inside the image; bottom() and right() are the last row and column within it,
// hence the <= in both loops.
bool hasPixelNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 24)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y).alpha() == 255 && colourDistance(image.pixelColor(x, y), colour) <= tolerance)
                return true;
    return false;
}

// Counts the fully opaque or the fully transparent pixels. Antialiased pixels in between fall into
// neither count, so the two need not add up to the size of the image.
int countAlpha(const QImage &image, bool opaque)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixelColor(x, y).alpha() == (opaque ? 255 : 0)))
                ++n;
    return n;
}

QPolygon pts(std::initializer_list<QPoint> points)
{
    return QPolygon(QVector<QPoint>(points));
}

// What a picture shows around the editor's own drawing.
enum Backdrop {
    OpaqueBackdrop, // the window background: the plain-text editor paints its own
    SeeThrough,     // no background: some pixels stay transparent
    OwnFace,        // the editor's sheet paints its whole face; nothing to see through
};

// The widget of an editor that takes the tile's alignment.
enum AlignTarget { EditorItself, ComboField, FormulaField, TimeEditor };

// The target has to fit the editor's real class, because no cast result is tested here; the rows
// of fieldStyleReachesTheEditor_data() pair the two.
Qt::Alignment alignmentOf(QWidget *editor, int target)
{
    switch (target) {
    case EditorItself:
        return qobject_cast<QLineEdit *>(editor)->alignment();
    case ComboField:
        return static_cast<CComboBox *>(editor)->textField()->alignment();
    case FormulaField:
        return static_cast<CFormulaWidget *>(editor)->lineEdit->alignment();
    default:
        // The metaobject of this editor names CTimeEdit, so the class is found through C++ type
        // information and not through qobject_cast.
        return dynamic_cast<AweasomeTimeEdit *>(editor)->alignment();
    }
}

} // namespace

class TestTEPageItem : public QObject
{
    Q_OBJECT

    std::unique_ptr<DocumentEnv> env;
    // Declared after env, so that even without a cleanup() the page and its tiles are destroyed
    // before the document they point into.
    std::unique_ptr<CTEPage> page;

    // The page is the tile's parent and frees it, so tests need no delete. The type is left to the
    // caller, who can first set what the editor is built from.
    CTEPageItem *makeTile(const QRect &geometry, bool title = false)
    {
        auto *tile = new CTEPageItem(page.get(), &env->settings, &env->doc, title);
        tile->setGeometry(geometry);
        tile->show();
        return tile;
    }

    // Drags a handle from its centre through the given page points with the left button held.
    void drag(CTEPageItemHandle *handle, const QPolygon &points)
    {
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        for (const QPoint &target : points) {
            // Mapped anew for each point, because the handle travels with the tile after each move
            // and a local position worked out beforehand would be off by the distance already
            // covered.
            const QPoint local = handle->mapFrom(page.get(), target);
            // Built by hand so that the event carries the held left button and the global place of
            // the page point; the handle ignores moves without that button.
            QMouseEvent move(QEvent::MouseMove, local, page->mapToGlobal(target), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
        }
        // The release is mapped after the last move, when the handle has reached its final place.
        // last() needs at least one point in the path.
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFrom(page.get(), points.last()));
    }

private slots:
    void init()
    {
        env = std::make_unique<DocumentEnv>();
        page = std::make_unique<CTEPage>();
        page->resize(kPageW, kPageH);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    }

    void cleanup()
    {
        // The tiles die with the page and hold pointers into env, so this order must stay.
        page.reset();
        env.reset();
    }

    void gridCoversWholeCells()
    {
        CTEPage grid;
        // 21 is no multiple of 8: two whole cells end at 16, and pixels 17 to 20 are left over to
        // show where the lines stop.
        grid.resize(21, 21);
        QImage image(21, 21, QImage::Format_ARGB32);
        image.fill(Qt::white);
        grid.render(&image);
        const QColor line(180, 180, 180);
        QCOMPARE(image.pixelColor(8, 3), line);
        QCOMPARE(image.pixelColor(3, 16), line);
        QCOMPARE(image.pixelColor(16, 16), line);
        QVERIFY(image.pixelColor(4, 4) != line);
        // Lines stop at the last whole cell.
        QVERIFY(image.pixelColor(16, 19) != line);
        QVERIFY(image.pixelColor(19, 16) != line);

        // A move (here with the button of a drag held) is left to the editor behind the page.
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        // The flag starts out set, so finding it cleared afterwards shows that handling the event
        // cleared it.
        move.accept();
        QApplication::sendEvent(&grid, &move);
        QVERIFY(!move.isAccepted());
    }

    void editorPictures_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("className");
        QTest::addColumn<int>("backdrop");

        QTest::newRow("Number") << int(D::FT_NUMBER) << "QLineEdit" << int(OwnFace);
        QTest::newRow("Integer") << int(D::FT_INTEGER) << "QLineEdit" << int(OwnFace);
        QTest::newRow("Date") << int(D::FT_DATE) << "CDateEdit" << int(OwnFace);
        QTest::newRow("String") << int(D::FT_STRING) << "QLineEdit" << int(OwnFace);
        QTest::newRow("Text") << int(D::FT_TEXT) << "AweasomePlainTextEdit" << int(OpaqueBackdrop);
        QTest::newRow("Image List") << int(D::FT_IMAGELIST) << "CImageManager" << int(SeeThrough);
        QTest::newRow("Category") << int(D::FT_CATEGORY) << "CComboBox" << int(OwnFace);
        QTest::newRow("Fixed Category") << int(D::FT_FIXEDCATEGORY) << "CComboBox" << int(OwnFace);
        QTest::newRow("Tags") << int(D::FT_TAGS) << "CCategoryManager" << int(SeeThrough);
        QTest::newRow("Rating") << int(D::FT_RATING) << "CRatingWidget" << int(SeeThrough);
        QTest::newRow("Formula") << int(D::FT_FORMULA) << "CFormulaWidget" << int(OwnFace);
        QTest::newRow("Location") << int(D::FT_LOCATION) << "CLocationWidget" << int(SeeThrough);
        // The kit's time editor answers as the field editor it is built on.
        QTest::newRow("Time") << int(D::FT_TIME) << "CTimeEdit" << int(OwnFace);
    }

    void editorPictures()
    {
        QFETCH(int, type);
        QFETCH(QString, className);
        QFETCH(int, backdrop);

        CTEPageItem *tile = makeTile(QRect(16, 16, 240, 96));
        tile->setType(type);
        QWidget *editor = tile->editorWidget();
        QVERIFY(editor);
        QCOMPARE(QString::fromLatin1(editor->metaObject()->className()), className);
        // The editor stays a hidden widget without a parent. As a child of the tile or the page it
        // could appear there itself and take clicks meant for the tile.
        QVERIFY(!editor->parentWidget());
        QVERIFY(!editor->isVisible());
        QCOMPARE(editor->size(), QSize(240, 96));

        const QImage &picture = tile->snapshot;
        QCOMPARE(picture.size(), QSize(240, 96));
        QCOMPARE(picture.format(), QImage::Format_ARGB32);
        QVERIFY2(countAlpha(picture, true) > 0, "nothing painted");
        // An opaque backdrop demands all 240 * 96 = 23040 pixels, a see-through one at least one
        // clear pixel. OwnFace rows get only the check above that something was painted.
        if (backdrop == OpaqueBackdrop)
            QCOMPARE(countAlpha(picture, true), 240 * 96);
        else if (backdrop == SeeThrough)
            QVERIFY2(countAlpha(picture, false) > 0, "no transparent pixel left");

        // A resize renders the picture again at the new size.
        tile->resize(160, 40);
        QCOMPARE(editor->size(), QSize(160, 40));
        QCOMPARE(tile->snapshot.size(), QSize(160, 40));
        QVERIFY(countAlpha(tile->snapshot, true) > 0);
    }

    void typesWithoutEditorShowOnlyTheBadge_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("5") << 5;
        QTest::newRow("Icon") << int(D::FT_ICON);
        QTest::newRow("12") << 12;
        QTest::newRow("Authors") << int(D::FT_AUTHORS);
    }

    void typesWithoutEditorShowOnlyTheBadge()
    {
        QFETCH(int, type);
        CTEPageItem *tile = makeTile(QRect(8, 8, 96, 48));
        // A previous picture must not linger.
        tile->setType(D::FT_STRING);
        tile->setType(type);
        QCOMPARE(tile->fieldType(), type);
        QVERIFY(!tile->editorWidget());
        QVERIFY(tile->snapshot.isNull());

        // With no caption the badge is 8 x 16 around the centre; nothing else is painted.
        QImage image(96, 48, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // The last flag stays false, as it would fill the tile white and hide which pixels the
        // badge touches.
        tile->paintTile(&p, true, false);
        p.end();
        // The box is centred in the 96 x 48 tile: (96 - 8) / 2 = 44 and (48 - 16) / 2 = 16, which
        // makes (51, 31) its last pixel.
        const QRect badge(44, 16, 8, 16);
        const QColor badgeColour = image.pixelColor(48, 24);
        QCOMPARE(badgeColour.alpha(), 200);
        QVERIFY(colourDistance(badgeColour, QColor(220, 220, 255)) <= 3); // premultiplied rounding
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!badge.contains(x, y) && image.pixelColor(x, y).alpha() != 0)
                    QFAIL(qPrintable(QStringLiteral("painted outside the badge at %1,%2").arg(x).arg(y)));
    }

    // On the page a named edit tile writes the field's name into its editor instead of a sample
    // value, and draws no badge over it; an editor without a text of its own keeps the badge.
    void namedEditTileShowsItsNameOnce_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("nameInEditor");
        QTest::newRow("Number") << int(D::FT_NUMBER) << true;
        QTest::newRow("Integer") << int(D::FT_INTEGER) << true;
        QTest::newRow("Date") << int(D::FT_DATE) << true;
        QTest::newRow("String") << int(D::FT_STRING) << true;
        QTest::newRow("Text") << int(D::FT_TEXT) << true;
        QTest::newRow("Category") << int(D::FT_CATEGORY) << true;
        QTest::newRow("Fixed Category") << int(D::FT_FIXEDCATEGORY) << true;
        QTest::newRow("Formula") << int(D::FT_FORMULA) << true;
        QTest::newRow("Tags") << int(D::FT_TAGS) << false;
        QTest::newRow("Rating") << int(D::FT_RATING) << false;
        QTest::newRow("Image List") << int(D::FT_IMAGELIST) << false;
    }

    void namedEditTileShowsItsNameOnce()
    {
        QFETCH(int, type);
        QFETCH(bool, nameInEditor);
        const QString name = QStringLiteral("Condition");
        CTEPageItem *tile = makeTile(QRect(16, 16, 120, 24));
        tile->caption = name;
        tile->setType(type);
        QWidget *editor = tile->editorWidget();
        QVERIFY(editor);
        // Stays empty when none of the casts below fits, so the comparison with the name gives
        // false for the rows that keep the badge. CDateEdit is covered by the first cast, as it is
        // a QLineEdit.
        QString shown;
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            shown = line->text();
        else if (auto *combo = qobject_cast<CComboBox *>(editor))
            shown = combo->textField()->text();
        else if (auto *text = qobject_cast<QPlainTextEdit *>(editor))
            shown = text->toPlainText();
        else if (auto *formula = qobject_cast<CFormulaWidget *>(editor))
            shown = formula->lineEdit->text();
        QCOMPARE(shown == name, nameInEditor);

        QImage image(tile->size(), QImage::Format_ARGB32);
        // The badge is translucent and needs a known ground: its 220 at alpha 200 over white gives
        // 220 * 200 / 255 + 55, about 228, the value searched for below.
        image.fill(Qt::white);
        QPainter p(&image);
        tile->paintTile(&p, true, false);
        p.end();
        // The badge's light blue over white.
        const bool badge = hasPixelNear(image, image.rect(), QColor(228, 228, 255), 6);
        // Exactly one of the two may carry the name: a badge over an editor that already shows it
        // would print it twice, and neither would leave the tile unnamed.
        QCOMPARE(badge, !nameInEditor);
    }

    // Without a name (the field dialog's preview of the edit font) the sample value stays.
    void unnamedTileShowsTheSample()
    {
        CTEPageItem *tile = makeTile(QRect(16, 16, 120, 24));
        tile->setType(D::FT_STRING);
        QCOMPARE(qobject_cast<QLineEdit *>(tile->editorWidget())->text(), QStringLiteral("Text"));
    }

    void sameTypeKeepsWidgetAndPicture()
    {
        CTEPageItem *tile = makeTile(QRect(8, 8, 120, 32));
        tile->setType(D::FT_STRING);
        // A QPointer turns null when its widget is deleted, so the checks below can tell whether
        // the editor still lives without touching freed memory.
        QPointer<QWidget> first = tile->editorWidget();
        // The key changes when an image is replaced or its pixels are modified, so an equal key
        // later means the picture was not rendered a second time.
        const qint64 pictureKey = tile->snapshot.cacheKey();
        tile->setType(D::FT_STRING);
        QVERIFY(first);
        QCOMPARE(tile->editorWidget(), first.data());
        QCOMPARE(tile->snapshot.cacheKey(), pictureKey);

        // No event loop runs between this call and the next check, so the tile has to delete the
        // old editor at once; a deleteLater() would leave it alive there.
        tile->setType(D::FT_RATING);
        QVERIFY(!first); // the old editor is gone
        QVERIFY(qobject_cast<CRatingWidget *>(tile->editorWidget()));

        // Destroying the tile takes its editor along.
        QPointer<QWidget> rating = tile->editorWidget();
        // The editor has no parent widget that would free it, so its end depends on the tile's
        // destructor.
        delete tile;
        QVERIFY(!rating);
    }

    void fieldStyleReachesTheEditor_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("target");
        QTest::newRow("Number") << int(D::FT_NUMBER) << int(EditorItself);
        QTest::newRow("Integer") << int(D::FT_INTEGER) << int(EditorItself);
        QTest::newRow("Date") << int(D::FT_DATE) << int(EditorItself);
        QTest::newRow("String") << int(D::FT_STRING) << int(EditorItself);
        QTest::newRow("Category") << int(D::FT_CATEGORY) << int(ComboField);
        QTest::newRow("Fixed Category") << int(D::FT_FIXEDCATEGORY) << int(ComboField);
        QTest::newRow("Formula") << int(D::FT_FORMULA) << int(FormulaField);
        QTest::newRow("Time") << int(D::FT_TIME) << int(TimeEditor);
    }

    void fieldStyleReachesTheEditor()
    {
        QFETCH(int, type);
        QFETCH(int, target);
        CTEPageItem *tile = makeTile(QRect(8, 8, 160, 32));
        // Set before setType(), which puts this text into the editor's sheet where the STYLE_MOD
        // marker stood.
        tile->styleText = QStringLiteral("color:#123456; font-size:17px;");
        tile->alignment = Qt::AlignRight;
        tile->setType(type);
        QWidget *editor = tile->editorWidget();
        QVERIFY(editor);
        // alignment() also returns the vertical flags, so the mask limits the comparison to the
        // horizontal part.
        QCOMPARE(alignmentOf(editor, target) & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        const QString sheet = editor->styleSheet();
        // A marker still present would mean that the field's style was not inserted.
        QVERIFY2(!sheet.contains(QLatin1String("/*STYLE_MOD*/")), qPrintable(sheet));
        QVERIFY2(sheet.contains(tile->styleText), qPrintable(sheet));
    }

    void ratingStarColour_data()
    {
        QTest::addColumn<bool>("noEditColor");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("field colour") << false << QColor(200, 10, 10);
        QTest::newRow("no edit colour") << true << QColor(144, 186, 36);
    }

    void ratingStarColour()
    {
        QFETCH(bool, noEditColor);
        QFETCH(QColor, expected);
        CTEPageItem *tile = makeTile(QRect(8, 8, 160, 32));
        // Set in both rows, so the second one shows noEditColor overriding a colour that exists,
        // not just coping with a missing one.
        tile->editColor = QColor(200, 10, 10);
        tile->noEditColor = noEditColor;
        tile->setType(D::FT_RATING);
        auto *rating = qobject_cast<CRatingWidget *>(tile->editorWidget());
        QVERIFY(rating);
        QCOMPARE(rating->fillColor(), expected);
        // The sample value fills all the stars, so none of them is left without the fill colour.
        QVERIFY(rating->rating() >= rating->maxStars());
    }

    void handlesFollowSelection()
    {
        // The odd width and height make the middles of the edges fall between pixels, which fixes
        // how the handles round.
        CTEPageItem *tile = makeTile(QRect(40, 48, 81, 33));
        // A tile made later lies above the first one until the handles are raised.
        CTEPageItem *other = makeTile(QRect(30, 30, 120, 80));
        QVERIFY(!tile->handle(0)->isVisible());

        tile->setSelected(true);
        QVERIFY(tile->isSelected());
        // Handles count clockwise from the top left: even numbers are corners, odd ones edges,
        // with 3 on the right and 7 on the left. The far edges lie one past the last pixel, 40 +
        // 81 = 121 and 48 + 33 = 81, and the middles truncate: 40 + 81 / 2 = 80, 48 + 33 / 2 = 64.
        const QPoint centres[8] = {{40, 48}, {80, 48}, {121, 48}, {121, 64}, {121, 81}, {80, 81}, {40, 81}, {40, 64}};
        const Qt::CursorShape cursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                            Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                            Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        for (int i = 0; i < 8; ++i) {
            CTEPageItemHandle *h = tile->handle(i);
            QVERIFY(h->isVisible());
            QCOMPARE(h->size(), QSize(8, 8));
            QCOMPARE(h->geometry().topLeft() + QPoint(4, 4), centres[i]);
            QCOMPARE(h->cursor().shape(), cursors[i]);
            // childAt() returns the topmost widget and the other tile covers all eight centres, so
            // this passes only if selecting raised the handles.
            QCOMPARE(page->childAt(centres[i]), static_cast<QWidget *>(h));
        }

        // Hidden for a drag, then back with the handles on top.
        other->raise();
        tile->setTileVisible(false);
        QVERIFY(!tile->isVisible());
        QVERIFY(!tile->handle(3)->isVisible());
        // The other tile was raised above the handles in the meantime, so showing the tile again
        // has to raise them once more.
        tile->setTileVisible(true);
        QVERIFY(tile->isVisible());
        QCOMPARE(page->childAt(centres[3]), static_cast<QWidget *>(tile->handle(3)));

        tile->setSelected(false);
        for (int i = 0; i < 8; ++i)
            QVERIFY(!tile->handle(i)->isVisible());
        // Hiding and showing an unselected tile must not bring handles back, so visibility follows
        // the selection as well.
        tile->setTileVisible(false);
        tile->setTileVisible(true);
        QVERIFY(!tile->handle(0)->isVisible());

        // A moved tile gets its handles back around it when the editor asks.
        tile->setSelected(true);
        tile->move(80, 96);
        tile->updateHandles();
        // The 8 x 8 handle is centred on the corner, so it starts 4 pixels before it: 80 - 4 = 76
        // and 96 - 4 = 92.
        QCOMPARE(tile->handle(0)->pos(), QPoint(76, 92));
    }

    // Each row drags one handle of a tile from its centre. The edges opposite the handle stay
    // where they are, and the new size is the size at the press plus the pointer's way, truncated
    // to a multiple of 8 and then held to the limits.
    void handleResize_data()
    {
        QTest::addColumn<QRect>("start");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QSize>("maximum");
        QTest::addColumn<int>("handle");
        QTest::addColumn<QPolygon>("path"); // page points the pointer passes, from the handle's centre
        QTest::addColumn<QRect>("expected");

        const QSize anyMin(16, 8);
        // QWIDGETSIZE_MAX is the maximum Qt gives a widget by default, so these rows have no upper
        // limit of their own.
        const QSize noMax(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        // Tile (40, 40, 23, 24): the right handle's centre is (63, 52).
        QTest::newRow("23 wide, right +1 snaps to 24")
            << QRect(40, 40, 23, 24) << anyMin << noMax << 3 << pts({QPoint(64, 52)}) << QRect(40, 40, 24, 24);
        // 23 - 1 = 22 truncates to 16, while one pixel the other way reaches 24 exactly; a single
        // pixel can thus change the width by 7.
        QTest::newRow("23 wide, right -1 snaps to 16")
            << QRect(40, 40, 23, 24) << anyMin << noMax << 3 << pts({QPoint(62, 52)}) << QRect(40, 40, 16, 24);
        // Only the right edge is dragged, yet the height grows too: the resize applies its least
        // size of 16 to both directions, although the tile's own minimum allows 8.
        QTest::newRow("title 8 high grows to 16 on a right move")
            << QRect(40, 40, 32, 8) << anyMin << QSize(392, 64) << 3 << pts({QPoint(80, 44)})
            << QRect(40, 40, 40, 16);
        // The right edge stays at 40 + 64 = 104, so the least width of 16 puts the left edge at
        // 88.
        QTest::newRow("left far right stops at 16, right edge kept")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 7 << pts({QPoint(300, 52)}) << QRect(88, 40, 16, 24);
        // 390 lies past 400 - 16 = 384, so the whole move is dropped; the pointer at 300 in the
        // row above still shrinks the tile to its least width.
        QTest::newRow("left within 16 of the right border changes nothing")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 7 << pts({QPoint(kPageW - 10, 52)})
            << QRect(40, 40, 64, 24);
        QTest::newRow("right within 16 of the left border changes nothing")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 3 << pts({QPoint(10, 52)}) << QRect(40, 40, 64, 24);
        // The same rule holds downwards, with the limit at 300 - 16 = 284 and the pointer at 296.
        QTest::newRow("top within 16 of the bottom border changes nothing")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 1 << pts({QPoint(72, kPageH - 4)})
            << QRect(40, 40, 64, 24);
        QTest::newRow("bottom within 16 of the top border changes nothing")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 5 << pts({QPoint(72, 4)}) << QRect(40, 40, 64, 24);
        // The width would be 64 + 80 = 144, above 100. Dragging the left or top edge past the
        // maximum is refused outright, whereas the right and bottom edges stop at it.
        QTest::newRow("left beyond the maximum leaves the tile")
            << QRect(200, 40, 64, 24) << anyMin << QSize(100, 100) << 7 << pts({QPoint(120, 52)})
            << QRect(200, 40, 64, 24);
        QTest::newRow("top beyond the maximum leaves the tile")
            << QRect(40, 200, 64, 24) << anyMin << QSize(100, 100) << 1 << pts({QPoint(72, 80)})
            << QRect(40, 200, 64, 24);
        // 100 is no multiple of 8, so the maximum is applied after snapping; the other order would
        // end at 96.
        QTest::newRow("right beyond the maximum gives the maximum")
            << QRect(40, 40, 64, 24) << anyMin << QSize(100, 100) << 3 << pts({QPoint(200, 52)})
            << QRect(40, 40, 100, 24);
        QTest::newRow("bottom beyond the maximum gives the maximum")
            << QRect(40, 40, 64, 24) << anyMin << QSize(100, 100) << 5 << pts({QPoint(72, 250)})
            << QRect(40, 40, 64, 100);
        // The pointer is first pulled back to 400, which leaves 400 - 40 = 360 for the width.
        QTest::newRow("pointer beyond the right border counts as the border")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 3 << pts({QPoint(1000, 52)})
            << QRect(40, 40, 360, 24);
        // Pulled back to 0, the left edge lands on the page border and the width becomes the
        // distance to the kept right edge, 104.
        QTest::newRow("pointer beyond the left border counts as the border")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 7 << pts({QPoint(-100, 52)})
            << QRect(0, 40, 104, 24);
        QTest::newRow("top-left corner moves both edges")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 0 << pts({QPoint(24, 24)}) << QRect(24, 24, 80, 40);
        QTest::newRow("bottom-left corner keeps the top")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 6 << pts({QPoint(32, 72)}) << QRect(32, 40, 72, 32);
        QTest::newRow("top-right corner keeps the left")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 2 << pts({QPoint(120, 32)}) << QRect(40, 32, 80, 32);
        // 64 + 17 = 81 truncates to 80, while 24 + 16 = 40 already fits the grid.
        QTest::newRow("bottom-right corner")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 4 << pts({QPoint(121, 80)}) << QRect(40, 40, 80, 40);
        // After the first point the tile is 56 wide. The full way of 16 is taken from the 64 at
        // the press and gives 48; taken from the current 56 it would give 40.
        QTest::newRow("sizes count from the press, not from the last move")
            << QRect(40, 40, 64, 24) << anyMin << noMax << 7 << pts({QPoint(48, 52), QPoint(56, 52)})
            << QRect(56, 40, 48, 24);
        // 40 - 36 = 4 is held at the tile's own 32 instead of 16. The bottom edge stays at 80, so
        // the top moves to 48.
        QTest::newRow("a larger minimum of the tile wins")
            << QRect(40, 40, 64, 40) << QSize(32, 32) << noMax << 1 << pts({QPoint(72, 76)})
            << QRect(40, 48, 64, 32);
    }

    void handleResize()
    {
        QFETCH(QRect, start);
        QFETCH(QSize, minimum);
        QFETCH(QSize, maximum);
        QFETCH(int, handle);
        QFETCH(QPolygon, path);
        QFETCH(QRect, expected);

        // Only the title row has a maximum height of 64, so that value also selects the kind of
        // tile.
        CTEPageItem *tile = makeTile(start, maximum.height() == 64);
        tile->setMinimumSize(minimum);
        tile->setMaximumSize(maximum);
        // Qt clips a geometry to the widget's limits, and makeTile() applied this one under the
        // tile's initial limits, so it is set again under those of the row.
        tile->setGeometry(start);
        tile->setSelected(true);
        drag(tile->handle(handle), path);
        QCOMPARE(tile->geometry(), expected);
        // The handles follow the tile.
        QCOMPARE(tile->handle(4)->geometry().topLeft() + QPoint(4, 4), expected.bottomRight() + QPoint(1, 1));
    }

    void onlyALeftDragResizes()
    {
        CTEPageItem *tile = makeTile(QRect(40, 40, 64, 24));
        tile->setSelected(true);
        CTEPageItemHandle *h = tile->handle(3);
        // A move without a button held is no drag.
        QMouseEvent hover(QEvent::MouseMove, QPointF(40, 4), page->mapToGlobal(QPoint(144, 52)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        // A drag from the handle's centre at 104 to this point would add 40 to the width, so an
        // unchanged tile shows that the move was ignored.
        QApplication::sendEvent(h, &hover);
        QCOMPARE(tile->geometry(), QRect(40, 40, 64, 24));
        // A right press stores no start: a later left-held move measures from the last left press.
        drag(h, pts({QPoint(120, 52)}));
        QCOMPARE(tile->geometry(), QRect(40, 40, 80, 24));
        QTest::mousePress(h, Qt::RightButton, Qt::NoModifier, QPoint(4, 4));
        // The local position stays at the handle's centre and only the global one moves on, so the
        // handle has to measure by the global one: 64 + (128 - 104) = 88, counted from the left
        // press at 104.
        QMouseEvent move(QEvent::MouseMove, QPointF(4, 4), page->mapToGlobal(QPoint(128, 52)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(h, &move);
        QCOMPARE(tile->geometry(), QRect(40, 40, 88, 24));
    }

    void snapTruncates_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("snapped");
        QTest::newRow("23") << 23 << 16;
        QTest::newRow("24") << 24 << 24;
        QTest::newRow("7") << 7 << 0;
        // Truncation works as in C++ integer division: -9 / 8 is -1, which gives -8, where
        // rounding down would give -16.
        QTest::newRow("-9 towards zero") << -9 << -8;
    }

    void snapTruncates()
    {
        QFETCH(int, value);
        QFETCH(int, snapped);
        CTEPageItem *tile = makeTile(QRect(8, 8, 32, 32));
        QCOMPARE(tile->handle(0)->snapX(value), snapped);
        QCOMPARE(tile->handle(0)->snapY(value), snapped);
    }

    void penColours_data()
    {
        QTest::addColumn<bool>("title");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<bool>("framed");

        // Selection red replaces the tile's own pen in both kinds; without it an edit tile is blue
        // and a title takes the colour of its style sheet.
        const QColor red(255, 50, 50);
        QTest::newRow("edit, unselected") << false << false << QColor(50, 50, 255) << false;
        QTest::newRow("edit, selected") << false << true << red << true;
        QTest::newRow("title, unselected") << true << false << QColor(0, 160, 0) << false;
        QTest::newRow("title, selected") << true << true << red << true;
    }

    void penColours()
    {
        QFETCH(bool, title);
        QFETCH(bool, selected);
        QFETCH(QColor, text);
        QFETCH(bool, framed);

        CTEPageItem *tile = makeTile(QRect(16, 16, 200, 40), title);
        // Wide letters in a large bold font leave solid pixels of the pen colour; thin antialiased
        // strokes might have none close enough to find.
        tile->caption = QStringLiteral("MMMMMM");
        // A title gets font and colour through its sheet, as the fields of a document would style
        // it. An edit tile gets only a font, so the blue found later is its own.
        if (title) {
            tile->setStyleSheet(QStringLiteral("color: rgb(0, 160, 0); font-size: 20px; font-weight: bold;"));
            tile->alignment = Qt::AlignHCenter;
        } else {
            QFont f = tile->font();
            f.setPixelSize(20);
            f.setBold(true);
            tile->setFont(f);
        }
        tile->setSelected(selected);
        // grab() paints the tile alone. The handles belong to the page and cannot add colours to
        // the image, even for a selected tile.
        const QImage image = tile->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        const QColor red(255, 50, 50);

        // This area keeps clear of the tile's border, so the red of the frame cannot pass for a
        // red caption.
        const QRect captionArea(40, 8, 120, 24);
        QVERIFY2(hasPixelNear(image, captionArea, text), "caption not in its pen colour");
        if (!selected)
            QVERIFY2(!hasPixelNear(image, captionArea, red), "unselected caption drawn red");
        // The one-pixel frame; the badge and the caption stay clear of the left column.
        QCOMPARE(image.pixelColor(0, 20) == red, framed);
        // Column 199 is the last of the 200 pixels, so the frame is checked on the right side as
        // well as on the left.
        QCOMPARE(image.pixelColor(199, 5) == red, framed);
    }

    void titleFillOnlyWhenAsked()
    {
        CTEPageItem *tile = makeTile(QRect(16, 16, 64, 16), true);
        for (bool fill : {false, true}) {
            // A fresh transparent image for each round keeps the white of one pass from showing in
            // another.
            QImage image(64, 16, QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            QPainter p(&image);
            tile->paintTile(&p, false, fill);
            p.end();
            // The tile has no caption and this pixel lies near the corner, away from the centre,
            // so only the fill can colour it.
            QCOMPARE(image.pixelColor(2, 2), fill ? QColor(Qt::white) : QColor(Qt::transparent));
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestTEPageItem)
#include "tst_tepageitem.moc"
