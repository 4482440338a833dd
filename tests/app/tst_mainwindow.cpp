/*
 * Tests where the main window opens, how its controller follows it, and when the agreement is
 * asked for. ZT::initialPlacement is first checked as plain arithmetic on rectangles; the
 * placement tests that follow write preferences with storeWindowSettings before they construct a
 * ZT, since the window takes its stored geometry from there. Two tests swap the ModalSeam handler
 * so that dialogs are answered in code and recorded. cleanup() drops the screen override after
 * each test row, so an overridden screen does not carry over into the next.
 */
#include <QtTest>

#include "ControllerTestSetup.h"
#include "CAppSettings.h"
#include "CCollector.h"
#include "CEulaDlg.h"
#include "CScriptRunner.h"
#include "ModalSeam.h"
#include "ScreenHelpers.h"
#include "StartUp.h"
#include "ZT.h"
#include "ZtTestEnvironment.h"
#include "ScopedVariable.h"

#include <QPushButton>
#include <QScreen>

namespace {

// Stores the window preferences the next main window starts from.
void storeWindowSettings(bool savePosition, int x, int y, int width, int height)
{
    // Loading first keeps the stored preferences that this helper does not set; saving a fresh
    // object would overwrite them.
    CAppSettings s;
    s.loadSettings();
    s.savePosition = savePosition;
    s.windowX = x;
    s.windowY = y;
    s.windowWidth = width;
    s.windowHeight = height;
    QVERIFY(s.saveSettings());
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    void cleanup() { setPrimaryScreenOverride(QSize()); }

    void initialPlacement_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<bool>("savePosition");
        // A QRect built with width -5 gives -5 back from width(), so the value for a maximised
        // start survives the trip through the table.
        QTest::addColumn<QRect>("stored"); // x, y, width, height
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<bool>("maximized");
        const QRect hd(0, 0, 1920, 1040);
        // The stored values are ignored and 1024 x 650 is centred: (1920 - 1024) / 2 = 448 and
        // (1040 - 650) / 2 = 195.
        QTest::newRow("preference off: default size, centred")
            << hd << false << QRect(5, 5, 500, 400) << QRect(448, 195, 1024, 650) << false;
        // The area's origin is added to the centring: 100 + 448 = 548 and 30 + 195 = 225.
        QTest::newRow("preference off: centred in an area that does not start at 0")
            << QRect(100, 30, 1920, 1040) << false << QRect() << QRect(548, 225, 1024, 650) << false;
        QTest::newRow("stored geometry") << hd << true << QRect(10, 20, 1100, 700) << QRect(10, 20, 1100, 700)
                                         << false;
        // The position for later is centred for the minimum size of 900 x 600, not for the default
        // size: (1920 - 900) / 2 = 510 and (1040 - 600) / 2 = 220.
        QTest::newRow("stored width -5: maximised, position for later")
            << hd << true << QRect(10, 20, -5, 700) << QRect(510, 220, -5, 700) << true;
        QTest::newRow("larger than the area") << hd << true << QRect(0, 0, 3000, 2000) << QRect(0, 0, 1920, 1040)
                                              << false;
        // 1500 + 1024 = 2524 lies past 1920, so the window goes to the area's left edge rather
        // than being pushed back just enough. The y of 20 is kept, as the axes are corrected
        // separately.
        QTest::newRow("sticking out to the right") << hd << true << QRect(1500, 20, 1024, 650)
                                                   << QRect(0, 20, 1024, 650) << false;
        QTest::newRow("sticking out below") << hd << true << QRect(20, 800, 1024, 650) << QRect(20, 0, 1024, 650)
                                            << false;
        // The area starts at x 50, so -30 is raised to 50 and not to 0; the next row does the same
        // with y, 10 to 40.
        QTest::newRow("left of the area") << QRect(50, 0, 1870, 1040) << true << QRect(-30, 20, 1024, 650)
                                          << QRect(50, 20, 1024, 650) << false;
        QTest::newRow("above the area") << QRect(0, 40, 1920, 1000) << true << QRect(20, 10, 1024, 650)
                                        << QRect(20, 40, 1024, 650) << false;
        // On a screen smaller than the minimum size the centring goes negative and is clamped;
        // nothing is cut at the bottom for a maximised start.
        QTest::newRow("maximised start on a small screen")
            << QRect(0, 0, 800, 500) << true << QRect(10, 20, -5, 700) << QRect(0, 0, -5, 500) << true;
        // The spare pixel is lost in integer division: (1025 - 1024) / 2 = 0 and (651 - 650) / 2 =
        // 0.
        QTest::newRow("one pixel to spare") << QRect(0, 0, 1025, 651) << false << QRect() << QRect(0, 0, 1024, 650)
                                            << false;
    }

