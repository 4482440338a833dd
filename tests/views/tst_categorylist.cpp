/*
 * Checks the CCategoryList pane against a small hand-written collection. buildCollection fills a
 * document with fields, records and a saved filter, buildCategoryMenu hands it to the pane,
 * chooseEntry stands in for a click in the field menu, and treeShape turns the resulting tree into
 * lines of text to compare. The tests share the same tables of fields and records, so the expected
 * names and counts follow from those tables. One settings object serves the whole run, and the
 * language is put back after each test so that a translated case cannot affect the next.
 */
#include <QtTest>
#include <QSplitter>

#include "../document/DocumentFixture.h"
#include "../widgets/LanguageFileWriter.h"
#include "AweasomeAction.h"
#include "AweasomeMenuActionWidget.h"
#include "AweasomePopupMenuColumnar.h"
#include "CAppStyle.h"
#include "CAppSettings.h"
#include "CCategoryList.h"
#include "CDataFile.h"
#include "CTreeWidget.h"
#include "Translation.h"
#include "ZtTestEnvironment.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

#include <QPushButton>
#include <QToolButton>

using D = CDataFile;

namespace {

// A category field as it goes into the collection's header. Records refer to a tag field's values
// by position, so reordering them changes what the records mean; the other types carry text, which
// need not be in the list.
struct FieldDef
{
    QString caption;
    int type;
    QStringList values;
};

// The category fields the fixture collection can carry, in this order.
const QList<FieldDef> &fieldDefs()
{
    static const QList<FieldDef> defs{
        // "Uncategorized" and a repeated name in the list must not give second groups.
        {"Country", D::FT_CATEGORY, {"France", "Germany", "Uncategorized", "France"}},
        {"Theme", D::FT_FIXEDCATEGORY, {"Birds", "Ships"}},
        {"Colours", D::FT_TAGS, {"red", "blue", "green"}},
        // Tags name their values by list position: positions 0 and 2 are both "mint".
        {"Marks", D::FT_TAGS, {"mint", "used", "mint", "hinged"}},
        {"Empty", D::FT_CATEGORY, {}},
    };
    return defs;
}

struct Item
{
    QString title;
    // Empty text means the record has no value and belongs under Uncategorized; the same holds for
    // the theme.
    QString country;
    QString theme;
    // Positions in the field's value list, not names: {0, 1} is red and blue. An empty list leaves
    // the record without a tag.
    QList<int> colours;
    QList<int> marks;
};

// Zeppelin is hidden by the active saved filter; it alone is from Germany.
const QList<Item> &items()
{
    // The expected trees below are written out from these rows, so a change here shifts their
    // counts. Italy and Planes are missing from the value lists of their fields, and Heron carries
    // marks 0 and 2, which are both "mint".
    static const QList<Item> list{
        {"Eagle", "France", "Birds", {0, 1}, {2}},
        {"Clipper", "Italy", "Ships", {1}, {3}},
        {"Albatross", "", "Planes", {}, {0}},
        {"Dove", "France", "", {2}, {1}},
        {"Heron", "Uncategorized", "Birds", {1, 0}, {0, 2}},
        {"Zeppelin", "Germany", "Ships", {0}, {1}},
    };
    return list;
}

// The fixture collection with a String title field and the named category fields.
void buildCollection(D &d, const QStringList &categoryFields)
{
    // The title takes header index 0, so the category field at menu index n sits at header index n
    // + 1. Several tests rely on that offset.
    D::sheaderdata title;
    title.type = D::FT_STRING;
    title.key = QStringLiteral("title");
    title.caption = QStringLiteral("Title");
    d.doc.docHeader.append(title);
    // The caller's order decides the header and menu order, not the order of the table. A name
    // that the table lacks adds no field and raises no error.
    for (const QString &name : categoryFields) {
        for (const FieldDef &def : fieldDefs()) {
            if (def.caption != name)
                continue;
            D::sheaderdata h;
            h.type = def.type;
            h.key = def.caption.toLower();
            h.caption = def.caption;
            h.values = def.values;
            d.doc.docHeader.append(h);
        }
    }
    d.doc.titleField = 0;
    for (const Item &it : items()) {
        auto *r = new D::slinedata;
        // Record values are addressed by header index, so the header has to be complete before the
        // first record is prepared.
        d.initRecordFields(r);
        r->setStringValue(0, it.title, D::FT_STRING);
        // Starts at 1 to skip the title. Matching by caption lets a record be filled whatever
        // fields were asked for and in whatever order. "Empty" has no branch, so that field stays
        // unset in each record.
        for (int i = 1; i < d.doc.docHeader.size(); ++i) {
            const QString caption = d.doc.docHeader.at(i).caption;
            if (caption == "Country")
                r->setCategoryValue(i, it.country);
            else if (caption == "Theme")
                r->setFixedCategoryValue(i, it.theme);
            else if (caption == "Colours")
                r->setTags(i, it.colours);
            else if (caption == "Marks")
                r->setTags(i, it.marks);
        }
        d.doc.records.append(r);
    }
    // One condition, title not equal to Zeppelin, leaves five of the six records listed.
    D::sFilter hideZeppelin;
    hideZeppelin.name = QStringLiteral("No airships");
    D::sFormulaElement c;
    c.logic = D::FL_OR;
    c.fieldIndex = 0;
    c.op = D::FO_NOT_EQUAL;
    c.value = QStringLiteral("Zeppelin");
    c.setValue(c.value);
    hideZeppelin.conditions.append(c);
    d.doc.filters.append(hideZeppelin);
    // In these tests 0 lists the records unfiltered, 2 picks the first saved filter and 3 the
    // second.
    d.filterId = 2;
    // Comes last, when header, records, filter and filter id are in place. A test that inserts
    // records afterwards has to call it again.
    d.updateDocumentState();
}

// Gives the id of the first record with this title. An unknown title gives -1, the number the pane
// also emits when no item row is selected, so test rows must name titles that exist.
int idOf(const D &d, const QString &title)
{
    for (const D::slinedata *r : d.doc.records) {
        if (r->stringValue(0, D::FT_STRING) == title)
            return r->id;
    }
    return -1;
}

// The tree as text: the top item, then "group: title, title" per group. Also checks what
// every group and item row carries besides its text, and the group id lists.
QStringList treeShape(const CCategoryList &list)
{
    // Mismatches are added as extra lines instead of being asserted here, so the caller's
    // comparison fails and prints what differed.
    QStringList lines;
    const QTreeWidget *tree = list.tree;
    // The code below reads the top item without a check, so another count ends the walk here, with
    // the count as the result.
    if (tree->topLevelItemCount() != 1)
        return {QStringLiteral("top level items: %1").arg(tree->topLevelItemCount())};
    const QTreeWidgetItem *top = tree->topLevelItem(0);
    lines << top->text(0);
    if (top->childCount() != list.groupItemIds().size())
        lines << QStringLiteral("group id lists: %1").arg(list.groupItemIds().size());
    for (int g = 0; g < top->childCount(); ++g) {
        const QTreeWidgetItem *group = top->child(g);
        const QString raw = group->text(1);
        if (group->text(3) != raw)
            lines << QStringLiteral("group column 3 differs: ") + group->text(3);
        QStringList titles;
        QVector<int> ids;
        for (int i = 0; i < group->childCount(); ++i) {
            const QTreeWidgetItem *row = group->child(i);
            titles << row->text(0);
            ids << row->text(2).toInt();
            // Column 0 is the visible text, while columns 1 and 3 must repeat the group's raw
            // value on each item row. Column 2 holds the record id.
            if (row->text(1) != raw || row->text(3) != raw)
                lines << QStringLiteral("row raw value differs: ") + row->text(0);
        }
        // The ids must match in order as well as in content. value() yields an empty list for an
        // index that is not there, so a missing id list becomes a reported difference, not an
        // out-of-range access.
        if (ids != list.groupItemIds().value(g))
            lines << QStringLiteral("ids differ in ") + group->text(0);
        lines << group->text(0) + QStringLiteral(": ") + titles.join(QStringLiteral(", "));
    }
    return lines;
}

// Searches by the raw value in column 1, because the label in column 0 may be translated and
// carries a count. An empty raw value finds the Uncategorized group; null means no such group, or
// an empty tree.
QTreeWidgetItem *groupItem(const CCategoryList &list, const QString &raw)
{
    QTreeWidgetItem *top = list.tree->topLevelItem(0);
    for (int g = 0; top && g < top->childCount(); ++g) {
        if (top->child(g)->text(1) == raw)
            return top->child(g);
    }
    return nullptr;
}

// What a click on a field-menu row does.
void chooseEntry(CCategoryList &list, int entry)
{
    // Emits the row widget's own signal, so the menu need not be open. The entry must be a valid
    // index; callers with -1 for "no choice" have to skip this call.
    emit list.fieldActions().at(entry)->menuWidget()->signalMousePress();
}

QStringList checkedCaptions(const CCategoryList &list)
{
    // Returns a list, not a single caption, so that two rows checked at once would show up in the
    // comparison.
    QStringList checked;
    for (AweasomeAction *a : list.fieldActions()) {
        if (a->isChecked())
            checked << a->caption();
    }
    return checked;
}

} // namespace

