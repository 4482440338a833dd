#include <QtTest>

#include "CStatusWidget.h"
#include "WaitFor.h"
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

// The widget's own timer is held, so that only the test's ticks age the lines.
struct StatusLine
{
    StatusLine()
    {
        widget.setSelfTicking(false);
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
    // A window at rest wakes for nothing: the timer runs while a line is shown, due when the
    // line's hold ends (a line standing still wakes nothing), and stops with the last line; a
    // new line starts it again.
    void timerRunsWhileLinesShow()
    {
        CStatusWidget w;
        const QTimer *t = w.findChild<QTimer *>();
        QVERIFY(t);
        QVERIFY2(!t->isActive(), "the timer runs without a line");
        w.addMessage("x");
        QVERIFY(t->isActive());
        QVERIFY(t->isSingleShot());
        QCOMPARE(t->interval(), CStatusWidget::holdFor("x") + 1);
        ZT_WAIT_FOR(w.entries().isEmpty(), "the line to fade out and go", 15000);
        QVERIFY2(!t->isActive(), "the timer still runs after the last line went");
        w.showMessage("y");
        QVERIFY2(t->isActive(), "a new line did not start the timer");
        QCOMPARE(t->interval(), CStatusWidget::holdFor("y") + 1);
        w.setSelfTicking(false);
        QVERIFY2(!t->isActive(), "the held timer runs");
    }

    // The line lies over the web view, and each paint of it makes the window show itself anew:
    // a line's whole life, by the clock, costs its coming, one step of its fade and its going,
    // and wakes the widget's timer no more often than that.
    void aLineCostsThreePaints()
    {
        CStatusWidget w;
        w.resize(220, 44);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QTimer *t = w.findChild<QTimer *>();
        QVERIFY(t);
        QSignalSpy wakes(t, &QTimer::timeout);
        const int before = w.paintCount();
        w.addMessage("Item added");
        ZT_WAIT_FOR(w.entries().isEmpty(), "the line to fade out and go", 20000);
        QCoreApplication::processEvents();
        const int paints = w.paintCount() - before;
        QVERIFY2(paints >= 1 && paints <= 3, qPrintable(QString("%1 paints").arg(paints)));
        QVERIFY2(wakes.count() <= 3, qPrintable(QString("the timer woke %1 times").arg(wakes.count())));
    }

    // Each paint makes the whole window composed anew, so lines posted close together change
    // together: two "Item added" posted 720 ms apart (the older one part way through its fade,
    // no longer seen in 625 ms; the newer one's hold ends in 701 ms) are next painted once, at
    // the later moment. Lines further apart, and a line alone, keep their own moments.
    void closeChangesShareOnePaint_data()
    {
        QTest::addColumn<int>("gapTicks"); // 0: one line only
        QTest::addColumn<int>("due");
        QTest::newRow("720 ms apart") << 12 << 701;
        QTest::newRow("1200 ms apart") << 20 << 625;
        QTest::newRow("one line") << 0 << 625;
    }

    void closeChangesShareOnePaint()
    {
        QFETCH(int, gapTicks);
        QFETCH(int, due);
        StatusLine s;
        s.widget.addMessage("Item added");
        s.tick(gapTicks);
        if (gapTicks > 0)
            s.widget.addMessage("Item added");
        s.tick(52 - gapTicks);
        QCOMPARE(s.widget.entries().last().age, 3120);
        s.widget.setSelfTicking(true);
        const QTimer *t = s.widget.findChild<QTimer *>();
        QVERIFY(t && t->isActive());
        QCOMPARE(t->interval(), due);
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

    // Ages reached by 60 ms ticks ("Item added" stands 3.1 s): the line stands still in its
    // row, then climbs one pixel every 15 ms while losing 6 alpha steps a pixel, and is gone on
    // the tick a second past its hold.
    void fadeAndRemoval_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("climb"); // pixels above its own row
        QTest::addColumn<int>("alpha");
        QTest::newRow("new") << 0 << true << 0 << 255;
        QTest::newRow("3060 ms") << 51 << true << 0 << 255;
        QTest::newRow("3120 ms") << 52 << true << 1 << 249;
        QTest::newRow("3720 ms") << 62 << true << 41 << 9;
        QTest::newRow("3780 ms") << 63 << true << 45 << 0;
        QTest::newRow("4080 ms") << 68 << true << 65 << 0;
        QTest::newRow("4140 ms") << 69 << false << 0 << 0;
    }

    void fadeAndRemoval()
    {
        QFETCH(int, ticks);
        QFETCH(bool, present);
        QFETCH(int, climb);
        QFETCH(int, alpha);
        StatusLine s;
        s.widget.addMessage("Item added");
        s.tick(ticks);
        QCOMPARE(s.widget.entries().size(), present ? 1 : 0);
        if (!present)
            return;
        const CStatusWidget::Entry &e = s.widget.entries().first();
        QCOMPARE(e.age, ticks * 60);
        QCOMPARE(s.widget.lineOffset(e.age, e.hold), s.widget.rowHeightPixels() + climb);
        QCOMPARE(s.widget.lineAlpha(e.age, e.hold), alpha);
    }

    // The line lies over the grid and the previews, which each paint of it repaints beneath:
    // it is painted when what it shows changes. "Item added" stands until tick 51, is drawn
    // once part way up and faded on tick 52 and stays so while it fades, is no longer seen from
    // tick 63 (one paint clears it) and goes on tick 69.
    void paintsOnlyWhatChanges_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("paints");
        QTest::newRow("standing") << 0 << 51 << 0;
        QTest::newRow("climbing and fading") << 51 << 62 << 1;
        QTest::newRow("cleared once faded") << 62 << 63 << 1;
        QTest::newRow("faded until gone and after") << 63 << 80 << 0;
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

    // At every interface scale the text grows and each line keeps a row as tall as its text:
    // from the moment the lines are posted until they are gone, no line's text runs into
    // another's, the newest is the lowest, and the widget at its size hint holds the newest two
    // whole. "Item added" stands a shorter time than the long line before it and climbs first.
    void linesKeepApart_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QStringList>("texts"); // oldest first
        QTest::addColumn<int>("gapTicks");      // between two posts
        const QStringList three{"Auto saving...", "Categories updated", "Item added"};
        const QStringList longThenShort{"Backing up database...done", "Item added"};
        for (const auto &scale : {qMakePair(QByteArray("Normal"), 1.0), qMakePair(QByteArray("Large"), 1.5),
                                  qMakePair(QByteArray("Big"), 2.0)}) {
            QTest::newRow(scale.first + ": three at once") << scale.second << three << 0;
            QTest::newRow(scale.first + ": three in a row") << scale.second << three << 5;
            QTest::newRow(scale.first + ": a short line after a long one") << scale.second << longThenShort << 8;
        }
    }

