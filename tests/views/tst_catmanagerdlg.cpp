/*
 * Drives the category manager dialog through its widgets and checks what it does to the values,
 * tag positions and counts of a small collection. Records and the template record store tags as
 * positions in a field's value list, so deleting, moving or sorting values has to rewrite those
 * positions, and the dialog keeps a map from starting to present ones. A test builds a
 * TagsCollection, opens a CCatManagerDlgWin on it and works on its body, often through text steps
 * given to runStep. A ScriptedBoxes object answers the modal questions and logs them; it has to
 * exist before the action that asks.
 */
#include <QtTest>

#include "../widgets/LanguageFileWriter.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "CCatManagerDlg.h"
#include "CCatManagerDlgWin.h"
#include "CInfoDlgWin.h"
#include "ModalSeam.h"
#include "ScriptedBoxes.h"
#include "TagsCollection.h"
#include "Translation.h"
#include "ZtTestEnvironment.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Rows as shown: "text~tooltip".
QStringList rows(const CCatManagerDlg *dlg)
{
    QStringList list;
    for (int i = 0; i < dlg->valueList->count(); ++i) {
        const QListWidgetItem *item = dlg->valueList->item(i);
        list.append(item->text() + QLatin1Char('~') + item->data(Qt::ToolTipRole).toString());
    }
    return list;
}

// Runs one step of a script on the dialog: "check N", "current N", "delete", "up", "down",
// "az", "za", "rename NAME", "add NAME". Delete's question is answered Yes.
void runStep(CCatManagerDlg *dlg, const QString &step)
{
    // The verb ends at the first space and the rest is the argument, so a name may itself hold
    // spaces. An unknown verb fails the test, but QFAIL returns only from this helper and the
    // caller's loop runs on.
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString arg = step.section(QLatin1Char(' '), 1);
    if (verb == "check")
        dlg->valueList->item(arg.toInt())->setCheckState(Qt::Checked);
    else if (verb == "current")
        dlg->valueList->setCurrentRow(arg.toInt());
    else if (verb == "delete") {
        // Calls the slot rather than the button: with rows checked but none current, delButton is
        // disabled and a click would do nothing. The single reply 0 stands for Yes.
        ScriptedBoxes yes({{0, QString()}});
        dlg->OnDelCat();
    }
    else if (verb == "up")
        dlg->upButton->click();
    else if (verb == "down")
        dlg->downButton->click();
    else if (verb == "az")
        dlg->azButton->click();
    else if (verb == "za")
        dlg->zaButton->click();
    else if (verb == "rename") {
        dlg->nameEdit->setText(arg);
        dlg->renameButton->click();
    }
    else if (verb == "add") {
        dlg->nameEdit->setText(arg);
        dlg->addButton->click();
    }
    else
        QFAIL(qPrintable("unknown step " + step));
}

// Gives a nested brace list its type where bare braces cannot be an operand. Each inner list is
// one record: lists({{}, {0}}) is a record without tags and one with position 0.
QList<QList<int>> lists(std::initializer_list<QList<int>> l) { return QList<QList<int>>(l); }

} // namespace

class TestCatManagerDlg : public QObject
{
    Q_OBJECT

private slots:
    void listsTagsFieldsAndValuesWithCounts()
    {
        // Item 2 lists Red twice and counts once; 9 and -1 name no value and count nowhere.
        TagsCollection c({"Red", "Blue", "Green"}, lists({{0}, {0, 1}, {0, 0, 9, -1}}));
        // The window is declared after the collection, so it is destroyed first and does not
        // outlive the document it was given. The other tests keep this order.
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        const CCatManagerDlg *dlg = win.body;

        QCOMPARE(dlg->fieldCombo->count(), 2);
        QCOMPARE(dlg->fieldCombo->itemText(0), QString("Colours"));
        QCOMPARE(dlg->fieldCombo->itemData(0).toInt(), TagsCollection::colours);
        QCOMPARE(dlg->fieldCombo->itemData(1).toInt(), TagsCollection::marks);
        // Red is in all three records, Blue in the second alone. Counting entries instead of
        // records would give Red 4.
        QCOMPARE(rows(dlg), QStringList({"Red(3)~Red", "Blue(1)~Blue", "Green(0)~Green"}));
        for (int i = 0; i < dlg->valueList->count(); ++i) {
            QCOMPARE(dlg->valueList->item(i)->checkState(), Qt::Unchecked);
            QVERIFY(dlg->valueList->item(i)->flags() & Qt::ItemIsUserCheckable);
        }

        dlg->fieldCombo->setCurrentIndex(1);
        QCOMPARE(rows(dlg), QStringList({"mint(3)~mint", "used(3)~used"}));
    }

