#include <QtTest>

#include "CStatusWidget.h"
#include "ZtTestEnvironment.h"

#include <QPainter>
#include <QTimer>

namespace {

// The rows holding dark ink in a picture: the first and the last, -1 for none.
QPair<int, int> inkRows(const QImage &image)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    return {first, last};
}

// The widget's own timer is stopped, so that only the test's ticks age the lines.
struct StatusLine
{
    StatusLine()
    {
        widget.findChild<QTimer *>()->stop();
    }
    void tick(int count)
    {
        for (int i = 0; i < count; ++i)
            widget.OnPTmr();
    }
    QStringList texts() const
    {
        QStringList out;
        for (const CStatusWidget::Entry &e : widget.entries())
            out << e.text;
        return out;
    }
    CStatusWidget widget;
};

} // namespace

class TestStatusWidget : public QObject
{
    Q_OBJECT

private slots:
    // The timer never stops; without a line it ticks at a slower pace, a new line brings it
    // back to 60 ms.
    void timerRunsFromConstruction()
    {
        CStatusWidget w;
        const QTimer *t = w.findChild<QTimer *>();
        QVERIFY(t && t->isActive());
        QCOMPARE(t->interval(), 60);
        w.addMessage("x");
        QTRY_VERIFY_WITH_TIMEOUT(w.entries().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(t->interval() > 60, 1000);
        QVERIFY(t->isActive());
        w.showMessage("y");
        QCOMPARE(t->interval(), 60);
        QVERIFY(t->isActive());
    }

    // A line stands long enough to be read: 2.5 s and 60 ms a character, at most 8 s.
    void holdFollowsTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hold");
        QTest::newRow("Item added") << "Item added" << 3100;
        QTest::newRow("Backing up database...done") << "Backing up database...done" << 4060;
        QTest::newRow("Backup database restored!") << "Backup database restored!" << 4000;
        QTest::newRow("a long text") << QString(120, QLatin1Char('x')) << 8000;
    }

    void holdFollowsTheText()
    {
        QFETCH(QString, text);
        QFETCH(int, hold);
        QCOMPARE(CStatusWidget::holdFor(text), hold);
        StatusLine s;
        s.widget.addMessage(text);
        QCOMPARE(s.widget.entries().first().hold, hold);
    }

