/*
 * Tests the editor for a Tags field: a check list with a strip of buttons, and the category
 * manager it opens. Most tests build a small collection, create the editor on its Colours field,
 * load values and ticked positions with setCategories(), then click and compare ticks, the
 * "isMassEdit" property and the document's modified flag. A bool whose address is given to the
 * editor plays the Control key, which in a mass edit turns a click into a reset of the mark. The
 * manager is a modal dialog, so those tests install a handler that acts on it in place of a user.
 * The last tests check the rules for glyph sizes, scaling and layout.
 */
#include <QtTest>
#include <QLineEdit>

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomeListWidgetItemCheckbox.h"
#include "AweasomePushButton.h"
#include "ButtonStripStyle.h"
#include "ButtonsWgt.h"
#include "CCatManagerDlg.h"
#include "CCatManagerDlgWin.h"
#include "CCategoryManager.h"
#include "CheckBoxCEListWidget.h"
#include "CheckboxListWidgetItem.h"
#include "ModalSeam.h"
#include "PlatformScreen.h"
#include "TagsCollection.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QSignalSpy>

#include <functional>

namespace {

using D = CDataFile;

// A box of the height a new Tags field gets on the form: its list shows several rows.
const QSize kListBox(128, 128);

// The property takes three values in these tests: "false" outside a mass edit, "true" for an
// untouched field in one, and "true|edited" once the field was changed.
QString marker(const QWidget *w) { return w->property("isMassEdit").toString(); }

// Reads the ticked rows from the widget itself, in ascending order, which is not the same as the
// editor's `checked` member: that one changes only when it is set or collected. Items that are no
// check box rows are skipped.
QList<int> ticks(const CCategoryManager &m)
{
    QList<int> rows;
    for (int i = 0; i < m.checkList()->count(); ++i) {
        const auto *item = dynamic_cast<const CheckboxListWidgetItem *>(m.checkList()->item(i));
        if (item && item->isChecked())
            rows.append(i);
    }
    return rows;
}

QStringList rowTexts(const CCategoryManager &m)
{
    QStringList texts;
    for (int i = 0; i < m.checkList()->count(); ++i)
        texts.append(m.checkList()->item(i)->text());
    return texts;
}

// Sets the interface scale percent through the recorded physical width of the offscreen
// screen (800 px wide) for one test, and forgets it afterwards.
class ScopedScalePercent
{
public:
    // The percent follows from the ratio of the two widths: 800 gives 100 %, and 1066 gives 800 /
    // 1066, about 75 %.
    explicit ScopedScalePercent(int physicalWidth) { PlatformScreen::setPhysicalScreenWidth(physicalWidth); }
    // Done in the destructor because a failing QCOMPARE returns from the test at once; the
    // override must not reach the next test even then.
    ~ScopedScalePercent() { PlatformScreen::setPhysicalScreenWidth(0); }
};

// Answers the category manager with `act` (given the dialog's body) and every question
// with Yes; counts the manager runs.
class ManagerSeam
{
public:
    explicit ManagerSeam(std::function<void(CCatManagerDlg *)> act)
    {
        // The handler holds `this`, so it must not outlive the object. install() hands back the
        // handler it replaces, which the destructor puts in place again.
        m_previous = ModalSeam::install([this, act](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            a.result = r.kind == "question" ? 0 : -1;
            if (r.kind == "categoryManager") {
                // Counted before the cast, so `runs` says that a manager was asked for, even if
                // the dialog were of another type and `act` did not run.
                ++runs;
                if (auto *win = qobject_cast<CCatManagerDlgWin *>(r.dialog)) {
                    // The dialog's state is noted before `act` runs, since `act` may change the
                    // dialog or close its window.
                    chooserLocked = !win->body->fieldCombo->isEnabled();
                    shownField = win->body->currentField();
                    act(win->body);
                }
            }
            return a;
        });
    }
    ~ManagerSeam() { ModalSeam::install(m_previous); }

    int runs = 0;
    bool chooserLocked = false;
    // -2 means that no manager window was seen; -1 would not do, as it serves as a field number in
    // the template editor's sample.
    int shownField = -2;

private:
    ModalSeam::Handler m_previous;
};

// Deletes by ticking the row's check box, not by making it the current row. Use it under a
// ManagerSeam, which answers any question the dialog asks.
void deleteRow(CCatManagerDlg *dlg, int row)
{
    dlg->valueList->item(row)->setCheckState(Qt::Checked);
    dlg->OnDelCat();
}

} // namespace

