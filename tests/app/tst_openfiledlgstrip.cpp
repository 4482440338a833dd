#include <QtTest>

#include "CollectionFile.h"
#include "ManagerFixture.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <memory>

namespace {

const QColor kBand(QStringLiteral("#373737"));
const QRgb kPictures[] = {qRgb(0, 200, 0), qRgb(0, 0, 200)};

QImage solid(QRgb colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A collection with a picture of one colour; its image folder holds the given numbers of
// pictures and of other files.
QString writeCollection(const QString &folder, const QString &name, QRgb colour, int pictures = 1, int others = 0)
{
    const QString path = writeStringCollection(folder, name, 2, [&](CDataFile &d) {
        d.doc.docName = name;
        d.doc.cfuid = name;
        d.doc.picture = solid(colour);
    });
    const QString images = folder + "/" + name;
    QDir().mkpath(images);
    for (int i = 0; i < pictures + others; ++i) {
        QFile f(images + QString::asprintf(i < pictures ? "/img%08x.jpg" : "/note%08x.txt", i));
        if (!f.open(QIODevice::WriteOnly))
            return QString();
    }
    return path;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// The manager shown, its list built from the given collections, the pointer poll stopped so
// that the tests alone place the pointer.
struct Manager : ManagerFixture
{
    explicit Manager(const QStringList &recent)
        : ManagerFixture(recent)
    {
        body()->hoverTimer()->stop();
        body()->reloadList();
        win->show();
    }
    int h() const { return body()->height(); }
    QImage picture() const { return body()->grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QPoint onPicture() const { return QPoint(40, h() - 50); }
    QPoint onLink() const { return QPoint(97, h() - 20); }
    QPoint offBoth() const { return QPoint(300, h() - 50); }
};

// Whether the rectangle holds any pixel not of the colour.
bool anyOtherThan(const QImage &image, const QRect &rect, QRgb colour)
{
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (image.pixel(x, y) != colour)
                return true;
    return false;
}

} // namespace

class TestOpenFileDlgStrip : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QStringList m_collections;

    QString folder() const { return m_dir.path(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_collections << writeCollection(folder(), "Europe", kPictures[0]) << writeCollection(folder(), "Asia", kPictures[1]);
        QVERIFY(!m_collections.contains(QString()));
    }

    // Without a selected collection the strip is the bare dark band; with one, its picture is
    // at the band's left and its texts beside it.
    void strip_data()
    {
        QTest::addColumn<bool>("collections");
        QTest::addColumn<int>("row");
        QTest::newRow("no collections") << false << -1;
        QTest::newRow("none selected") << true << -1;
        QTest::newRow("first selected") << true << 0;
        QTest::newRow("second selected") << true << 1;
    }
    void strip()
    {
        QFETCH(bool, collections);
        QFETCH(int, row);
        Manager m(collections ? m_collections : QStringList());
        m.list()->setCurrentRow(row);
        m.body()->setIsMousePressedFalse();
        QCOMPARE(m.body()->selectedIndex(), row);
        const QImage image = m.picture();
        const int w = image.width(), h = image.height();
        // The grip's dots in the bottom-right corner are the style's.
        const QRect band(0, h - 95, w - 12, 95);
        const QRect picture(15, h - 79, 64, 64);
        if (row < 0) {
            QVERIFY(!anyOtherThan(image, band, kBand.rgb()));
            return;
        }
        QVERIFY(!anyOtherThan(image, picture, kPictures[row]));
        QVERIFY(!anyOtherThan(image, QRect(0, h - 80, 15, 66), kBand.rgb())); // left of it
        QVERIFY(!anyOtherThan(image, QRect(15, h - 15, 64, 15), kBand.rgb())); // below it
        QVERIFY(anyOtherThan(image, QRect(95, h - 79, w - 115, 50), kBand.rgb())); // name, items, date
        QVERIFY(anyOtherThan(image, QRect(95, h - 24, w - 410, 20), kBand.rgb())); // the path
    }

    void hiddenPath_data()
    {
        QTest::addColumn<bool>("hide");
        QTest::newRow("path shown") << false;
        QTest::newRow("path hidden") << true;
    }
    void hiddenPath()
    {
        QFETCH(bool, hide);
        Manager m(m_collections);
        m.settings.hideDatabasePath = hide;
        const QImage image = m.picture();
        const int h = image.height();
        QCOMPARE(anyOtherThan(image, QRect(95, h - 24, image.width() - 410, 24), kBand.rgb()), !hide);
        // Nothing to point at where nothing is drawn.
        m.body()->trackPointer(m.onLink());
        QCOMPARE(m.body()->isOverLink(), !hide);
    }

    // Pointer places fed one after the other: the cursor and the hover states they leave, and
    // how many times the strip was painted again (only when a state changed).
    void hoverTracking_data()
    {
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<bool>("overPicture");
        QTest::addColumn<bool>("overLink");
        QTest::addColumn<int>("repaints");
        const int hand = Qt::PointingHandCursor, arrow = Qt::ArrowCursor, own = Qt::IBeamCursor;
        QTest::newRow("elsewhere") << QStringList{"off"} << own << false << false << 0;
        QTest::newRow("onto the picture") << QStringList{"picture"} << hand << true << false << 1;
        QTest::newRow("staying on the picture") << QStringList{"picture", "picture", "picture2"} << hand << true << false << 1;
        QTest::newRow("off the picture") << QStringList{"picture", "off"} << arrow << false << false << 2;
        QTest::newRow("onto the path") << QStringList{"link"} << hand << false << true << 1;
        QTest::newRow("staying on the path") << QStringList{"link", "link2", "link"} << hand << false << true << 1;
        QTest::newRow("off the path") << QStringList{"link", "off", "off"} << own << false << false << 2;
        QTest::newRow("path to picture") << QStringList{"link", "picture"} << hand << true << false << 3;
    }
    void hoverTracking()
    {
        QFETCH(QStringList, places);
        QFETCH(int, cursor);
        QFETCH(bool, overPicture);
        QFETCH(bool, overLink);
        QFETCH(int, repaints);
        Manager m(m_collections);
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        m.body()->setCursor(Qt::IBeamCursor);
        m.picture(); // the path line measured once
        const QMap<QString, QPoint> at{{"off", m.offBoth()},
                                       {"picture", m.onPicture()},
                                       {"picture2", m.onPicture() + QPoint(20, 10)},
                                       {"link", m.onLink()},
                                       {"link2", m.onLink() + QPoint(30, 2)}};
        PaintCounter painted;
        m.body()->installEventFilter(&painted);
        for (const QString &place : places)
            m.body()->trackPointer(at.value(place));
        m.body()->removeEventFilter(&painted);
        QCOMPARE(int(m.body()->cursor().shape()), cursor);
        QCOMPARE(m.body()->isOverPicture(), overPicture);
        QCOMPARE(m.body()->isOverLink(), overLink);
        QCOMPARE(painted.count, repaints);

        // The veil darkens the picture while the pointer is over it.
        const QRgb corner = m.picture().pixel(16, m.h() - 78);
        QCOMPARE(corner == kPictures[0], !overPicture);
        if (overPicture)
            QVERIFY(qGreen(corner) < qGreen(kPictures[0]));
    }

    void press_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<int>("result");
        QTest::addColumn<bool>("folderShown");
        QTest::newRow("picture") << "picture" << 2 << false;
        QTest::newRow("path") << "link" << -1 << true;
        QTest::newRow("elsewhere") << "off" << -1 << false;
    }
    void press()
    {
        QFETCH(QString, place);
        QFETCH(int, result);
        QFETCH(bool, folderShown);
        Manager m(m_collections);
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        m.list()->setCurrentRow(1);
        QCOMPARE(m.body()->selectedIndex(), 1);
        m.picture();
        const QPoint pos = place == "picture" ? m.onPicture() : place == "link" ? m.onLink() : m.offBoth();
        m.body()->trackPointer(pos);
        QList<QUrl> opened;
        UrlOpener::install([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QTest::mousePress(m.body(), Qt::LeftButton, Qt::NoModifier, pos);
        UrlOpener::install(UrlOpener::Handler());
        QCOMPARE(m.body()->result(), result);
        if (result == 2) {
            QCOMPARE(m.body()->chosenPath(), m_collections[1]);
            QVERIFY(!m.win->isVisible());
        }
        QCOMPARE(opened, folderShown ? QList<QUrl>{QUrl::fromLocalFile(folder())} : QList<QUrl>());
    }

    // A folder's statistics are kept in the entry only past 1000 pictures or 1000 other files;
    // a smaller folder is counted again at every paint.
    void folderStatistics_data()
    {
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("others");
        QTest::addColumn<bool>("kept");
        QTest::newRow("1001 pictures") << 1001 << 0 << true;
        QTest::newRow("1000 pictures") << 1000 << 0 << false;
        QTest::newRow("1001 other files") << 0 << 1001 << true;
        QTest::newRow("1000 of each") << 1000 << 1000 << false;
    }
    void folderStatistics()
    {
        QFETCH(int, pictures);
        QFETCH(int, others);
        QFETCH(bool, kept);
        QTemporaryDir dir;
        const QString path = writeCollection(dir.path(), "Big", kPictures[0], pictures, others);
        QVERIFY(!path.isEmpty());
        Manager m({path});
        QCOMPARE(m.body()->entries().at(0).imageCount, -1);
        m.picture();
        const CDatabaseEntry &e = m.body()->entries().at(0);
        QCOMPARE(e.imageCount, kept ? pictures : -1);
        QCOMPARE(e.userFileCount, kept ? others : -1);
        QCOMPARE(e.filePath, path);
    }

    // While a button is held on the list its current row has moved to another card but the
    // strip still shows the one before; the counted statistics go to the one they belong to.
    void statisticsStayWithTheirCollection()
    {
        QTemporaryDir dir;
        const QStringList paths{writeCollection(dir.path(), "Big", kPictures[0], 1001),
                                writeCollection(dir.path(), "Small", kPictures[1])};
        Manager m(paths);
        m.body()->setIsMousePressedTrue();
        m.list()->setCurrentRow(1);
        QCOMPARE(m.body()->selectedIndex(), 0);
        m.picture();
        QCOMPARE(m.body()->entries().at(0).filePath, paths[0]);
        QCOMPARE(m.body()->entries().at(0).imageCount, 1001);
        QCOMPARE(m.body()->entries().at(1).filePath, paths[1]);
        QCOMPARE(m.body()->entries().at(1).imageCount, -1);
    }

    // The strip follows the pointer only when it moves, and only while the manager can be
    // seen: a pointer at rest, or a manager hidden behind an open collection, costs nothing.
    void pointerCheckedOnlyAfterMoves()
    {
        ManagerFixture m(m_collections);
        m.body()->reloadList();
        QTimer *check = m.body()->hoverTimer();
        QVERIFY(!check->isActive());
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        QTRY_VERIFY2_WITH_TIMEOUT(!check->isActive(), "the pointer check kept running at rest", 5000);
        QTest::qWait(50);
        QVERIFY2(!check->isActive(), "the pointer check ran without the pointer moving");

        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m.list(), &move);
        QVERIFY2(check->isActive(), "a move of the pointer was not followed");
        QTRY_VERIFY2_WITH_TIMEOUT(!check->isActive(), "the check after the move never ran", 5000);

        m.win->hide();
        QCoreApplication::sendEvent(m.list(), &move);
        QVERIFY2(!check->isActive(), "a hidden manager followed the pointer");
    }
};

ZT_TEST_WIDGETS_MAIN(TestOpenFileDlgStrip)
#include "tst_openfiledlgstrip.moc"
