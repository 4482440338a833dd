/*
 * Middle-clicks into a password line edit and checks what it takes from the X11 selection. A data
 * row gives the selected text and the text the edit must end with: "ab" plus the paste when it is
 * accepted, plain "ab" when it is refused.
 */
#include <QtTest>

#include "CAppSettings.h"
#include "CPasswordLineEdit.h"
#include "ZtTestEnvironment.h"

#include <QClipboard>

// A middle-click pastes the X11 selection, which only a real X server offers.
class TestPasswordSelection : public QObject
{
    Q_OBJECT
private slots:
    void middleClickPaste_data()
    {
        QTest::addColumn<QString>("selection");
        QTest::addColumn<QString>("expectedText");
        QTest::newRow("clean") << "Secret42" << "abSecret42";
        QTest::newRow("blank") << "Secret 42" << "ab";
        QTest::newRow("accented") << QString("S%1cret").arg(QChar(0xE9)) << "ab";
    }
    void middleClickPaste()
    {
        QFETCH(QString, selection);
        QFETCH(QString, expectedText);
        QClipboard *clipboard = QApplication::clipboard();
        QVERIFY(clipboard->supportsSelection());
        CAppSettings settings;
        CPasswordLineEdit edit(&settings);
        edit.resize(150, 24);
        edit.show();
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
        edit.setText("ab");
        clipboard->setText(selection, QClipboard::Selection);
        // The read-back is retried until the selection has arrived; a click before that could
        // paste an older text.
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), selection);
        // x = 100 lies right of the two letters, so the paste lands behind them.
        QTest::mouseClick(&edit, Qt::MiddleButton, {}, QPoint(100, 12));
        QCOMPARE(edit.text(), expectedText);
    }
};

ZT_TEST_WIDGETS_MAIN(TestPasswordSelection)
#include "tstx_passwordselection.moc"