class TestTagsEditor : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy can record an argument only if its type is known to the meta-object system;
    // positionsRemapped carries a QVector<int>.
    void initTestCase() { qRegisterMetaType<QVector<int>>(); }

    void buttonStrip()
    {
        TagsCollection c({"a"}, {});
        // The first argument is the address of the Control flag, null where a test has no use for
        // it, and the last one is the interface scale.
        CCategoryManager m(nullptr, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        QVERIFY(m.property("CCategoryManager_").toBool());
        QCOMPARE(m.checkList()->objectName(), QString("CCategoryManager"));

        // Seven entries, some twice: the strip's layout spreads them over its 120-pixel run.
        QList<AweasomePushButton *> order;
        for (const ButtonsWgt *e : m.buttonEntries())
            order.append(e->button);
        QCOMPARE(order, QList<AweasomePushButton *>({m.selectAllButton(), m.selectNoneButton(), m.selectNoneButton(),
                                                      m.addButton(), m.addButton(), m.managerButton(),
                                                      m.managerButton()}));
        QCOMPARE(m.selectAllButton()->toolTip(), QString("Select All"));
        QCOMPARE(m.selectNoneButton()->toolTip(), QString("Select None"));
        QCOMPARE(m.addButton()->toolTip(), QString("Add"));
        QCOMPARE(m.managerButton()->toolTip(), QString("Manager"));
        // isHidden() tells whether the button itself was hidden. isVisible() would be false for
        // each button here, because the editor has not been shown. The Add button keeps its two
        // entries in the strip although it is hidden.
        QVERIFY(m.addButton()->isHidden());
        for (const ButtonsWgt *e : m.buttonEntries()) {
            QCOMPARE(e->wgt, e->button->parentWidget());
            QCOMPARE(e->wgt->parentWidget(), &m);
            QVERIFY(e->wgt->property("wgt_asdf_adf").toBool());
            QCOMPARE(e->button->size(), QSize(25, 25));
            QCOMPARE(e->wgt->size(), QSize(25, 25));
        }
        QCOMPARE(m.separatorLabel()->property("asdfwefwefwfe").toBool(), true);
    }

    void setCategories_data()
    {
        QTest::addColumn<bool>("rowWidgetsOnly");
        QTest::addColumn<QStringList>("itemTexts");
        // From the entry form every item text gets seven spaces appended, whatever its length, and
        // spaces already in the value stay: "Red " ends in eight.
        const QString seven(7, QLatin1Char(' '));
        QTest::newRow("from the entry form") << false << QStringList{"Red " + seven, "Blue" + seven, "Green" + seven};
        QTest::newRow("row widgets alone") << true << QStringList{"", "", ""};
    }

    void setCategories()
    {
        QFETCH(bool, rowWidgetsOnly);
        TagsCollection c({"a"}, {});
        CCategoryManager m(nullptr, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        // Position 7 lies beyond the three values. It ticks nothing, but it stays in `checked`
        // until collectChecked() rebuilds that list from the rows, giving {0, 2} in row order.
        m.setCategories({"Red ", "Blue", "Green"}, {2, 0, 7}, rowWidgetsOnly);
        QStringList texts = rowTexts(m);
        QTEST(texts, "itemTexts");
        QCOMPARE(ticks(m), QList<int>({0, 2}));
        QCOMPARE(m.checked, QList<int>({2, 0, 7}));
        m.collectChecked();
        QCOMPARE(m.checked, QList<int>({0, 2}));
        for (int i = 0; i < m.checkList()->count(); ++i) {
            auto *item = dynamic_cast<CheckboxListWidgetItem *>(m.checkList()->item(i));
            QVERIFY(item->isLocked());
            QCOMPARE(item->font().pixelSize(), 12);
            QVERIFY(item->rowWidget()->text().startsWith(QStringList({"Red ", "Blue", "Green"}).at(i)));
        }
    }

    // The buttons: in a mass edit a click marks the field edited, a Control-click only takes
    // the mark back; outside one there is no mark. Neither emits the list's change signal.
    void selectButtons_data()
    {
        QTest::addColumn<QString>("markBefore");
        QTest::addColumn<bool>("control");
        QTest::addColumn<bool>("selectAll");
        QTest::addColumn<QString>("markAfter");
        QTest::addColumn<QList<int>>("ticksAfter");

        QTest::newRow("Select All") << "false" << false << true << "false" << QList<int>{0, 1, 2};
        QTest::newRow("Select None") << "false" << false << false << "false" << QList<int>{};
        QTest::newRow("Select All with Control outside mass edit") << "false" << true << true << "false"
                                                                   << QList<int>{0, 1, 2};
        QTest::newRow("mass edit: Select All") << "true" << false << true << "true|edited" << QList<int>{0, 1, 2};
        QTest::newRow("mass edit: Select None") << "true|edited" << false << false << "true|edited" << QList<int>{};
        // Row 1 is ticked at the start, so {1} afterwards shows that Select All did not act and
        // only the mark went back.
        QTest::newRow("mass edit: Control-click only resets") << "true|edited" << true << true << "true"
                                                              << QList<int>{1};
        QTest::newRow("mass edit: Control-click on an untouched field") << "true" << true << false << "true"
                                                                        << QList<int>{1};
    }

    void selectButtons()
    {
        QFETCH(QString, markBefore);
        QFETCH(bool, control);
        QFETCH(bool, selectAll);

        TagsCollection c({"a"}, {});
        bool ctrlDown = control;
        CCategoryManager m(&ctrlDown, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        // The buttons act only when the list has room for a row, so the box needs a real height
        // before anything is clicked.
        m.resize(kListBox);
        m.setCategories({"x", "y", "z"}, {1}, false);
        m.setProperty("isMassEdit", markBefore);
        // The spy is created after setCategories(), so it counts only signals caused by the
        // button.
        QSignalSpy changed(m.checkList(), &CheckBoxCEListWidget::valuesCustomChanged);

        (selectAll ? m.selectAllButton() : m.selectNoneButton())->click();

        QTEST(marker(&m), "markAfter");
        QTEST(ticks(m), "ticksAfter");
        QCOMPARE(changed.count(), 0);
        // A click that acted leaves the reset flag down; one that only reset leaves it.
        const bool acted = !(markBefore != "false" && control);
        QCOMPARE(ctrlDown, acted ? false : control);
    }

    // In a box too low for a row of the list (a field drawn one line high), the buttons would
    // change ticks nobody sees: they are off and do nothing. Grown, the box lets them act.
    void buttonsOfAHiddenList_data()
    {
        QTest::addColumn<bool>("selectAll");
        QTest::newRow("Select All") << true;
        QTest::newRow("Select None") << false;
    }
    void buttonsOfAHiddenList()
    {
        QFETCH(bool, selectAll);
        TagsCollection c({"a"}, {});
        bool ctrlDown = false;
        CCategoryManager m(&ctrlDown, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        m.resize(128, 24);
        m.setCategories({"x", "y", "z"}, {1}, false);
        AweasomePushButton *button = selectAll ? m.selectAllButton() : m.selectNoneButton();
        QVERIFY(!button->isEnabled());
        // The slots are called directly because click() does nothing on a disabled button. This
        // checks that they refuse by themselves and leave the tick at row 1.
        selectAll ? m.OnSelAll() : m.OnSelNone();
        QCOMPARE(ticks(m), QList<int>{1});

        // The same editor is enlarged, not built anew, so the buttons have to be enabled again
        // when the size changes.
        m.resize(kListBox);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QVERIFY(button->isEnabled());
        button->click();
        QCOMPARE(ticks(m), selectAll ? (QList<int>{0, 1, 2}) : QList<int>());
    }

    void readyAndClicks()
    {
        TagsCollection c({"a"}, {});
        bool ctrlDown = false;
        CCategoryManager m(&ctrlDown, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        m.resize(200, 150);
        m.setProperty("isMassEdit", "true|edited");
        // ready() takes a field that was marked edited back to merely "true".
        m.ready();
        QCOMPARE(marker(&m), QString("true"));
        // The click is sent to the editor itself, not to a child, five pixels above its lower
        // edge. In a mass edit that alone marks the field edited, and with Control down it takes
        // the mark back.
        QTest::mouseClick(&m, Qt::LeftButton, Qt::NoModifier, QPoint(100, 145));
        QCOMPARE(marker(&m), QString("true|edited"));
        ctrlDown = true;
        QTest::mouseClick(&m, Qt::LeftButton, Qt::NoModifier, QPoint(100, 145));
        QCOMPARE(marker(&m), QString("true"));

        // Outside a mass edit neither ready() nor a click may turn "false" into a mark.
        m.setProperty("isMassEdit", "false");
        m.ready();
        ctrlDown = false;
        QTest::mouseClick(&m, Qt::LeftButton, Qt::NoModifier, QPoint(100, 145));
        QCOMPARE(marker(&m), QString("false"));

        // A tick on the list marks this editor, whose marker the form reads, not the list.
        m.setCategories({"x", "y"}, {}, false);
        m.setProperty("isMassEdit", "true");
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        // visualItemRect() is in viewport coordinates, so the click goes to the viewport. The
        // editor is shown first so that the row has its final place.
        const QRect row = m.checkList()->visualItemRect(m.checkList()->item(1));
        QTest::mouseClick(m.checkList()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(marker(&m), QString("true|edited"));
        QCOMPARE(ticks(m), QList<int>{1});
        ctrlDown = true;
        QTest::mouseClick(m.checkList()->viewport(), Qt::LeftButton, Qt::NoModifier, row.center());
        QCOMPARE(marker(&m), QString("true"));
        ctrlDown = false;

        // Add adds nothing; it only marks the document modified.
        c.doc()->modified = false;
        m.OnAddCat();
        QVERIFY(c.doc()->modified);
        QCOMPARE(c.values(), QStringList{"a"});
    }

    // In a mass edit the edited record is no record of the document, so the dialog cannot
    // rewrite it: the ticks on the form are carried over the change instead, and the field is
    // not marked edited by opening the manager.
    void managerInMassEdit_data()
    {
        QTest::addColumn<QString>("markBefore");
        QTest::newRow("untouched field") << "true";
        QTest::newRow("edited field") << "true|edited";
    }

    void managerInMassEdit()
    {
        QFETCH(QString, markBefore);
        TagsCollection c({"a", "b", "c"}, QList<QList<int>>{{0}, {2}});
        // This record is not in the document's list. It starts with positions {0, 2} and must
        // still hold them at the end, although they no longer match the values.
        LooseRecord massRecord(c.doc());
        massRecord.rec.setTags(TagsCollection::colours, {0, 2});

        bool ctrlDown = false;
        CCategoryManager m(&ctrlDown, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        m.record = &massRecord.rec;
        m.setProperty("isMassEdit", "true");
        m.setCategories(c.values(), {0}, false);
        // Row 0 is ticked by setCategories() and row 2 by this click, so the form's state goes
        // beyond what was loaded. The click may change the mark, hence the mark under test is set
        // only afterwards.
        m.checkList()->theItemClicked(dynamic_cast<CheckboxListWidgetItem *>(m.checkList()->item(2)));
        m.setProperty("isMassEdit", markBefore);
        QSignalSpy remapped(&m, &CCategoryManager::positionsRemapped);
        c.doc()->modified = false;

        // Deleting row 0 removes "a"; "b" moves from 1 to 0 and "c" from 2 to 1.
        ManagerSeam seam([](CCatManagerDlg *dlg) { deleteRow(dlg, 0); });
        m.managerButton()->click();

        QCOMPARE(seam.runs, 1);
        QVERIFY(seam.chooserLocked);
        QCOMPARE(seam.shownField, int(TagsCollection::colours));
        QVERIFY(c.doc()->modified);
        QCOMPARE(marker(&m), markBefore);
        QCOMPARE(rowTexts(m), QStringList({"b       ", "c       "}));
        QCOMPARE(ticks(m), QList<int>{1});
        // Of the ticks {0, 2}, the first belonged to the deleted value and is dropped, and the
        // second follows "c" to row 1.
        QCOMPARE(m.checked, QList<int>{1});
        QCOMPARE(massRecord.rec.intList(TagsCollection::colours), QList<int>({0, 2}));
        QCOMPARE(remapped.count(), 1);
        QCOMPARE(remapped.at(0).at(0).toInt(), int(TagsCollection::colours));
        // Indexed by old position, giving the new one, with -1 for a deleted value: a is gone, b
        // is 0, c is 1.
        QCOMPARE(remapped.at(0).at(1).value<QVector<int>>(), QVector<int>({-1, 0, 1}));
    }

    void managerControlClickInMassEditOnlyResets()
    {
        TagsCollection c({"a", "b"}, {});
        bool ctrlDown = true;
        // With Control down from the start, the click on the manager button may only reset the
        // mark; the seam counts that no dialog opens.
        CCategoryManager m(&ctrlDown, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        m.setProperty("isMassEdit", "true|edited");
        ManagerSeam seam([](CCatManagerDlg *) {});
        m.managerButton()->click();
        QCOMPARE(seam.runs, 0);
        QCOMPARE(marker(&m), QString("true"));
    }

    // Editing one item, the record is the document's own: the dialog rewrote it, and the list
    // is read back from it (the template record, which the dialog rewrites too, likewise).
    void managerReadsTheRewrittenRecord_data()
    {
        QTest::addColumn<bool>("templateRecord");
        QTest::newRow("item") << false;
        QTest::newRow("template record") << true;
    }

    void managerReadsTheRewrittenRecord()
    {
        QFETCH(bool, templateRecord);
        TagsCollection c({"b", "A", "a"}, QList<QList<int>>{{0, 1}}, {0, 1});
        CCategoryManager m(nullptr, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        // Both choices are pointers to records the document owns, so the rewrite done by the
        // dialog is visible through m.record.
        m.record = templateRecord ? c.doc()->doc.templateRecord : c.doc()->doc.records.first();
        m.setProperty("isMassEdit", "false");
        m.setCategories(c.values(), {0, 1}, false);
        QSignalSpy remapped(&m, &CCategoryManager::positionsRemapped);

        // Sorting b, A, a gives A, a, b: case does not separate the letters, and b goes from 0 to
        // 2, A from 1 to 0, a from 2 to 1.
        ManagerSeam seam([](CCatManagerDlg *dlg) { dlg->OnAZSelCat(); });
        m.managerButton()->click();

        QCOMPARE(rowTexts(m), QStringList({"A       ", "a       ", "b       "}));
        // The record keeps its own order, so {0, 1} becomes {2, 0}, while ticks() below reads the
        // rows from the top and gives {0, 2}.
        QCOMPARE(m.record->intList(TagsCollection::colours), QList<int>({2, 0}));
        QCOMPARE(ticks(m), QList<int>({0, 2}));
        QCOMPARE(m.checked, QList<int>({0, 2}));
        QCOMPARE(marker(&m), QString("false"));
        QCOMPARE(remapped.count(), 1);
        QCOMPARE(remapped.at(0).at(1).value<QVector<int>>(), QVector<int>({2, 0, 1}));
    }

    void managerWithoutRecordKeepsTheList()
    {
        TagsCollection c({"a", "b"}, QList<QList<int>>{{1}});
        CCategoryManager m(nullptr, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        m.setCategories(c.values(), {1}, false);
        c.doc()->modified = false;
        ManagerSeam seam([](CCatManagerDlg *dlg) { deleteRow(dlg, 0); });
        m.managerButton()->click();
        QCOMPARE(seam.runs, 1);
        QVERIFY(c.doc()->modified);
        // With no record set there is nothing to read the list back from, so the rows still show
        // the deleted "a". The document itself is changed: its record goes from {1} to {0}.
        QCOMPARE(rowTexts(m), QStringList({"a       ", "b       "}));
        QCOMPARE(c.recordTags(), QList<QList<int>>{{0}});
    }

    // Only a run that changed the values marks the collection: one closed (its Escape or close
    // button) with nothing done, or sorted where the values already stand in order, does not.
    void managerMarksOnlyWhatChanged_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("marked");
        // "none" matches no branch of the handler, so the window is just closed.
        QTest::newRow("closed untouched") << QStringList{"b", "a"} << "none" << false;
        QTest::newRow("sorted, in order already") << QStringList{"a", "b"} << "sort" << false;
        QTest::newRow("sorted") << QStringList{"b", "a"} << "sort" << true;
        QTest::newRow("deleted") << QStringList{"b", "a"} << "delete" << true;
        QTest::newRow("added") << QStringList{"b", "a"} << "add" << true;
    }

    void managerMarksOnlyWhatChanged()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, action);
        QFETCH(bool, marked);
        TagsCollection c(values, QList<QList<int>>{{1}});
        CCategoryManager m(nullptr, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, 1.0);
        m.record = c.doc()->doc.records.first();
        m.setCategories(c.values(), {1}, false);
        // Reset after the setup, so that only the manager run can set the flag.
        c.doc()->modified = false;
        ManagerSeam seam([&action](CCatManagerDlg *dlg) {
            if (action == "sort")
                dlg->OnAZSelCat();
            else if (action == "delete")
                deleteRow(dlg, 0);
            else if (action == "add") {
                dlg->nameEdit->setText(QStringLiteral("c"));
                dlg->OnAddCat();
            }
            // Closed as its Escape closes it: through the window's close.
            dlg->window()->close();
        });
        m.managerButton()->click();
        QCOMPARE(seam.runs, 1);
        QCOMPARE(c.doc()->modified, marked);
    }

    void managerOfTheTemplateEditorSampleOpensNothing()
    {
        TagsCollection c({"a"}, {});
        // Field number -1 stands for no field of the document. The manager button must then open
        // nothing and leave the sample row as it is.
        CCategoryManager m(nullptr, c.doc(), c.settings.get(), -1, nullptr, 1.0);
        m.setCategories({"sample"}, {0}, false);
        ManagerSeam seam([](CCatManagerDlg *) {});
        m.managerButton()->click();
        QCOMPARE(seam.runs, 0);
        QCOMPARE(rowTexts(m), QStringList({"sample       "}));
    }

    void glyphRule_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("screenWidth");
        // The rule may leave a value unset, and the test maps that to a number no row expects as a
        // real result: -1 for the circle, -100 for the offsets.
        QTest::addColumn<double>("circleScale"); // -1: left alone
        QTest::addColumn<int>("offsetX");        // -100: left alone
        QTest::addColumn<double>("offsetY");     // -100: left alone

        QTest::newRow("scale 1 on a 1366 px screen") << 1.0 << 100 << 1366 << 0.55 << -100 << -100.0;
        QTest::newRow("scale 1 on a wide screen") << 1.0 << 100 << 1920 << 0.55 << -100 << -100.0;
        QTest::newRow("1.5 at 100 %") << 1.5 << 100 << 1920 << 0.7 << -1 << -100.0;
        QTest::newRow("1.5 at 125 %") << 1.5 << 125 << 1920 << 0.7 << -1 << -100.0;
        QTest::newRow("1.5 at 75 %") << 1.5 << 75 << 1920 << 0.4 << 0 << 0.0;
        // At 150 % none of the three values is given, unlike 100 % and 125 %, which give the same
        // result.
        QTest::newRow("1.5 at 150 %") << 1.5 << 150 << 1920 << -1.0 << -100 << -100.0;
        QTest::newRow("2 on a wide screen") << 2.0 << 100 << 1920 << 0.8 << -100 << -1.0;
        // A narrow screen changes only the circle, from 0.7 to 0.55; the horizontal offset that
        // belongs to scale 1.5 remains.
        QTest::newRow("1.5 on a 1366 px screen") << 1.5 << 100 << 1366 << 0.55 << -1 << -100.0;
        QTest::newRow("2 on a 1280 px screen") << 2.0 << 100 << 1280 << 0.55 << -100 << -1.0;
        // With the 1366 px rows this marks the limit: 1366 still gets the small circle of 0.55,
        // 1367 the one of 0.8.
        QTest::newRow("2 on a 1367 px screen") << 2.0 << 100 << 1367 << 0.8 << -100 << -1.0;
    }

    void glyphRule()
    {
        QFETCH(double, scale);
        QFETCH(int, percent);
        QFETCH(int, screenWidth);
        QFETCH(double, circleScale);
        QFETCH(int, offsetX);
        QFETCH(double, offsetY);
        const ButtonStripGlyph g = buttonStripGlyph(scale, percent, screenWidth);
        QCOMPARE(g.circleScale.value_or(-1.0), circleScale);
        QCOMPARE(g.glyphOffsetX.value_or(-100), offsetX);
        QCOMPARE(g.glyphOffsetY.value_or(-100.0), offsetY);
    }

    void stripScale()
    {
        // Only 0.77 together with 75 % is replaced by 1.5. 0.7749 still counts as 0.77, while 0.8,
        // or 0.77 at 100 %, passes through unchanged.
        QCOMPARE(buttonStripScale(0.77, 75), 1.5);
        QCOMPARE(buttonStripScale(0.7749, 75), 1.5);
        QCOMPARE(buttonStripScale(0.77, 100), 0.77);
        QCOMPARE(buttonStripScale(0.8, 75), 0.8);
    }

    // The offscreen screen is 800 px wide, narrow enough for the smallest glyphs at any scale.
    void styledOnANarrowScreen_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("side");
        QTest::newRow("scale 1") << 1.0 << 25;
        QTest::newRow("scale 2") << 2.0 << 50;
    }

    void styledOnANarrowScreen()
    {
        QFETCH(double, scale);
        QFETCH(int, side);
        // Declared before the editor, so the percent is in force while the editor is built and is
        // reset only after the editor is destroyed.
        ScopedScalePercent percent(800);
        TagsCollection c({"a"}, {});
        CCategoryManager m(nullptr, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, scale);
        for (const ButtonsWgt *e : m.buttonEntries()) {
            QCOMPARE(e->button->circleScale(), 0.55);
            // The side is 25 times the scale: 25 at scale 1 and 50 at scale 2. The circle's share
            // of 0.55 is the same for both.
            QCOMPARE(e->button->size(), QSize(side, side));
            QCOMPARE(e->button->circleColor(), QColor("#ECECEC"));
            QCOMPARE(e->button->backgroundColor().alpha(), 0);
        }
    }

    void layout_data()
    {
        QTest::addColumn<int>("physicalWidth");
        QTest::addColumn<double>("scale");
        QTest::addColumn<int>("width");
        QTest::addColumn<QRect>("list");
        QTest::addColumn<QRect>("manager");
        // All rectangles are in the editor's coordinates, for a height of 200. At scale 1 the list
        // ends at 1 + 170 = 171, where the one-pixel separator starts. At 75 % the buttons are 25
        // * 1.5 = 37.5, cut to 37.
        QTest::addColumn<QRect>("separator");

        // The last button goes against the right edge when the strip leaves room.
        QTest::newRow("scale 1, room to spare")
            << 800 << 1.0 << 300 << QRect(4, 1, 295, 170) << QRect(272, 173, 25, 25) << QRect(4, 171, 291, 1);
        // Its place runs past the edge: the holder is cut to what still shows.
        QTest::newRow("scale 1, narrow")
            << 800 << 1.0 << 120 << QRect(4, 1, 115, 170) << QRect(107, 173, 11, 25) << QRect(4, 171, 111, 1);
        // 75 % with 0.77 is drawn as 1.5 with the narrow margin.
        QTest::newRow("75 percent, 0.77")
            << 1066 << 0.77 << 300 << QRect(4, 1, 295, 175) << QRect(268, 178, 37, 37) << QRect(1, 177, 294, 1);
    }

    void layout()
    {
        QFETCH(int, physicalWidth);
        QFETCH(double, scale);
        QFETCH(int, width);
        ScopedScalePercent percent(physicalWidth);
        TagsCollection c({"a"}, {});
        CCategoryManager m(nullptr, c.doc(), c.settings.get(), TagsCollection::colours, nullptr, scale);
        m.resize(width, 200);
        m.show();
        // Geometry is read only once the window is exposed, after the resize and the show have
        // laid out the children.
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QTEST(m.checkList()->geometry(), "list");
        // The rectangle is that of the button's holder, not of the button, since the holder is
        // what gets cut to 11 pixels in the narrow case.
        QTEST(m.managerButton()->parentWidget()->geometry(), "manager");
        QTEST(m.separatorLabel()->geometry(), "separator");
    }
};

ZT_TEST_WIDGETS_MAIN(TestTagsEditor)
#include "tst_tagseditor.moc"
