/*
 * Checks that the controller's formula command opens the script editor on the stored formula and
 * writes back what was typed, but only when Ok changed it. Each row builds a fresh CCollector,
 * lets a ModalSeam handler type and click in the dialog, then compares the property, the modified
 * flag and, where one is open, the calculator's line. A second run, with the line destroyed,
 * leaves the dialog untouched and expects the same property.
 */
#include <QtTest>

#include "ControllerTestSetup.h"
#include "AweasomePlainTextEdit.h"
#include "CCollector.h"
#include "CScriptDlg.h"
#include "CScriptDlgWin.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QLineEdit>
#include <QPushButton>

#include <memory>

// The calculator's formula is edited in the script editor, as a Formula.
class TestFormulaCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    void editsTheProperty_data()
    {
        QTest::addColumn<QString>("stored"); // null: the collection has no formula yet
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("lineOpen");
        QTest::addColumn<QString>("after"); // null: still no formula
        QTest::addColumn<bool>("modified");

        // The blanks and the line break have to arrive as typed: the formula is stored without
        // trimming.
        QTest::newRow("Ok sets it") << "f_price*2" << true << " f_price * 3\n" << false << " f_price * 3\n" << true;
        QTest::newRow("Ok fills the open calculator's line")
            << "f_price*2" << true << "f_qty + 1" << true << "f_qty + 1" << true;
        QTest::newRow("Cancel keeps it") << "f_price*2" << false << "f_qty" << true << "f_price*2" << false;
        QTest::newRow("Ok unchanged is no change") << "f_price*2" << true << "f_price*2" << false << "f_price*2"
                                                   << false;
        QTest::newRow("the first formula") << QString() << true << "f_price" << false << "f_price" << true;
        QTest::newRow("Cancel adds none") << QString() << false << "f_price" << false << QString() << false;
    }

    void editsTheProperty()
    {
        QFETCH(QString, stored);
        QFETCH(bool, ok);
        QFETCH(QString, typed);
        QFETCH(bool, lineOpen);
        QFETCH(QString, after);
        QFETCH(bool, modified);

        const QString key = QStringLiteral("calcFieldScript");
        CCollector c(nullptr);
        if (!stored.isNull())
            c.datafile->doc.props.insert(key, stored);
        // Cleared after the setup, so that a set flag can come only from the command.
        c.datafile->modified = false;
        std::unique_ptr<QLineEdit> line(lineOpen ? new QLineEdit(stored) : nullptr);
        c.calcFieldScriptLine = line.get();

        QStringList seen;
        const ModalSeam::Handler previous = ModalSeam::install([&](const ModalSeam::Request &req) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            auto *win = qobject_cast<CScriptDlgWin *>(req.dialog);
            if (!win)
                return a;
            seen << req.kind << win->windowTitle() << win->body->editor->toPlainText();
            // An extra entry makes the list longer than the three expected, so a wrong parent or a
            // console fails the comparison below.
            if (win->parentWidget() != &c)
                seen << "not the controller's";
            if (win->body->console)
                seen << "a console";
            win->body->editor->setPlainText(typed);
            (ok ? win->body->okButton : win->body->cancelButton)->click();
            // The result is 0 for Cancel as well, so the outcome has to come from the button
            // clicked in the dialog.
            return a;
        });
        c.OnShowFormulaEditor();
        ModalSeam::install(previous);

        QCOMPARE(seen, (QStringList{"script", "Edit Formula", stored}));
        // A null and an empty QString compare as equal, so contains() is what tells a missing
        // formula from an empty one.
        QCOMPARE(c.datafile->doc.props.contains(key), !after.isNull());
        QCOMPARE(c.datafile->doc.props.value(key), after);
        QCOMPARE(c.datafile->modified, modified);
        if (line)
            QCOMPARE(line->text(), after);

        // A calculator closed meanwhile leaves no line behind to write into.
        line.reset();
        // Deleting the line edit has to clear the controller's pointer by itself, or the second
        // run would be left with a dangling one.
        QVERIFY(!c.calcFieldScriptLine);
        ModalSeam::install([](const ModalSeam::Request &) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = 0;
            return a;
        });
        c.OnShowFormulaEditor();
        ModalSeam::install(previous);
        QCOMPARE(c.datafile->doc.props.value(key), after);
    }
};

ZT_TEST_WIDGETS_MAIN(TestFormulaCommand)
#include "tst_formulacommand.moc"
