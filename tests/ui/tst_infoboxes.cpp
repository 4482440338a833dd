/*
 * Checks the program's message and question boxes: their size, place, captions, keys and the
 * number each returns. A test reaches a box in one of two ways. whenBoxOpens() is given a handler
 * that works on the box while it really runs, while ScopedSeam lets a handler inspect the built
 * box and supply the answer without showing it. Either must be set up before the call that asks,
 * since that call returns only with an answer. Handlers copy what they see into locals, and the
 * comparisons follow afterwards, because a failing QCOMPARE inside a lambda would leave only the
 * lambda.
 */
#include <QtTest>

#include "BoxDriver.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "DialogKeys.h"
#include "InfoBoxes.h"
#include "UrlOpener.h"
#include "ZtTestEnvironment.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cmath>

// Takes the addresses the program would have opened in a browser.
struct UrlCatcher
{
    // The installed handler holds this object's address, so a catcher must stay where it was built
    // for as long as it is installed. The destructor takes the handler out again, also when a
    // failed check leaves the test early.
    UrlCatcher()
    {
        UrlOpener::install([this](const QUrl &url) {
            urls << url;
            return true;
        });
    }
    ~UrlCatcher() { UrlOpener::install(nullptr); }
    QList<QUrl> urls;
};

namespace {
// Takes the boxes' message box away from the seam for one test, as in a program without them.
struct WithoutProgramBoxes
{
    WithoutProgramBoxes() { ModalSeam::setInfoBoxBuilder(nullptr); }
    ~WithoutProgramBoxes() { ModalSeam::setInfoBoxBuilder(&showInfoBox); }
};

// Finds the tick box by type, so it relies on a box having at most one. It returns null for a box
// without one, such as a question asked without a pointer for the remembered choice; callers that
// may meet this must check.
QCheckBox *doNotAsk(CInfoDlgWin *win)
{
    return win->body->findChild<QCheckBox *>();
}
} // namespace

class TestInfoBoxes : public QObject
{
    Q_OBJECT

    CAppSettings *settings = nullptr;

private slots:
    // Qt Test runs this before each test function and again for each data row, so a scale or
    // folder set by one row can't reach the next. The scale is fixed at 1 because most expected
    // positions are written in unscaled pixels.
    void init()
    {
        settings = new CAppSettings;
        settings->uiScale = 1.0;
    }

    // Runs after each row even when a check in it failed, so the settings are freed on every path.
    // Boxes built on a test's stack are gone by then, which matters because they were given this
    // pointer.
    void cleanup()
    {
        delete settings;
        settings = nullptr;
    }

