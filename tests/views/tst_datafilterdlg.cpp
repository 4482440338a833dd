/*
 * Tests the filter editor dialog against an in-memory document: what it lists, which buttons it
 * enables, and what its editing row writes back into the stored filters. A test builds a document
 * environment first and the dialog on top of it, drives the dialog through its widgets or slots,
 * then compares the widgets with the document. The list starts with the two fixed rows "None" and
 * "Search", so named filter i sits at row i + 2 throughout. Scripted answers stand in for message
 * and name boxes, and an application-wide event filter counts restyling when the window wrappers
 * are compared with a bare dialog.
 */
#include <QtTest>

#include "../document/DocumentFixture.h"
#include "../widgets/LanguageFileWriter.h"
#include "AweasomeCheckBox.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomeTreeWidget.h"
#include "CCatManagerDlg.h"
#include "CCatManagerDlgWin.h"
#include "CDataFilterDlg.h"
#include "CDataFilterDlgWin.h"
#include "DocumentEnv.h"
#include "ScriptedBoxes.h"
#include "SearchFolding.h"
#include "CTagsDlg.h"
#include "CTagsDlgWin.h"
#include "Translation.h"
#include "ZtTestEnvironment.h"

#include <QKeyEvent>
#include <memory>
#include <QLineEdit>
#include <QPushButton>

using D = CDataFile;

namespace {

// Header positions of the fixture's fields.
enum Field { Country, Pictures, Value, Icon, Issued, Unused5, Unused12, Set };

// A collection with a field of every kind the editor treats apart, and two named filters:
// "mint" with two conditions, "old" with none.
struct FilterEnv : DocumentEnv
{
    FilterEnv()
    {
        // The order here must match enum Field, because the tests use the enumerators as header
        // indexes. "Set" is the last entry and has index 7, for example; a field inserted in the
        // middle shifts the indexes that conditions store.
        const QList<QPair<int, QString>> fields = {
            {D::FT_STRING, "Country"}, {D::FT_IMAGELIST, "Pictures"}, {D::FT_NUMBER, "Value"},
            {D::FT_ICON, "Icon"},      {D::FT_DATE, "Issued"},        {D::FT_NONE5, "Unused"},
            {D::FT_12, "Twelve"},      {D::FT_CATEGORY, "Set"}};
        for (int i = 0; i < fields.size(); ++i) {
            D::sheaderdata h;
            h.type = fields.at(i).first;
            h.caption = fields.at(i).second;
            h.key = QStringLiteral("k%1").arg(i);
            doc.doc.docHeader.append(h);
        }
        D::sFilter mint;
        // The first condition stores AND NOT although nothing precedes it. Its line in the tree
        // still begins with the field name, so the fixture also covers a first condition whose
        // logic is kept but not shown.
        mint.name = "mint";
        mint.conditions = {filterCondition(D::FL_AND_NOT, Country, D::FO_CONTAINS, "France"),
                           filterCondition(D::FL_AND, Value, D::FO_GREATER, "10")};
        D::sFilter old;
        old.name = "old";
        doc.doc.filters = {mint, old};
    }
    // Reads the document and not the list widget, so that a test can check both sides and notice
    // when they drift apart.
    QStringList filterNames() const
    {
        QStringList names;
        for (const D::sFilter &f : doc.doc.filters)
            names.append(f.name);
        return names;
    }
    // The values stand in for whole conditions when order matters: "mint" gives France, 10. The
    // filter argument is an index into the document's filters, not a list row, and must exist
    // because at() asserts on a bad index.
    QStringList values(int filter = 0) const
    {
        QStringList v;
        for (const D::sFormulaElement &c : doc.doc.filters.at(filter).conditions)
            v.append(c.value);
        return v;
    }
};

// Includes the fixed rows, so the expected lists begin with "None" and "Search".
QStringList listRows(const CDataFilterDlg &dlg)
{
    QStringList rows;
    for (int i = 0; i < dlg.filterList->count(); ++i)
        rows.append(dlg.filterList->item(i)->text());
    return rows;
}

// Puts the item's user data before its text. That data is the position of the condition within its
// filter, so the second condition of "mint" reads 1: AND "Value" > "10".
QStringList treeLines(const CDataFilterDlg &dlg)
{
    QStringList lines;
    for (int i = 0; i < dlg.conditionTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = dlg.conditionTree->topLevelItem(i);
        lines.append(item->data(0, Qt::UserRole).toString() + ": " + item->text(0));
    }
    return lines;
}

// With withData the item data follows an equals sign, as in "Value=2", which lets one comparison
// check label and stored number together.
QStringList comboTexts(const QComboBox *combo, bool withData = false)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i) + (withData ? "=" + combo->itemData(i).toString() : QString()));
    return texts;
}

