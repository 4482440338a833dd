/*
 * Draws the kit's widgets for 13 cases in three colour schemes and checks the pixels or geometry
 * that come out. gallery_data builds the 39 rows; gallery turns the scheme name into an index and
 * picks one branch by the widget name, the text-only menu row being what is left for the last
 * else. A typical branch builds a widget, waits until its window is exposed, grabs it and scans
 * the picture. The step button branch also swaps Qt's message handler and collects warnings in a
 * static list shared by all rows.
 */
#include "ZtTestEnvironment.h"

#include "AweasomeCheckBox.h"
#include "AweasomeDropDownList.h"
#include "AweasomeAction.h"
#include "AweasomeMenuActionWidget.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "AweasomeLabel.h"
#include "AweasomeLineEdit.h"
#include "AweasomeSpinBox.h"
#include "AweasomeTimeEdit.h"
#include "AweasomeFontComboBox.h"
#include "CAppSettings.h"
#include "CTextDlg.h"
#include "CTextDlgWin.h"
#include "CAppStyle.h"
#include "CProgressDialog.h"
#include "ScrollBarStyle.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QImage>
#include <QToolButton>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// The kit's widgets drawn as a user sees them, in more than one colour scheme: each row checks,
// on the grabbed image, the one thing that was missing from the screen.
class TestKitGallery : public QObject
{
    Q_OBJECT
private slots:
    void gallery_data();
    void gallery();

private:
    // Static because a Qt message handler is a plain function pointer with no object to reach.
    static QStringList fileWarnings;
    // Messages without that phrase are dropped while this handler is installed, since nothing is
    // passed on to the previous one.
    static void recordFileWarnings(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (message.contains(QStringLiteral("No file name specified")))
            fileWarnings << message;
    }
    // One fixed pixel format lets grabs be compared with == and read with alpha, whatever format
    // the pixmap had.
    static QImage grabOf(QWidget *widget)
    {
        return widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
};

QStringList TestKitGallery::fileWarnings;

// Qt Test pairs this with gallery by the _data suffix. The widget names are keys as well as
// labels: one that matches no branch would land in the last else and test the text-only row
// instead.
void TestKitGallery::gallery_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("widget");
    const QStringList schemes{QStringLiteral("Silver"), QStringLiteral("Blue Sky"), QStringLiteral("Lavender")};
    const QStringList widgets{QStringLiteral("unchecked box"), QStringLiteral("checked box"),
                              QStringLiteral("vertical bar"), QStringLiteral("text-only menu row"),
                              QStringLiteral("drop-down arrow"),
                              QStringLiteral("text beside icon"), QStringLiteral("progress second line"),
                              QStringLiteral("checked check-mode row"),
                              QStringLiteral("shrunk drop-down title"),
                              QStringLiteral("search line"), QStringLiteral("checked style button"),
                              QStringLiteral("font family popup"), QStringLiteral("quiet step buttons")};
    for (const QString &scheme : schemes)
        for (const QString &widget : widgets)
            QTest::newRow(qPrintable(widget + QStringLiteral(", ") + scheme)) << scheme << widget;
}

