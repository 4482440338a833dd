/*
 * Exercises the dialog that lists the values of a collection's category-like fields as a tree of
 * check boxes and stores the ticked ones as a filter in the document. Each test builds a document
 * in memory, opens the dialog on it, and compares either the tree, rendered as text lines, or the
 * choice left in the field headers. The dialog reads the stored choice when it is built and writes
 * it back through OnExit() or the "Done" button, so tests change the document before constructing
 * the dialog and read it after one of these has run. The language test also changes the loaded
 * labels, which outlive a dialog, and resets them at its end.
 */
#include <QtTest>

#include "../widgets/LanguageFileWriter.h"
#include "AweasomeTreeWidget.h"
#include "CTagsDlg.h"
#include "CTagsDlgWin.h"
#include "DocumentEnv.h"
#include "Translation.h"
#include "ZtTestEnvironment.h"

#include <QPushButton>

using D = CDataFile;

namespace {

// Positions in docHeader and in the records' fields. The order must match the list in the TagsEnv
// constructor, since both the header and the record values are addressed with these numbers.
enum Field { Title, Set, Grade, Colours, Price };

// A collection with one field of each kind the dialog lists, and two it does not.
// Records: Set, Grade, Colours (positions into {"red", "green", "blue"}).
struct TagsEnv : DocumentEnv
{
    struct Row
    {
        QString set;
        QString grade;
        QList<int> colours;
    };

    explicit TagsEnv(const QList<Row> &rows)
    {
        const QList<QPair<int, QString>> fields = {{D::FT_STRING, "Title"},
                                                   {D::FT_CATEGORY, "Set"},
                                                   {D::FT_FIXEDCATEGORY, "Grade"},
                                                   {D::FT_TAGS, "Colours"},
                                                   {D::FT_NUMBER, "Price"}};
        for (int i = 0; i < fields.size(); ++i) {
            D::sheaderdata h;
            h.type = fields.at(i).first;
            h.caption = fields.at(i).second;
            h.key = QStringLiteral("k%1").arg(i);
            doc.doc.docHeader.append(h);
        }
        // Lists and records differ on purpose of the counts: "Unused", "never" and "green" are
        // held by no record, while "Ships", "apes" and "rare" are held by records but stand in no
        // list.
        doc.doc.docHeader[Set].values = QStringList{"Zoo", "Birds", "Unused"};
        doc.doc.docHeader[Grade].values = QStringList{"used", "mint", "never"};
        doc.doc.docHeader[Colours].values = QStringList{"red", "green", "blue"};
        doc.initRecordFields(doc.doc.templateRecord);
        for (const Row &row : rows) {
            // The record is appended as a raw pointer and not deleted by this fixture; the
            // document's list keeps it from here on.
            auto *r = new D::slinedata;
            doc.initRecordFields(r);
            r->setStringValue(Set, row.set, D::FT_CATEGORY);
            r->setStringValue(Grade, row.grade, D::FT_FIXEDCATEGORY);
            r->setTags(Colours, row.colours);
            doc.doc.records.append(r);
        }
        doc.updateDocumentState();
    }