    void linesKeepApart()
    {
        QFETCH(double, scale);
        QFETCH(QStringList, texts);
        QFETCH(int, gapTicks);
        StatusLine s;
        s.widget.setScale(scale);
        s.widget.resize(s.widget.sizeHint());
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(qRound(13 * scale));
        QCOMPARE(s.widget.lineFont().pixelSize(), font.pixelSize());
        const QFontMetrics metrics(font);

        for (int i = 0; i < texts.size(); ++i) {
            if (i > 0)
                s.tick(gapTicks);
            s.widget.addMessage(texts.at(i));
        }
        const QVector<QRect> posted = s.widget.lineRects();
        QCOMPARE(posted.size(), texts.size());
        for (int i = 0; i < 2; ++i)
            QVERIFY2(s.widget.rect().contains(posted.at(i)), qPrintable(QString("line %1 cut").arg(i)));

        for (int tick = 0; !s.widget.entries().isEmpty(); ++tick) {
            QVERIFY2(tick < 200, "the lines never went");
            const QVector<QRect> rows = s.widget.lineRects();
            for (int i = 1; i < rows.size(); ++i) {
                // Where the text drawn in each row lies: a line's height, centred in the row.
                const QRect newer = metrics.boundingRect(rows.at(i - 1), Qt::AlignLeft | Qt::AlignVCenter, texts.last());
                const QRect older = metrics.boundingRect(rows.at(i), Qt::AlignLeft | Qt::AlignVCenter, texts.first());
                QVERIFY2(older.bottom() < newer.top(),
                         qPrintable(QString("tick %1: line %2 at %3..%4, line %5 at %6..%7")
                                        .arg(tick).arg(i).arg(older.top()).arg(older.bottom())
                                        .arg(i - 1).arg(newer.top()).arg(newer.bottom())));
            }
            s.tick(1);
        }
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