void TestKitGallery::gallery()
{
    QFETCH(QString, scheme);
    QFETCH(QString, widget);

    CAppStyle style{QString()};
    // indexOf gives -1 for a name the style does not list; the check ends the row before setScheme
    // is handed that value.
    const int schemeIndex = style.schemeNames.indexOf(scheme);
    QVERIFY2(schemeIndex >= 0, qPrintable(scheme));
    style.setScheme(schemeIndex);

    QWidget host;
    host.resize(260, 120);
    auto *layout = new QVBoxLayout(&host);

    // Two row names end in "box", and the state is read from the start: "unchecked box" does not
    // start with "checked".
    if (widget.endsWith(QStringLiteral("box"))) {
        style.applyStyleSheet(&host, CAppStyle::dialogRole);
        auto *box = new AweasomeCheckBox(QStringLiteral("Do not ask me again"), &host);
        box->setChecked(widget.startsWith(QStringLiteral("checked")));
        layout->addWidget(box);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));

        QStyleOptionButton option;
        option.initFrom(box);
        // The style gives the indicator's place in the box's own coordinates; adding box->pos()
        // moves it into the host, whose picture is scanned.
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).translated(box->pos());
        // An empty rectangle would turn the count check below into 0 >= 0 and let it pass.
        QVERIFY(indicator.width() > 2 && indicator.height() > 2);
        const QImage image = grabOf(&host);
        // The host's background just outside the box, where nothing of the box is drawn.
        const QColor background = image.pixelColor(host.width() - 2, host.height() - 2);
        // For a 13 x 13 indicator with a one-pixel frame, 4 * 12 = 48 pixels differ and 2 * 13 =
        // 26 are required, so the unchecked box passes without a mark.
        int differing = 0;
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            for (int x = indicator.left(); x <= indicator.right(); ++x)
                differing += image.pixelColor(x, y) != background;
        // The frame alone is more than two sides' worth of pixels.
        QVERIFY2(differing >= 2 * indicator.height(), qPrintable(QString::number(differing)));
    } else if (widget == QStringLiteral("vertical bar")) {
        // A kit view with no role sheet above it: only the kit's bar sheet gives the bar its size.
        auto *view = new QListWidget(&host);
        for (int i = 0; i < 60; ++i)
            view->addItem(QStringLiteral("Line %1").arg(i));
        applyItemViewScrollStyle(view, nullptr, QString());
        layout->addWidget(view);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QScrollBar *bar = view->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QVERIFY2(bar->width() > 0, qPrintable(QString::number(bar->width())));
        QCOMPARE(bar->width(), 12);
    } else if (widget == QStringLiteral("drop-down arrow")) {
        style.applyStyleSheet(&host, CAppStyle::dialogRole);
        auto *list = new AweasomeDropDownList(&host);
        list->setTitle(QStringLiteral("Sort"), false);
        list->resizeTitle(120, 30);
        layout->addWidget(list);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage image = grabOf(list);
        // The arrow is the only blue on the list; it must be drawn, and right of the title.
        int arrow = 0;
        // Starts past the last column, so a missing arrow would pass the position check; the pixel
        // count is checked first for that reason.
        int leftmost = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Grey text has equal channels and is left out; (79, 173, 216) counts as arrow
                // because 216 > 79 + 40.
                if (c.blue() > c.red() + 40) {
                    ++arrow;
                    leftmost = qMin(leftmost, x);
                }
            }
        QVERIFY2(arrow > 10, qPrintable(QString::number(arrow)));
        QVERIFY2(leftmost > image.width() / 2, qPrintable(QString::number(leftmost)));
    } else if (widget == QStringLiteral("shrunk drop-down title")) {
        style.applyStyleSheet(&host, CAppStyle::dialogRole);
        auto *list = new AweasomeDropDownList(&host);
        list->setTitle(QStringLiteral("Country of issue"), false);
        list->resizeTitle(70, 30);
        layout->addWidget(list, 0, Qt::AlignLeft);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage image = grabOf(list);
        // The title's dark text ends before the blue arrow begins: neither covers the other.
        int textRight = -1;
        // Both limits start at values no pixel has, -1 and the image width. With either part
        // missing textRight < arrowLeft would hold by itself, so presence is checked before order.
        int arrowLeft = image.width();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.blue() > c.red() + 40)
                    arrowLeft = qMin(arrowLeft, x);
                else if (c.lightness() < 100)
                    textRight = qMax(textRight, x);
            }
        QVERIFY2(arrowLeft < image.width(), "no arrow");
        QVERIFY2(textRight >= 0, "no text");
        QVERIFY2(textRight < arrowLeft, qPrintable(QStringLiteral("%1 >= %2").arg(textRight).arg(arrowLeft)));
        QVERIFY(list->width() >= list->textWidth() + 20);
    } else if (widget == QStringLiteral("search line")) {
        // The search box's own line values: the line underlines the text, never crosses it.
        style.applyStyleSheet(&host, CAppStyle::dialogRole);
        auto *edit = new AweasomeLineEdit(&host);
        edit->resize(180, 30);
        edit->setLineRatios(1.0, 0.35);
        edit->resizeTo(180, 24);
        edit->lineColor = QColor(250, 0, 0);
        edit->setText(QStringLiteral("Hg Search"));
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        const QImage image = grabOf(edit);
        int textBottom = -1;
        int lineTop = image.height();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Red is tested first, so a line pixel is not taken for text. The alpha test skips
                // transparent pixels, whose lightness can be low too.
                if (c.red() > c.green() + 60)
                    lineTop = qMin(lineTop, y);
                else if (c.alpha() > 200 && c.lightness() < 100)
                    textBottom = qMax(textBottom, y);
            }
        QVERIFY2(textBottom >= 0, "no text");
        QVERIFY2(lineTop < image.height(), "no line");
        // Two rows of overlap are tolerated: with text ending at row 18, a line starting at 16
        // passes (16 > 15) and one at 15 fails.
        QVERIFY2(lineTop > textBottom - 3, qPrintable(QStringLiteral("%1 <= %2").arg(lineTop).arg(textBottom)));
    } else if (widget == QStringLiteral("checked style button")) {
        // The text dialog's Bold button shows that it is on.
        CAppSettings settings;
        settings.appstyle = new CAppStyle(QString());
        settings.appstyle->setScheme(schemeIndex);
        CTextDlgWin win(nullptr, &settings);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QToolButton *bold = win.body->boldButton;
        // The unchecked picture is the reference both ways: checking must change it and unchecking
        // must bring back the same pixels, which ties the change to the checked state.
        const QImage off = grabOf(bold);
        bold->setChecked(true);
        QVERIFY(grabOf(bold) != off);
        bold->setChecked(false);
        QCOMPARE(grabOf(bold), off);
    } else if (widget == QStringLiteral("font family popup")) {
        CAppSettings settings;
        settings.appstyle = new CAppStyle(QString());
        settings.appstyle->setScheme(schemeIndex);
        CTextDlgWin win(nullptr, &settings);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        AweasomeFontComboBox *families = win.body->familyCombo;
        // The height the list would take without a cap. Ten rows of 18 pixels give 180, so 172 to
        // 190 is accepted; ten rows of 25 give 250, so 182 to 190 is.
        const int natural = qMin(families->count(), families->maxVisibleItems()) * families->view()->sizeHintForRow(0);
        families->showPopup();
        // Qt offers no public access to the popup's container, so this child frame of the combo
        // box is found by type.
        auto *container = families->findChild<QFrame *>();
        QVERIFY(container);
        QTRY_VERIFY(container->isVisible());
        // Opened for real, the list keeps to the cap and stays attached to the box.
        QVERIFY2(container->height() <= 190, qPrintable(QString::number(container->height())));
        QVERIFY(container->height() >= qMin(natural, 190) - 8);
        const QRect box(families->mapToGlobal(QPoint(0, 0)), families->size());
        // For a box on rows 100 to 123, a list starting at 124 passes the first half and one
        // opened upwards, ending at 99, passes the second.
        QVERIFY(container->geometry().top() >= box.top() || container->geometry().bottom() <= box.bottom() + 1);
        families->hidePopup();
    } else if (widget == QStringLiteral("quiet step buttons")) {
        // The step buttons' empty image rules draw no picture without asking for a file.
        fileWarnings.clear();
        // A failing QVERIFY returns from the function and would leave this handler installed for
        // later rows. So no check stands before the call that restores the old one, and exposure
        // is stored and checked afterwards.
        const QtMessageHandler previous = qInstallMessageHandler(recordFileWarnings);
        auto *spin = new AweasomeSpinBox(QString(), nullptr, &host);
        auto *time = new AweasomeTimeEdit(QString(), nullptr, nullptr, &host);
        time->setStyleSheet(time->styleSheetText());
        layout->addWidget(spin);
        layout->addWidget(time);
        host.show();
        const bool exposed = QTest::qWaitForWindowExposed(&host);
        // The pointer visits the right edge near the top and the bottom, where the step buttons
        // sit, and each grab forces a paint in that state.
        for (QWidget *box : {static_cast<QWidget *>(spin), static_cast<QWidget *>(time)}) {
            QTest::mouseMove(box, QPoint(box->width() - 5, 4));
            grabOf(box);
            QTest::mouseMove(box, QPoint(box->width() - 5, box->height() - 4));
            grabOf(box);
        }
        qInstallMessageHandler(previous);
        QVERIFY(exposed);
        QVERIFY2(fileWarnings.isEmpty(), qPrintable(fileWarnings.join(QLatin1Char('\n'))));

        // And they draw exactly what the old empty-file rules drew, at rest and under the mouse.
        const QtMessageHandler quiet = qInstallMessageHandler(recordFileWarnings);
        // Takes three pictures of a box in its own window and then deletes it, so each call needs
        // a fresh one. The rewrite comes before the first show, and both variants go through the
        // same steps otherwise.
        auto shots = [](QWidget *box, bool emptyFile) {
            if (emptyFile)
                box->setStyleSheet(box->styleSheet().replace(QStringLiteral("image: none"), QStringLiteral("image: url('')")));
            box->setFocusPolicy(Qt::NoFocus);
            box->resize(80, 25);
            box->show();
            QList<QImage> images;
            if (!QTest::qWaitForWindowExposed(box))
                return images;
            // In a box of 80 x 25 these are a spot away from the buttons, the upper right and the
            // lower right. Going back to (2, 2) first gives each picture the same starting point.
            for (const QPoint &at : {QPoint(2, 2), QPoint(75, 5), QPoint(75, 20)}) {
                QTest::mouseMove(box, QPoint(2, 2));
                QTest::mouseMove(box, at);
                images << grabOf(box);
            }
            delete box;
            return images;
        };
        const QList<QImage> spinNow = shots(new AweasomeSpinBox(QString(), nullptr), false);
        const QList<QImage> spinBefore = shots(new AweasomeSpinBox(QString(), nullptr), true);
        auto timeBox = []() {
            auto *box = new AweasomeTimeEdit(QString(), nullptr, nullptr);
            box->setStyleSheet(box->styleSheetText());
            return box;
        };
        const QList<QImage> timeNow = shots(timeBox(), false);
        const QList<QImage> timeBefore = shots(timeBox(), true);
        qInstallMessageHandler(quiet);
        // shots gives an empty list when its window is not exposed, and two empty lists are equal;
        // the size check keeps that from passing.
        QCOMPARE(spinNow.size(), 3);
        QVERIFY(spinNow == spinBefore);
        QCOMPARE(timeNow.size(), 3);
        QVERIFY(timeNow == timeBefore);
    } else if (widget == QStringLiteral("text beside icon")) {
        style.applyStyleSheet(&host, CAppStyle::dialogRole);
        auto *button = new AweasomePushButton(&host, 0xF0C5, QColor(QStringLiteral("#4FADD8")), 0.63, false, false);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // A width of 40 is asked for before the text is set; the final width must still cover both
        // parts, for example 19 + 62 = 81.
        button->setButtonSize(40, 30);
        const QString text = QStringLiteral("Copy item");
        button->setText(text);
        layout->addWidget(button);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Room for the icon and the whole text side by side, so neither is elided nor covered.
        const int needed = button->iconSize().width() + button->fontMetrics().horizontalAdvance(text);
        QVERIFY2(button->width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(button->width()).arg(needed)));
    } else if (widget == QStringLiteral("progress second line")) {
        CProgressDialog dlg(QStringLiteral("Loading..."), QStringLiteral("Cancel"), 0, 100);
        dlg.setStyleSheet(style.dialogSheet + style.progressBarSheet);
        dlg.setAdvStr(QStringLiteral("12 of 300 files"));
        dlg.show();
        dlg.resize(360, 110);
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // The second line is readable: clear of the bar and of the Cancel button.
        QVERIFY(!dlg.advLabel->geometry().intersects(dlg.bar->geometry()));
        QVERIFY(!dlg.advLabel->geometry().intersects(dlg.cancelButton->geometry()));
        // geometry() is relative to the parent widget, so this and the scan below rely on the
        // label sitting directly in the dialog.
        QVERIFY(dlg.rect().contains(dlg.advLabel->geometry()));
        const QImage image = grabOf(&dlg);
        const QRect line = dlg.advLabel->geometry();
        const QColor background = image.pixelColor(line.right(), line.bottom());
        int inked = 0;
        for (int y = line.top(); y <= line.bottom(); ++y)
            for (int x = line.left(); x <= line.right(); ++x)
                inked += image.pixelColor(x, y) != background;
        QVERIFY2(inked > 20, qPrintable(QString::number(inked)));
    } else if (widget == QStringLiteral("checked check-mode row")) {
        AweasomePopupMenuColumnar menu;
        menu.setCheckMode(true);
        AweasomeAction *plain = menu.addAction(1.0, 0xF00C, QStringLiteral("Name"));
        AweasomeAction *chosen = menu.addAction(1.0, 0xF00C, QStringLiteral("Name"));
        plain->setCheckable(true);
        chosen->setCheckable(true);
        chosen->setChecked(true);
        AweasomeMenuActionWidget *plainRow = plain->menuWidget();
        AweasomeMenuActionWidget *chosenRow = chosen->menuWidget();
        QVERIFY(plainRow && chosenRow);
        // The mark shows without widening the compact row.
        QCOMPARE(chosenRow->iconSize(), plainRow->iconSize());
        // Images of different size never compare equal, which would satisfy the first comparison
        // and break the last.
        plainRow->resize(160, 30);
        chosenRow->resize(160, 30);
        QVERIFY(grabOf(chosenRow) != grabOf(plainRow));
        chosen->setChecked(false);
        QCOMPARE(grabOf(chosenRow), grabOf(plainRow));
    } else {
        // A row label with glyph -1 is a text-only entry: it paints nothing, where a real glyph
        // shows (so the grab can see a glyph at all).
        const QColor colour(250, 0, 0);
        // Counts the pixels a fresh label leaves on a transparent image. DrawChildren alone leaves
        // out the window background, which would otherwise be counted as ink.
        auto inked = [&colour](int glyph) {
            AweasomeLabel label;
            label.setGlyph(glyph);
            label.setColor(colour);
            label.resize(40, 40);
            QImage image(label.size(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
            label.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixelColor(x, y).alpha() != 0;
            return n;
        };
        QVERIFY(inked(0xF00C) > 20);
        QCOMPARE(inked(-1), 0);
    }
}

ZT_TEST_WIDGETS_MAIN(TestKitGallery)
#include "tst_kitgallery.moc"