    // Puts a field into the state a stored choice has: the switch and the values together. Call it
    // before building the dialog, because the ticks are set from this state on construction.
    void choose(int field, const QStringList &values)
    {
        doc.doc.docHeader[field].inSelection = 1;
        doc.doc.docHeader[field].selectedValues = values;
    }
    // Packs switch and values into one string for comparison: "1|Ships,Uncategorized" restricts to
    // two values, "0|" is no restriction and no stored values.
    QString choice(int field) const
    {
        const D::sheaderdata &h = doc.doc.docHeader.at(field);
        return QString::number(h.inSelection) + "|" + h.selectedValues.join(',');
    }
};

// The rows hold the edge cases: an empty set, an empty grade, no colours, a grade outside the
// fixed list, and position 2 twice in one record. That double counts once, so blue is held by
// three items, the first, second and fourth.
const QList<TagsEnv::Row> kRows = {{"Zoo", "mint", {0, 2}},
                                   {"Ships", "used", {2}},
                                   {"Zoo", "", {}},
                                   {"", "rare", {2, 2}},
                                   {"apes", "mint", {0}}};

QTreeWidgetItem *top(const CTagsDlg &dlg, int i)
{
    return dlg.tree->topLevelItem(i);
}

// One line per item: marks "[x]" checked, "[-]" partly, "[ ]" not; children indented, with
// their data after "=" where it differs from the text.
QStringList treeLines(const CTagsDlg &dlg)
{
    const auto mark = [](const QTreeWidgetItem *item) {
        switch (item->checkState(0)) {
        case Qt::Checked:
            return QStringLiteral("[x] ");
        case Qt::PartiallyChecked:
            return QStringLiteral("[-] ");
        default:
            return QStringLiteral("[ ] ");
        }
    };
    QStringList lines;
    for (int i = 0; i < dlg.tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *t = top(dlg, i);
        // For a field the data is its header position, which gives "Set=1", and a trailing " +"
        // shows that the field is expanded.
        lines.append(mark(t) + t->text(0) + "=" + t->data(0, Qt::UserRole).toString() + (t->isExpanded() ? " +" : ""));
        for (int c = 0; c < t->childCount(); ++c) {
            const QTreeWidgetItem *child = t->child(c);
            lines.append("  " + mark(child) + child->text(0) + "=" + child->data(0, Qt::UserRole).toString());
        }
    }
    return lines;
}

// topIndex counts the fields shown in the tree, not the Field values: Colours is 3 in the header
// but 2 here, because the Title field has no line. The child index likewise counts shown rows, so
// values without items are skipped.
void tick(CTagsDlg &dlg, int topIndex, int child, bool on = true)
{
    top(dlg, topIndex)->child(child)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

} // namespace

class TestTagsDlg : public QObject
{
    Q_OBJECT

private slots:
    // A failure in initTestCase() keeps Qt Test from running the other tests, so none of them runs
    // with a home directory outside the test area.
    void initTestCase() { QVERIFY2(QDir::homePath().contains("/zt-test-"), qPrintable(QDir::homePath())); }

    // Category lists its value list and what items hold beyond it, sorted case-sensitively;
    // Fixed Category and Tags keep their list's order and leave out what is not in it; values
    // no item has get no row; counts are of items, not of occurrences.
    void candidatesAndCounts()
    {
        TagsEnv env(kRows);
        CTagsDlg dlg(&env.doc, &env.settings, nullptr);
        // "apes" follows "Zoo" because capitals sort before small letters, and Uncategorized stays
        // last, outside the sorting. The grade "rare" gets no row and is not counted as
        // Uncategorized either: that count of 1 is the item with the empty grade.
        QCOMPARE(treeLines(dlg), QStringList({
                                     "[ ] Set=1",
                                     "  [ ] Ships (1)=Ships",
                                     "  [ ] Zoo (2)=Zoo",
                                     "  [ ] apes (1)=apes",
                                     "  [ ] Uncategorized (1)=Uncategorized",
                                     "[ ] Grade=2",
                                     "  [ ] used (1)=used",
                                     "  [ ] mint (2)=mint",
                                     "  [ ] Uncategorized (1)=Uncategorized",
                                     "[ ] Colours=3",
                                     "  [ ] red (2)=red",
                                     "  [ ] blue (3)=blue",
                                     "  [ ] Uncategorized (1)=Uncategorized",
                                 }));
    }

    void documentWithoutListedFields()
    {
        DocumentEnv env;
        D::sheaderdata title;
        title.type = D::FT_STRING;
        title.caption = "Title";
        env.doc.doc.docHeader = {title};
        // Set beforehand, so that the false checked at the end can only come from "Done" having
        // written it.
        env.doc.doc.categorySelectionOn = true;
        CTagsDlg dlg(&env.doc, &env.settings, nullptr);
        QCOMPARE(dlg.tree->topLevelItemCount(), 0);
        dlg.doneButton->click();
        QVERIFY(!env.doc.doc.categorySelectionOn);
    }

    // A field no item has a value of still shows its own line, and never restricts.
    void fieldWithoutUsedValues()
    {
        // There are no records, so even the values in the fields' lists get no row, and the stored
        // choice of red has nothing to tick. Leaving the dialog then drops that choice.
        TagsEnv env({});
        env.choose(Colours, {"red"});
        CTagsDlg dlg(&env.doc, &env.settings, nullptr);
        QCOMPARE(treeLines(dlg), QStringList({"[ ] Set=1", "[ ] Grade=2", "[ ] Colours=3"}));
        dlg.OnExit();
        QCOMPARE(env.choice(Colours), QString("0|"));
        QVERIFY(!env.doc.doc.categorySelectionOn);
    }