class TestCategoryList : public QObject
{
    Q_OBJECT

    CAppSettings *m_settings = nullptr;
    QTemporaryDir m_dir;

    // Switches the program's texts between French and the built-in ones. A failed QVERIFY in here
    // marks the test as failed but returns only from this helper, so the calling test still runs
    // on.
    void loadLanguage(bool translated)
    {
        const QString path = m_dir.filePath(QStringLiteral("fr.lng"));
        if (translated) {
            // Each line pairs the built-in text with its translation, split by ##. Just the two
            // words the tree labels use are given.
            const QString text = QString::fromUtf8("Uncategorized##Sans catégorie\r\nAll##Tous\r\n");
            QVERIFY(LanguageFileWriter::write(
                path, LanguageFileWriter::encode(text, LanguageFileWriter::Order::LittleEndian, true)));
            loadLanguageFile(path);
        } else {
            // No test writes a file of this name into the directory, so the loader finds no
            // translations there.
            loadLanguageFile(m_dir.filePath(QStringLiteral("missing.lng")));
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_settings = new CAppSettings;
    }
    void cleanupTestCase() { delete m_settings; }
    // Qt Test runs this after each data row too, also when the row failed, so a French row cannot
    // leave its labels to the next one.
    void cleanup() { loadLanguage(false); }

    // The entry is a menu index, -1 when there is nothing to choose. In the expected text the
    // number behind All is the sum of the group counts, not the number of records, and
    // Uncategorized comes before the named groups.
    void tree_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("expected");

        const QStringList all{"Country", "Theme", "Colours", "Marks", "Empty"};
        QTest::newRow("no category fields") << QStringList() << -1 << QStringList{"All"};
        // Italy is only in the records; a list value no visible record has (Germany) shows
        // nothing; "Uncategorized" in the list and in a record is the empty value.
        QTest::newRow("category: values from the records")
            << all << 0
            << QStringList{"All (5)", "Uncategorized (2): Albatross, Heron", "France (2): Dove, Eagle",
                           "Italy (1): Clipper"};
        // Albatross has the theme "Planes", which the fixed list lacks, so it is left out
        // altogether: 1 + 2 + 1 gives 4 although five records are visible.
        QTest::newRow("fixed category: value outside the list has no group")
            << all << 1
            << QStringList{"All (4)", "Uncategorized (1): Dove", "Birds (2): Eagle, Heron", "Ships (1): Clipper"};
        // Eagle and Heron have two colours each, so the sum is 1 + 3 + 1 + 2 = 7. The groups are
        // in name order, blue, green, red, while the field lists red first.
        QTest::newRow("tags: an item in each of its groups, counted in each")
            << all << 2
            << QStringList{"All (7)", "Uncategorized (1): Albatross", "blue (3): Clipper, Eagle, Heron",
                           "green (1): Dove", "red (2): Eagle, Heron"};
        // Eagle has position 2 and Albatross position 0, yet both land in the one "mint" group.
        // Heron has both positions and is still listed and counted once.
        QTest::newRow("tags: repeated name keeps each list position")
            << all << 3
            << QStringList{"All (5)", "hinged (1): Clipper", "mint (3): Albatross, Eagle, Heron", "used (1): Dove"};
        QTest::newRow("all values empty: only Uncategorized")
            << all << 4 << QStringList{"All (5)", "Uncategorized (5): Albatross, Clipper, Dove, Eagle, Heron"};
        QTest::newRow("tags alone in the collection")
            << QStringList{"Marks"} << 0
            << QStringList{"All (5)", "hinged (1): Clipper", "mint (3): Albatross, Eagle, Heron", "used (1): Dove"};
    }

