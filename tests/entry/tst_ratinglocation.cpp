/*
 * Tests the star rating, the location editor with its map link, and the time edit by sending mouse
 * and key events and reading back values, pixels, geometry and opened addresses. The mass-edit
 * state runs through much of it: the isMassEdit property holds "false", "true" or "true|edited",
 * and marker() reads it as text. moveTo() and press() send events straight to a widget, so no
 * window or real pointer is needed. Tests that open a map install their own URL handler, and
 * cleanup() removes it after each test.
 */
#include <QtTest>

#include "AweasomeTimeEdit.h"
#include "CAppSettings.h"
#include "CLineEdit.h"
#include "CLocationWidget.h"
#include "CRatingWidget.h"
#include "MapLink.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QApplication>
#include <QPushButton>

class TestRatingLocation : public QObject
{
    Q_OBJECT

    static QString marker(const QWidget *w) { return w->property("isMassEdit").toString(); }

    static void moveTo(QWidget *w, int x)
    {
        // The position is local to the widget and no button is held, as when the pointer just
        // hovers. y stays at 10; only x picks a star.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    static void press(QWidget *w, int x, Qt::MouseButton button)
    {
        // The first button is the one that caused the event, the second the set held down. No
        // release follows, so the rating has to change on the press.
        QMouseEvent e(QEvent::MouseButtonPress, QPointF(x, 10), button, button, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

private slots:
    // Installed handlers capture locals of their test by reference. Left in place, they would
    // point at variables that no longer exist when the next test opens an address.
    void cleanup() { UrlOpener::install({}); }

    void hoverStars_data()
    {
        // The steps lie one star size of 20 apart, and the table fits (x + 5) / 20 in whole
        // numbers, held at 5: 14 gives 0, 15 gives 1, 35 gives 2, and 400 would give 20 but stays
        // at 5.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("stars");
        QTest::newRow("left edge") << 0 << 0;
        QTest::newRow("x 14") << 14 << 0;
        QTest::newRow("x 15") << 15 << 1;
        QTest::newRow("x 34") << 34 << 1;
        QTest::newRow("x 35") << 35 << 2;
        QTest::newRow("x 95") << 95 << 5;
        QTest::newRow("far right") << 400 << 5;
    }
    void hoverStars()
    {
        QFETCH(int, x);
        QFETCH(int, stars);
        CRatingWidget w(nullptr);
        w.resize(200, 28);
        w.setEditable(true);
        QCOMPARE(w.starSize(), 20);
        moveTo(&w, x);
        QCOMPARE(w.hoverStars(), stars);
    }

    void painting_data()
    {
        QTest::addColumn<int>("rating");
        QTest::addColumn<bool>("ownColour");
        QTest::newRow("three default") << 3 << false;
        QTest::newRow("none") << 0 << false;
        QTest::newRow("five own colour") << 5 << true;
    }
    void painting()
    {
        QFETCH(int, rating);
        QFETCH(bool, ownColour);
        CRatingWidget w(nullptr);
        w.resize(200, 28);
        // Setting a sheet replaces the old one, so the widget's own rules are put back in front.
        // The white background gives unfilled stars an exact colour to compare with.
        w.setStyleSheet(w.ownStyleSheet() + "CRatingWidget { background: white; }");
        if (ownColour)
            w.setStarColor(QColor(10, 20, 200), false);
        w.setRating(rating);
        const QImage img = w.grab().toImage();
        const QColor fill = ownColour ? QColor(10, 20, 200) : QColor(144, 186, 36);
        QCOMPARE(w.fillColor(), fill);
        // Star k is 20 pixels wide from x = 6 + 20 k; its centre lies inside the polygon.
        for (int k = 0; k < w.maxStars(); ++k) {
            // For k = 2 this reads x = 56, and y = 14 is half the height of 28.
            const QColor c = img.pixelColor(6 + 20 * k + 10, 14);
            if (k < rating)
                QCOMPARE(c.rgb(), fill.rgb());
            else
                QCOMPARE(c.rgb(), QColor(Qt::white).rgb());
        }

        // Hovering paints the diamond over the first stars.
        w.setEditable(true);
        // x 40 covers two stars, (40 + 5) / 20 = 2. So the centre of the first star at 16 changes
        // colour, while the third at 56 must look as before.
        moveTo(&w, 40);
        const QImage hovered = w.grab().toImage();
        QCOMPARE(hovered.pixelColor(16, 14).rgb(), CRatingWidget::hoverColor().rgb());
        QCOMPARE(hovered.pixelColor(16 + 40, 14).rgb(), img.pixelColor(16 + 40, 14).rgb());
    }

    void clicksSetTheRating_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("rating");
        QTest::addColumn<QString>("after");
        // Left of the first star the rating becomes 0, so this is the way to clear it.
        QTest::newRow("far left") << 0 << int(Qt::LeftButton) << false << "true" << 0 << "true|edited";
        QTest::newRow("fourth star") << 80 << int(Qt::LeftButton) << false << "false" << 4 << "false";
        // The press is not limited to the left button.
        QTest::newRow("right button") << 80 << int(Qt::RightButton) << false << "true" << 4 << "true|edited";
        // With the control flag set the rating still changes, but the marker goes back from
        // "true|edited" to "true".
        QTest::newRow("control click") << 30 << int(Qt::LeftButton) << true << "true|edited" << 1 << "true";
    }
    void clicksSetTheRating()
    {
        QFETCH(int, x);
        QFETCH(int, button);
        QFETCH(bool, ctrl);
        QFETCH(QString, before);
        QFETCH(int, rating);
        QFETCH(QString, after);
        // The widget gets a pointer to this flag. Declared first, the flag outlives it.
        bool flag = ctrl;
        CRatingWidget w(&flag);
        w.resize(200, 28);
        w.setEditable(true);
        w.setProperty("isMassEdit", before);
        press(&w, x, Qt::MouseButton(button));
        QCOMPARE(w.rating(), rating);
        QCOMPARE(marker(&w), after);
    }

    void notEditableIgnoresClicks()
    {
        CRatingWidget w(nullptr);
        w.resize(200, 28);
        press(&w, 0, Qt::LeftButton);
        // A widget starts with rating 3 and not editable. An accepted press at x 0 would have
        // given 0, so 3 shows that it was ignored.
        QCOMPARE(w.rating(), 3);
    }

    void lowWidget_data()
    {
        // These heights fit a star size of height - 8 held at 1 or more: 28 gives 20 elsewhere, 9
        // gives 1, while 8 and 3 would give 0 and -5.
        QTest::addColumn<int>("height");
        QTest::newRow("8") << 8;
        QTest::newRow("3") << 3;
        QTest::newRow("9") << 9;
    }
    void lowWidget()
    {
        QFETCH(int, height);
        CRatingWidget w(nullptr);
        w.setEditable(true);
        w.resize(100, height);
        QCOMPARE(w.starSize(), 1);
        // y 10 lies below a widget this low, so the count has to come from x alone: three stars of
        // 1 pixel.
        moveTo(&w, 3);
        QCOMPARE(w.hoverStars(), 3);
        press(&w, 50, Qt::LeftButton);
        QCOMPARE(w.rating(), 5);
        QVERIFY(!w.grab().isNull());
    }

    void mapLink_data()
    {
        QTest::addColumn<QString>("latitude");
        QTest::addColumn<QString>("longitude");
        // The typed link carries the text as entered; the stored one is built from numbers with
        // six significant digits, so 2.2945123 becomes 2.29451 and -151.2153 becomes -151.215.
        QTest::addColumn<QString>("typedTail");
        QTest::addColumn<QString>("storedTail");
        QTest::newRow("six digits") << "48.8584" << "2.2945" << "q=48.8584,2.2945" << "q=48.8584,2.2945";
        QTest::newRow("seven digits") << "48.858412" << "2.2945123" << "q=48.858412,2.2945123" << "q=48.8584,2.29451";
        QTest::newRow("south west") << "-33.8568" << "-151.2153" << "q=-33.8568,-151.2153" << "q=-33.8568,-151.215";
    }
    void mapLink()
    {
        QFETCH(QString, latitude);
        QFETCH(QString, longitude);
        QFETCH(QString, typedTail);
        QFETCH(QString, storedTail);
        QStringList opened;
        UrlOpener::install([&](const QUrl &u) {
            opened << u.toString();
            return true;
        });
        CLocationWidget w(nullptr, nullptr);
        w.latitudeEdit()->setText(latitude);
        w.longitudeEdit()->setText(longitude);
        w.mapButton()->click();
        QCOMPARE(opened.size(), 1);
        // Only the start and the end are compared, so parameters in between may change without
        // breaking this.
        QVERIFY2(opened[0].startsWith(mapServiceAddress() + "/maps?f=q&"), qPrintable(opened[0]));
        QVERIFY2(opened[0].endsWith(typedTail), qPrintable(opened[0]));
        const QString stored = locationMapUrl(latitude.toDouble(), longitude.toDouble());
        QVERIFY2(stored.endsWith(storedTail), qPrintable(stored));
    }

    void typedQueryStaysOneQuery()
    {
        QUrl opened;
        UrlOpener::install([&](const QUrl &u) {
            opened = u;
            return true;
        });
        CLocationWidget w(nullptr, nullptr);
        // Unescaped, the & would start a second parameter and the # would cut off the rest as a
        // fragment.
        w.latitudeEdit()->setText("1&f=x");
        w.longitudeEdit()->setText("2#y");
        w.OnViewLocation();
        QUrlQuery q(opened);
        QCOMPARE(q.queryItemValue("f"), QString("q"));
        // Full decoding is needed because the default form leaves some escapes in place.
        QCOMPARE(q.queryItemValue("q", QUrl::FullyDecoded), QString("1&f=x,2#y"));
    }

    void layout_data()
    {
        // 16 for the button and two gaps of 3 take 22 pixels: (222 - 22) / 2 = 100. Width 23
        // leaves half a pixel, cut to 0, and width 10 would be negative and is held at 0.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("half");
        QTest::newRow("222") << 222 << 100;
        QTest::newRow("23") << 23 << 0;
        QTest::newRow("10") << 10 << 0;
    }
    void layout()
    {
        QFETCH(int, width);
        QFETCH(int, half);
        CLocationWidget w(nullptr, nullptr);
        w.resize(width, 24);
        w.show();
        // A hidden widget gets its resize event only when shown, so the geometry is read after
        // that.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.latitudeEdit()->geometry(), QRect(0, 0, half, 24));
        QCOMPARE(w.longitudeEdit()->geometry(), QRect(half + 3, 0, half, 24));
        // The button keeps its 16 pixels at the right edge, so at width 10 it starts at -6.
        QCOMPARE(w.mapButton()->geometry(), QRect(width - 16, 0, 16, 24));
    }

    void markers_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("readyEdits");
        QTest::addColumn<QString>("afterEdit");
        QTest::newRow("mass edit") << "true" << false << "true" << "true|edited";
        // ready() gives the edits a plain "true" even when the widget already says "true|edited";
        // an edit with control then takes the widget back to "true" as well.
        QTest::newRow("mass edit, control") << "true|edited" << true << "true" << "true";
        QTest::newRow("single item") << "false" << false << "false" << "false";
    }
    void markers()
    {
        QFETCH(QString, widget);
        QFETCH(bool, ctrl);
        QFETCH(QString, readyEdits);
        QFETCH(QString, afterEdit);
        bool flag = ctrl;
        CLocationWidget w(&flag, nullptr);
        w.setProperty("isMassEdit", widget);
        // Copies the widget's marker to both edits, so the property has to be set before this
        // call.
        w.ready();
        QCOMPARE(marker(w.latitudeEdit()), readyEdits);
        QCOMPARE(marker(w.longitudeEdit()), readyEdits);
        w.slotEditedEvent();
        QCOMPARE(marker(&w), afterEdit);
        QCOMPARE(marker(w.latitudeEdit()), afterEdit);
        QCOMPARE(marker(w.longitudeEdit()), afterEdit);
    }

    void typingMarksTheWidget()
    {
        bool flag = false;
        CLocationWidget w(&flag, nullptr);
        w.setProperty("isMassEdit", "true");
        w.ready();
        // Typing in one edit reaches the widget, which then marks both edits, including the
        // latitude that was not touched.
        QTest::keyClicks(w.longitudeEdit(), "2.5");
        QCOMPARE(marker(&w), QString("true|edited"));
        QCOMPARE(marker(w.latitudeEdit()), QString("true|edited"));
    }

    void timeEditShowsHoursAndMinutes()
    {
        CAppSettings settings;
        bool flag = false;
        AweasomeTimeEdit t("CEntryDlg", &flag, &settings);
        t.setDisplayFormat("HH:mm");
        t.setProperty("isMassEdit", "true");
        // Setting the time from code counts as an edit here, with no key press needed.
        t.setTime(QTime(9, 5));
        QCOMPARE(t.text(), QString("09:05"));
        QCOMPARE(marker(&t), QString("true|edited"));
    }
};

ZT_TEST_WIDGETS_MAIN(TestRatingLocation)
#include "tst_ratinglocation.moc"