    void initialPlacement()
    {
        QFETCH(QRect, area);
        QFETCH(bool, savePosition);
        QFETCH(QRect, stored);
        QFETCH(QRect, placed);
        QFETCH(bool, maximized);
        const ZT::Placement p =
            ZT::initialPlacement(area, savePosition, stored.x(), stored.y(), stored.width(), stored.height());
        QCOMPARE(QRect(p.x, p.y, p.width, p.height), placed);
        QCOMPARE(p.maximizedAtStart, maximized);
    }

    // The window applies its placement; a maximised start is neither resized nor moved and
    // keeps the default size for later.
    void windowAppliesItsPlacement_data()
    {
        QTest::addColumn<bool>("savePosition");
        QTest::addColumn<int>("storedWidth");
        QTest::addColumn<bool>("maximized");
        QTest::newRow("preference off") << false << 1000 << false;
        QTest::newRow("stored geometry") << true << 910 << false;
        QTest::newRow("maximised start") << true << int(ZT::kMaximizedWidth) << true;
    }

    void windowAppliesItsPlacement()
    {
        QFETCH(bool, savePosition);
        QFETCH(int, storedWidth);
        QFETCH(bool, maximized);
        storeWindowSettings(savePosition, 3, 4, storedWidth, 610);
        ZT window;
        QCOMPARE(window.isMaximizedAtStart(), maximized);
        QCOMPARE(window.minimumSize(), QSize(900, 600));
        QCOMPARE(window.controller()->parentWidget(), &window);
        // The controller is a direct child of the window and not its central widget, so
        // QMainWindow's layout does not size it; the window has to do that itself.
        QVERIFY(window.centralWidget() != window.controller());
        QCOMPARE(window.controller()->settings->screenNumber, 0);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The expected values come from the same function and the real screen's area, so the test
        // does not depend on the screen's size and checks that the window applies the result.
        const ZT::Placement p = ZT::initialPlacement(area, savePosition, 3, 4, storedWidth, 610);
        if (maximized) {
            QCOMPARE(window.normalWindowSize(), QSize(1024, 650));
            QCOMPARE(window.normalPosition(), QPoint(p.x, p.y));
        } else {
            // The minimum size has the last word over a screen smaller than it.
            QCOMPARE(window.size(), QSize(qMax(p.width, 900), qMax(p.height, 600)));
            QCOMPARE(window.pos(), QPoint(p.x, p.y));
            QCOMPARE(window.normalWindowSize(), window.size());
        }
    }

