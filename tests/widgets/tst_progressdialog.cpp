/*
 * Checks the progress dialog through its public members: how it is built, how a value turns into a
 * bar position and a percent text, how its children are laid out, and how cancelling, closing,
 * showing and waiting behave. A slot whose name ends in _data fills a table, and Qt Test runs the
 * slot of the same name once for each row, which reads its columns with QFETCH. Each test builds
 * its own CProgressDialog on the stack. Tests that depend on the clock use lower bounds and
 * generous upper limits, not exact times.
 */
#include <QtTest>

#include "CProgressDialog.h"
#include "ZtTestEnvironment.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <limits>

class TestProgressDialog : public QObject
{
    Q_OBJECT
private slots:
    void builtHiddenWithDefaults()
    {
        // The flags argument is ignored: the dialog always sets its own.
        CProgressDialog dlg(nullptr, Qt::Window | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.size(), QSize(200, 45));
        QCOMPARE(dlg.percentDecimals, 1);
        QCOMPARE(dlg.wasCanceled, false);
        QCOMPARE(dlg.windowModality(), Qt::WindowModal);
        const Qt::WindowFlags flags = dlg.windowFlags();
        // The window type is a group of bits, not a single flag: Qt::Tool contains the bits of
        // Qt::Window, Qt::Dialog and Qt::Popup. So the type is masked out and compared whole,
        // where testFlag could not tell these types apart.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
        // The close hint was passed in above, and the minimize hint is part of
        // WindowMinMaxButtonsHint, so these two checks fail as soon as the argument gets through.
        QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(dlg.label->alignment(), Qt::AlignCenter);
        QCOMPARE(dlg.label->text(), QString());
        QCOMPARE(dlg.advLabel->text(), QString());
        QCOMPARE(dlg.cancelButton->text(), QString());
        QCOMPARE(dlg.windowTitle(), QString());
        QCOMPARE(dlg.bar->minimum(), 0);
        QCOMPARE(dlg.bar->maximum(), 100);
    }