    // Ages reached by 60 ms ticks ("Item added" stands 3.1 s): the line stands still, then
    // climbs one pixel every 15 ms while losing 6 alpha steps a pixel, and is gone on the tick
    // a second past its hold.
    void fadeAndRemoval_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("alpha");
        QTest::newRow("new") << 0 << true << 11 << 255;
        QTest::newRow("3060 ms") << 51 << true << 11 << 255;
        QTest::newRow("3120 ms") << 52 << true << 12 << 249;
        QTest::newRow("3720 ms") << 62 << true << 52 << 9;
        QTest::newRow("3780 ms") << 63 << true << 56 << 0;
        QTest::newRow("4080 ms") << 68 << true << 76 << 0;
        QTest::newRow("4140 ms") << 69 << false << 0 << 0;
    }

    void fadeAndRemoval()
    {
        QFETCH(int, ticks);
        QFETCH(bool, present);
        QFETCH(int, offset);
        QFETCH(int, alpha);
        StatusLine s;
        s.widget.addMessage("Item added");
        s.tick(ticks);
        QCOMPARE(s.widget.entries().size(), present ? 1 : 0);
        if (!present)
            return;
        const CStatusWidget::Entry &e = s.widget.entries().first();
        QCOMPARE(e.age, ticks * 60);
        QCOMPARE(s.widget.lineOffset(e.age, e.hold), offset);
        QCOMPARE(s.widget.lineAlpha(e.age, e.hold), alpha);
    }

    // The line lies over the grid and the previews, which each paint of it repaints beneath:
    // it is painted when what it shows changes. "Item added" stands until tick 51, then is
    // drawn a step ahead on every other tick (52 to 60) while it climbs and fades, is no longer
    // seen from tick 62 (one paint clears it) and goes on tick 69.
    void paintsOnlyWhatChanges_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("paints");
        QTest::newRow("standing") << 0 << 51 << 0;
        QTest::newRow("climbing and fading") << 51 << 61 << 5;
        QTest::newRow("cleared once faded") << 61 << 62 << 1;
        QTest::newRow("faded until gone and after") << 62 << 80 << 0;
    }

    void paintsOnlyWhatChanges()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, paints);
        StatusLine s;
        s.widget.resize(220, 44);
        s.widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s.widget));
        const int shown = s.widget.paintCount();
        s.widget.addMessage("Item added");
        QTRY_VERIFY2_WITH_TIMEOUT(s.widget.paintCount() > shown, "the new line was not painted", 5000);
        for (int i = 0; i < from; ++i) {
            s.tick(1);
            QCoreApplication::processEvents();
        }
        const int before = s.widget.paintCount();
        for (int i = from; i < to; ++i) {
            s.tick(1);
            QCoreApplication::processEvents();
        }
        QCOMPARE(s.widget.paintCount() - before, paints);
    }

    // Lines of one hold that pass it on the same tick go together; a newer line stays.
    void twoLinesGoOnOneTick()
    {
        StatusLine s;
        s.widget.addMessage("first");
        s.widget.addMessage("other");
        s.tick(10);
        s.widget.addMessage("third");
        s.tick(53);
        QCOMPARE(s.texts(), QStringList({"third", "other", "first"}));
        s.tick(1);
        QCOMPARE(s.texts(), QStringList({"third"}));
        QCOMPARE(s.widget.entries().first().age, 54 * 60);
    }

    // While the newest line stands, showMessage takes it over and restarts its age; once it
    // fades, showMessage adds a line under it.
    void showMessageReuse_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("3540 ms: same line") << 59 << QStringList({"Saving database...done"});
        QTest::newRow("3600 ms: new line") << 60 << QStringList({"Saving database...done", "Saving database..."});
    }

    void showMessageReuse()
    {
        QFETCH(int, ticks);
        QFETCH(QStringList, texts);
        StatusLine s;
        s.widget.addMessage("Saving database...");
        s.tick(ticks);
        s.widget.showMessage("Saving database...done");
        QCOMPARE(s.texts(), texts);
        QCOMPARE(s.widget.entries().first().age, 0);
        QCOMPARE(s.widget.entries().first().hold, CStatusWidget::holdFor("Saving database...done"));
    }

    // The newest line is drawn whole inside the widget: as tall as the same text drawn with
    // room to spare, and not touching the widget's bottom edge, which the controller sets on the
    // bottom of its content area.
    void newestLineIsWhole()
    {
        StatusLine s;
        s.widget.resize(220, 44);
        const QString text = "Backing up database...done";
        s.widget.addMessage(text);
        QImage shown(s.widget.size(), QImage::Format_RGB32);
        shown.fill(Qt::white);
        s.widget.render(&shown);

        QFont font(QStringLiteral("Arial"), 11);
        font.setPixelSize(13);
        QImage free(400, 100, QImage::Format_RGB32);
        free.fill(Qt::white);
        {
            QPainter p(&free);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QRect(3, 30, 394, 40), Qt::AlignLeft | Qt::AlignVCenter, text);
        }
        const QPair<int, int> whole = inkRows(free);
        const QPair<int, int> drawn = inkRows(shown);
        QVERIFY2(whole.first >= 0 && drawn.first >= 0, "no text drawn");
        QCOMPARE(drawn.second - drawn.first, whole.second - whole.first);
        QVERIFY2(drawn.second < shown.height() - 1, qPrintable(QString::number(drawn.second)));
    }

    // Over a dark background (the start page's strip) the newest line is dark text on a pale
    // backdrop.
    void newestLineReadsOverDarkGround()
    {
        StatusLine s;
        s.widget.resize(220, 44);
        // As the controller makes it: no background of its own.
        s.widget.setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
        s.widget.addMessage("Backup database restored!");
        QImage shown(s.widget.size(), QImage::Format_RGB32);
        shown.fill(QColor(0x3a, 0x3a, 0x3a));
        s.widget.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        int pale = 0;
        int dark = 0;
        for (int y = shown.height() - 16; y < shown.height(); ++y) {
            for (int x = 0; x < 120; ++x) {
                const int g = qGray(shown.pixel(x, y));
                pale += g > 200 ? 1 : 0;
                dark += g < 40 ? 1 : 0;
            }
        }
        QVERIFY2(pale > 600, qPrintable(QString("%1 pale pixels behind the line").arg(pale)));
        QVERIFY2(dark > 40, qPrintable(QString("%1 dark pixels of text").arg(dark)));
    }

    void showMessageOnEmptyLineAdds()
    {
        StatusLine s;
        s.widget.showMessage("Categories updated");
        QCOMPARE(s.texts(), QStringList({"Categories updated"}));
    }
};

ZT_TEST_WIDGETS_MAIN(TestStatusWidget)
#include "tst_statuswidget.moc"