    // The stored choice ticks its rows again, and a partly ticked field opens.
    void storedChoiceShows()
    {
        TagsEnv env(kRows);
        // "Gone" is neither in the list nor held by an item, so it ticks nothing. The other two
        // tick two of the four rows, which makes the field partly checked and expanded.
        env.choose(Set, {"apes", "Uncategorized", "Gone"});
        env.doc.doc.docHeader[Grade].selectedValues = QStringList{"mint"}; // not restricting: not ticked
        CTagsDlg dlg(&env.doc, &env.settings, nullptr);
        const QStringList lines = treeLines(dlg);
        QCOMPARE(lines.mid(0, 5), QStringList({"[-] Set=1 +", "  [ ] Ships (1)=Ships", "  [ ] Zoo (2)=Zoo",
                                               "  [x] apes (1)=apes", "  [x] Uncategorized (1)=Uncategorized"}));
        QCOMPARE(lines.at(5), QString("[ ] Grade=2"));
        QCOMPARE(lines.at(7), QString("  [ ] mint (2)=mint"));
    }

    // What "Done" stores, per field: only a strict part of the values restricts.
    void storing_data()
    {
        QTest::addColumn<QList<int>>("setTicks");     // children of Set to tick
        QTest::addColumn<QList<int>>("coloursTicks"); // children of Colours to tick
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<QString>("set");
        QTest::addColumn<QString>("colours");
        QTest::newRow("nothing ticked") << QList<int>{} << QList<int>{} << false << "0|" << "0|";
        QTest::newRow("one value") << QList<int>{1} << QList<int>{} << true << "1|Zoo" << "0|";
        // Row 3 is ticked before row 0, yet the values are stored in tree order. Child 2 of
        // Colours is Uncategorized, because green has no row.
        QTest::newRow("tree order, marker") << QList<int>{3, 0} << QList<int>{2} << true << "1|Ships,Uncategorized"
                                            << "1|Uncategorized";
        // Four ticks cover every row of Set, which filters nothing out and is stored like no tick
        // at all, as "0|".
        QTest::newRow("every value of one field") << QList<int>{0, 1, 2, 3} << QList<int>{1} << true << "0|"
                                                  << "1|blue";
        QTest::newRow("every value everywhere") << QList<int>{0, 1, 2, 3} << QList<int>{0, 1, 2} << false << "0|"
                                                << "0|";
    }
    void storing()
    {
        QFETCH(QList<int>, setTicks);
        QFETCH(QList<int>, coloursTicks);
        QFETCH(bool, switchOn);
        QFETCH(QString, set);
        QFETCH(QString, colours);
        TagsEnv env(kRows);
        // This choice keeps the document's switch on for every data row, so the first half cannot
        // show what the two ticked fields do to it; the second document below does that.
        env.choose(Grade, {"used"}); // shown ticked; stays so
        env.doc.doc.docHeader[Price].inSelection = 1; // not a listed field: left alone
        CTagsDlg dlg(&env.doc, &env.settings, nullptr);
        for (int c : setTicks)
            tick(dlg, 0, c);
        for (int c : coloursTicks)
            tick(dlg, 2, c);
        dlg.doneButton->click();
        QCOMPARE(env.doc.doc.categorySelectionOn, true); // Grade still restricts
        QCOMPARE(env.choice(Set), set);
        QCOMPARE(env.choice(Colours), colours);
        QCOMPARE(env.choice(Grade), QString("1|used"));
        QCOMPARE(int(env.doc.doc.docHeader.at(Price).inSelection), 1);

        // Without the Grade choice the switch follows the two fields alone.
        TagsEnv plain(kRows);
        CTagsDlg second(&plain.doc, &plain.settings, nullptr);
        for (int c : setTicks)
            tick(second, 0, c);
        for (int c : coloursTicks)
            tick(second, 2, c);
        // Leaves through OnExit() directly, where the first half clicks the button, so both ways
        // of storing are covered.
        second.OnExit();
        QCOMPARE(plain.doc.doc.categorySelectionOn, switchOn);
    }