    void builtWithTexts_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("expectedMinimum");
        QTest::addColumn<int>("expectedMaximum");
        QTest::newRow("0 to 100") << 0 << 100 << 0 << 100;
        QTest::newRow("10 to 20") << 10 << 20 << 10 << 20;
        // Maximum first, so a range above the default one arrives whole.
        QTest::newRow("200 to 300") << 200 << 300 << 200 << 300;
        // Equal ends are a legal range and must not fall back to 0 to 100. QProgressBar shows a
        // busy indicator when both are 0.
        QTest::newRow("empty range") << 0 << 0 << 0 << 0;
    }
    void builtWithTexts()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, expectedMinimum);
        QFETCH(int, expectedMaximum);
        CProgressDialog dlg(QStringLiteral("Copying..."), QStringLiteral("Cancel"), minimum, maximum);
        // The first argument feeds both the window title and the label.
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Copying..."));
        QCOMPARE(dlg.label->text(), QStringLiteral("Copying..."));
        QCOMPARE(dlg.cancelButton->text(), QStringLiteral("Cancel"));
        QCOMPARE(dlg.bar->minimum(), expectedMinimum);
        QCOMPARE(dlg.bar->maximum(), expectedMaximum);
        QCOMPARE(dlg.percentDecimals, 1);
        QCOMPARE(dlg.size(), QSize(200, 45));
    }

    // The text is val * 100 / maximum, printed with the chosen number of decimals, while the bar
    // takes val as an int. For 50 of 101 the share is 49.504..., shown as 49.5%.
    void setValue_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("val");
        QTest::addColumn<int>("expectedValue");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("50 of 101") << 0 << 101 << 1 << 50.0 << 50 << "49.5%";
        QTest::newRow("fraction truncated for the bar") << 0 << 100 << 1 << 2.7 << 2 << "2.7%";
        // The share is taken of the maximum alone, so 15 of 20 gives 75%. Counted from the minimum
        // it would be 5 of 10, or 50%.
        QTest::newRow("minimum plays no part") << 10 << 20 << 1 << 15.0 << 15 << "75.0%";
        // Text and bar treat a fraction differently: 33.6 is rounded to 34% in the text but cut to
        // 33 for the bar.
        QTest::newRow("no decimals") << 0 << 100 << 0 << 33.6 << 33 << "34%";
        QTest::newRow("two decimals") << 0 << 3 << 2 << 1.0 << 1 << "33.33%";
        QTest::newRow("three decimals") << 0 << 100000 << 3 << 12345.0 << 12345 << "12.345%";
        QTest::newRow("negative truncated toward zero") << -10 << 10 << 1 << -2.7 << -2 << "-27.0%";
        QTest::newRow("full") << 0 << 100 << 1 << 100.0 << 100 << "100.0%";
        // The bar ignores a value outside its range; the text still follows it.
        QTest::newRow("above the range") << 0 << 100 << 1 << 150.0 << 7 << "150.0%";
        QTest::newRow("below the range") << 10 << 20 << 1 << 5.0 << 10 << "25.0%";
        // 1e12 does not fit in an int, and converting such a double to int is undefined in C++.
        // The bar therefore has to keep its earlier 7, while the text is still worked out as a
        // double.
        QTest::newRow("beyond int") << 0 << 100 << 1 << 1e12 << 7 << "1000000000000.0%";
        // A negative number of decimals counts as none.
        QTest::newRow("negative decimals") << 0 << 100 << -3 << 42.0 << 42 << "42%";
    }
    void setValue()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, decimals);
        QFETCH(double, val);
        QFETCH(int, expectedValue);
        QFETCH(QString, expectedText);
        CProgressDialog dlg;
        dlg.setRange(minimum, maximum);
        dlg.setPercentDecimals(decimals);
        // The starting value must itself lie in the range or the bar would ignore it too. For 10
        // to 20 the 7 becomes 10, which is why the row below the range expects 10 and the rows
        // above it expect 7.
        dlg.setValue(qBound(minimum, 7, maximum)); // what the bar keeps when it ignores val
        dlg.setValue(val);
        QCOMPARE(dlg.value(), expectedValue);
        QCOMPARE(dlg.bar->format(), expectedText);
    }

    // 3 of 8 is 37.5%, a share that integer division would cut to 37, so the int call has to keep
    // the fraction as the double call does.
    void intValueSameAsDouble()
    {
        CProgressDialog dlg(QString(), QString(), 0, 8);
        dlg.setValue(3);
        QCOMPARE(dlg.value(), 3);
        QCOMPARE(dlg.bar->format(), QStringLiteral("37.5%"));
    }

    // 0 of 0 gives NaN, 5 of 0 and -5 of 0 give the two infinities, and the last two rows pass
    // such a value in directly. None of these can be shown as a percentage, so the text shown last
    // has to stay.
    void percentNotANumberKeepsText_data()
    {
        QTest::addColumn<double>("val");
        QTest::newRow("0 of 0") << 0.0;
        QTest::newRow("5 of 0") << 5.0;
        QTest::newRow("-5 of 0") << -5.0;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity();
    }
    void percentNotANumberKeepsText()
    {
        QFETCH(double, val);
        CProgressDialog dlg;
        dlg.setValue(10.0);
        QCOMPARE(dlg.bar->format(), QStringLiteral("10.0%"));
        // Finite values need a maximum of 0 to spoil the division; NaN and infinity do so over the
        // default range. The range changes only after 10.0% is in place, so there is a known text
        // to keep.
        if (qIsFinite(val))
            dlg.setRange(0, 0);
        dlg.setValue(val);
        QCOMPARE(dlg.bar->format(), QStringLiteral("10.0%"));
    }

    // The expected figure is the smallest number of decimals, not below 0, for which 10 to the
    // power of (decimals + 2) reaches the count, so that one step of the work can show in the
    // text. 1,000 needs 1 and 1,001 needs 2. The largest int, about 2.1e9, lies above 10^9 and so
    // needs 8, where the power is 10^10 and no longer fits in an int.
    void decimalsForCount_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("decimals");
        QTest::newRow("negative") << -5 << 0;
        QTest::newRow("zero") << 0 << 0;
        QTest::newRow("1") << 1 << 0;
        QTest::newRow("100") << 100 << 0;
        QTest::newRow("101") << 101 << 1;
        QTest::newRow("1,000") << 1000 << 1;
        QTest::newRow("1,001") << 1001 << 2;
        QTest::newRow("10,000") << 10000 << 2;
        QTest::newRow("10,001") << 10001 << 3;
        QTest::newRow("100,000") << 100000 << 3;
        QTest::newRow("100,001") << 100001 << 4;
        QTest::newRow("int max") << std::numeric_limits<int>::max() << 8;
    }
    void decimalsForCount()
    {
        QFETCH(int, count);
        QFETCH(int, decimals);
        CProgressDialog dlg;
        // No row expects 5, so a call that leaves the setting alone cannot pass.
        dlg.setPercentDecimals(5);
        dlg.setPercentDecimalsForCount(count);
        QCOMPARE(dlg.percentDecimals, decimals);
    }

    // The rows follow from width w and height h. The label is w - 10 wide and h - 65 high, and the
    // bar starts 5 below it. The button sits at (w - 65, h - 30), and the extra label starts 30
    // below the bar's top and is w - 100 wide. For 250 x 80 that gives a label 15 high, the bar at
    // y = 25, the button at (185, 50) and the extra label at y = 55.
    void childGeometry_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("label");
        QTest::addColumn<QRect>("bar");
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QRect>("adv");
        // Negative sizes count as zero: the label has no height and the bar sits at y = 10.
        QTest::newRow("initial 200 x 45") << QSize(200, 45) << QRect(5, 5, 190, 0) << QRect(5, 10, 190, 25)
                                          << QRect(135, 15, 60, 25) << QRect(7, 40, 100, 20);
        QTest::newRow("working 250 x 80") << QSize(250, 80) << QRect(5, 5, 240, 15) << QRect(5, 25, 240, 25)
                                          << QRect(185, 50, 60, 25) << QRect(7, 55, 150, 20);
        QTest::newRow("tall 400 x 300") << QSize(400, 300) << QRect(5, 5, 390, 235) << QRect(5, 245, 390, 25)
                                        << QRect(335, 270, 60, 25) << QRect(7, 275, 300, 20);
        QTest::newRow("tiny 60 x 30") << QSize(60, 30) << QRect(5, 5, 50, 0) << QRect(5, 10, 50, 25)
                                      << QRect(-5, 0, 60, 25) << QRect(7, 40, 0, 20);
    }
    void childGeometry()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, label);
        QFETCH(QRect, bar);
        QFETCH(QRect, button);
        QFETCH(QRect, adv);
        CProgressDialog dlg;
        dlg.setAdvStr(QStringLiteral("12 of 300 files"));
        // Qt holds back the resize event of a hidden widget until it is shown. With the dialog
        // shown first, the resize below lays out the children at once; the 200 x 45 row changes no
        // size and relies on the layout done while showing.
        dlg.show();
        dlg.resize(size);
        QCOMPARE(dlg.size(), size);
        QCOMPARE(dlg.label->geometry(), label);
        QCOMPARE(dlg.bar->geometry(), bar);
        QCOMPARE(dlg.cancelButton->geometry(), button);
        QCOMPARE(dlg.advLabel->geometry(), adv);
        QCOMPARE(dlg.advLabel->text(), QStringLiteral("12 of 300 files"));
    }

    // Cancelling is a request to the code doing the work: it sets wasCanceled and emits canceled,
    // but does not close the dialog. A second click signals again, so receivers must cope with
    // repeats.
    void cancelOnlySignals()
    {
        CProgressDialog dlg(QStringLiteral("Working"), QStringLiteral("Cancel"), 0, 100);
        QSignalSpy spy(&dlg, &CProgressDialog::canceled);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.cancelButton, Qt::LeftButton);
        QTest::mouseClick(dlg.cancelButton, Qt::LeftButton);
        QCOMPARE(spy.count(), 2);
        QVERIFY(dlg.wasCanceled);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }

    // Escape takes QDialog's own reject path, which hides the window. That must not count as
    // cancelling, so work that watches wasCanceled carries on without a visible dialog.
    void escapeHidesWithoutCancel()
    {
        CProgressDialog dlg(QStringLiteral("Working"), QStringLiteral("Cancel"), 0, 100);
        QSignalSpy spy(&dlg, &CProgressDialog::canceled);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(spy.count(), 0);
        QVERIFY(!dlg.wasCanceled);
    }

    void hideCancelButtonStaysHidden()
    {
        CProgressDialog dlg;
        dlg.hideCancelButton();
        dlg.show();
        dlg.hide();
        dlg.show();
        // isHidden tells whether the button itself was hidden, whatever its parent's state.
        // Showing the dialog twice proves that no show event brings it back.
        QVERIFY(dlg.cancelButton->isHidden());
    }

    void showEventFinishedAfterShowing()
    {
        CProgressDialog dlg;
        QSignalSpy spy(&dlg, &CProgressDialog::showEventFinished);
        dlg.show();
        QCOMPARE(spy.count(), 0); // the work must start only once the window is up
        // The signal comes from the event loop after show() has returned, so the spy has to run
        // that loop to receive it.
        QVERIFY2(spy.wait(10000), "showEventFinished did not arrive within 10 s");
        QCOMPARE(spy.count(), 1);
    }

    void setValueWaitRunsEvents_data()
    {
        QTest::addColumn<int>("milisec");
        QTest::addColumn<qint64>("atLeastNs");
        QTest::addColumn<bool>("eventsRun");
        QTest::newRow("default 1 ms") << -1 << qint64(1000000) << true;
        QTest::newRow("20 ms") << 20 << qint64(20000000) << true;
        QTest::newRow("zero") << 0 << qint64(0) << false;
        // A negative wait would leave the local loop without an end.
        QTest::newRow("negative") << -50 << qint64(0) << false;
    }
    void setValueWaitRunsEvents()
    {
        QFETCH(int, milisec);
        QFETCH(qint64, atLeastNs);
        QFETCH(bool, eventsRun);
        CProgressDialog dlg;
        bool delivered = false;
        QTimer::singleShot(0, this, [&delivered] { delivered = true; });
        QElapsedTimer clock;
        clock.start();
        // The -1 in the table stands for a call without the second argument, to test the default
        // wait, and is never passed on. The negative row uses -50 for that reason.
        if (milisec == -1)
            dlg.setValueWait(42.0);
        else
            dlg.setValueWait(42.0, milisec);
        QVERIFY(clock.nsecsElapsed() >= atLeastNs);
        QVERIFY(clock.elapsed() < 5000);
        QCOMPARE(dlg.value(), 42);
        QCOMPARE(dlg.bar->format(), QStringLiteral("42.0%"));
        // A row with eventsRun false makes no demand either way: with no wait, the events may or
        // may not have been handled.
        if (eventsRun)
            QVERIFY(delivered);
    }

    // Shown, the window stands centred over its parent's window (not at the screen's corner),
    // unless its caller placed it.
    void placedOverItsParent_data()
    {
        QTest::addColumn<bool>("placedByCaller");
        QTest::newRow("not placed") << false;
        QTest::newRow("placed by its caller") << true;
    }
    void placedOverItsParent()
    {
        QFETCH(bool, placedByCaller);
        QWidget window;
        window.setGeometry(50, 40, 600, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *inner = new QWidget(&window);
        inner->setGeometry(0, 0, 100, 100);
        // The parent given is a small child in the window's corner, centred near (100, 90) on the
        // screen, while the window's centre is near (350, 240). Centring over the direct parent
        // would miss the limit of 4 pixels by far.
        CProgressDialog dlg(inner);
        dlg.setFixedSize(250, 80);
        if (placedByCaller)
            dlg.move(20, 30);
        dlg.show();
        if (placedByCaller) {
            QCOMPARE(dlg.pos(), QPoint(20, 30));
        } else {
            const QPoint offset = dlg.frameGeometry().center() - window.frameGeometry().center();
            QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QString("%1 pixels off the window's centre")
                                                                    .arg(offset.manhattanLength())));
        }
    }

    // A loop of many short steps lets events through as it goes, but not at every step: at
    // most once per interval, and the first step at once.
    void setValueTurningLetsEventsThroughNowAndThen()
    {
        CProgressDialog dlg;
        QList<int> turns; // the steps at which posted events arrived
        int step = 0;
        // Context object of the posted timers. It is declared after turns and step and so
        // destroyed before them, which drops timers still pending before the variables they refer
        // to are gone.
        QObject receiver;
        // step is captured by reference, so a timer records the step during which it is delivered,
        // not the one that posted it. Several timers delivered in one go count as one turn.
        const auto post = [&] { QTimer::singleShot(0, &receiver, [&turns, &step] {
                                    if (turns.isEmpty() || turns.last() != step)
                                        turns.append(step);
                                }); };
        QElapsedTimer clock;
        clock.start();
        const qint64 span = 5 * CProgressDialog::kTurnIntervalMs;
        // Runs for five intervals, but for at least ten steps, so that a slow machine still has
        // more steps than turns.
        for (; clock.elapsed() < span || step < 10; ++step) {
            post();
            dlg.setValueTurning(step % 100);
        }
        const qint64 elapsed = clock.elapsed();
        QCoreApplication::processEvents();
        QVERIFY(!turns.isEmpty());
        QCOMPARE(turns.first(), 0);
        QVERIFY2(turns.size() >= 2, qPrintable(QString("events came through %1 times in %2 ms").arg(turns.size()).arg(elapsed)));
        // The 2 allows for the turn at the very first step and for the one the final processEvents
        // may add. Five intervals thus permit 7 turns.
        QVERIFY2(turns.size() <= elapsed / CProgressDialog::kTurnIntervalMs + 2,
                 qPrintable(QString("events came through %1 times in %2 ms").arg(turns.size()).arg(elapsed)));
        QVERIFY2(step > turns.size(), "events came through at every step");
        // The value is set at each step, also at those that let no events through.
        QCOMPARE(dlg.value(), (step - 1) % 100);
    }
};

ZT_TEST_WIDGETS_MAIN(TestProgressDialog)
#include "tst_progressdialog.moc"