// "delFilter rename add apply delCondition" of the enabled ones.
QString enabledButtons(const CDataFilterDlg &dlg)
{
    QStringList on;
    // The order of this table is the order of the words in the result, so expected strings must
    // list the names the same way, with "new done" at the end.
    const QList<QPair<QPushButton *, QString>> buttons = {{dlg.deleteFilterButton, "delFilter"},
                                                         {dlg.renameButton, "rename"},
                                                         {dlg.addButton, "add"},
                                                         {dlg.applyButton, "apply"},
                                                         {dlg.deleteConditionButton, "delCondition"},
                                                         {dlg.newButton, "new"},
                                                         {dlg.doneButton, "done"}};
    for (const auto &b : buttons) {
        if (b.first->isEnabled())
            on.append(b.second);
    }
    return on.join(' ');
}

// Making the item current is what loads the condition into the editing row, just as a user's click
// would. The position must be one the tree has.
void chooseCondition(CDataFilterDlg &dlg, int position)
{
    dlg.conditionTree->setCurrentItem(dlg.conditionTree->topLevelItem(position));
}

// Counts the style changes every widget is told of while it lives.
class StyleChanges : public QObject
{
public:
    // A filter on the application object sees events before the receiving widgets do, including
    // widgets created after this point. Counting therefore covers a dialog built entirely within
    // this object's lifetime, and the destructor ends it.
    StyleChanges() { qApp->installEventFilter(this); }
    ~StyleChanges() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    // Returning false passes the event on, so the counting does not change how the widgets get
    // styled. Objects that are not widgets are left out of the count.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange && watched->isWidgetType())
            ++count;
        return false;
    }
};

} // namespace