    void droppedKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("Return") << int(Qt::Key_Return) << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << true;
        QTest::newRow("Space") << int(Qt::Key_Space) << false;
        QTest::newRow("A") << int(Qt::Key_A) << false;
    }

    void droppedKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, dropped);
        // The filter is asked directly first, then the same key is sent through a real window. The
        // first shows the decision, the second that the window acts on it.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCOMPARE(dropDialogKey(&event), dropped);

        // A dropped key is left as it came; any other reaches the base dialog, which ignores
        // keys it has no use for.
        CInfoDlgWin win(settings, nullptr, 0, 400);
        // A new event is needed because the first one may have been changed by the call above.
        // QKeyEvent starts out accepted, so a dropped key still reads as accepted, while Space or
        // A comes back ignored by QDialog.
        QKeyEvent sent(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&win, &sent);
        QCOMPARE(sent.isAccepted(), dropped);
    }

    void wrapperAndBody()
    {
        CInfoDlgWin win(settings, nullptr, 0, 400);
        QVERIFY(win.property("CInfoDlgWin_").toBool());
        QCOMPARE(win.body->parentWidget(), &win);
        // The result starts at -1, so a box closed without any button being pressed reports -1
        // unless its builder turns that into something else.
        QCOMPARE(win.body->result, -1);
        QCOMPARE(win.windowTitle(), QString("Information"));
        QCOMPARE(win.body->okButton->text(), QString("Ok"));
        QCOMPARE(win.body->cancelButton->text(), QString("Cancel"));
        // The flag is a dynamic property on each button, set when the box is built and cleared by
        // keepButtonCase() below. A property that was never set also reads as false, so checking
        // for true first is what gives the later check its meaning.
        QVERIFY(win.body->okButton->property("theUpperCase2").toBool());
        QVERIFY(win.body->cancelButton->property("theUpperCase2").toBool());
        QVERIFY(!win.body->pathEdit);
        const Qt::WindowFlags f = win.windowFlags();
        QVERIFY(f.testFlag(Qt::WindowCloseButtonHint));
        // CustomizeWindowHint switches off the title bar's default set of buttons, which is why
        // the close button has to be asked for by its own flag and the minimize and help buttons
        // stay away.
        QVERIFY(f.testFlag(Qt::CustomizeWindowHint));
        QVERIFY(!f.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!f.testFlag(Qt::WindowContextHelpButtonHint));
        win.keepButtonCase();
        QVERIFY(!win.body->okButton->property("theUpperCase2").toBool());
        QVERIFY(!win.body->cancelButton->property("theUpperCase2").toBool());
    }

    // The box draws its own edge: where no window manager frames it, a box as white as the
    // page under it would read as a white band cut out of that page.
    void boxDrawsItsEdge()
    {
        CInfoDlgWin win(settings, nullptr, 0, 400);
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        const QImage drawn = win.body->grab().toImage();
        // The size is read from the picture and not from the widget, because on a screen with a
        // pixel ratio other than 1 the grabbed picture has more pixels than the widget has units.
        const int w = drawn.width();
        const int h = drawn.height();
        // The sample point lies 8 pixels down in the middle: below the edge, but above the label,
        // which starts at 20. Text can't colour it there, so it stands for the box's background.
        const QColor inside = drawn.pixelColor(w / 2, 8);
        for (const QPoint &p : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, 0), QPoint(w / 2, h - 1)}) {
            const QColor edge = drawn.pixelColor(p);
            // Only the difference in brightness counts, more than 40 on a scale of 0 to 255, so
            // the edge may change its shade or the box its background without breaking the test.
            // The middle of each of the four sides is tried.
            QVERIFY2(qAbs(qGray(edge.rgb()) - qGray(inside.rgb())) > 40,
                     qPrintable(QString("at (%1, %2) the edge is %3 on a box of %4")
                                    .arg(p.x()).arg(p.y()).arg(edge.name(), inside.name())));
        }
    }

    // An argument scale of 0 means that the scale comes from the settings; any other value used
    // here goes before it. The box is width * scale by 230 * scale, so 400 at 1.3 gives 520 x 299,
    // and a button of 80 x 20 becomes 104 x 26. The font keeps its fraction, 12 * 1.3 = 15.6,
    // while sizes in pixels are whole numbers.
    void geometry_data()
    {
        QTest::addColumn<double>("uiScale");
        QTest::addColumn<double>("argScale");
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("button");
        QTest::addColumn<QString>("font");
        QTest::newRow("scale 1") << 1.0 << 0.0 << 400 << QSize(400, 230) << QSize(80, 20) << "font-size: 12px;";
        QTest::newRow("settings 1.3") << 1.3 << 0.0 << 400 << QSize(520, 299) << QSize(104, 26) << "font-size: 15.6px;";
        QTest::newRow("argument wins") << 1.3 << 1.0 << 500 << QSize(500, 230) << QSize(80, 20) << "font-size: 12px;";
        // Scales only a damaged settings file holds fall back to 1.
        QTest::newRow("zero scale") << 0.0 << 0.0 << 400 << QSize(400, 230) << QSize(80, 20) << "font-size: 12px;";
        QTest::newRow("negative scale") << -2.0 << 0.0 << 400 << QSize(400, 230) << QSize(80, 20) << "font-size: 12px;";
        QTest::newRow("huge scale") << 1e12 << 0.0 << 400 << QSize(400, 230) << QSize(80, 20) << "font-size: 12px;";
        // NaN needs its own row because every ordered comparison with it is false: a range test
        // written as "too small or too large" would let it through.
        QTest::newRow("not a number") << std::nan("") << 0.0 << 400 << QSize(400, 230) << QSize(80, 20)
                                      << "font-size: 12px;";
    }

    void geometry()
    {
        QFETCH(double, uiScale);
        QFETCH(double, argScale);
        QFETCH(int, width);
        QFETCH(QSize, box);
        QFETCH(QSize, button);
        QFETCH(QString, font);
        settings->uiScale = uiScale;
        CInfoDlgWin win(settings, nullptr, argScale, width);
        CInfoDlg *b = win.body;
        // Size, minimum and maximum are all the same, so the user can't resize the window, and the
        // body fills it exactly.
        QCOMPARE(win.size(), box);
        QCOMPARE(win.minimumSize(), box);
        QCOMPARE(win.maximumSize(), box);
        QCOMPARE(b->size(), box);
        QCOMPARE(b->okButton->size(), button);
        QCOMPARE(b->cancelButton->size(), button);
        QCOMPARE(b->label->styleSheet(), font);
        // The label's margins don't grow with the scale: 16 at each side, 20 above and 60 below.
        // At 520 x 299 the label is 488 x 219.
        QCOMPARE(b->label->geometry(), QRect(16, 20, box.width() - 32, box.height() - 80));
        const double s = b->scale;
        // The button offsets do scale, each cut to a whole number by itself. At 1.3 Ok stands at x
        // = 260 - 117 = 143 and Cancel at 260 + 13 = 273, both at y = 299 - 39 = 260.
        QCOMPARE(b->okButton->pos(), QPoint(box.width() / 2 - int(90 * s), box.height() - int(30 * s)));
        QCOMPARE(b->cancelButton->pos(), QPoint(box.width() / 2 + int(10 * s), box.height() - int(30 * s)));
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("outer");   // the parent's parent; empty: none
        QTest::addColumn<QPoint>("expected");
        // Centred on the grandparent.
        QTest::newRow("centred") << QRect(100, 50, 600, 500) << QPoint(100 + 100, 50 + 135);
        // Left of the screen: x becomes 0 before the box is kept on the screen.
        QTest::newRow("left of screen") << QRect(-900, 40, 400, 300) << QPoint(0, 40 + 35);
        // Below the screen: kept inside its available area.
        QTest::newRow("below screen") << QRect(0, 5000, 400, 230) << QPoint(0, -1);
    }

    void placement()
    {
        QFETCH(QRect, outer);
        QFETCH(QPoint, expected);
        QWidget grandparent;
        grandparent.setGeometry(outer);
        QWidget parent(&grandparent);
        // The direct parent is only 10 x 10 in the corner, so a box centred on it and not on the
        // outer widget would land somewhere clearly different.
        parent.setGeometry(0, 0, 10, 10);
        CInfoDlgWin win(settings, &parent, 0, 400);
        if (expected.y() >= 0) {
            QCOMPARE(win.pos(), expected);
        } else {
            const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
            QCOMPARE(win.x(), expected.x());
            // QRect::bottom() is the last row inside the area, one less than y + height, hence the
            // + 1. The box may touch the lower limit but not pass it.
            QVERIFY(win.y() + win.height() <= area.bottom() + 1);
            QVERIFY(win.y() >= area.y());
        }
    }

    // A caller deep inside a window (a pane of the main window, or one that is hidden at the
    // time) gets its box centred on that window, in screen coordinates.
    void placementOnTheWindow()
    {
        QWidget top;
        top.setGeometry(100, 50, 600, 500);
        QWidget pane(&top);
        pane.setGeometry(50, 40, 500, 400);
        QWidget inner(&pane);
        inner.setGeometry(10, 10, 300, 200);
        // Hiding the innermost widget shows that the place is worked out from the window's
        // geometry and doesn't depend on the caller being visible. The expected point equals that
        // of a box centred on the outermost widget: (200, 185).
        inner.hide();
        CInfoDlgWin win(settings, &inner, 0, 400);
        QCOMPARE(win.pos(), QPoint(100 + 100, 50 + 135));
    }

    void placementOnParentAlone()
    {
        QWidget top;
        top.setGeometry(60, 70, 800, 400);
        CInfoDlgWin win(settings, &top, 0, 400);
        // With no outer widget, the parent itself is the window to centre on: (800 - 400) / 2 =
        // 200 and (400 - 230) / 2 = 85, giving (260, 155).
        QCOMPARE(win.pos(), QPoint(60 + 200, 70 + 85));
    }

    // A question asked from inside a pane, centred or not, stands in the middle of the window.
    void questionCentredOnTheWindow_data()
    {
        QTest::addColumn<bool>("centre");
        QTest::newRow("centred") << true;
        QTest::newRow("placed") << false;
    }
    void questionCentredOnTheWindow()
    {
        QFETCH(bool, centre);
        QWidget top;
        top.setGeometry(100, 50, 600, 500);
        QWidget pane(&top);
        // The pane sits off to the lower right. Its own middle is at (500, 425) on the screen, far
        // from the window's (400, 300), so centring on the wrong one can't pass within the one
        // pixel allowed below.
        pane.setGeometry(250, 300, 300, 150);
        QRect shown;
        // The geometry has to be read before OnCancel(), which ends the question. If the handler
        // never runs, the rectangle keeps its default, which is invalid, and the check after the
        // call reports that.
        whenBoxOpens([&shown](CInfoDlgWin *win) {
            shown = win->geometry();
            win->body->OnCancel();
        });
        askQuestion("Question", "Are You sure?", settings, &pane, nullptr, centre);
        QVERIFY2(shown.isValid(), "the question did not come up");
        // Within a pixel: an even size has no middle pixel of its own.
        QVERIFY2(qAbs(shown.center().x() - (100 + 300)) <= 1, qPrintable(QString::number(shown.center().x())));
        // QRect::center() rounds down. A box at y = 185 with height 230 ends at 414, and (185 +
        // 414) / 2 is 299, one less than 300.
        QVERIFY2(qAbs(shown.center().y() - (50 + 250)) <= 1, qPrintable(QString::number(shown.center().y())));
    }

    void infoBox_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("Ok") << "Ok" << 0;
        QTest::newRow("closed") << "close" << -1;
        QTest::newRow("Enter ignored, then Ok") << "keys+Ok" << 0;
    }

    void infoBox()
    {
        QFETCH(QString, action);
        QFETCH(int, expected);
        // The starting values are chosen with care: cancelShown begins as true so that the test
        // fails if the handler never runs, while stayedOpen begins as true because only the row
        // with keys sets it.
        bool stayedOpen = true;
        QRect ok;
        bool cancelShown = true;
        whenBoxOpens([&](CInfoDlgWin *win) {
            ok = win->body->okButton->geometry();
            cancelShown = win->body->cancelButton->isVisible();
            if (action == "close") {
                win->close();
                return;
            }
            if (action.startsWith("keys")) {
                // Each key goes to the focused button and to the window as well. A push button in
                // a dialog can react to Enter by itself, so both ways in must leave the box open
                // with its result still at -1.
                win->body->okButton->setFocus();
                for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
                    QTest::keyClick(win->body->okButton, Qt::Key(key));
                    QTest::keyClick(win, Qt::Key(key));
                }
                stayedOpen = win->isVisible() && win->body->result == -1;
            }
            clickBoxButton(win, "Ok");
        });
        QCOMPARE(showInfoBox("Error", "Broken file", settings, nullptr), expected);
        QVERIFY(stayedOpen);
        QVERIFY(!cancelShown);
        // The lone Ok button sits 50 pixels right of its usual place, in the middle.
        QCOMPARE(ok.topLeft(), QPoint(200 - 90 + 50, 200));
    }

    // A message too long for the box (a restore naming the 500 entries it kept) is there to
    // read whole: the box grows within its screen's free area and the text scrolls inside it.
    // The text has the keyboard, which scrolls it to its end and copies all of it; the mouse
    // selects in it; the box closes with Escape, Ok and its close button as the short one
    // does, and Enter leaves it open. A short message keeps the plain box.
    void longTextIsReadWhole_data()
    {
        // With the two heading lines the texts have 502, 17 and 4 lines. They stand for the three
        // cases: the text scrolls inside the box, the box grows enough to show it all, and the
        // plain label suffices.
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("expected");
        QTest::newRow("500 entries, Escape") << 500 << "Escape" << -1;
        QTest::newRow("500 entries, Ok") << 500 << "Ok" << 0;
        QTest::newRow("500 entries, close button") << 500 << "close" << -1;
        QTest::newRow("15 entries, Ok") << 15 << "Ok" << 0;
        QTest::newRow("2 entries, Ok") << 2 << "Ok" << 0;
    }

    void longTextIsReadWhole()
    {
        QFETCH(int, entries);
        QFETCH(QString, close);
        QFETCH(int, expected);
        QStringList lines{"These entries of the picture folder were kept:", "/home/someone/Collections/stamps"};
        for (int i = 1; i <= entries; ++i)
            lines << QString("img%1.jpg: added after the backup").arg(i, 8, 10, QChar('0'));
        const QString text = lines.join('\n');
        const bool fits = entries < 5;

        QClipboard *clipboard = QGuiApplication::clipboard();
        // Emptied first so that the comparison at the end can succeed only through the copy made
        // inside the box.
        clipboard->clear();
        // Filled in while the box is open. After the call it is only compared with null, because
        // the widget belongs to the box; everything else needed from it is copied by the handler.
        QPlainTextEdit *area = nullptr;
        QString shown;
        QRect box;
        QRect screen;
        bool focused = false;
        bool scrolls = false;
        bool reachedEnd = false;
        QString selectedByMouse;
        bool stayedOpen = false;
        whenBoxOpens([&](CInfoDlgWin *win) {
            area = win->body->textArea;
            box = win->geometry();
            screen = win->screen()->availableGeometry();
            if (area) {
                shown = area->toPlainText();
                // Read before the first key is sent, so it shows that the text area has the focus
                // from the start and not as a result of the test's own input.
                focused = win->focusWidget() == area;
                QScrollBar *bar = area->verticalScrollBar();
                scrolls = bar->maximum() > 0 && bar->isVisible();
                QTest::keyClick(area, Qt::Key_End, Qt::ControlModifier);
                // The last line in sight, the list scrolled down to it.
                reachedEnd = area->textCursor().atEnd() && (bar->maximum() == 0 || bar->value() > 0)
                    && area->viewport()->rect().contains(area->cursorRect());
                // The text cursor is at the very end after Ctrl+End, so a point 30 pixels to its
                // left lies on the last line's text. A double click there selects a word, which
                // shows that the mouse can select.
                QTest::mouseDClick(area->viewport(), Qt::LeftButton, Qt::NoModifier, area->cursorRect().center() - QPoint(30, 0));
                selectedByMouse = area->textCursor().selectedText();
                // Select all and copy come after the mouse test on purpose, since they replace its
                // selection. The two Enter keys follow, and the check after this block shows that
                // the box survived them.
                QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
                for (int key : {Qt::Key_Return, Qt::Key_Enter})
                    QTest::keyClick(area, Qt::Key(key));
            }
            stayedOpen = win->isVisible() && win->body->result == -1;
            // Without a text area the window itself gets the key. In a long box it goes to the
            // area, which has the focus, so the test also covers that the area doesn't keep Escape
            // for itself.
            if (close == "Escape")
                QTest::keyClick(area ? static_cast<QWidget *>(area) : win, Qt::Key_Escape);
            else if (close == "Ok")
                clickBoxButton(win, "Ok");
            else
                win->close();
        });
        QCOMPARE(showInfoBox("Warning", text, settings, nullptr), expected);
        QVERIFY(stayedOpen);
        // The whole window must lie within the free part of the screen, however many lines there
        // are. This is what forces 502 lines to scroll instead of making the box higher still.
        QVERIFY2(screen.contains(box), qPrintable(QString("%1,%2 %3x%4").arg(box.x()).arg(box.y()).arg(box.width()).arg(box.height())));
        if (fits) {
            QVERIFY(!area);
            QCOMPARE(box.size(), QSize(400, 230));
            return;
        }
        QVERIFY2(area, "the long text is not shown in a scrolling area");
        QCOMPARE(shown, text);
        QVERIFY(focused);
        QVERIFY(box.height() > 230);
        // Only the longest text needs the scroll bar. With 15 entries the box must have grown far
        // enough to show all 17 lines without one.
        QCOMPARE(scrolls, entries == 500);
        QVERIFY(reachedEnd);
        QVERIFY2(!selectedByMouse.isEmpty() && text.contains(selectedByMouse), qPrintable(selectedByMouse));
        QCOMPARE(clipboard->text(), text);
    }

    // Code below the boxes (the data layer) asks the seam for its message box: the program's own
    // box once this library is linked in, a plain stand-in otherwise; a handler sees either.
    void infoBoxForLowerCode_data()
    {
        QTest::addColumn<bool>("programBoxes");
        QTest::addColumn<QString>("dialogClass");
        QTest::newRow("program's box") << true << "CInfoDlgWin";
        QTest::newRow("stand-in") << false << "QMessageBox";
    }

    void infoBoxForLowerCode()
    {
        QFETCH(bool, programBoxes);
        QFETCH(QString, dialogClass);
        // A null pointer leaves the program's builder in place. Otherwise the object removes it,
        // and its destructor puts it back when the test function ends, also after a failed
        // comparison.
        std::unique_ptr<WithoutProgramBoxes> without(programBoxes ? nullptr : new WithoutProgramBoxes);
        const QString text = "Can't create Backup! <b>stamps</b>";
        ModalSeam::Request seen;
        QString className;
        Qt::TextFormat format = Qt::AutoText;
        // The dialog is looked at inside the handler, where it surely exists. Afterwards only the
        // copied strings and the format are used, never the dialog pointer kept in the request.
        // The two casts cover both kinds of box, and an unexpected class would leave the format at
        // AutoText and fail.
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            seen = r;
            className = r.dialog ? QString(r.dialog->metaObject()->className()) : QString();
            if (auto *win = qobject_cast<CInfoDlgWin *>(r.dialog))
                format = win->body->label->textFormat();
            else if (auto *box = qobject_cast<QMessageBox *>(r.dialog))
                format = box->textFormat();
            return answerWith(0);
        });
        QCOMPARE(ModalSeam::infoBox("Error", text, settings, nullptr), 0);
        QCOMPARE(seen.kind, QString("info"));
        QCOMPARE(seen.title, QString("Error"));
        QCOMPARE(seen.text, text);
        QCOMPARE(className, dialogClass);
        QCOMPARE(format, Qt::PlainText);
    }

    void standInRunsWhenUnanswered()
    {
        WithoutProgramBoxes without;
        QString shownText;
        // The timer is set before the call because infoBox() blocks with no handler to answer it.
        // A delay of 0 means it fires as soon as the box's own event loop runs, and the box is
        // then found as the active modal widget.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            shownText = box->text();
            box->button(QMessageBox::Ok)->click();
        });
        QCOMPARE(ModalSeam::infoBox("Error", "Wrong backup folder!", settings, nullptr), 0);
        QCOMPARE(shownText, QString("Wrong backup folder!"));
    }

    void outsideTextStaysPlain_data()
    {
        QTest::addColumn<QString>("builder");
        QTest::newRow("info") << "info";
        QTest::newRow("question") << "question";
        QTest::newRow("copy or shortcut") << "copyOrShortcut";
        QTest::newRow("choice") << "choice";
    }

    void outsideTextStaysPlain()
    {
        QFETCH(QString, builder);
        // The text holds markup that Qt::AutoText would take for rich text. With PlainText the
        // tags are shown as written, so a file name can't change the box's look or make it load a
        // picture. The rich message and update boxes have no row here, since their callers pass
        // markup on purpose.
        const QString text = "Cannot open <b>stamps</b><img src=x>.znt";
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            auto *win = qobject_cast<CInfoDlgWin *>(r.dialog);
            format = win->body->label->textFormat();
            shown = win->body->label->text();
            return answerWith(-1);
        });
        if (builder == "info")
            showInfoBox("Error", text, settings, nullptr);
        else if (builder == "question")
            askQuestion("Question", text, settings, nullptr);
        else if (builder == "copyOrShortcut")
            askCopyOrShortcut("Image", text, settings, nullptr);
        else
            askChoice("Question", text, "Go", settings, nullptr);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, text);
    }

    // Yes gives 0 and No gives -1, while closing the window gives questionDismissed, so a caller
    // can tell a refusal from no answer. The tick box changes none of these numbers; it reports
    // only through the pointer.
    void question_data()
    {
        QTest::addColumn<bool>("withPointer");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<QString>("button"); // "" closes the window
        QTest::addColumn<int>("expected");
        QTest::newRow("Yes") << false << false << "Yes" << 0;
        QTest::newRow("No") << false << false << "No" << -1;
        QTest::newRow("closed") << false << false << "" << questionDismissed;
        QTest::newRow("Yes ticked") << true << true << "Yes" << 0;
        QTest::newRow("No ticked") << true << true << "No" << -1;
        QTest::newRow("closed ticked") << true << true << "" << questionDismissed;
        QTest::newRow("Yes unticked") << true << false << "Yes" << 0;
    }

    void question()
    {
        QFETCH(bool, withPointer);
        QFETCH(bool, tick);
        QFETCH(QString, button);
        QFETCH(int, expected);
        bool checkShown = false;
        QString title, text;
        whenBoxOpens([&](CInfoDlgWin *win) {
            QCheckBox *check = doNotAsk(win);
            checkShown = check && check->isVisible();
            title = win->windowTitle();
            text = win->body->label->text();
            // A real click is used, near the left end at half height, where the tick mark is
            // drawn. A click in the middle of a wide tick box could miss the part that reacts.
            if (tick && checkShown)
                QTest::mouseClick(check, Qt::LeftButton, Qt::NoModifier, QPoint(6, check->height() / 2));
            if (button.isEmpty())
                win->close();
            else
                clickBoxButton(win, button);
        });
        // Starts as the opposite of what is expected, so the check at the end passes only if
        // askQuestion() writes to it. The rows with No and with a closed window show that it is
        // written for every outcome, not just for Yes.
        bool remembered = !tick;
        QCOMPARE(askQuestion("Question", "Delete?\r\nAre You sure?", settings, nullptr,
                             withPointer ? &remembered : nullptr), expected);
        QCOMPARE(checkShown, withPointer);
        QCOMPARE(title, QString("Question"));
        QCOMPARE(text, QString("Delete?\r\nAre You sure?"));
        if (withPointer)
            QCOMPARE(remembered, tick);
    }

    void questionLayout()
    {
        settings->uiScale = 1.3;
        QPoint check;
        QPoint ok;
        QString kind, sheet;
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            auto *win = qobject_cast<CInfoDlgWin *>(r.dialog);
            check = doNotAsk(win)->pos();
            kind = doNotAsk(win)->metaObject()->className();
            sheet = doNotAsk(win)->styleSheet();
            ok = win->body->okButton->pos();
            return answerWith(0);
        });
        bool remembered = false;
        // At 1.3 the button width 115 becomes 149.5, cut to 149, so x is (520 - 447 - 30) / 2 =
        // 21. The distance of 30 above the buttons becomes 39, which puts the tick box at y = 260
        // - 39 = 221.
        QCOMPARE(askQuestion("Q", "?", settings, nullptr, &remembered), 0);
        // x as for a row of three 115-wide buttons in a 400-wide box, 30 above the buttons.
        QCOMPARE(check, QPoint((520 - 3 * 149 - 30) / 2, ok.y() - 39));
        QCOMPARE(kind, QString("AweasomeCheckBox"));
        QCOMPARE(sheet, QString("AweasomeCheckBox {font-size: 15.6px;}"));
    }

    void questionCentredOnParent()
    {
        QWidget parent;
        parent.setGeometry(100, 100, 700, 500);
        QPoint pos;
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            // The place is already final when the handler is called, although the box is never
            // shown. The expected point is (250, 235) for a window whose middle is at (450, 350).
            pos = r.dialog->pos();
            return answerWith(0);
        });
        askQuestion("Q", "?", settings, &parent, nullptr, true);
        // In the middle of the window, not with its bottom edge on the window's middle line.
        QCOMPARE(pos, QPoint(100 + 350 - 200, 100 + 250 - 115));
    }

    // The stored value "skip_ask" is the only one here that answers for the user. Yes writes the
    // key either way, as "skip_ask" when ticked and empty when not; No leaves the document as it
    // was, even when ticked, so a refusal is never remembered.
    void rememberedAnswer_data()
    {
        QTest::addColumn<QString>("stored");  // "<none>": key absent
        QTest::addColumn<QString>("answer");  // "Yes", "Yes ticked", "No"
        QTest::addColumn<bool>("asked");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("after");   // "<none>": key absent
        QTest::newRow("skip_ask: not shown") << "skip_ask" << "" << false << 0 << "skip_ask";
        QTest::newRow("Yes clears") << "<none>" << "Yes" << true << 0 << "";
        QTest::newRow("Yes ticked stores") << "" << "Yes ticked" << true << 0 << "skip_ask";
        QTest::newRow("No keeps") << "<none>" << "No" << true << -1 << "<none>";
        QTest::newRow("No ticked keeps") << "" << "No ticked" << true << -1 << "";
        QTest::newRow("other value asks") << "maybe" << "Yes" << true << 0 << "";
    }

    void rememberedAnswer()
    {
        QFETCH(QString, stored);
        QFETCH(QString, answer);
        QFETCH(bool, asked);
        QFETCH(int, expected);
        QFETCH(QString, after);
        CDataFile doc(nullptr, settings);
        // Stored through the constant but asked for and read back below by its literal text, so
        // the test also fixes the key's spelling, which documents already saved depend on. The
        // image question's key is treated the same way.
        if (stored != "<none>")
            doc.doc.props.insert(askDeleteItemsKey, stored);
        doc.doc.props.insert(askDeleteImagesKey, "skip_ask");
        // Cleared after the preparation, so that whatever it says at the end comes from the
        // question alone.
        doc.modified = false;

        bool shown = false;
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            shown = true;
            auto *win = qobject_cast<CInfoDlgWin *>(r.dialog);
            // The tick is set from the row's text: "Yes ticked" and "No ticked" both end in
            // "ticked". In the first row the answer is empty, but there the handler isn't called
            // at all.
            doNotAsk(win)->setChecked(answer.endsWith("ticked"));
            return answerWith(answer.startsWith("Yes") ? 0 : -1);
        });
        QCOMPARE(askQuestionRemembered(&doc, "askDeleteItemDB", "Question", "Delete?", settings, nullptr), expected);
        QCOMPARE(shown, asked);
        QCOMPARE(doc.doc.props.contains("askDeleteItemDB"), after != "<none>");
        if (after != "<none>")
            QCOMPARE(doc.doc.props.value("askDeleteItemDB"), after);
        // The other question's answer is its own.
        QCOMPARE(doc.doc.props.value("askDeleteImage"), QString("skip_ask"));
        // An absent key and an empty one count as the same here. "Yes clears" creates the key with
        // an empty value and must leave the document unmodified, while going from "maybe" to empty
        // must mark it as changed.
        QCOMPARE(doc.modified, (stored == "<none>" ? QString() : stored) != (after == "<none>" ? QString() : after));
    }

    // With no document there is nowhere to keep an answer, so the question is asked and its answer
    // returned as it came. The count shows that it is asked exactly once.
    void rememberedWithoutDocument()
    {
        int asked = 0;
        ScopedSeam seam([&](const ModalSeam::Request &) {
            ++asked;
            return answerWith(0);
        });
        QCOMPARE(askQuestionRemembered(nullptr, askDeleteImagesKey, "Q", "?", settings, nullptr), 0);
        QCOMPARE(asked, 1);
    }

    // Both buttons are real choices here, so -1 means Visible and not a refusal. Closing the
    // window needs a number of its own, -2, or it would print the visible items.
    void printScope_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::newRow("Selected") << "Selected" << 0;
        QTest::newRow("Visible") << "Visible" << -1;
        QTest::newRow("closed") << "" << -2;
    }

    void printScope()
    {
        QFETCH(QString, button);
        QFETCH(int, expected);
        QString title;
        whenBoxOpens([&](CInfoDlgWin *win) {
            title = win->windowTitle() + "|" + win->body->label->text();
            if (button.isEmpty())
                win->close();
            else
                clickBoxButton(win, button);
        });
        QCOMPARE(askPrintItemsScope(settings, nullptr), expected);
        QCOMPARE(title, QString("Question|Print Items:"));
    }

    // A ticked box adds 100 to the chosen action: Shortcut 0 becomes 100 and Copy 1 becomes 101.
    // Close and closing the window give -1 with or without the tick, so a caller must test for -1
    // before taking the number apart.
    void copyOrShortcut_data()
    {
        QTest::addColumn<QString>("button"); // "" closes the window
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("expected");
        QTest::newRow("Shortcut") << "Shortcut" << false << 0;
        QTest::newRow("Copy") << "Copy" << false << 1;
        QTest::newRow("Shortcut ticked") << "Shortcut" << true << 100;
        QTest::newRow("Copy ticked") << "Copy" << true << 101;
        QTest::newRow("Close ticked") << "Close" << true << -1;
        QTest::newRow("closed ticked") << "" << true << -1;
    }

    void copyOrShortcut()
    {
        QFETCH(QString, button);
        QFETCH(bool, tick);
        QFETCH(int, expected);
        QList<QPoint> row;
        QPoint check;
        bool okShown = true;
        whenBoxOpens([&](CInfoDlgWin *win) {
            // The box brings its own row of three buttons, so the usual Ok and Cancel must both
            // stay hidden; one of them visible is enough to fail.
            okShown = win->body->okButton->isVisible() || win->body->cancelButton->isVisible();
            for (const char *name : {"Shortcut", "Copy", "Close"})
                row << boxButton(win, name)->pos();
            check = doNotAsk(win)->pos();
            doNotAsk(win)->setChecked(tick);
            if (button.isEmpty())
                win->close();
            else
                clickBoxButton(win, button);
        });
        QCOMPARE(askCopyOrShortcut("Image", "Copy the file or link to it?", settings, nullptr), expected);
        QVERIFY(!okShown);
        // The sum is 125 / 2, cut to 62, so the buttons stand at 62, 187 and 312: each is 115 wide
        // with a gap of 10. The tick box starts at the same x, 30 pixels higher.
        const int x0 = (500 - 345 - 30) / 2;
        QCOMPARE(row, QList<QPoint>({QPoint(x0, 200), QPoint(x0 + 125, 200), QPoint(x0 + 250, 200)}));
        QCOMPARE(check, QPoint(x0, 170));
    }

    void updateAvailable_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::newRow("Update Now") << "Update Now" << 1;
        QTest::newRow("Manual Download") << "Manual Download" << 0;
        QTest::newRow("Close") << "Close" << -1;
        QTest::newRow("closed") << "" << -1;
    }

    void updateAvailable()
    {
        QFETCH(QString, button);
        QFETCH(int, expected);
        UrlCatcher catcher;
        settings->setAddress(CAppSettings::kWhatsNewAddress, "https://updates.test/whatsnew.html");
        bool openAfterWhatsNew = false;
        QList<int> xs;
        whenBoxOpens([&](CInfoDlgWin *win) {
            for (const char *name : {"Update Now", "Manual Download", "What's New?", "Close"})
                xs << boxButton(win, name)->x();
            // Pressed first in each row. This button only opens a page, so the box must still be
            // open with its result at -1, and the button pressed next must still decide the
            // outcome.
            clickBoxButton(win, "What's New?");
            openAfterWhatsNew = win->isVisible() && win->body->result == -1;
            if (button.isEmpty())
                win->close();
            else
                clickBoxButton(win, button);
        });
        // The result is put aside so that the address is emptied again before the first
        // comparison. A failing QCOMPARE returns at once and would otherwise skip that step.
        const int result = showUpdateAvailable("Update", "<b>1.2</b> is out", settings, nullptr);
        settings->setAddress(CAppSettings::kWhatsNewAddress, QString());
        QCOMPARE(result, expected);
        QVERIFY(openAfterWhatsNew);
        // Exactly one address is expected: neither Manual Download nor Update Now may open a page
        // from inside the box. Those two only report 0 and 1 to the caller.
        QCOMPARE(catcher.urls, QList<QUrl>({QUrl("https://updates.test/whatsnew.html")}));
        // Four buttons of 115 with gaps of 5 take their start from 25 / 2, cut to 12, so they
        // stand at 12, 132, 252 and 372.
        const int x0 = (500 - 4 * 115 - 15) / 2;
        QCOMPARE(xs, QList<int>({x0, x0 + 120, x0 + 240, x0 + 360}));
    }

    // Without a page set (the default), "What's New?" opens nothing and the box stays.
    void whatsNewWithoutAddress()
    {
        UrlCatcher catcher;
        bool stillOpen = false;
        whenBoxOpens([&](CInfoDlgWin *win) {
            clickBoxButton(win, "What's New?");
            stillOpen = win->isVisible();
            clickBoxButton(win, "Close");
        });
        QCOMPARE(showUpdateAvailable("Update", "<b>1.2</b> is out", settings, nullptr), -1);
        QVERIFY(stillOpen);
        QVERIFY(catcher.urls.isEmpty());
    }

    // An empty second caption falls back to a word that depends on the box: "Ok" where the box
    // only tells something, "Cancel" where it offers a choice. A given caption is used unchanged
    // in both.
    void captions_data()
    {
        QTest::addColumn<bool>("rich");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("shown");
        QTest::newRow("rich, empty second") << true << "" << "Ok";
        QTest::newRow("rich, given second") << true << "Later" << "Later";
        QTest::newRow("choice, empty second") << false << "" << "Cancel";
        QTest::newRow("choice, given second") << false << "Keep" << "Keep";
    }

    void captions()
    {
        QFETCH(bool, rich);
        QFETCH(QString, second);
        QFETCH(QString, shown);
        // Each row builds the box three times: to press the first button, to press the second, and
        // to close the window. The last two both give -1, so a caller can't tell them apart.
        for (const QString &press : {QString("Go"), shown, QString()}) {
            QRect ok, cancel;
            QString secondText;
            whenBoxOpens([&](CInfoDlgWin *win) {
                ok = win->body->okButton->geometry();
                cancel = win->body->cancelButton->geometry();
                secondText = win->body->cancelButton->text();
                if (press.isEmpty())
                    win->close();
                else
                    QTest::mouseClick(press == "Go" ? win->body->okButton : win->body->cancelButton, Qt::LeftButton);
            });
            const int result = rich ? showRichMessage("About", "Zentari", "Go", settings, QString(), nullptr, second)
                                    : askChoice("Question", "Which?", "Go", settings, nullptr, second);
            QCOMPARE(result, press == "Go" ? 0 : -1);
            QCOMPARE(secondText, shown);
            // These boxes have wider buttons, 110 instead of 80. The first is moved 40 to the left
            // to make room and covers 70 to 180; the second keeps its usual start at 210.
            QCOMPARE(ok, QRect(200 - 90 - 40, 200, 110, 20));
            QCOMPARE(cancel, QRect(200 + 10, 200, 110, 20));
        }
    }

    // A box that only tells something (the About box among them) closes with Escape as with its
    // close button; a choice between two answers does not take Escape for either.
    void escapeCloses_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<bool>("closes");
        QTest::newRow("message") << "info" << true;
        QTest::newRow("rich message") << "rich" << true;
        QTest::newRow("choice") << "choice" << false;
    }

    void escapeCloses()
    {
        QFETCH(QString, box);
        QFETCH(bool, closes);
        bool closed = false;
        whenBoxOpens([&](CInfoDlgWin *win) {
            win->body->okButton->setFocus();
            // Escape goes to the focused button, as it would from the keyboard, and has to find
            // its way up to the window from there. A box that doesn't take it is closed by hand,
            // or the call below would never return.
            QTest::keyClick(win->body->okButton, Qt::Key_Escape);
            closed = !win->isVisible();
            if (!closed)
                win->close();
        });
        // Starts at 0 because both outcomes give -1: one closed by Escape, the other by the
        // handler. The number alone says nothing about the key, which is why the closed flag is
        // compared separately.
        int result = 0;
        if (box == "info")
            result = showInfoBox("Message", "No address is configured for this command.", settings, nullptr);
        else if (box == "rich")
            result = showRichMessage("About", "Zentari", "Visit", settings, QString(), nullptr);
        else
            result = askChoice("Question", "Which?", "Go", settings, nullptr);
        QCOMPARE(closed, closes);
        QCOMPARE(result, -1);
    }

    // A picture that can't be read must not stop the message. The row without one leaves the path
    // pointing to a file that was never written, and expects the same layout with an empty picture
    // label.
    void richMessagePicture_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::newRow("picture") << true;
        QTest::newRow("unreadable picture") << false;
    }

    void richMessagePicture()
    {
        QFETCH(bool, readable);
        QTemporaryDir dir;
        const QString path = dir.filePath("logo.png");
        if (readable) {
            QImage logo(60, 30, QImage::Format_RGB32);
            logo.fill(Qt::red);
            QVERIFY(logo.save(path));
        }
        settings->uiScale = 1.3;
        QRect picture, text;
        // A size that no pixmap can have. A null pixmap reports 0 x 0, so that value below proves
        // the label was found and read, and isn't just the variable's starting state.
        QSize pixmap(-5, -5);
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            auto *win = qobject_cast<CInfoDlgWin *>(r.dialog);
            auto *pic = win->body->findChild<QLabel *>("pictureLabel");
            if (pic) {
                picture = pic->geometry();
                pixmap = pic->pixmap(Qt::ReturnByValue).size();
            }
            text = win->body->label->geometry();
            return answerWith(0);
        });
        QCOMPARE(showRichMessage("About", "<i>Zentari</i>", "Ok", settings, path, nullptr), 0);
        QCOMPARE(picture, QRect(13, 32, 494, 132));
        // The picture keeps its own 60 x 30 pixels although the scale is 1.3; only the label
        // around it follows the scale.
        QCOMPARE(pixmap, readable ? QSize(60, 30) : QSize(0, 0));
        QCOMPARE(text, QRect(16, 162, 494, 78));
    }

    void browseBackUp_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("backslashes") << "D:\\Data\\Backups" << "D:/Data/Backups/";
        QTest::newRow("drive root") << "D:/" << "D:/";
        QTest::newRow("unix folder") << "/home/me/backups" << "/home/me/backups/";
        QTest::newRow("cancelled") << "" << "/old/";
    }

    void browseBackUp()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, expected);
        ModalSeam::Request asked;
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            asked = r;
            ModalSeam::Answer a;
            a.answered = true;
            a.path = chosen;
            return a;
        });
        CInfoDlgWin win(settings, nullptr, 0, 400);
        // Must be declared after the window. Locals are destroyed in reverse order, so the line
        // goes first and takes itself out of its parent; the other way round the parent would try
        // to delete an object on the stack.
        QLineEdit line(win.body);
        line.setText("/old/");
        win.body->OnBrowseBackUp(); // without a folder line: nothing asked
        QVERIFY(asked.kind.isEmpty());
        win.body->pathEdit = &line;
        win.body->OnBrowseBackUp();
        QCOMPARE(asked.kind, QString("folder"));
        QCOMPARE(asked.title, QString("Backup folder"));
        // The chooser is opened at the folder now in the line, so a user who browses again starts
        // from the last choice.
        QCOMPARE(asked.directory, QString("/old/"));
        QCOMPARE(line.text(), expected);
        // Browsing only fills in the line. The result stays at -1, so the box remains unanswered
        // until one of its buttons is pressed.
        QCOMPARE(win.body->result, -1);
    }

    // The browsed folder reaches the settings only through Yes. Each row browses first, so the
    // rows for No and for closing show that the changed line is thrown away, and both give -1.
    void backupFolder_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Yes stores the browsed folder") << "Yes" << 0 << "/mnt/backup/";
        QTest::newRow("No keeps") << "No" << -1 << "/start/";
        QTest::newRow("closed keeps") << "" << -1 << "/start/";
    }

    void backupFolder()
    {
        QFETCH(QString, button);
        QFETCH(int, expected);
        QFETCH(QString, stored);
        settings->backupFolder = "/start/";
        // The folder chooser answers through the seam; the box itself runs for real.
        ScopedSeam seam([](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            // Only the folder chooser gets an answer. For any other request the answer goes back
            // with its answered flag untouched, which lets the box run and the handler given to
            // whenBoxOpens() do its work.
            if (r.kind == "folder") {
                a.answered = true;
                a.path = "/mnt/backup";
            }
            return a;
        });
        QString shownFolder;
        QRect line;
        whenBoxOpens([&](CInfoDlgWin *win) {
            shownFolder = win->body->pathEdit->text();
            line = win->body->pathEdit->geometry();
            // The click runs through the seam at once, so the line holds "/mnt/backup/" before the
            // next button is pressed. The slash at the end is added on the way, as the stored
            // value shows.
            QTest::mouseClick(win->body->findChild<QPushButton *>("browseButton"), Qt::LeftButton);
            if (button.isEmpty())
                win->close();
            else
                clickBoxButton(win, button);
        });
        QCOMPARE(askBackupFolder("Backup folder", settings, nullptr), expected);
        QCOMPARE(shownFolder, QString("/start/"));
        QCOMPARE(line, QRect(10, 70, 290, 22));
        QCOMPARE(settings->backupFolder, stored);
    }

    // Each builder must ask the seam once, under its own kind, and give back the handler's number.
    // A new builder needs a row here and a branch below, since the last branch takes any kind not
    // named before it.
    void seamAnswersEveryBuilder_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("info") << "info";
        QTest::newRow("question") << "question";
        QTest::newRow("backupFolder") << "backupFolder";
        QTest::newRow("printScope") << "printScope";
        QTest::newRow("copyOrShortcut") << "copyOrShortcut";
        QTest::newRow("updateAvailable") << "updateAvailable";
        QTest::newRow("richMessage") << "richMessage";
        QTest::newRow("choice") << "choice";
    }

    void seamAnswersEveryBuilder()
    {
        QFETCH(QString, kind);
        QStringList kinds;
        bool visible = false;
        ScopedSeam seam([&](const ModalSeam::Request &r) {
            kinds << r.kind;
            // The flag stays set once a box has been seen on screen. The dialog pointer is tested
            // first, so a request without a dialog counts as not visible.
            visible = visible || (r.dialog && r.dialog->isVisible());
            // The number 7 isn't tied to any button, so getting it back shows that it was passed
            // through and not worked out from the box's own state.
            return answerWith(7);
        });
        int result = 0;
        if (kind == "info")
            result = showInfoBox("T", "x", settings, nullptr);
        else if (kind == "question")
            result = askQuestion("T", "x", settings, nullptr);
        else if (kind == "backupFolder")
            result = askBackupFolder("T", settings, nullptr);
        else if (kind == "printScope")
            result = askPrintItemsScope(settings, nullptr);
        else if (kind == "copyOrShortcut")
            result = askCopyOrShortcut("T", "x", settings, nullptr);
        else if (kind == "updateAvailable")
            result = showUpdateAvailable("T", "x", settings, nullptr);
        else if (kind == "richMessage")
            result = showRichMessage("T", "x", "Go", settings, QString(), nullptr);
        else
            result = askChoice("T", "x", "Go", settings, nullptr);
        QCOMPARE(result, 7);
        QCOMPARE(kinds, QStringList({kind}));
        QVERIFY(!visible);
    }

    // A handler may also work the box's controls, although the box is built but not running. A
    // click sets the body's result directly, without an event loop, and the handler passes that
    // on. Copy with the tick gives 1 + 100 = 101, the same as for a user at the real box.
    void seamHandlerMayClick()
    {
        ScopedSeam seam([](const ModalSeam::Request &r) {
            auto *win = qobject_cast<CInfoDlgWin *>(r.dialog);
            doNotAsk(win)->setChecked(true);
            boxButton(win, "Copy")->click();
            return answerWith(win->body->result);
        });
        QCOMPARE(askCopyOrShortcut("T", "x", settings, nullptr), 101);
    }
};

ZT_TEST_WIDGETS_MAIN(TestInfoBoxes)
#include "tst_infoboxes.moc"
