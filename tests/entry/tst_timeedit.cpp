/*
 * Checks how a time editor keeps its "isMassEdit" property, a string that gains "|edited" once the
 * user changes something. The editor is given a pointer to a flag for the control key, which the
 * tests set by hand. Typing or a new time adds the mark, a click with control held takes it off
 * again, and losing focus emits a signal.
 */
#include <QtTest>

#include "CLineEdit.h"
#include "CTimeEdit.h"
#include "ZtTestEnvironment.h"

#include <QApplication>

class TestTimeEdit : public QObject
{
    Q_OBJECT

    static QString marker(const QWidget *w) { return w->property("isMassEdit").toString(); }

private slots:
    void textFieldMarksTheEditor()
    {
        bool ctrl = false;
        CTimeEdit edit(&ctrl, nullptr);
        // The search is for any QLineEdit and the cast for the special one, so the line is null if
        // the editor still uses Qt's default text field.
        auto *line = qobject_cast<CLineEdit *>(edit.findChild<QLineEdit *>());
        QVERIFY(line);
        QCOMPARE(line->parent(), &edit);
        QCOMPARE(edit.metaObject()->className(), "CTimeEdit");
        // Slots are looked up by their normalised signature, so a changed name or parameter type
        // gives -1 here.
        QVERIFY(edit.metaObject()->indexOfSlot("ready()") >= 0);
        QVERIFY(edit.metaObject()->indexOfSlot("focusOutEvent(QFocusEvent*)") >= 0);

        // Typing marks the time editor, not the line edit.
        edit.setProperty("isMassEdit", "true");
        QSignalSpy clicked(line, &CLineEdit::signalMouseClickEv);
        line->slotEditText();
        QCOMPARE(marker(&edit), QString("true|edited"));
        QCOMPARE(marker(line), QString());
        QCOMPARE(clicked.count(), 1);
    }

    void timeChangeMarks_data()
    {
        QTest::addColumn<bool>("hasFlag");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("mass edit") << true << false << "true" << "true|edited";
        QTest::newRow("single item") << true << false << "false" << "true|edited";
        // With control held a new time must not mark the field.
        QTest::newRow("control held") << true << true << "true" << "true";
        // A null flag pointer stands for use outside the form, where the property is left as it
        // is.
        QTest::newRow("outside the form") << false << false << "true" << "true";
    }
    void timeChangeMarks()
    {
        QFETCH(bool, hasFlag);
        QFETCH(bool, ctrl);
        QFETCH(QString, before);
        QFETCH(QString, after);
        bool flag = ctrl;
        CTimeEdit edit(hasFlag ? &flag : nullptr, nullptr);
        edit.setDisplayFormat("HH:mm");
        edit.setProperty("isMassEdit", before);
        // A new editor stands at midnight, so 10:30 is a real change and triggers the change
        // signal.
        edit.setTime(QTime(10, 30));
        QCOMPARE(marker(&edit), after);
    }

    void controlClickResets_data()
    {
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("control held") << true << "true|edited" << "true";
        QTest::newRow("control up") << false << "true|edited" << "true|edited";
        QTest::newRow("not a mass edit") << true << "false" << "false";
    }
    void controlClickResets()
    {
        QFETCH(bool, ctrl);
        QFETCH(QString, before);
        QFETCH(QString, after);
        bool flag = ctrl;
        CTimeEdit edit(&flag, nullptr);
        edit.resize(100, 24);
        edit.setProperty("isMassEdit", before);
        // The event itself carries no modifier: whether control counts as held comes from the flag
        // alone. Only a marked "true|edited" goes back to "true"; "false" stays.
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &press);
        QCOMPARE(marker(&edit), after);
    }

    void focusLossIsSignalled()
    {
        CTimeEdit edit(nullptr, nullptr);
        QSignalSpy out(&edit, &CTimeEdit::focusOut);
        QFocusEvent e(QEvent::FocusOut);
        // The event is delivered by hand, so the test needs neither a visible window nor real
        // focus.
        QApplication::sendEvent(&edit, &e);
        QCOMPARE(out.count(), 1);
    }
};

ZT_TEST_WIDGETS_MAIN(TestTimeEdit)
#include "tst_timeedit.moc"