    void showMaximizedIfFits_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("maximized");
        // This screen exceeds the minimum of 900 x 600 both ways. Being equal is not enough: the
        // height of 600 in the last row keeps the window unmaximised.
        QTest::newRow("large screen") << QSize(1920, 1080) << true;
        QTest::newRow("narrower than the minimum") << QSize(800, 1080) << false;
        QTest::newRow("as high as the minimum") << QSize(1920, 600) << false;
    }

    void showMaximizedIfFits()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, maximized);
        // The stored width asks for a maximised start in all three rows, so the outcome depends on
        // the screen alone.
        storeWindowSettings(true, 3, 4, ZT::kMaximizedWidth, 610);
        setPrimaryScreenOverride(screen, 96);
        ZT window;
        window.showAtStart();
        QVERIFY(window.isVisible());
        QCOMPARE(bool(window.windowState() & Qt::WindowMaximized), maximized);
        if (!maximized)
            QCOMPARE(window.pos(), QGuiApplication::primaryScreen()->geometry().topLeft());
    }

    // "Save Position" keeps the stored place at start; only without it the window is
    // centred on the screen after it is shown.
    void showAtStartCentresOnlyWithoutSavedPosition_data()
    {
        QTest::addColumn<bool>("savePosition");
        QTest::newRow("preference on") << true;
        QTest::newRow("preference off") << false;
    }

    void showAtStartCentresOnlyWithoutSavedPosition()
    {
        QFETCH(bool, savePosition);
        // Stored at (0, 0), so a window that was centred stands elsewhere on a larger screen.
        storeWindowSettings(savePosition, 0, 0, 900, 600);
        ZT window;
        window.showAtStart();
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // This centring uses the full screen, the placement before showing the available area:
        // 1024 x 650 on a 1920 x 1080 screen gives y = (1080 - 650) / 2 = 215, not the 195 of an
        // area 1040 high.
        const QPoint centred(screen.x() + (screen.width() - window.width()) / 2,
                             screen.y() + (screen.height() - window.height()) / 2);
        QCOMPARE(window.pos(), savePosition ? QPoint(0, 0) : centred);
    }

    // The controller fills the window whatever its size, maximised too.
    void controllerFollowsTheWindow()
    {
        storeWindowSettings(false, 0, 0, 1024, 650);
        ZT window;
        window.show();
        window.resize(1000, 700);
        QTRY_COMPARE(window.controller()->size(), QSize(1000, 700));
        QCOMPARE(window.controller()->pos(), QPoint(0, 0));
        QVERIFY(!window.windowMaximizedRecord());
        window.showMaximized();
        QTRY_VERIFY(window.windowState() & Qt::WindowMaximized);
        QTRY_VERIFY(window.windowMaximizedRecord());
        QVERIFY(window.controller()->isParentMaximized);
        QTRY_COMPARE(window.controller()->size(), window.size());
        // The size to return to is the one before maximising.
        QCOMPARE(window.normalWindowSize(), QSize(1000, 700));
    }

    // Sizes that come while the window is minimised leave the controller alone; on restore
    // the window lays it out once at its present size.
    void minimisedWindowLeavesTheControllerAlone()
    {
        storeWindowSettings(false, 0, 0, 1024, 650);
        ZT window;
        window.show();
        window.resize(1000, 700);
        QTRY_COMPARE(window.controller()->size(), QSize(1000, 700));
        window.setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(window.windowState() & Qt::WindowMinimized);
        window.resize(950, 640);
        QCOMPARE(window.size(), QSize(950, 640));
        // Lets queued events run, so a layout posted by the resize would show before the
        // controller's size is checked.
        QCoreApplication::processEvents();
        QCOMPARE(window.controller()->size(), QSize(1000, 700));
        window.setWindowState(Qt::WindowNoState);
        QTRY_COMPARE(window.controller()->size(), window.size());
    }

    // The agreement comes only when no settings file exists; not accepting it ends the start.
    // A script process that cannot be found is said once in the window, however many scripts
    // meet it.
    void missingScriptProcessSaidOnce()
    {
        if (QFileInfo::exists(QCoreApplication::applicationDirPath() + "/zentari-script"))
            QSKIP("a script process lies beside the test");
        QStringList said;
        // The handler writes into the local list said, so the previous handler has to be back
        // before said goes out of scope. Each request gets result 0 at once and no box waits for a
        // click.
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            said.append(r.kind + ": " + r.text);
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
        {
            // The block ends the window and the runner while the handler is still installed, so a
            // box asked for during their destruction is counted too.
            ZT window;
            ScopedVariable named("ZT_SCRIPT_PROGRAM", "/nonexistent/zentari-script");
            CScriptRunner runner;
            QVERIFY(runner.evaluate("1", 1000).stopped);
            QVERIFY(runner.evaluate("2", 1000).stopped);
            // The message may come through the event loop, hence the wait. One more round of
            // events gives a second box the chance to appear before the boxes are counted.
            QTRY_VERIFY2_WITH_TIMEOUT(!said.isEmpty(), "the box saying the script process is missing", 10000);
            QCoreApplication::processEvents();
        }
        ModalSeam::install(previous);
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().startsWith("info: ") && said.first().contains("zentari-script"), qPrintable(said.first()));
    }

    void agreement_data()
    {
        QTest::addColumn<bool>("settingsFile");
        QTest::addColumn<QString>("button"); // "" when no dialog is expected
        QTest::addColumn<bool>("accepted");
        QTest::newRow("settings file there: no agreement") << true << "" << true;
        QTest::newRow("accepted") << false << "accept" << true;
        QTest::newRow("rejected") << false << "reject" << false;
        QTest::newRow("closed") << false << "close" << false;
    }

    void agreement()
    {
        QFETCH(bool, settingsFile);
        QFETCH(QString, button);
        QFETCH(bool, accepted);
        QTemporaryDir folder;
        if (settingsFile) {
            QFile f(folder.path() + "/zntset.cfg");
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QCOMPARE(StartUp::settingsFileExists(folder.path()), settingsFile);
        QStringList asked;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &r) {
            asked.append(r.kind);
            ModalSeam::Answer a;
            a.answered = true;
            // The dialog's real buttons are clicked, so its own connections set the result code
            // that is handed back. The qualified call reads QDialog's code, whatever the derived
            // class declares under that name.
            if (auto *eula = qobject_cast<CEulaDlg *>(r.dialog)) {
                if (button == "accept")
                    eula->acceptButton->click();
                else if (button == "reject")
                    eula->rejectButton->click();
                else
                    eula->close();
                a.result = eula->QDialog::result();
            }
            return a;
        });
        CAppSettings settings;
        const bool result = StartUp::agreementAccepted(&settings, folder.path());
        ModalSeam::install(previous);
        QCOMPARE(result, accepted);
        QCOMPARE(asked, button.isEmpty() ? QStringList() : QStringList{"eula"});
    }
};

// The .moc file is included because the Q_OBJECT class lives in a .cpp; QtTest finds the slots
// through the code in it.
ZT_TEST_WIDGETS_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
