#include <QtTest>

#include "FileUtilities.h"
#include "ManagerFixture.h"
#include "PlatformFolders.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QListWidgetItem>
#include <QPainter>
#include <QScreen>


namespace {

const QRgb kListBackground = qRgb(0xe1, 0xe1, 0xea);
const QRgb kBand = qRgb(0x37, 0x37, 0x37);

bool near(QRgb a, QRgb b, int tolerance = 8)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whether the rectangle holds any pixel that is not of the colour.
bool anyOtherThan(const QImage &image, const QRect &rect, QRgb colour)
{
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (!near(image.pixel(x, y), colour, 0))
                return true;
    return false;
}

// The picture scaled as the manager scales it, on the background it is drawn over.
QImage scaledOver(const QImage &picture, int side, QRgb background)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(background);
    QPainter p(&image);
    p.drawImage(0, 0, picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    return image;
}

} // namespace

// The database manager on a real display over a documents folder holding the sample
// collection twice. Set ZT_DBMANAGER_GRAB to a file name to keep the window's picture.
class TestOpenFileDlgWindow : public QObject
{
    Q_OBJECT

    QTemporaryDir m_docs;
    QStringList m_paths;

private slots:
    void initTestCase()
    {
        QVERIFY(m_docs.isValid());
        const QString sample = PlatformFolders::programDataFolder() + "/samples/Stamps.znt";
        QVERIFY2(QFileInfo(sample + "/Stamps.znt").isFile(), qPrintable(sample));
        for (const QString &name : {QStringLiteral("Stamps"), QStringLiteral("Stamps copy")}) {
            QVERIFY(QFile::copy(sample + "/Stamps.znt", m_docs.path() + "/" + name + ".znt"));
            copyFolderContents(sample + "/Stamps", m_docs.path() + "/" + name, false);
            m_paths << m_docs.path() + "/" + name + ".znt";
        }
        // The pointer stays away from the cards, which answer it.
        QCursor::setPos(0, 0);
    }

    void cardsAndStrip()
    {
        ManagerFixture m(m_paths);
        COpenFileDlgWin &win = *m.win;
        COpenFileDlg *body = m.body();
        body->reloadList();
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QCOMPARE(body->entries().size(), 2);
        QCOMPARE(body->selectedIndex(), 0);
        const QImage picture = body->entries().at(0).picture;
        QVERIFY(!picture.isNull());

        const int h = body->height();
        const QImage inStrip = scaledOver(picture, 64, kBand);
        const QPoint stripSpot(32, 32);
        QImage shot;
        ZT_WAIT_FOR((shot = win.screen()->grabWindow(win.winId()).toImage().convertToFormat(QImage::Format_RGB32),
                     near(shot.pixel(QPoint(15, h - 79) + stripSpot), inStrip.pixel(stripSpot))),
                    "the picture drawn in the strip", 10000);
        if (!qEnvironmentVariableIsEmpty("ZT_DBMANAGER_GRAB"))
            shot.save(QString::fromLocal8Bit(qgetenv("ZT_DBMANAGER_GRAB")));

        // The strip: the picture whole in its place, the name, counts, date and size beside
        // it, the folder statistics further right and the path below.
        for (const QPoint &p : {QPoint(3, 3), QPoint(60, 60), QPoint(10, 55)})
            QVERIFY2(near(shot.pixel(QPoint(15, h - 79) + p), inStrip.pixel(p)), qPrintable(QString::number(p.x())));
        QVERIFY(!anyOtherThan(shot, QRect(0, h - 95, 14, 80), kBand));
        QVERIFY(anyOtherThan(shot, QRect(95, h - 79, 120, 16), kBand)); // name (size)
        QVERIFY(anyOtherThan(shot, QRect(95, h - 62, 120, 16), kBand)); // items
        QVERIFY(anyOtherThan(shot, QRect(230, h - 62, 400, 36), kBand)); // images, user files
        QVERIFY(anyOtherThan(shot, QRect(95, h - 24, 200, 12), kBand)); // path

        // The cards: each with its picture at the top right and a shadow around it on the
        // list's background.
        CEListWidget *list = body->list();
        QCOMPARE(list->count(), 2);
        for (int row = 0; row < 2; ++row) {
            const QRect item = list->visualItemRect(list->item(row));
            QCOMPARE(item.size(), QSize(242, 65));
            const QRect card(list->viewport()->mapTo(&win, item.topLeft()), item.size());
            const QString where = QStringLiteral("card %1").arg(row);
            // The first card is the selected one.
            const QImage onCard = scaledOver(picture, 55, row == 0 ? qRgb(0x88, 0x88, 0x88) : qRgb(255, 255, 255));
            for (const QPoint &p : {QPoint(5, 5), QPoint(27, 27), QPoint(50, 40)})
                QVERIFY2(near(shot.pixel(card.topRight() + QPoint(-59, 5) + p), onCard.pixel(p)), qPrintable(where));
            const int mid = card.center().x();
            const QRgb shadowBelow = shot.pixel(mid, card.bottom() + 8);
            QVERIFY2(!near(shadowBelow, kListBackground, 2) && qBlue(shadowBelow) >= qRed(shadowBelow), qPrintable(where));
            QVERIFY2(near(shot.pixel(mid, card.bottom() + 27), kListBackground, 0), qPrintable(where));
            QVERIFY2(!near(shot.pixel(card.left() - 8, card.center().y()), kListBackground, 2), qPrintable(where));
        }
    }
};

ZT_TEST_WIDGETS_MAIN(TestOpenFileDlgWindow)
#include "tstx_openfiledlg.moc"