class TestDataFilterDlg : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the test functions and skips them if it fails, so nothing here runs
    // under a home directory that lacks the test marker in its path.
    void initTestCase() { QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath())); }

    void documentWithoutFilters()
    {
        DocumentEnv env;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        QCOMPARE(listRows(dlg), QStringList({"None", "Search"}));
        QCOMPARE(dlg.filterList->currentRow(), 0);
        QCOMPARE(enabledButtons(dlg), QString("new done"));
        // "Search" cannot be viewed or edited here.
        dlg.filterList->setCurrentRow(1);
        QCOMPARE(dlg.conditionTree->topLevelItemCount(), 0);
        QCOMPARE(enabledButtons(dlg), QString("new done"));
        // The slots are called directly because the buttons for them are disabled on this row. The
        // handlers must do nothing on their own when no named filter is chosen, and must not open
        // a box, as none is scripted here.
        dlg.OnAddElem();
        dlg.OnRenameFolter();
        dlg.OnDelete();
        QVERIFY(env.doc.doc.filters.isEmpty());
        QCOMPARE(listRows(dlg), QStringList({"None", "Search"}));
    }

    void choiceBoxes()
    {
        FilterEnv env;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        // Image List, Icon and the types 5 and 12 cannot be compared with a text.
        QCOMPARE(comboTexts(dlg.fieldCombo, true), QStringList({"Country=0", "Value=2", "Issued=4", "Set=7"}));
        QCOMPARE(comboTexts(dlg.logicCombo), QStringList({"OR", "OR NOT", "AND", "AND NOT"}));
        QCOMPARE(comboTexts(dlg.compareCombo), QStringList({"Equal", "Not Equal", "Contains", "Not Contains", ">", ">=",
                                                            "<", "<=", "Starts with", "Ends with"}));
        QCOMPARE(dlg.compareCombo->currentText(), QString("Contains"));
    }

    // Codes start at 1 while the boxes start at 0, so operator 3 is "Contains" at box position 2
    // and logic 4 is "AND NOT" at position 3. Codes without an entry fall back to the first label:
    // logic 0 and 6 read OR, operators 0 and 11 read Equal.
    void conditionLines_data()
    {
        QTest::addColumn<int>("logic");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<bool>("first");
        QTest::addColumn<QString>("line");
        QTest::newRow("first hides its logic") << 4 << int(Country) << 3 << true << "\"Country\" Contains \"x\"";
        QTest::newRow("later shows it") << 4 << int(Country) << 3 << false << "AND NOT \"Country\" Contains \"x\"";
        QTest::newRow("inversion code reads OR") << 6 << int(Value) << 6 << false << "OR \"Value\" >= \"x\"";
        QTest::newRow("code 0 reads OR, op 0 Equal") << 0 << int(Value) << 0 << false << "OR \"Value\" Equal \"x\"";
        QTest::newRow("op 11 reads Equal") << 2 << int(Value) << 11 << false << "OR NOT \"Value\" Equal \"x\"";
        // The header has eight fields, so 40 and -1 both lie outside it. The line then shows an
        // empty caption in quotes instead of reading past the list.
        QTest::newRow("field gone") << 3 << 40 << 10 << false << "AND \"\" Ends with \"x\"";
        QTest::newRow("negative field") << 3 << -1 << 1 << true << "\"\" Equal \"x\"";
        // The caption comes from the document's header and not from the field box, which is why a
        // field that the box leaves out still shows its name.
        QTest::newRow("unlisted field keeps caption") << 1 << int(Pictures) << 7 << false
                                                       << "OR \"Pictures\" < \"x\"";
    }
    void conditionLines()
    {
        QFETCH(int, logic);
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(bool, first);
        QFETCH(QString, line);
        FilterEnv env;
        // conditionText is called without a dialog; it needs just the document for the caption,
        // the condition, and whether it comes first and so hides its logic.
        QCOMPARE(CDataFilterDlg::conditionText(&env.doc, filterCondition(logic, field, op, "x"), first), line);
    }

    void treeFollowsTheList()
    {
        FilterEnv env;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        QCOMPARE(listRows(dlg), QStringList({"None", "Search", "mint", "old"}));
        dlg.filterList->setCurrentRow(2);
        QCOMPARE(treeLines(dlg), QStringList({"0: \"Country\" Contains \"France\"", "1: AND \"Value\" > \"10\""}));
        // Choosing a filter makes no condition current. Apply and the condition's Delete stay
        // disabled until one is picked, and Add appends.
        QVERIFY(!dlg.conditionTree->currentItem());
        dlg.filterList->setCurrentRow(3);
        QVERIFY(treeLines(dlg).isEmpty());
        dlg.filterList->setCurrentRow(0);
        QVERIFY(treeLines(dlg).isEmpty());
    }

    // An item of -1 means that no condition is made current. Add needs just a named filter, while
    // Apply and the condition's Delete also need a current condition.
    void buttonStates_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("item");
        QTest::addColumn<QString>("enabled");
        QTest::newRow("None") << 0 << -1 << "new done";
        QTest::newRow("Search") << 1 << -1 << "new done";
        QTest::newRow("named, no condition") << 2 << -1 << "delFilter rename add new done";
        QTest::newRow("named, a condition") << 2 << 1 << "delFilter rename add apply delCondition new done";
    }
    void buttonStates()
    {
        QFETCH(int, row);
        QFETCH(int, item);
        QFETCH(QString, enabled);
        FilterEnv env;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        dlg.filterList->setCurrentRow(row);
        if (item >= 0)
            chooseCondition(dlg, item);
        QCOMPARE(enabledButtons(dlg), enabled);
    }

    void translatedLabels()
    {
        const QString path = QDir::temp().filePath("filter-labels.lng");
        // The file also offers a translation for ">", which the checks below expect to be ignored:
        // comparison signs stay as they are while words such as "Contains" are translated.
        QVERIFY(LanguageFileWriter::loadPairs(path, "Contains##Enthält\r\n>##GT\r\nAND##UND\r\nNone##Kein\r\n"));
        FilterEnv env;
        {
            // The dialog is made after the language is loaded and lives in its own block, so it is
            // gone before the language is switched back.
            CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
            QCOMPARE(dlg.compareCombo->currentText(), QString("Enthält"));
            QCOMPARE(dlg.compareCombo->itemText(4), QString(">"));
            QCOMPARE(dlg.logicCombo->itemText(2), QString("UND"));
            QCOMPARE(dlg.filterList->item(0)->text(), QString("Kein"));
            dlg.filterList->setCurrentRow(2);
            // Only the logic word changes in this line. The caption is the document's own text and
            // the sign is not translated.
            QCOMPARE(dlg.conditionTree->topLevelItem(1)->text(0), QString("UND \"Value\" > \"10\""));
        }
        loadLanguageFile(QString()); // back to English for the other tests
    }

    // Add inserts after the current condition or appends, and leaves none current, so that
    // a second Add appends.
    void addPositions_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("afterOne");
        QTest::addColumn<QStringList>("afterTwo");
        QTest::newRow("none current") << -1 << QStringList{"France", "10", "new"}
                                      << QStringList{"France", "10", "new", "new"};
        // With France current, the first Add inserts at position 1 and gives France, new, 10. That
        // leaves no condition current, so the second Add goes to the end: France, new, 10, new.
        QTest::newRow("first current") << 0 << QStringList{"France", "new", "10"}
                                       << QStringList{"France", "new", "10", "new"};
        QTest::newRow("last current") << 1 << QStringList{"France", "10", "new"}
                                       << QStringList{"France", "10", "new", "new"};
    }
    void addPositions()
    {
        QFETCH(int, current);
        QFETCH(QStringList, afterOne);
        QFETCH(QStringList, afterTwo);
        FilterEnv env;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        dlg.filterList->setCurrentRow(2);
        if (current >= 0)
            chooseCondition(dlg, current);
        dlg.valueEdit->setText("new");
        dlg.addButton->click();
        QCOMPARE(env.values(), afterOne);
        // Add must clear the current condition, otherwise the second click would insert after it
        // instead of appending.
        QVERIFY(!dlg.conditionTree->currentItem());
        QCOMPARE(dlg.conditionTree->topLevelItemCount(), afterOne.size());
        dlg.addButton->click();
        QCOMPARE(env.values(), afterTwo);
    }

    void addBuildsFromTheEditingRow()
    {
        FilterEnv env;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        // Row 3 is "old", filter index 1, which has no conditions, so the added one is certain to
        // be at position 0.
        dlg.filterList->setCurrentRow(3);
        // Position 3 in the box must be turned into header index 7 through the item data. Storing
        // the position itself would point the condition at "Icon".
        dlg.fieldCombo->setCurrentIndex(3); // "Set"
        dlg.compareCombo->setCurrentIndex(8);
        dlg.logicCombo->setCurrentIndex(1);
        dlg.valueEdit->setText("Europa");
        dlg.caseCheck->setChecked(true);
        dlg.OnAddElem();
        QCOMPARE(env.doc.doc.filters.at(1).conditions.size(), 1);
        const D::sFormulaElement &c = env.doc.doc.filters.at(1).conditions.at(0);
        QCOMPARE(c.fieldIndex, int(Set));
        QCOMPARE(c.op, int(D::FO_STARTS_WITH));
        QCOMPARE(c.logic, int(D::FL_OR_NOT));
        QCOMPARE(c.value, QString("Europa"));
        QVERIFY(c.caseSensitive);
        QVERIFY(c.subConditions.isEmpty());
    }

    void addWithoutListableFields()
    {
        DocumentEnv env;
        D::sheaderdata pictures;
        pictures.type = D::FT_IMAGELIST;
        pictures.caption = "Pictures";
        env.doc.doc.docHeader = {pictures};
        D::sFilter filter;
        filter.conditions = {filterCondition(D::FL_OR, 0, D::FO_EQUAL, "a")};
        env.doc.doc.filters = {filter};
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        // The only field is an Image List, which the box does not offer, so the editing row has no
        // field to give to a condition.
        QCOMPARE(dlg.fieldCombo->count(), 0);
        dlg.filterList->setCurrentRow(2);
        // Add is still enabled here, since its state depends on the chosen filter and not on the
        // field box. The click must leave the filter with its single condition.
        QVERIFY(dlg.addButton->isEnabled());
        dlg.addButton->click();
        QCOMPARE(env.doc.doc.filters.at(0).conditions.size(), 1);
        // Apply has no field to write and keeps the stored one.
        env.doc.doc.filters[0].conditions[0].fieldIndex = 5;
        chooseCondition(dlg, 0);
        dlg.valueEdit->setText("b");
        dlg.applyButton->click();
        QCOMPARE(env.doc.doc.filters.at(0).conditions.at(0).value, QString("b"));
        // The header has one field, so 5 can be neither a box position nor a valid index. It can
        // only be the stored number that Apply left untouched while it wrote the new value.
        QCOMPARE(env.doc.doc.filters.at(0).conditions.at(0).fieldIndex, 5);
    }

    void loadingACondition()
    {
        FilterEnv env;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        dlg.filterList->setCurrentRow(2);
        // Changed after the tree was filled, so the check on the case box below passes only if
        // choosing a condition reads the document at that moment and not a copy taken earlier.
        env.doc.doc.filters[0].conditions[1].caseSensitive = true;
        chooseCondition(dlg, 1);
        QCOMPARE(dlg.fieldCombo->currentData().toInt(), int(Value));
        QCOMPARE(dlg.compareCombo->currentText(), QString(">"));
        QCOMPARE(dlg.logicCombo->currentText(), QString("AND"));
        QCOMPARE(dlg.valueEdit->text(), QString("10"));
        QVERIFY(dlg.caseCheck->isChecked());
    }

    // A condition on a field the box does not list (an Image List from an older file) leaves
    // the box at its previous choice, and Apply then writes that choice.
    void unlistedFieldKeepsTheChoice()
    {
        FilterEnv env;
        env.doc.doc.filters[0].conditions.append(filterCondition(D::FL_OR, Pictures, D::FO_EQUAL, "img"));
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        dlg.filterList->setCurrentRow(2);
        // Moves the field box to "Value" first, so that the choice kept for the unlisted field can
        // be told from the box's first entry.
        chooseCondition(dlg, 1);
        QCOMPARE(dlg.fieldCombo->currentData().toInt(), int(Value));
        chooseCondition(dlg, 2);
        QCOMPARE(dlg.fieldCombo->currentData().toInt(), int(Value));
        QCOMPARE(dlg.valueEdit->text(), QString("img"));
        dlg.applyButton->click();
        QCOMPARE(env.doc.doc.filters.at(0).conditions.at(2).fieldIndex, int(Value));
    }

    // Apply rewrites what the row shows and nothing else: groups stay, and a logic code the
    // box cannot show (the first condition's inversion) stays unless another was picked.
    void applyKeepsWhatTheRowCannotShow_data()
    {
        QTest::addColumn<int>("pickLogic"); // -1: the logic box is left alone
        QTest::addColumn<int>("logic");
        QTest::newRow("logic untouched") << -1 << int(D::FL_INVERT);
        QTest::newRow("AND picked") << 2 << int(D::FL_AND);
        QTest::newRow("OR NOT picked") << 1 << int(D::FL_OR_NOT);
    }
    void applyKeepsWhatTheRowCannotShow()
    {
        QFETCH(int, pickLogic);
        QFETCH(int, logic);
        FilterEnv env;
        // This reference points into the document's lists and is used just to prepare the
        // condition. Adding or removing conditions could move the element, so it is looked up
        // again after Apply.
        D::sFormulaElement &first = env.doc.doc.filters[0].conditions[0];
        first.logic = D::FL_INVERT;
        first.subConditions = {filterCondition(D::FL_OR, Value, D::FO_LESS, "3")};
        first.extraTexts = QStringList{"k0"};
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        dlg.filterList->setCurrentRow(2);
        // Going through the second condition moves the logic box to AND, and the first then moves
        // it back to OR. Such changes made by loading must not count as a pick by the user, or the
        // inversion code would be lost on Apply.
        chooseCondition(dlg, 1);
        chooseCondition(dlg, 0);
        // The box has no entry for the inversion code and shows OR. What the box shows is
        // therefore not enough for Apply, which must also know whether the logic was picked.
        QCOMPARE(dlg.logicCombo->currentText(), QString("OR"));
        if (pickLogic >= 0)
            dlg.logicCombo->setCurrentIndex(pickLogic);
        dlg.valueEdit->setText("Italy");
        dlg.compareCombo->setCurrentIndex(0);
        dlg.applyButton->click();

        const D::sFormulaElement &c = env.doc.doc.filters.at(0).conditions.at(0);
        QCOMPARE(c.logic, logic);
        QCOMPARE(c.value, QString("Italy"));
        QCOMPARE(c.op, int(D::FO_EQUAL));
        QCOMPARE(c.subConditions.size(), 1);
        QCOMPARE(c.subConditions.at(0).value, QString("3"));
        // The second value is checked too, to show that Apply wrote to the current condition and
        // left its neighbour alone.
        QCOMPARE(env.values(), QStringList({"Italy", "10"}));
        QVERIFY(!dlg.conditionTree->currentItem());
    }

    // A picked logic counts only for the condition it was picked on.
    void pickedLogicDoesNotCarryOver()
    {
        FilterEnv env;
        env.doc.doc.filters[0].conditions[0].logic = D::FL_INVERT;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        dlg.filterList->setCurrentRow(2);
        chooseCondition(dlg, 1);
        // OR NOT is picked on the second condition and never applied. Moving to the first
        // condition must forget the pick; otherwise Apply would replace its inversion code with
        // whatever the box shows.
        dlg.logicCombo->setCurrentIndex(1);
        chooseCondition(dlg, 0);
        dlg.applyButton->click();
        QCOMPARE(env.doc.doc.filters.at(0).conditions.at(0).logic, int(D::FL_INVERT));
    }

    // The folded copy is made whether or not a folding search is active when the condition is
    // written; otherwise a condition written without one never matches once folding is on.
    void foldedValueAlwaysMade_data()
    {
        QTest::addColumn<bool>("searchActive");
        QTest::addColumn<bool>("apply");
        QTest::newRow("add, no search") << false << false;
        QTest::newRow("add, search") << true << false;
        QTest::newRow("apply, no search") << false << true;
        QTest::newRow("apply, search") << true << true;
    }
    void foldedValueAlwaysMade()
    {
        QFETCH(bool, searchActive);
        QFETCH(bool, apply);
        FilterEnv env;
        // These properties make a folding search active before the dialog exists. The expected
        // folded value is the same with and without them.
        if (searchActive)
            env.doc.doc.props = {{"Ignore diaeresis", "1"}, {"searchedString", "x"}};
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        dlg.filterList->setCurrentRow(2);
        if (apply)
            chooseCondition(dlg, 0);
        const QString value = QString::fromUtf8("Ärmelkanal Øre");
        dlg.valueEdit->setText(value);
        if (apply)
            dlg.OnUpdateElem();
        else
            dlg.OnAddElem();
        // foldSearchText changes its argument in place, so it works on a copy and the typed text
        // stays available for comparison.
        QString folded = value;
        foldSearchText(folded);
        // Guards the test itself: if folding left this text unchanged, an unfolded copy in
        // foldedValue would pass as well.
        QVERIFY(folded != value);
        // Apply rewrites the current condition at position 0. Add runs with none current and
        // appends after the two conditions of "mint", at position 2.
        const D::sFormulaElement &c = env.doc.doc.filters.at(0).conditions.at(apply ? 0 : 2);
        QCOMPARE(c.value, value);
        QCOMPARE(c.foldedValue, folded);
    }

    void deleteCondition_data()
    {
        // The answer is what the scripted box returns: 0 takes the confirming choice and -1
        // declines or cancels.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("yes") << 0 << QStringList{"10"};
        QTest::newRow("no") << -1 << QStringList{"France", "10"};
    }
    void deleteCondition()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, left);
        FilterEnv env;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        dlg.filterList->setCurrentRow(2);
        chooseCondition(dlg, 0);
        // The script has to be in place before the click, because the click opens the box and
        // needs its answer before it can go on.
        ScriptedBoxes boxes({{answer, QString()}});
        dlg.deleteConditionButton->click();
        QCOMPARE(boxes.asked, QStringList{"question|Question|Do you want to delete selected Equation?"});
        QCOMPARE(env.values(), left);
        QCOMPARE(dlg.conditionTree->topLevelItemCount(), left.size());
    }

    // New, Rename and Delete on the list; every run starts on row `row` with one scripted box.
    void namedFilters_data()
    {
        // names and currentRow describe the state after the action, and row the state before it.
        // For boxes that ask no name, typed is left empty.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("currentRow");
        QTest::addColumn<QString>("asked");
        const QStringList before{"mint", "old"};
        // A new filter is the one chosen; a name box that makes none leaves the choice alone.
        QTest::newRow("new") << "new" << 3 << 0 << "rare" << QStringList{"mint", "old", "rare"} << 4
                             << "newFilterName|";
        // Names need not be unique, so a filter is identified by its position. The new "mint" is
        // filter 2 and becomes current at row 4, while the older one at row 2 stays as it was.
        QTest::newRow("new, duplicate name") << "new" << 0 << 0 << "mint" << QStringList{"mint", "old", "mint"} << 4
                                             << "newFilterName|";
        QTest::newRow("new cancelled") << "new" << 2 << -1 << "rare" << before << 2 << "newFilterName|";
        QTest::newRow("new, empty name") << "new" << 2 << 0 << "" << before << 2 << "newFilterName|";
        QTest::newRow("rename") << "rename" << 3 << 0 << "older" << QStringList{"mint", "older"} << 3
                                << "newName|old";
        QTest::newRow("rename cancelled") << "rename" << 3 << -1 << "older" << before << 3 << "newName|old";
        QTest::newRow("rename to nothing") << "rename" << 2 << 0 << "" << before << 2 << "newName|mint";
        // Deleting moves the choice to "None" at row 0 and not to a neighbouring filter, so the
        // buttons that need a named filter go off again.
        QTest::newRow("delete") << "delete" << 3 << 0 << "" << QStringList{"mint"} << 0
                                << "question|Question|Do you want to delete selected Filter?";
        QTest::newRow("delete declined") << "delete" << 3 << -1 << "" << before << 3
                                         << "question|Question|Do you want to delete selected Filter?";
    }
    void namedFilters()
    {
        QFETCH(QString, action);
        QFETCH(int, row);
        QFETCH(int, answer);
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        QFETCH(int, currentRow);
        QFETCH(QString, asked);
        FilterEnv env;
        CDataFilterDlg dlg(&env.doc, &env.settings, nullptr);
        dlg.filterList->setCurrentRow(row);
        {
            ScriptedBoxes boxes({{answer, typed}});
            if (action == "new")
                dlg.newButton->click();
            else if (action == "rename")
                dlg.renameButton->click();
            else
                dlg.deleteFilterButton->click();
            QCOMPARE(boxes.asked.size(), 1);
            // A name box is told by its kind and the name it starts from.
            const QString entry = boxes.asked.first();
            const QString kind = entry.section('|', 0, 0);
            // Questions are compared in full. For a name box only the first and last parts are
            // kept, so its wording in between is not checked: a rename of "old" becomes
            // "newName|old", and a new filter, whose box starts empty, becomes "newFilterName|".
            QCOMPARE(kind == "question" ? entry : kind + "|" + entry.section('|', -1), asked);
        }
        QCOMPARE(env.filterNames(), names);
        QCOMPARE(listRows(dlg), QStringList({"None", "Search"}) + names);
        QCOMPARE(dlg.filterList->currentRow(), currentRow);
        // Conditions can be added to the chosen named filter at once.
        QCOMPARE(dlg.addButton->isEnabled(), currentRow >= 2);
    }

    // The filter's dialogs style each of their widgets as a bare dialog of the same kind holding
    // the same body does: the window's kind, set after the body was made, had every widget
    // styled again.
    void wrapperStylesItsWidgetsOnce_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::newRow("filter editor") << "filter";
        QTest::newRow("tags filter") << "tags";
        QTest::newRow("category manager") << "categories";
    }
    void wrapperStylesItsWidgetsOnce()
    {
        QFETCH(QString, dialog);
        FilterEnv env;
        QVERIFY(env.settings.appstyle);
        // The body is created with new and belongs to the parent widget, which deletes it. The
        // same three bodies are built here and by the wrapper classes below, so the counts are
        // comparable.
        const auto makeBody = [&](QWidget *parent) -> QWidget * {
            if (dialog == "filter")
                return new CDataFilterDlg(&env.doc, &env.settings, parent);
            if (dialog == "tags")
                return new CTagsDlg(&env.doc, &env.settings, parent);
            return new CCatManagerDlg(&env.doc, &env.settings, parent);
        };
        // The opener is styled, as the main window is.
        QWidget opener;
        env.settings.appstyle->applyStyleSheet(&opener, CAppStyle::dialogRole);
        int bare = 0;
        {
            // The block ends this counter and destroys the bare dialog before the wrapper is
            // built, so neither can add to the second count.
            StyleChanges changes;
            // These window flags are passed to the constructor before any body exists. The count
            // taken here is the baseline that the wrapper has to match exactly.
            QDialog plain(&opener, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
            makeBody(&plain);
            bare = changes.count;
        }
        // Without this check, two counts of zero would agree and the comparison below would prove
        // nothing.
        QVERIFY(bare > 0);
        StyleChanges changes;
        // Declared after opener, its parent, so it is destroyed first and leaves the parent's list
        // of children. In the other order opener would delete the window and the pointer would
        // delete it again.
        std::unique_ptr<QDialog> win;
        if (dialog == "filter")
            win = std::make_unique<CDataFilterDlgWin>(&env.doc, &env.settings, &opener);
        else if (dialog == "tags")
            win = std::make_unique<CTagsDlgWin>(&env.doc, &env.settings, &opener);
        else
            win = std::make_unique<CCatManagerDlgWin>(&env.doc, &env.settings, &opener);
        QCOMPARE(changes.count, bare);
        // Makes sure that the equal count was not reached by leaving out the window's own flags.
        QVERIFY(win->windowFlags().testFlag(Qt::CustomizeWindowHint));
    }

    void wrapper()
    {
        FilterEnv env;
        CDataFilterDlgWin win(&env.doc, &env.settings, nullptr);
        QCOMPARE(win.windowTitle(), QString("Filter Editor"));
        QCOMPARE(win.size(), QSize(800, 600));
        // Equal minimum and maximum sizes mean that the user cannot resize the window, which suits
        // the fixed geometry checked for the Done button.
        QCOMPARE(win.minimumSize(), win.maximumSize());
        QCOMPARE(win.body->size(), QSize(800, 600));
        QCOMPARE(win.body->doneButton->geometry(), QRect(360, 570, 80, 22));
        win.show();
        // The window has to be on screen before the keys are sent, as the checks that follow are
        // about it staying visible.
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        // A plain QDialog closes on Escape, and Return or Enter presses its default button. This
        // window must ignore all three, so a key pressed while typing a value does not end the
        // editing.
        for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // sendEvent delivers the key directly and returns after it was handled, so visibility
            // can be checked at once without running the event loop.
            QApplication::sendEvent(&win, &press);
            QVERIFY(win.isVisible());
        }
        // The button belongs to the body, but it is the surrounding window that has to close.
        win.body->doneButton->click();
        QVERIFY(!win.isVisible());
    }
};

// The test class is declared in this source file with Q_OBJECT, so its moc output is included
// here, after the class definition it depends on.
ZT_TEST_WIDGETS_MAIN(TestDataFilterDlg)
#include "tst_datafilterdlg.moc"
