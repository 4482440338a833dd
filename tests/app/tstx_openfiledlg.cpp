#include <QtTest>

#include "CAppStyle.h"
#include "FileUtilities.h"
#include "ManagerFixture.h"
#include "PlatformFolders.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QListWidgetItem>
#include <QPainter>
#include <QScreen>

#include <cmath>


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

// WCAG's relative luminance of an sRGB colour.
double luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The contrast of the text drawn in `rect` against `background`: that of its pixel furthest
// from the background (the core of a stroke, where smoothing does not blend).
double textContrast(const QImage &image, const QRect &rect, QRgb background)
{
    double best = 1;
    const QRect r = rect & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = qMax(best, contrast(image.pixel(x, y), background));
    return best;
}

// A card's parts in window coordinates: its plain background left of the texts, the name
// line and the two lines below it (left of the picture).
struct CardSpots
{
    QPoint background;
    QRect name;
    QRect lines;
    explicit CardSpots(const QRect &card)
        : background(card.left() + 6, card.center().y())
        , name(card.left() + 15, card.top() + 6, 160, 17)
        , lines(card.left() + 15, card.top() + 24, 160, 36)
    {
    }
};

QImage grab(QWidget &win)
{
    return win.screen()->grabWindow(win.winId()).toImage().convertToFormat(QImage::Format_RGB32);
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
            // The picture lies on the card's own background (the chosen first card's is grey).
            const QRgb background = shot.pixel(CardSpots(card).background);
            const QImage onCard = scaledOver(picture, 55, background);
            for (const QPoint &p : {QPoint(5, 5), QPoint(27, 27), QPoint(50, 40)})
                QVERIFY2(near(shot.pixel(card.topRight() + QPoint(-59, 5) + p), onCard.pixel(p)), qPrintable(where));
            const int mid = card.center().x();
            const QRgb shadowBelow = shot.pixel(mid, card.bottom() + 8);
            QVERIFY2(!near(shadowBelow, kListBackground, 2) && qBlue(shadowBelow) >= qRed(shadowBelow), qPrintable(where));
            QVERIFY2(near(shot.pixel(mid, card.bottom() + 27), kListBackground, 0), qPrintable(where));
            QVERIFY2(!near(shot.pixel(card.left() - 8, card.center().y()), kListBackground, 2), qPrintable(where));
        }
    }

    // The chosen card, the hovered card and the chosen card under the pointer keep their name
    // and their two lines readable (4.5:1 at least) on their background in every scheme, and
    // each shows apart from a plain card.
    void cardTextsRead_data()
    {
        QTest::addColumn<int>("scheme");
        const CAppSettings settings;
        QVERIFY(settings.appstyle);
        QCOMPARE(settings.appstyle->schemeNames.size(), 7);
        for (int i = 0; i < settings.appstyle->schemeNames.size(); ++i)
            QTest::newRow(qPrintable(settings.appstyle->schemeNames.at(i))) << i;
    }

    void cardTextsRead()
    {
        QFETCH(int, scheme);
        ManagerFixture m(m_paths);
        COpenFileDlgWin &win = *m.win;
        COpenFileDlg *body = m.body();
        m.settings.appstyle->setScheme(scheme);
        body->applyStyle();
        body->reloadList();
        QCursor::setPos(0, 0);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        CEListWidget *list = body->list();
        QCOMPARE(list->count(), 2);
        QCOMPARE(body->selectedIndex(), 0);
        QRect cards[2];
        for (int row = 0; row < 2; ++row)
            cards[row] = QRect(list->viewport()->mapTo(&win, list->visualItemRect(list->item(row)).topLeft()),
                               list->visualItemRect(list->item(row)).size());
        const CardSpots chosen(cards[0]);
        const CardSpots other(cards[1]);
        QImage shot;
        ZT_WAIT_FOR((shot = grab(win), textContrast(shot, other.lines, shot.pixel(other.background)) > 2),
                    "the cards drawn", 10000);
        const QRgb plain = shot.pixel(other.background);
        const QRgb chosenAlone = shot.pixel(chosen.background);

        const auto readable = [&](const CardSpots &card, const char *what) {
            const QRgb background = shot.pixel(card.background);
            const double name = textContrast(shot, card.name, background);
            const double lines = textContrast(shot, card.lines, background);
            const QString where = QStringLiteral("%1: name %2:1, lines %3:1 on #%4")
                                      .arg(QLatin1String(what))
                                      .arg(name, 0, 'f', 2)
                                      .arg(lines, 0, 'f', 2)
                                      .arg(background & 0xffffff, 6, 16, QLatin1Char('0'));
            return std::make_pair(name >= 4.5 && lines >= 4.5, where);
        };
        auto verdict = readable(chosen, "chosen card");
        QVERIFY2(verdict.first, qPrintable(verdict.second));
        QVERIFY2(contrast(chosenAlone, plain) > 1.5, "the chosen card shows apart from a plain one");

        // What is read here is the colours of a hovered card; the pointer is put on it again each
        // round, as a loaded X server may not pass on one warp.
        int nudge = 0;
        const auto pointAt = [&](const QRect &card) {
            QCursor::setPos(win.mapToGlobal(card.center()) + QPoint(nudge++ % 2, 0));
        };
        pointAt(cards[1]);
        ZT_WAIT_FOR((shot = grab(win), shot.pixel(other.background) != plain || (pointAt(cards[1]), false)),
                    "the hovered card's colour", 10000);
        verdict = readable(other, "hovered card");
        QVERIFY2(verdict.first, qPrintable(verdict.second));

        pointAt(cards[0]);
        ZT_WAIT_FOR((shot = grab(win), shot.pixel(chosen.background) != chosenAlone || (pointAt(cards[0]), false)),
                    "the hovered chosen card's colour", 10000);
        verdict = readable(chosen, "chosen card under the pointer");
        QVERIFY2(verdict.first, qPrintable(verdict.second));
        QVERIFY2(contrast(shot.pixel(chosen.background), plain) > 1.5, "the hovered chosen card still shows chosen");
        if (!qEnvironmentVariableIsEmpty("ZT_DBMANAGER_GRAB"))
            shot.save(QString::fromLocal8Bit(qgetenv("ZT_DBMANAGER_GRAB")).replace(".png", QStringLiteral("-%1.png").arg(scheme)));
        QCursor::setPos(0, 0);
    }
};

ZT_TEST_WIDGETS_MAIN(TestOpenFileDlgWindow)
#include "tstx_openfiledlg.moc"