    void tree()
    {
        QFETCH(QStringList, fields);
        QFETCH(int, entry);
        QFETCH(QStringList, expected);

        // Declared before the pane, so the pane is destroyed first and the collection outlives it.
        D d(nullptr, nullptr);
        buildCollection(d, fields);
        CCategoryList list(m_settings);
        list.buildCategoryMenu(&d);
        // The title is a plain string field and must not be offered in the menu.
        QCOMPARE(list.fieldCaptions(), fields);
        QCOMPARE(list.m_pPopupMenu->actionCount(), fields.size());
        // A first field chosen is a change of the collection; no field to choose is none.
        QCOMPARE(d.modified, !fields.isEmpty());
        // Building the menu has already chosen the first field. The click then moves the choice,
        // and menu, button and tree all have to follow it.
        if (entry >= 0) {
            chooseEntry(list, entry);
            QCOMPARE(checkedCaptions(list), QStringList{fields.at(entry)});
            QCOMPARE(list.m_pSortButton->text(), fields.at(entry));
        } else {
            QCOMPARE(list.chosenMenuIndex(), -1);
            QCOMPARE(list.m_pSortButton->text(), QString());
        }
        QCOMPARE(list.chosenMenuIndex(), entry);
        QCOMPARE(treeShape(list), expected);
        QVERIFY(list.tree->topLevelItem(0)->isExpanded());
        // A rebuild of the same collection gives the same tree.
        list.buildCategoryMenu(&d);
        QCOMPARE(treeShape(list), expected);
        // Choosing a field fills the tree but selects nothing in it.
        QCOMPARE(list.selectedFieldIndex(), -1);
    }