    void wrapperWindow()
    {
        TagsCollection c({"Red"}, {});
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        QCOMPARE(win.windowTitle(), QString("Category Manager"));
        QCOMPARE(win.size(), QSize(250, 510));
        QCOMPARE(win.minimumSize(), win.maximumSize());
        QCOMPARE(win.body->size(), QSize(250, 510));
        QVERIFY(win.pos().x() >= 0 && win.pos().y() >= 0);
        QVERIFY(win.body->cancelButton->isHidden());

        // Enter and Return neither accept nor reject it; Escape closes it as the window's close
        // button does.
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // sendEvent delivers straight to the window and returns once the key is handled, so
        // keyboard focus plays no part and visibility can be checked at once.
        for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&win, &press);
            QVERIFY(win.isVisible());
        }
        win.body->okButton->click();
        QVERIFY(!win.isVisible());
        win.show();
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&win, &escape);
        QVERIFY(!win.isVisible());
        QCOMPARE(win.result(), int(QDialog::Rejected));
    }

    void buttonsFollowTheCurrentRow()
    {
        TagsCollection c({"Red", "Blue"}, {});
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        CCatManagerDlg *dlg = win.body;
        // These four act on the current row and stay disabled until there is one; the second group
        // needs no row.
        const QList<QPushButton *> needRow{dlg->delButton, dlg->renameButton, dlg->upButton, dlg->downButton};
        const QList<QPushButton *> always{dlg->addButton, dlg->azButton, dlg->zaButton, dlg->okButton};
        for (QPushButton *b : needRow)
            QVERIFY(!b->isEnabled());
        for (QPushButton *b : always)
            QVERIFY(b->isEnabled());

        dlg->valueList->setCurrentRow(1);
        QCOMPARE(dlg->nameEdit->text(), QString("Blue"));
        for (QPushButton *b : needRow)
            QVERIFY(b->isEnabled());

        // A rebuild leaves no current row, and the buttons follow.
        runStep(dlg, "delete");
        QCOMPARE(dlg->valueList->currentItem(), nullptr);
        for (QPushButton *b : needRow)
            QVERIFY(!b->isEnabled());
        QCOMPARE(dlg->nameEdit->text(), QString());
    }

    // Every change that moves positions rewrites the records and the template record, keeps
    // the table from the starting positions, and leaves the other Tags field alone.
    void rewritesPositions_data()
    {
        // The map has one entry per starting position, holding the value's present position or -1
        // once it is deleted. The first three columns are the state before the steps, the After
        // columns what the document must hold when they have run.
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QList<QList<int>>>("records");
        QTest::addColumn<QList<int>>("templ");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("valuesAfter");
        QTest::addColumn<QList<QList<int>>>("recordsAfter");
        QTest::addColumn<QList<int>>("templAfter");
        QTest::addColumn<QVector<int>>("map");

        const QStringList five{"a", "b", "c", "d", "e"};
        // a, c and e stay, so old positions 0, 2 and 4 become 0, 1 and 2. The record {0, 3, 4}
        // loses the deleted 3 and becomes {0, 2}; the template {1, 2} becomes {1}.
        QTest::newRow("delete positions 1 and 3 of five")
            << five << lists({{0, 3, 4}, {1, 2}}) << QList<int>{1, 2} << QStringList{"check 1", "check 3", "delete"}
            << QStringList{"a", "c", "e"} << lists({{0, 2}, {1}}) << QList<int>{1} << QVector<int>{0, -1, 1, -1, 2};
        QTest::newRow("delete every tag of an item")
            << QStringList{"a", "b", "c"} << lists({{0, 2}, {1}}) << QList<int>{2, 0}
            << QStringList{"check 0", "check 2", "delete"} << QStringList{"b"} << lists({{}, {0}}) << QList<int>{}
            << QVector<int>{-1, 0, -1};
        // The current row 3 holds d, which survives because the checked rows 0 and 1 decide. d
        // moves from 3 to 1, so {3, 0} becomes {1}.
        QTest::newRow("checked rows win over the current row")
            << QStringList{"a", "b", "c", "d"} << lists({{3, 0}, {2}}) << QList<int>{1, 3}
            << QStringList{"check 0", "check 1", "current 3", "delete"} << QStringList{"c", "d"}
            << lists({{1}, {0}}) << QList<int>{1} << QVector<int>{-1, -1, 0, 1};
        QTest::newRow("without checks the current row is deleted")
            << QStringList{"a", "b", "c"} << lists({{2, 0}}) << QList<int>{2} << QStringList{"current 2", "delete"}
            << QStringList{"a", "b"} << lists({{0}}) << QList<int>{} << QVector<int>{0, 1, -1};
        // Entries past the list shift down like the rest; negative ones are dropped.
        QTest::newRow("delete with positions out of range")
            << QStringList{"a", "b", "c"} << lists({{5, 1, -1}}) << QList<int>{-2, 2, 7}
            << QStringList{"current 0", "delete"} << QStringList{"b", "c"} << lists({{4, 0}}) << QList<int>{1, 6}
            << QVector<int>{-1, 0, 1};
        QTest::newRow("move the first value up changes nothing")
            << QStringList{"a", "b", "c"} << lists({{0, 2}}) << QList<int>{0} << QStringList{"current 0", "up"}
            << QStringList{"a", "b", "c"} << lists({{0, 2}}) << QList<int>{0} << QVector<int>{0, 1, 2};
        QTest::newRow("move the last value down changes nothing")
            << QStringList{"a", "b", "c"} << lists({{2}}) << QList<int>{2} << QStringList{"current 2", "down"}
            << QStringList{"a", "b", "c"} << lists({{2}}) << QList<int>{2} << QVector<int>{0, 1, 2};
        QTest::newRow("move the first value down")
            << QStringList{"a", "b", "c"} << lists({{0, 2}, {1}}) << QList<int>{1, 0}
            << QStringList{"current 0", "down"} << QStringList{"b", "a", "c"} << lists({{1, 2}, {0}})
            << QList<int>{0, 1} << QVector<int>{1, 0, 2};
        // b and c trade places, so 1 and 2 are exchanged wherever they occur and {1, 0} becomes
        // {2, 0}. Entries are replaced where they stand; a record's list is not sorted afterwards.
        QTest::newRow("move the last value up")
            << QStringList{"a", "b", "c"} << lists({{2}, {1, 0}}) << QList<int>{2}
            << QStringList{"current 2", "up"} << QStringList{"a", "c", "b"} << lists({{1}, {2, 0}})
            << QList<int>{1} << QVector<int>{0, 2, 1};
        // A move exchanges two positions and shifts nothing else, so 7 and -1 stay. A delete
        // differs: in the out-of-range row above, removing position 0 turns 5 into 4 and drops -1.
        QTest::newRow("move leaves positions out of range as they are")
            << QStringList{"a", "b"} << lists({{1, 7, -1}}) << QList<int>{9, 0} << QStringList{"current 0", "down"}
            << QStringList{"b", "a"} << lists({{0, 7, -1}}) << QList<int>{9, 1} << QVector<int>{1, 0};
        // The new order is A, a, b: b goes from 0 to 2, A from 1 to 0 and a from 2 to 1, which the
        // map lists in starting order as 2, 0, 1. The template {0, 1} follows as {2, 0}.
        QTest::newRow("sort b A a ascending")
            << QStringList{"b", "A", "a"} << lists({{0}, {1, 2}}) << QList<int>{0, 1} << QStringList{"az"}
            << QStringList{"A", "a", "b"} << lists({{2}, {0, 1}}) << QList<int>{2, 0} << QVector<int>{2, 0, 1};
        // The exact reverse of the ascending order. b keeps 0 while A and a trade 1 and 2, so {1,
        // 2} becomes {2, 1}.
        QTest::newRow("sort b A a descending")
            << QStringList{"b", "A", "a"} << lists({{0}, {1, 2}}) << QList<int>{1} << QStringList{"za"}
            << QStringList{"b", "a", "A"} << lists({{0}, {2, 1}}) << QList<int>{2} << QVector<int>{0, 2, 1};
        QTest::newRow("sort leaves positions out of range as they are")
            << QStringList{"b", "a"} << lists({{0, 9}, {-1, 1}}) << QList<int>{5} << QStringList{"az"}
            << QStringList{"a", "b"} << lists({{1, 9}, {-1, 0}}) << QList<int>{5} << QVector<int>{1, 0};
        QTest::newRow("rename keeps every position")
            << QStringList{"a", "b", "c"} << lists({{1}, {2, 1}}) << QList<int>{1} << QStringList{"current 1", "rename z"}
            << QStringList{"a", "z", "c"} << lists({{1}, {2, 1}}) << QList<int>{1} << QVector<int>{0, 1, 2};
        // The map keeps two entries for three values: c had no starting position, so there is
        // nothing to map from.
        QTest::newRow("add appends and moves nothing")
            << QStringList{"b", "a"} << lists({{1}}) << QList<int>{0} << QStringList{"add c"}
            << QStringList{"b", "a", "c"} << lists({{1}}) << QList<int>{0} << QVector<int>{0, 1};
        // The delete leaves a, c, d and the map 0, -1, 1, 2. The sort then turns positions 0, 1, 2
        // into 2, 1, 0, and applying that to the map gives 2, -1, 1, 0, with the deleted entry
        // still -1. The record {0, 3} passes through {0, 2} to {2, 0}.
        QTest::newRow("the table follows a delete and then a sort")
            << QStringList{"a", "b", "c", "d"} << lists({{0, 3}, {1, 2}}) << QList<int>{2}
            << QStringList{"current 1", "delete", "za"} << QStringList{"d", "c", "a"} << lists({{2, 0}, {1}})
            << QList<int>{1} << QVector<int>{2, -1, 1, 0};
    }

    void rewritesPositions()
    {
        QFETCH(QStringList, values);
        QFETCH(QList<QList<int>>, records);
        QFETCH(QList<int>, templ);
        QFETCH(QStringList, steps);

        TagsCollection c(values, records, templ);
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        for (const QString &step : steps)
            runStep(win.body, step);

        // The document is read while the window is still open, so each step has to write its
        // changes at once and not on closing.
        QTEST(c.values(), "valuesAfter");
        QTEST(c.recordTags(), "recordsAfter");
        QTEST(c.templateTags(), "templAfter");
        QTEST(win.body->positionMap(TagsCollection::colours), "map");

        // No step switches the field, so they all work on the one shown at opening. The marks
        // field has positions of its own and must still hold what it started with.
        QCOMPARE(c.values(TagsCollection::marks), QStringList({"mint", "used"}));
        for (const QList<int> &marks : c.recordTags(TagsCollection::marks))
            QCOMPARE(marks, QList<int>({0, 1}));
        QCOMPARE(c.templateTags(TagsCollection::marks), QList<int>{1});
    }

    void rowsAfterChanges()
    {
        TagsCollection c({"b", "A", "a"}, lists({{0}, {0, 2}, {1}}));
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        CCatManagerDlg *dlg = win.body;
        runStep(dlg, "az");
        QCOMPARE(rows(dlg), QStringList({"A(1)~A", "a(1)~a", "b(2)~b"}));
        runStep(dlg, "current 2");
        runStep(dlg, "up");
        QCOMPARE(rows(dlg), QStringList({"A(1)~A", "b(2)~b", "a(1)~a"}));
        // The moved value stays the current row, so it can be moved again at once.
        QCOMPARE(dlg->valueList->currentRow(), 1);
        // Renames row 1, still current after the move. The count of 2 stays with the value because
        // records refer to it by position, not by name.
        runStep(dlg, "rename Blue");
        QCOMPARE(rows(dlg), QStringList({"A(1)~A", "Blue(2)~Blue", "a(1)~a"}));
    }

    void deleteAsksFirst_data()
    {
        // The number is the reply given to the question: 0 is Yes, and both other replies tried
        // here, -1 and 1, must delete nothing.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("valuesAfter");
        QTest::newRow("yes") << 0 << QStringList{"a"};
        QTest::newRow("no") << -1 << QStringList{"a", "b"};
        QTest::newRow("other answer") << 1 << QStringList{"a", "b"};
    }

    void deleteAsksFirst()
    {
        QFETCH(int, answer);
        TagsCollection c({"a", "b"}, lists({{1, 0}}));
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        win.body->valueList->setCurrentRow(1);
        ScriptedBoxes boxes({{answer, QString()}});
        win.body->delButton->click();
        QCOMPARE(boxes.asked,
                 QStringList({"question|Question|Are You sure?\r\nDo You want to delete selected categories?"}));
        QTEST(c.values(), "valuesAfter");
        // On Yes the record loses position 1 and keeps 0; otherwise its list is as before, order
        // included.
        QCOMPARE(c.recordTags(), answer == 0 ? lists({{0}}) : lists({{1, 0}}));
    }

    // The question is put together from three texts, each translated on its own; the message
    // of a refused name is translated too.
    void textsAreTranslated()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("de.lng"));
        const QString table = QString::fromUtf8(
            "Category Manager##Kategorien\r\nQuestion##Frage\r\nAre You sure?##Sicher?\r\n"
            "Do You want to delete selected categories?##Auswahl l\u00f6schen?\r\nError##Fehler\r\n"
            "Wrong category name!##Falscher Name!\r\nDel##Entf\r\n");
        QVERIFY(LanguageFileWriter::write(
            path, LanguageFileWriter::encode(table, LanguageFileWriter::Order::LittleEndian, true)));
        // Loaded before the window is built, because title and button text are checked right after
        // construction and must already be translated.
        loadLanguageFile(path);
        // The loaded texts would outlast this test, while later ones compare English texts.
        // Loading a file that was never written undoes that, and doing it in a destructor covers
        // the early return of a failed check.
        struct Untranslate
        {
            QString missing;
            ~Untranslate() { loadLanguageFile(missing); }
        } untranslate{dir.filePath(QStringLiteral("missing.lng"))};

        TagsCollection c({"a", "b"}, {});
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        QCOMPARE(win.windowTitle(), QString("Kategorien"));
        QCOMPARE(win.body->delButton->text(), QString("Entf"));
        // The replies in order: -1 declines the delete, so a and b both stay. Then b is refused as
        // a duplicate, the prompt is answered with a, which is refused too, the error box appears
        // without using up a reply, and -1 cancels the next prompt. The log therefore holds
        // question, prompt, error, prompt.
        ScriptedBoxes boxes({{-1, QString()}, {0, QString("a")}, {-1, QString()}});
        win.body->valueList->setCurrentRow(0);
        win.body->OnDelCat();
        win.body->nameEdit->setText("b");
        win.body->OnAddCat();
        QCOMPARE(boxes.asked.value(0), QString::fromUtf8("question|Frage|Sicher?\r\nAuswahl l\u00f6schen?"));
        QCOMPARE(boxes.asked.value(2), QString("info|Fehler|Falscher Name!"));
    }

    void nothingToDeleteAsksNothing()
    {
        TagsCollection c({"a"}, {});
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        // No row is checked or current. delButton would be disabled then, so the slot is called
        // directly to test its own check; the script is empty because no question may come.
        ScriptedBoxes boxes;
        win.body->OnDelCat();
        QCOMPARE(boxes.asked, QStringList());
        QCOMPARE(c.values(), QStringList{"a"});
    }

    // Add and Rename refuse empty names, names already in the list (case-sensitive) and names
    // over their limit, 128 and 22 characters; a refused name is asked for again.
    void nameRules_data()
    {
        // results and answers run in parallel: entry i of both forms the reply to prompt i, with 0
        // for accepted and -1 for cancelled. The error box takes no reply, so asked can be longer
        // than the script.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("valuesAfter");
        QTest::addColumn<QStringList>("asked");

        // Lengths at each limit and one past it. The 23-character name is too long for Rename yet
        // fine for Add, which shows that the two limits are separate.
        const QString len22(22, QLatin1Char('n'));
        const QString len23(23, QLatin1Char('n'));
        const QString len128(128, QLatin1Char('n'));
        const QString len129(129, QLatin1Char('n'));
        const QString ask = QStringLiteral("newName|Edit name|Enter new name|");
        const QString wrong = QStringLiteral("info|Error|Wrong category name!");

        QTest::newRow("add Red when Red exists asks again")
            << "add" << "Red" << QList<int>{-1} << QStringList{""} << QStringList{"Red", "Blue"}
            << QStringList{ask + "Red"};
        QTest::newRow("add red is accepted")
            << "add" << "red" << QList<int>{} << QStringList{} << QStringList{"Red", "Blue", "red"} << QStringList{};
        QTest::newRow("add a 23-character name")
            << "add" << len23 << QList<int>{} << QStringList{} << QStringList{"Red", "Blue", len23} << QStringList{};
        QTest::newRow("add 128 characters")
            << "add" << len128 << QList<int>{} << QStringList{} << QStringList{"Red", "Blue", len128} << QStringList{};
        QTest::newRow("add 129 characters asks again")
            << "add" << len129 << QList<int>{0} << QStringList{"Green"} << QStringList{"Red", "Blue", "Green"}
            << QStringList{ask + len129};
        // Blue, typed in the dialog, goes straight to the prompt without an error box. Red, given
        // in the prompt, brings the error box and a new prompt that starts with Red. Green passes
        // and is added.
        QTest::newRow("add: an answer refused again is told about")
            << "add" << "Blue" << QList<int>{0, 0} << QStringList{"Red", "Green"}
            << QStringList{"Red", "Blue", "Green"} << QStringList{ask + "Blue", wrong, ask + "Red"};
        QTest::newRow("add: an empty answer is told about and asked again")
            << "add" << "" << QList<int>{0, 0} << QStringList{"", "Green"} << QStringList{"Red", "Blue", "Green"}
            << QStringList{ask, wrong, ask};
        QTest::newRow("add: cancel after a refusal changes nothing")
            << "add" << "Blue" << QList<int>{0, -1} << QStringList{"Red", ""} << QStringList{"Red", "Blue"}
            << QStringList{ask + "Blue", wrong, ask + "Red"};
        QTest::newRow("rename to 22 characters")
            << "rename" << len22 << QList<int>{} << QStringList{} << QStringList{"Red", len22} << QStringList{};
        QTest::newRow("rename to 23 characters is refused")
            << "rename" << len23 << QList<int>{-1} << QStringList{""} << QStringList{"Red", "Blue"}
            << QStringList{ask + len23};
        QTest::newRow("rename to an existing name, then a good one")
            << "rename" << "Red" << QList<int>{0} << QStringList{"Cyan"} << QStringList{"Red", "Cyan"}
            << QStringList{ask + "Red"};
        QTest::newRow("rename with an empty edit asks first")
            << "rename" << "" << QList<int>{0} << QStringList{"Cyan"} << QStringList{"Red", "Cyan"}
            << QStringList{ask};
        QTest::newRow("rename with an empty edit, cancelled")
            << "rename" << "" << QList<int>{-1} << QStringList{""} << QStringList{"Red", "Blue"} << QStringList{ask};
        // Rename treats an empty answer like a cancel, with neither an error box nor another
        // prompt, whereas Add reports it and asks again.
        QTest::newRow("rename: an empty answer ends it")
            << "rename" << "Red" << QList<int>{0} << QStringList{""} << QStringList{"Red", "Blue"}
            << QStringList{ask + "Red"};
    }

    void nameRules()
    {
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QList<int>, results);
        QFETCH(QStringList, answers);

        TagsCollection c({"Red", "Blue"}, lists({{1}}));
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        CCatManagerDlg *dlg = win.body;
        QList<Reply> script;
        for (int i = 0; i < results.size(); ++i)
            script.append({results.at(i), answers.at(i)});
        ScriptedBoxes boxes(script);
        if (action == "rename")
            dlg->valueList->setCurrentRow(1);
        // Set after the row is chosen, because a change of current row fills nameEdit with that
        // row's name and would overwrite the typed text.
        dlg->nameEdit->setText(typed);
        (action == "add" ? dlg->addButton : dlg->renameButton)->click();

        QTEST(c.values(), "valuesAfter");
        QTEST(boxes.asked, "asked");
        // Neither action moves an existing value, so the record still points at position 1 even
        // when the value there has a new name.
        QCOMPARE(c.recordTags(), lists({{1}}));
    }

    void withoutTagsFieldsNothingHappens()
    {
        TagsCollection c({"a"}, {});
        // Retyped before the window is built, so that neither field is offered and the dialog
        // starts with no field at all, which currentField reports as -1.
        c.doc()->doc.docHeader[TagsCollection::colours].type = CDataFile::FT_STRING;
        c.doc()->doc.docHeader[TagsCollection::marks].type = CDataFile::FT_CATEGORY;
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        CCatManagerDlg *dlg = win.body;
        QCOMPARE(dlg->fieldCombo->count(), 0);
        QCOMPARE(dlg->valueList->count(), 0);
        QCOMPARE(dlg->currentField(), -1);
        ScriptedBoxes boxes;
        // x would be an acceptable name, so when Add does nothing the reason is the missing field
        // and not a refusal.
        dlg->nameEdit->setText("x");
        for (QPushButton *b : {dlg->addButton, dlg->azButton, dlg->zaButton})
            b->click();
        QCOMPARE(boxes.asked, QStringList());
        QCOMPARE(c.values(TagsCollection::colours), QStringList{"a"});
    }

    void entryFormOpenerLocksTheField()
    {
        TagsCollection c({"a"}, {});
        CCatManagerDlgWin win(c.doc(), c.settings.get());
        // Chosen before the chooser is locked; locking disables the combo but must leave the
        // chosen field as it is.
        win.body->selectField(TagsCollection::marks);
        win.body->disableFieldChooser();
        QCOMPARE(win.body->currentField(), int(TagsCollection::marks));
        QVERIFY(!win.body->fieldCombo->isEnabled());
        QCOMPARE(rows(win.body), QStringList({"mint(0)~mint", "used(0)~used"}));
        // A field shown only now starts its table now.
        QCOMPARE(win.body->positionMap(TagsCollection::marks), QVector<int>({0, 1}));
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so moc's output has to be included below it.
ZT_TEST_WIDGETS_MAIN(TestCatManagerDlg)
#include "tst_catmanagerdlg.moc"
