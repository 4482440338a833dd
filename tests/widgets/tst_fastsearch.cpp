/*
 * Drives a search box made of a text field, a clear button and a settings button, checking that
 * the clear button shows only while there is text the user typed. The state hangs on the field's
 * textEdited signal, so the tests either emit it by hand after setText or send real key and mouse
 * events. The remaining cases pin the starting state and the layout after a resize.
 */
#include <QtTest>

#include "AweasomeFastSearch.h"
#include "AweasomeLineEdit.h"
#include "AweasomePushButton.h"
#include "ZtTestEnvironment.h"

#include <QSignalSpy>

class TestFastSearch : public QObject
{
    Q_OBJECT

private slots:
    void startsWithTheClearButtonHidden()
    {
        AweasomeFastSearch box;
        // The box is never shown here, so isVisible() would be false for both buttons; isHidden()
        // still tells them apart.
        QVERIFY(box.clearButton()->isHidden());
        QVERIFY(!box.settingsButton()->isHidden());
        // The padding keeps typed text from running under the clear button.
        QVERIFY(box.textField()->styleSheet().endsWith(QStringLiteral(" QWidget { padding: 0px 22px 0px 0px; }")));
    }

    void clearButtonFollowsTheText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("shown");
        QTest::newRow("a letter") << "a" << true;
        QTest::newRow("a space") << " " << true;
        QTest::newRow("all erased") << "" << false;
    }

    void clearButtonFollowsTheText()
    {
        QFETCH(QString, typed);
        QFETCH(bool, shown);
        AweasomeFastSearch box;
        box.textField()->setText(QStringLiteral("old"));
        // setText() does not emit textEdited, so the signal is sent by hand to stand in for
        // typing. Starting from a shown button makes the "all erased" row prove a real change.
        emit box.textField()->textEdited(QStringLiteral("old"));
        QVERIFY(!box.clearButton()->isHidden());
        box.textField()->setText(typed);
        emit box.textField()->textEdited(typed);
        QCOMPARE(!box.clearButton()->isHidden(), shown);
    }

    // The clear button must look to everyone listening like the user erasing the text.
    void clearTakesThePathOfErasingByHand()
    {
        AweasomeFastSearch box;
        box.resize(150, 30);
        box.show();
        QTest::keyClicks(box.textField(), QStringLiteral("penny"));
        QVERIFY(!box.clearButton()->isHidden());
        QSignalSpy edited(box.textField(), &QLineEdit::textEdited);
        QSignalSpy update(&box, &AweasomeFastSearch::update);
        QTest::mouseClick(box.clearButton(), Qt::LeftButton);
        QCOMPARE(box.textField()->text(), QString());
        QCOMPARE(update.count(), 1);
        QCOMPARE(edited.count(), 1);
        QCOMPARE(edited.first().first().toString(), QString());
        QVERIFY(box.clearButton()->isHidden());
    }

    void textSetByTheProgramIsNoEdit()
    {
        AweasomeFastSearch box;
        QSignalSpy edited(box.textField(), &QLineEdit::textEdited);
        box.textField()->setText(QStringLiteral("set"));
        QCOMPARE(edited.count(), 0);
        QVERIFY(box.clearButton()->isHidden());
    }

    void resizePlacesTheClearButtonInsideTheField()
    {
        AweasomeFastSearch box;
        box.resize(200, 40);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.resize(240, 40);
        // Moving and resizing may arrive through the event loop, hence the retry. At width 240 the
        // button sits at x = 218, matching the 22 pixels of right padding.
        QTRY_COMPARE(box.clearButton()->pos(), QPoint(240 - 22, 2));
        QCOMPARE(box.textField()->size(), QSize(240 - box.settingsButton()->width() + 10, 24));
        QCOMPARE(box.textField()->minimumHeight(), 24);
    }
};

ZT_TEST_WIDGETS_MAIN(TestFastSearch)
#include "tst_fastsearch.moc"