    // Shut in its splitter, the tree is made only when it opens again, and then for the
    // field chosen meanwhile.
    void shutTreeIsMadeWhenOpened()
    {
        const QStringList fields{"Country", "Theme", "Colours", "Marks", "Empty"};
        D d(nullptr, nullptr);
        buildCollection(d, fields);
        QSplitter splitter;
        // Made on the heap because the splitter takes ownership of it and deletes it. The
        // collection is declared ahead of the splitter and so outlives both.
        auto *list = new CCategoryList(m_settings);
        splitter.addWidget(list);
        splitter.addWidget(new QWidget);
        splitter.resize(500, 300);
        splitter.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splitter));
        list->buildCategoryMenu(&d);
        const QStringList countries{"All (5)", "Uncategorized (2): Albatross, Heron", "France (2): Dove, Eagle",
                                    "Italy (1): Clipper"};
        QCOMPARE(treeShape(*list), countries);

        // A size of 0 shuts the pane. The choice and the button text must change at once, while
        // the tree still shows the countries built earlier.
        splitter.setSizes({0, 500});
        QCOMPARE(splitter.sizes().value(0), 0);
        chooseEntry(*list, 1);
        QCOMPARE(list->chosenMenuIndex(), 1);
        QCOMPARE(list->m_pSortButton->text(), QString("Theme"));
        QCOMPARE(treeShape(*list), countries);

        // No events are processed between reopening and the comparison, so the tree has to be made
        // within the resize itself.
        splitter.setSizes({200, 300});
        QVERIFY(splitter.sizes().value(0) > 0);
        QCOMPARE(treeShape(*list),
                 (QStringList{"All (4)", "Uncategorized (1): Dove", "Birds (2): Eagle, Heron", "Ships (1): Clipper"}));
    }

    // The earlier choice survives only if the new collection has the same caption at the same menu
    // index. Otherwise the first entry is taken, or -1 if there is none.
    void reselection_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("expectedEntry");
        // The chosen field is saved with the collection: only another choice changes it.
        QTest::addColumn<bool>("modified");

        QTest::newRow("same caption at the same place")
            << QStringList{"Country", "Colours"} << 1 << QStringList{"Country", "Colours", "Marks"} << 1 << false;
        QTest::newRow("same caption at another place: first entry")
            << QStringList{"Country", "Colours"} << 1 << QStringList{"Theme", "Country", "Marks", "Colours"} << 0
            << true;
        QTest::newRow("another caption at the same place: first entry")
            << QStringList{"Country", "Colours"} << 1 << QStringList{"Country", "Marks"} << 0 << true;
        QTest::newRow("no previous choice: first entry")
            << QStringList() << -1 << QStringList{"Theme", "Colours"} << 0 << true;
        // Losing the choice counts as a change. The tree test has the contrast: no fields and no
        // earlier choice leaves the collection unmodified.
        QTest::newRow("no category fields left")
            << QStringList{"Country", "Colours"} << 1 << QStringList() << -1 << true;
    }

    void reselection()
    {
        QFETCH(QStringList, before);
        QFETCH(int, entry);
        QFETCH(QStringList, after);
        QFETCH(int, expectedEntry);
        QFETCH(bool, modified);

        D first(nullptr, nullptr);
        buildCollection(first, before);
        D second(nullptr, nullptr);
        buildCollection(second, after);
        CCategoryList list(m_settings);
        list.buildCategoryMenu(&first);
        if (entry >= 0)
            chooseEntry(list, entry);

        // Cleared so that the flag tells what the next rebuild does, not what happened while the
        // collection was filled.
        second.modified = false;
        list.buildCategoryMenu(&second);
        QCOMPARE(second.modified, modified);
        // Rebuilt again, as every refill does: the choice stays, and so does the collection.
        second.modified = false;
        list.buildCategoryMenu(&second);
        QVERIFY(!second.modified);
        QCOMPARE(list.chosenMenuIndex(), expectedEntry);
        const QString caption = expectedEntry >= 0 ? after.at(expectedEntry) : QString();
        QCOMPARE(checkedCaptions(list), expectedEntry >= 0 ? QStringList{caption} : QStringList());
        QCOMPARE(list.m_pSortButton->text(), caption);
        // buildCollection makes each key from the lower-case caption, so the two can be compared
        // directly; with no choice both are empty.
        QCOMPARE(list.chosenKey(), caption.toLower());
        // The tree is that of the chosen field, not of the one chosen before.
        D reference(nullptr, nullptr);
        buildCollection(reference, after);
        CCategoryList fresh(m_settings);
        fresh.buildCategoryMenu(&reference);
        // A new pane takes the first entry by itself, so entry 0 needs no click and -1 has nothing
        // to click.
        if (expectedEntry > 0)
            chooseEntry(fresh, expectedEntry);
        QCOMPARE(treeShape(list), treeShape(fresh));
    }

    // States are kept by raw value as "expand" or "collapse". The expected lists are in ascending
    // key order, with the empty key of Uncategorized in front.
    void expandStates_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("blueOpen");
        QTest::addColumn<QStringList>("states");

        QTest::newRow("rebuild keeps an opened group open") << "none" << true << QStringList{"blue=expand"};
        QTest::newRow("closing it again") << "collapse blue" << false << QStringList{"blue=collapse"};
        QTest::newRow("opening the field menu forgets") << "sort" << false << QStringList();
        QTest::newRow("Collapse All forgets") << "collapse all" << false << QStringList();
        QTest::newRow("Expand All remembers every group")
            << "expand all" << true << QStringList{"=expand", "blue=expand", "green=expand", "red=expand"};
        // The top item's raw value is empty, the Uncategorized group's key.
        QTest::newRow("closing and opening All opens Uncategorized")
            << "toggle all" << true << QStringList{"=expand", "blue=expand"};
    }

    void expandStates()
    {
        QFETCH(QString, action);
        QFETCH(bool, blueOpen);
        QFETCH(QStringList, states);

        D d(nullptr, nullptr);
        buildCollection(d, {"Colours"});
        CCategoryList list(m_settings);
        list.resize(200, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.buildCategoryMenu(&d);
        // The build opens the top item itself, and that must not be recorded as something the user
        // did.
        QVERIFY(list.expandStates().isEmpty());
        // The starting point shared by the rows: blue is open and remembered before the action
        // runs.
        groupItem(list, "blue")->setExpanded(true);

        if (action == "collapse blue") {
            groupItem(list, "blue")->setExpanded(false);
        } else if (action == "sort") {
            list.OnSort();
            QTRY_VERIFY(list.m_pPopupMenu->isVisible());
            // The offscreen platform frames every window, the menu as well as the pane.
            const QPoint frame = list.geometry().topLeft() - list.frameGeometry().topLeft();
            QCOMPARE(list.m_pPopupMenu->pos(), list.m_pSortButton->mapToGlobal(QPoint(0, 31)) + frame);
            list.m_pPopupMenu->close();
        } else if (action == "collapse all") {
            // The groups close but the top item stays open, so the group names remain in view.
            list.pCollapse->click();
            QVERIFY(list.tree->topLevelItem(0)->isExpanded());
        } else if (action == "expand all") {
            list.pExpand->click();
        } else if (action == "toggle all") {
            // Closing the top item is recorded under the empty key, and opening it again
            // overwrites that with "expand". The rebuild then applies the entry to the
            // Uncategorized group, while blue keeps its own.
            list.tree->topLevelItem(0)->setExpanded(false);
            QCOMPARE(list.expandStates().value(""), QString("collapse"));
            list.tree->topLevelItem(0)->setExpanded(true);
        }

        // The tree items are made anew here, so what is open afterwards shows that the remembered
        // states were applied. Item pointers taken before this call must not be used after it.
        list.buildCategoryMenu(&d);
        QStringList actual;
        for (auto it = list.expandStates().cbegin(); it != list.expandStates().cend(); ++it)
            actual << it.key() + "=" + it.value();
        QCOMPARE(actual, states);
        QCOMPARE(groupItem(list, "blue")->isExpanded(), blueOpen);
        QCOMPARE(groupItem(list, "")->isExpanded(), states.contains("=expand"));
        QCOMPARE(groupItem(list, "red")->isExpanded(), states.contains("red=expand"));
    }

    void emptyMenuStaysClosed()
    {
        D d(nullptr, nullptr);
        buildCollection(d, {});
        CCategoryList list(m_settings);
        list.buildCategoryMenu(&d);
        list.pExpand->click();
        list.pCollapse->click();
        // Closed before OnSort, so that the last check can tell whether OnSort dropped the
        // recorded state.
        list.tree->topLevelItem(0)->setExpanded(false);
        list.OnSort();
        QVERIFY(!list.m_pPopupMenu->isVisible());
        // Nothing to forget without a menu; the top item's state was still taken.
        QCOMPARE(list.expandStates().value(""), QString("collapse"));
    }

    void selection_data()
    {
        QTest::addColumn<bool>("translated");
        QTest::addColumn<QString>("clicked"); // "", "top", a group's raw value, or raw/title
        // A header index, not a menu index: Country is the first menu entry but has index 1,
        // behind the title. The top item stands for no field and gives -1.
        QTest::addColumn<int>("fieldIndex");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("item"); // title of the item whose id is emitted
        QTest::addColumn<QString>("label");

        QTest::newRow("nothing") << false << "" << -1 << "" << "" << "";
        QTest::newRow("top item") << false << "top" << -1 << "" << "" << "All (5)";
        QTest::newRow("group") << false << "France" << 1 << "France" << "" << "France (2)";
        QTest::newRow("item row") << false << "France/Dove" << 1 << "France" << "Dove" << "Dove";
        QTest::newRow("Uncategorized group") << false << "" << 1 << "" << "" << "Uncategorized (2)";
        QTest::newRow("translated top item") << true << "top" << -1 << "" << "" << "Tous (5)";
        QTest::newRow("translated Uncategorized group")
            << true << "" << 1 << "" << "" << QString::fromUtf8("Sans catégorie (2)");
        QTest::newRow("translated Uncategorized item row")
            << true << "/Heron" << 1 << "" << "Heron" << "Heron";
    }

    void selection()
    {
        QFETCH(bool, translated);
        QFETCH(QString, clicked);
        QFETCH(int, fieldIndex);
        QFETCH(QString, value);
        QFETCH(QString, item);
        QFETCH(QString, label);

        // Set before the tree is built so that its labels come out in French. The selected value
        // must still be the raw one, empty for Uncategorized, not "Sans catégorie".
        loadLanguage(translated);
        D d(nullptr, nullptr);
        buildCollection(d, {"Country", "Colours"});
        CCategoryList list(m_settings);
        list.buildCategoryMenu(&d);
        // A selection left over from before must be replaced.
        list.OnItemChanged(groupItem(list, "Italy"), 0);
        // The spies are made after the Italy selection, so its signal is not counted and exactly
        // one is expected from the click below.
        QSignalSpy selected(&list, &CCategoryList::itemSelected);
        QSignalSpy opened(&list, &CCategoryList::signalItemDoubleClicked);

        QTreeWidgetItem *target = nullptr;
        // An empty "clicked" occurs both for the Uncategorized group and for no item at all, so
        // only the row's name tells them apart.
        const QString tag = QTest::currentDataTag();
        if (clicked == "top") {
            target = list.tree->topLevelItem(0);
        } else if (clicked.contains('/')) {
            // "France/Dove" splits into group and title. "/Heron" gives an empty group name, which
            // finds Uncategorized.
            QTreeWidgetItem *group = groupItem(list, clicked.section('/', 0, 0));
            QVERIFY(group);
            for (int i = 0; i < group->childCount(); ++i) {
                if (group->child(i)->text(0) == clicked.section('/', 1))
                    target = group->child(i);
            }
        } else if (tag != "nothing") {
            target = groupItem(list, clicked);
        }
        if (tag == "nothing") {
            // A null item must clear the Italy selection and still emit once, with -1 as the id.
            list.OnItemChanged(nullptr, 0);
        } else {
            QVERIFY(target);
            QCOMPARE(target->text(0), label);
            // The tree's signals are emitted directly, as a real double click would produce them.
            // The second one must be passed on without selecting the item again, which the count
            // of one below confirms.
            emit list.tree->itemClicked(target, 0);
            emit list.tree->itemDoubleClicked(target, 0);
            QCOMPARE(opened.count(), 1);
        }

        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.at(0).at(0).toInt(), item.isEmpty() ? -1 : idOf(d, item));
        QCOMPARE(list.selectedFieldIndex(), fieldIndex);
        QCOMPARE(list.selectedValue(), value);
        // The selection is the user's: a rebuild leaves it.
        list.buildCategoryMenu(&d);
        QCOMPARE(list.selectedFieldIndex(), fieldIndex);
        QCOMPARE(list.selectedValue(), value);
    }

    // A pane narrower than its longest names: every name ends inside the pane, whole or elided,
    // and an elided one shows whole in its tooltip.
    void namesWholeOrElided()
    {
        D d(nullptr, nullptr);
        buildCollection(d, {"Country"});
        CCategoryList list(m_settings);
        CAppStyle style{QString()};
        style.applyStyleSheet(list.tree, CAppStyle::treeRole);
        list.resize(90, 400);
        list.sizeUpdate();
        list.buildCategoryMenu(&d);
        chooseEntry(list, 0);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // An item under a closed parent has an empty rectangle: its right edge would pass the
        // bounds check and its zero width would make each name look elided.
        list.tree->expandAll();
        QTreeWidget *tree = list.tree;
        QVERIFY(tree->header()->isHidden());
        QWidget *viewport = tree->viewport();
        int elided = 0;
        int checked = 0;
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            const QString text = (*it)->text(0);
            const QRect rect = tree->visualItemRect(*it);
            // QRect's right() is the last pixel inside the rectangle, so strictly less than the
            // width means that the row ends within the pane.
            QVERIFY2(rect.right() < viewport->width(),
                     qPrintable(QStringLiteral("%1 runs to %2, past the pane's %3").arg(text).arg(rect.right()).arg(viewport->width())));
            ++checked;
            // A name that fits needs no tooltip. Only those wider than their row go on to the
            // check below.
            if (tree->fontMetrics().horizontalAdvance(text) <= rect.width())
                continue;
            ++elided;
            // Takes away the tooltip of the previous row, so that an old one is not mistaken for
            // this row's.
            QToolTip::hideText();
            const QPoint at = rect.center();
            // Sent straight to the viewport with a point inside the row, so the result does not
            // depend on the real mouse or on hover delays.
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &help);
            QVERIFY2(QToolTip::isVisible(), qPrintable(text + " has no tooltip"));
            QCOMPARE(QToolTip::text(), text);
        }
        QToolTip::hideText();
        // These two guard against a test that passes without testing: the loop must have met more
        // than three rows, and the tooltip branch must have run.
        QVERIFY(checked > 3);
        QVERIFY(elided > 0);
    }

    // The scale changes the buttons but not the gaps. At 1.5 a button side grows from 22 to 33,
    // while the 7 above and the 3 between stay. The tree starts 6 below the buttons, 7 + 33 + 6 =
    // 46, and ends one pixel short of the pane: 46 + 353 = 399.
    void geometry_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("tree");
        QTest::addColumn<QRect>("sortButton");
        QTest::addColumn<QRect>("expand");
        QTest::addColumn<QRect>("collapse");

        QTest::newRow("scale 1") << 1.0 << QRect(0, 35, 200, 364) << QRect(0, 7, 150, 22) << QRect(153, 7, 22, 22)
                                 << QRect(178, 7, 22, 22);
        QTest::newRow("scale 1.5") << 1.5 << QRect(0, 46, 200, 353) << QRect(0, 7, 128, 33)
                                   << QRect(131, 7, 33, 33) << QRect(167, 7, 33, 33);
    }

    void geometry()
    {
        QFETCH(double, scale);
        QFETCH(QRect, tree);
        QFETCH(QRect, sortButton);
        QFETCH(QRect, expand);
        QFETCH(QRect, collapse);

        // The settings are shared by the tests. The old scale is put back before the comparisons,
        // since a failing QCOMPARE returns at once and would otherwise leave the changed scale
        // behind.
        const double saved = m_settings->uiScale;
        m_settings->uiScale = scale;
        CCategoryList list(m_settings);
        list.resize(200, 400);
        // The pane is not shown, and Qt holds resize events back from hidden widgets, so the
        // layout is asked for directly.
        list.sizeUpdate();
        m_settings->uiScale = saved;
        QCOMPARE(list.tree->geometry(), tree);
        QCOMPARE(list.m_pSortButton->geometry(), sortButton);
        QCOMPARE(list.pExpand->geometry(), expand);
        QCOMPARE(list.pCollapse->geometry(), collapse);
    }

    // A tree of part of the records lists them in the order a tree of all of them sorted
    // them, and follows titles changed and records moved since: always the tree a fresh
    // pane builds for the same records.
    void partialTreesTakeTheTitleOrder_data()
    {
        // The steps run in turn on one pane, with a rebuild after each, so the later ones meet
        // whatever order the pane kept from the earlier.
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("narrowed") << QStringList{"all", "filter"};
        QTest::newRow("a title changed, then narrowed") << QStringList{"all", "rename", "filter"};
        QTest::newRow("a title changed while narrowed") << QStringList{"all", "filter", "rename", "all"};
        QTest::newRow("the records moved") << QStringList{"all", "move", "filter"};
    }
    void partialTreesTakeTheTitleOrder()
    {
        QFETCH(QStringList, steps);
        D d(nullptr, nullptr);
        buildCollection(d, {QStringLiteral("Country")});
        // Equal titles, which keep the document's order.
        for (const char *country : {"Italy", "Spain"}) {
            auto *r = new D::slinedata;
            d.initRecordFields(r);
            r->setStringValue(0, QStringLiteral("Dove"), D::FT_STRING);
            r->setCategoryValue(1, QString::fromLatin1(country));
            // Both go in at index 1, Spain's last, which gives Eagle, Dove (Spain), Dove (Italy),
            // Clipper, and so on. Clipper therefore moves from index 1 to 3, the index the rename
            // step uses.
            d.doc.records.insert(1, r);
        }
        d.updateDocumentState();
        CCategoryList list(m_settings);
        for (const QString &step : qAsConst(steps)) {
            if (step == "all")
                d.filterId = 0;
            else if (step == "filter")
                d.filterId = 2;
            else if (step == "rename") // Clipper, of Italy, moves behind Italy's Dove
                d.doc.records.at(3)->setStringValue(0, QStringLiteral("Zulu"), D::FT_STRING);
            else if (step == "move")
                d.doc.records.move(0, 5);
            // The pane gets no notice of a renamed or moved record apart from this call, so the
            // rebuild has to detect the change itself.
            list.buildCategoryMenu(&d);
            chooseEntry(list, 0);
        }
        CCategoryList fresh(m_settings);
        fresh.buildCategoryMenu(&d);
        chooseEntry(fresh, 0);
        QCOMPARE(treeShape(list), treeShape(fresh));
    }

    // A rebuild after a filter, a search or an item command lists the same fields: the menu's
    // rows stay (making them again styles each one), the choice with them, and the tree is the
    // one a fresh pane builds for the items now listed. A menu of other fields, or one given
    // another last entry, is made again.
    void menuMadeAgainOnlyForOtherFields_data()
    {
        // The empty change matches no branch below and so stands for a plain rebuild.
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("a filter taken off") << "no filter" << true;
        QTest::newRow("another filter") << "filter" << true;
        QTest::newRow("the same, nothing changed") << "" << true;
        QTest::newRow("a field renamed") << "rename" << false;
        QTest::newRow("a field added") << "add" << false;
        QTest::newRow("a last entry given") << "trailing" << false;
    }
    void menuMadeAgainOnlyForOtherFields()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        D d(nullptr, nullptr);
        buildCollection(d, {QStringLiteral("Country"), QStringLiteral("Colours")});
        // Declared before the pane so that it still exists while the pane is being destroyed.
        AweasomeAction trailing(QStringLiteral("Manager"), QFont(), nullptr);
        CCategoryList list(m_settings);
        list.buildCategoryMenu(&d);
        chooseEntry(list, 1);
        // QPointer turns null when its action is deleted. Plain pointers could compare equal by
        // chance if a new action were given the address of a deleted one.
        const QList<QPointer<AweasomeAction>> before{list.fieldActions().at(0), list.fieldActions().at(1)};
        if (change == "no filter") {
            d.filterId = 0;
        } else if (change == "filter") {
            D::sFilter onlyFrance;
            onlyFrance.name = QStringLiteral("France");
            // Field index 1 is Country, behind the title. The filter is the second one saved,
            // hence id 3.
            onlyFrance.conditions = {filterCondition(D::FL_OR, 1, D::FO_EQUAL, QStringLiteral("France"))};
            d.doc.filters.append(onlyFrance);
            d.filterId = 3;
        } else if (change == "rename") {
            d.doc.docHeader[1].caption = QStringLiteral("Land");
        } else if (change == "add") {
            // buildCollection appends, so the old fields have to go first. Theme is added at the
            // end, which leaves Colours at menu index 1 and lets the choice survive.
            d.clear();
            buildCollection(d, {QStringLiteral("Country"), QStringLiteral("Colours"), QStringLiteral("Theme")});
        } else if (change == "trailing") {
            list.setTrailingAction(&trailing);
        }
        list.buildCategoryMenu(&d);
        // Just the first two rows are compared, because a collection with an added field has a
        // third.
        const bool same = !before.at(0).isNull() && !before.at(1).isNull()
                          && list.fieldActions().mid(0, 2) == QList<AweasomeAction *>{before.at(0), before.at(1)};
        QCOMPARE(same, kept);
        QCOMPARE(list.chosenMenuIndex(), 1);
        // Menu index 1 is header index 2. Whether or not the rows were made again, Colours has to
        // remain the checked one.
        QCOMPARE(checkedCaptions(list), QStringList{d.doc.docHeader.at(2).caption});
        CCategoryList fresh(m_settings);
        fresh.buildCategoryMenu(&d);
        chooseEntry(fresh, 1);
        QCOMPARE(treeShape(list), treeShape(fresh));
        QCOMPARE(list.m_pSortButton->text(), fresh.m_pSortButton->text());
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included here, after the class.
ZT_TEST_WIDGETS_MAIN(TestCategoryList)
#include "tst_categorylist.moc"