    // "Clear" unticks everything in the tree only; the close button then stores nothing,
    // "Done" stores the cleared state.
    void clearThenClose_data()
    {
        QTest::addColumn<bool>("done");
        QTest::newRow("window closed") << false;
        QTest::newRow("Done") << true;
    }
    void clearThenClose()
    {
        QFETCH(bool, done);
        TagsEnv env(kRows);
        env.choose(Set, {"Zoo"});
        env.choose(Colours, {"red", "blue"});
        env.doc.doc.categorySelectionOn = true;
        CTagsDlgWin win(&env.doc, &env.settings, nullptr);
        win.show();
        // The window has to be really shown first, or the later check that it is no longer visible
        // would pass without anything closing it.
        QVERIFY(QTest::qWaitForWindowExposed(&win));
        win.body->clearButton->click();
        for (const QString &line : treeLines(*win.body))
            QVERIFY2(line.trimmed().startsWith("[ ]"), qPrintable(line));
        // The stored choice still stands after "Clear"; only the way the window is left decides
        // whether it is replaced.
        QCOMPARE(env.choice(Set), QString("1|Zoo"));
        if (done)
            win.body->doneButton->click();
        else
            win.close();
        QVERIFY(!win.isVisible());
        // The switch was on before: closing the window leaves it on, while "Done" with nothing
        // ticked turns it off.
        QCOMPARE(env.doc.doc.categorySelectionOn, !done);
        QCOMPARE(env.choice(Set), done ? QString("0|") : QString("1|Zoo"));
        QCOMPARE(env.choice(Colours), done ? QString("0|") : QString("1|red,blue"));
    }

    // The row for items without a value reads in the user's language but stores the marker,
    // which ticks the row again next time.
    void translatedUncategorized()
    {
        const QString path = QDir::temp().filePath("tags-labels.lng");
        QVERIFY(LanguageFileWriter::loadPairs(path, "Uncategorized##Ohne Kategorie\r\nDone##Fertig\r\n"));
        TagsEnv env(kRows);
        {
            CTagsDlg dlg(&env.doc, &env.settings, nullptr);
            QCOMPARE(dlg.doneButton->text(), QString("Fertig"));
            // Children of Grade are used, mint and then Uncategorized, so index 2 is the row for
            // items without a grade. Its text is translated, but its data stays the English marker
            // that gets stored.
            QTreeWidgetItem *row = top(dlg, 1)->child(2);
            QCOMPARE(row->text(0), QString("Ohne Kategorie (1)"));
            QCOMPARE(row->data(0, Qt::UserRole).toString(), QString("Uncategorized"));
            row->setCheckState(0, Qt::Checked);
            dlg.OnExit();
        }
        QCOMPARE(env.choice(Grade), QString("1|Uncategorized"));
        {
            // The first dialog is gone by now, so the tick seen here can only come from the marker
            // stored in the document.
            CTagsDlg again(&env.doc, &env.settings, nullptr);
            QCOMPARE(top(again, 1)->child(2)->checkState(0), Qt::Checked);
            QCOMPARE(top(again, 1)->checkState(0), Qt::PartiallyChecked);
        }
        loadLanguageFile(QString()); // back to English for the other tests
    }

    void wrapper()
    {
        TagsEnv env(kRows);
        CTagsDlgWin win(&env.doc, &env.settings, nullptr);
        QCOMPARE(win.windowTitle(), QString("Show items with Tags"));
        QCOMPARE(win.size(), QSize(400, 500));
        QCOMPARE(win.minimumSize(), win.maximumSize());
        // Two buttons of 185 with gaps of 10 fill the width: 10 + 185 + 10 + 185 + 10 = 400.
        // Vertically 470 + 20 leaves 10 below.
        QCOMPARE(win.body->clearButton->geometry(), QRect(10, 470, 185, 20));
        QCOMPARE(win.body->doneButton->geometry(), QRect(205, 470, 185, 20));
    }
};

ZT_TEST_WIDGETS_MAIN(TestTagsDlg)
#include "tst_tagsdlg.moc"
