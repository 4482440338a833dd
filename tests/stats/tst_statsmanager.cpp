/*
 * Drives the Statistic Manager dialog as a user would, pressing and dragging tiles, changing
 * controls and clicking buttons, and then compares three holders of a setting: the tile, the
 * view's settingsList and the document's statSettings. An edit to a tile in the field order
 * reaches the tile and the view at once, while the document changes when the window is left by Ok
 * or by Yes to its question. Manager builds the document, the view and the window, in that order.
 * Answers replies to modal boxes in the user's place, so it must exist before the click that opens
 * one.
 */
#include <QtTest>

#include "../reports/FieldChipScene.h"
#include "StatsFixture.h"

#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomeSpinBox.h"
#include "CSDLContainer.h"
#include "CSDLContainerWidget.h"
#include "CSDLItem.h"
#include "CScriptDlg.h"
#include "CScriptDlgWin.h"
#include "CStatsDlg.h"
#include "CStatsDlgWin.h"
#include "AweasomePlainTextEdit.h"
#include "InfoBoxes.h"
#include "ModalSeam.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

using D = CDataFile;
using Caption = QPair<int, QString>;

// A collection with a field of every kind the Manager offers, in a mixed header order, and a
// setting of four data sets.
const QStringList kFields{"country:7", "grade:8:a|b", "price:0", "qty:1", "tags:9:x|y", "value:14", "time:16", "notes:3"};
// Values follow the order of kFields, separated by semicolons. The first record reads country FR,
// grade a, price 10, qty 2, tags 0, value 1, time 0:0:10 and, after the last semicolon, an empty
// notes. The third holds two entries, 0 and 1, in tags.
const QStringList kRecords{"FR;a;10;2;0;1;0:0:10;", "DE;b;20;1;1;2;0:0:20;", "FR;a;5;4;0,1;3;0:0:30;"};

// Answers the Manager's boxes and the script editor, and remembers what was asked.
struct Answers
{
    // One entry is added per modal request, in the order the requests come, so a test can check
    // both that a box appeared and that no further one did.
    struct Asked
    {
        QString kind;
        QString title;
        QString text;
    };
    QList<Asked> asked;
    QString name;         // typed into the name box
    int nameResult = 0;   // the name box's result
    // 0 is Yes and -1 is No. The value questionDismissed stands for a question closed without an
    // answer, which callers treat differently from No.
    int questionResult = 0;
    QString script;       // typed into the script editor, which then takes Ok
    QRect nameLine;       // the name box's line, as it was laid out
    QString nameSheet;
    QString prompt;
    // Found by the label's text, not by an object name. It stays a null rectangle, and prompt
    // stays empty, when no name box was opened or none of its labels has the expected text.
    QRect promptGeometry;

    // The installed handler captures this, so the object must stay where it is, neither copied nor
    // moved, until the destructor takes the handler out again.
    Answers()
    {
        ModalSeam::install([this](const ModalSeam::Request &r) {
            asked.append({r.kind, r.title, r.text});
            ModalSeam::Answer a;
            a.answered = true;
            // 0 is the affirmative result, and it is what the information box and the script
            // editor get, as no branch below changes it for them.
            a.result = 0;
            if (r.kind == QLatin1String("newStatSettingName")) {
                auto *line = r.dialog->findChild<QLineEdit *>(QStringLiteral("nameEdit"));
                // Geometry and style are copied while the box is still open, because the dialog
                // belongs to the code under test and may be gone once the handler returns.
                nameLine = line->geometry();
                nameSheet = line->styleSheet();
                for (QLabel *label : r.dialog->findChildren<QLabel *>()) {
                    if (label->text() == QLatin1String("Enter new setting name")) {
                        prompt = label->text();
                        promptGeometry = label->geometry();
                    }
                }
                // The text goes in before the result is returned, so the caller finds it in the
                // line edit when it acts on the result. It is typed even for a cancelled box,
                // which lets a test show that the name is then ignored.
                line->setText(name);
                a.result = nameResult;
            } else if (r.kind == QLatin1String("question")) {
                a.result = questionResult;
            } else if (auto *editor = qobject_cast<CScriptDlgWin *>(r.dialog)) {
                // The editor is recognised by its class, not by the request's kind. OnOk is called
                // right here, so the script has been taken over by the time the handler returns.
                editor->body->editor->setPlainText(script);
                editor->body->OnOk();
            }
            return a;
        });
    }
    // An empty handler replaces the capturing one, so no later request can call into a destroyed
    // object. This also happens when a failed check returns early from the test.
    ~Answers() { ModalSeam::install(ModalSeam::Handler()); }

    QStringList kinds() const
    {
        QStringList out;
        for (const Asked &a : asked)
            out << a.kind;
        return out;
    }
};

// The statistics view over kFields and its Manager.
struct Manager
{
    // Declared before win and therefore destroyed after it: the window is given pointers to the
    // fixture's document, settings and view, and these must outlive it.
    StatsFixture f;
    std::unique_ptr<CStatsDlgWin> win;
    // The window owns the body. This pointer dangles as soon as win is reset, so tests that close
    // and destroy the window read only the fixture afterwards.
    CStatsDlg *b = nullptr;

    explicit Manager(const QStringList &fields = kFields, const QStringList &records = kRecords)
    {
        f.addFields(fields);
        f.addRecords(records);
    }

    // Stores the settings (element 0 the current index) and opens the Manager over them.
    void open(const QStringList &stored)
    {
        // The order matters: the document has to hold the settings before the view loads them, and
        // the view has to be loaded and computed before the window is built over it. An empty list
        // is allowed and opens the Manager with nothing stored.
        f.doc.doc.statVersion = QStringLiteral("1");
        f.doc.doc.statSettings = stored;
        f.view.loadSettings();
        f.view.recalculate();
        win.reset(new CStatsDlgWin(&f.doc, &f.settings, &f.view, nullptr));
        b = win->body;
    }

    // One setting named Counts with four data sets of kinds 0, 6, 11 and 8. In the stored text the
    // name is followed by [NAM] and the data sets are joined by [|]. Many tests rely on these
    // positions: Items is tile 0, Price 1, Sum 2 and Pie 3.
    void openDefault()
    {
        open({"0", "Counts[NAM]" + QStringList{StatsFixture::set("Items", 0), StatsFixture::set("Price", 6),
                                               StatsFixture::set("Sum", 11, "", "price", "qty"),
                                               StatsFixture::set("Pie", 8, "grade")}
                                       .join("[|]")});
    }

    FieldChipList *list(int index) const { return b->lists.at(index)->content; }
    // Gives null when the entry is not a CSDLItem. The index must be in range, as QList::at does
    // not tolerate one outside it.
    CSDLItem *tile(int listIndex, int i) const { return qobject_cast<CSDLItem *>(list(listIndex)->items.at(i)); }
    // Returns a reference into the view's current setting, not a copy. Take it again after a drop,
    // an added or deleted setting or a closed window, since these can replace the list it points
    // into.
    const QList<CStatDataSet> &sets() const { return f.view.settingsList.at(f.view.currentSetting).dataSets; }

    QStringList setNames() const
    {
        QStringList out;
        for (const CStatDataSet &d : sets())
            out << d.name;
        return out;
    }

    // Presses a tile as the user does.
    void press(CSDLItem *t)
    {
        // Both events go to the same point, which lies inside the 150 by 44 tile, so there is no
        // movement that could start a drag. They are sent straight to the tile, so this works
        // without showing the window.
        QTest::mousePress(t, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QTest::mouseRelease(t, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    }
};

// Entries that are not CSDLItem tiles, null ones included, are skipped. A foreign chip or a gap
// left in the list would therefore not show up here, and tests that must rule these out also
// compare the size of items.
QStringList names(const FieldChipList *list)
{
    QStringList out;
    for (const FieldChip *chip : list->items) {
        if (const auto *tile = qobject_cast<const CSDLItem *>(chip))
            out << tile->name;
    }
    return out;
}

// With the default role this gives the captions the user sees, and with Qt::UserRole the keys
// stored behind them. The two differ for an entry such as None, whose key is empty.
QStringList comboTexts(const QComboBox *c, int role = Qt::DisplayRole)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemData(i, role).toString();
    return out;
}

// A point in the middle of a row, for drops. Rows are 48 pixels apart and a tile sits 4 pixels
// below the start of its row, so row 1 gives y = 72, well inside the tile that covers 52 to 95. A
// drop there inserts at index 1.
QPoint rowPoint(int row)
{
    return QPoint(40, row * 48 + 24);
}

} // namespace

// The Statistic Manager: what it offers for the collection, how each kind of data set is
// edited, the drags that change the field order, the settings, and Ok and Cancel.
class TestStatsManager : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function, and after each data row of one. Both seams are
    // process-wide hooks, so whatever a test left in them would otherwise still be active in the
    // next one.
    void cleanup()
    {
        DragSeam::install({});
        ModalSeam::install(ModalSeam::Handler());
    }

    void construction()
    {
        Manager m;
        m.openDefault();
        CStatsDlg *b = m.b;

        // Lists and their frames.
        const QList<QRect> rects{QRect(15, 25, 180, 300), QRect(205, 25, 180, 300), QRect(205, 360, 180, 100)};
        for (int i = 0; i < 3; ++i) {
            QLabel *frame = b->listFrames.at(i);
            QCOMPARE(frame->geometry(), rects.at(i));
            QVERIFY(frame->property("werbkw_2").toBool());
            QCOMPARE(frame->alignment(), Qt::AlignCenter);
            QVERIFY(frame->styleSheet().startsWith("QWidget, QLabel { background: transparent; border: none; }"
                                                   "                      QLabel[werbkw_2=true] { background: "
                                                   "transparent; border: 1px solid rgb("));
            // The list is inset by one pixel on each side, which leaves the frame's 1 pixel border
            // uncovered: a frame at 15, 25 of 180 by 300 holds a list at 16, 26 of 178 by 298.
            QCOMPARE(b->lists.at(i)->geometry(), rects.at(i).adjusted(1, 1, -1, -1));
            // Qt paints later children over earlier ones, so the frame has to come before its list
            // or it would lie on top and take the mouse.
            const QObjectList order = b->children();
            QVERIFY(order.indexOf(frame) < order.indexOf(b->lists.at(i)));
        }
        QVERIFY(m.list(CStatsDlg::FieldOrderList)->acceptsDrops);
        QVERIFY(!m.list(CStatsDlg::AvailableList)->acceptsDrops);
        QVERIFY(m.list(CStatsDlg::TrashList)->acceptsDrops);

        // Settings and their buttons.
        QCOMPARE(b->settingsListWidget->count(), 1);
        QCOMPARE(b->settingsListWidget->item(0)->text(), QString("Counts"));
        QCOMPARE(b->settingsListWidget->currentRow(), 0);
        QCOMPARE(b->settingsListWidget->geometry(), QRect(15, 360, 180, 100));
        // The last remaining setting cannot be deleted, and here there is just one.
        QVERIFY(!b->deleteButton->isEnabled());
        QCOMPARE(b->newButton->geometry(), QRect(15, 470, 80, 20));
        QCOMPARE(b->deleteButton->geometry(), QRect(115, 470, 80, 20));
        QCOMPARE(b->okButton->geometry(), QRect(200, 500, 80, 20));
        QCOMPARE(b->cancelButton->geometry(), QRect(300, 500, 80, 20));

        // Field choices of the collection, in header order.
        QCOMPARE(comboTexts(b->dataSetCombo), (QStringList{"country", "grade", "tags"}));
        // Captions and keys agree in this combo because each entry is offered under the field's
        // own name.
        QCOMPARE(comboTexts(b->dataSetCombo, Qt::UserRole), (QStringList{"country", "grade", "tags"}));
        // Numbers, formulas and times are offered as sources. The text field notes and the three
        // category fields are not. The positions matter to editsApplyAtOnce, where choice 2 must
        // mean value.
        QCOMPARE(comboTexts(b->sourceCombo, Qt::UserRole), (QStringList{"price", "qty", "value", "time"}));
        QCOMPARE(comboTexts(b->quantityCombo), (QStringList{"None", "price", "qty", "value", "time"}));
        // The empty key is how no quantity field is stored. It is an entry of its own, so each
        // field sits one position lower here than in the source combo.
        QCOMPARE(b->quantityCombo->itemData(0).toString(), QString(""));
        QCOMPARE(b->colorCombo->count(), 18);
        QCOMPARE(b->colorCombo->itemText(9), QString("Violet"));
        QCOMPARE(b->colorCombo->itemText(10), QString("Green -> Red"));
        QCOMPARE(b->colorCombo->itemText(17), QString("Yellow -> Blue"));
        QCOMPARE(comboTexts(b->outputCombo),
                 (QStringList{"Number", "Currency", "Time (HHHH:MM:SS)", "Time (HHHH:MM)"}));
        QCOMPARE(comboTexts(b->sortCombo), (QStringList{"A-Z", "Z-A", "123", "321"}));
        // This limit decides what happens to a stored width above it, as
        // valuesTheControlsCannotShow demonstrates with 5000.
        QCOMPARE(b->widthSpin->maximum(), 3000);
        QVERIFY(b->scriptEdit->isReadOnly());

        // The setting's tiles, and one template per kind.
        QCOMPARE(names(m.list(CStatsDlg::FieldOrderList)), (QStringList{"Items", "Price", "Sum", "Pie"}));
        for (int i = 0; i < 4; ++i) {
            CSDLItem *t = m.tile(CStatsDlg::FieldOrderList, i);
            QVERIFY(!t->isTemplate);
            // The two carried values tell a setting's tile from a template: 0 and 0 here, 0 and 1
            // for the tiles of the available list below.
            QCOMPARE(t->carriedA, 0);
            QCOMPARE(t->carriedB, 0);
            QCOMPARE(t->size(), QSize(150, 44));
            // The target is the place the list assigns to the tile: x is 6, and y goes 4, 52, 100,
            // 148 for the four tiles.
            QCOMPARE(QPoint(t->targetX(), t->targetY()), QPoint(6, i * 48 + 4));
            // An empty source field takes the first one offered.
            QCOMPARE(t->sourceKey, QString("price"));
        }
        FieldChipList *available = m.list(CStatsDlg::AvailableList);
        QCOMPARE(available->items.size(), CStats::kindCount);
        // Templates are stored by kind, so the position in the list, the index into templates and
        // the tile's kind are the same number. Other tests use this to pick a template, for
        // example with CStats::KindPie.
        for (int kind = 0; kind < CStats::kindCount; ++kind) {
            CSDLItem *t = m.tile(CStatsDlg::AvailableList, kind);
            const CStatDataSet &tmpl = m.f.view.templates.at(kind);
            QCOMPARE(t->name, tmpl.name);
            QCOMPARE(t->kind, kind);
            QCOMPARE(t->chartFlag, tmpl.chartFlag);
            QCOMPARE(t->width, tmpl.width);
            QCOMPARE(t->script, tmpl.script);
            QCOMPARE(t->outputFormat, 0);
            QCOMPARE(t->sourceKey, QString("price"));
            QCOMPARE(t->quantityKey, QString());
            QVERIFY(t->isTemplate);
            QCOMPARE(t->carriedA, 0);
            QCOMPARE(t->carriedB, 1);
        }

        // Nothing selected: only Name and Width, both off.
        QVERIFY(!b->currentTile);
        QVERIFY(!b->nameEdit->isEnabled());
        QVERIFY(!b->widthSpin->isEnabled());
        // isHidden is asked, not isVisible: the window has not been shown, so isVisible would be
        // false for every control here, whether the panel offers it or not.
        for (QWidget *w : std::initializer_list<QWidget *>{b->dataSetCombo, b->colorCombo, b->sourceCombo,
                                                           b->quantityCombo, b->outputCombo, b->sortCombo,
                                                           b->styleCombo, b->scriptEdit, b->editButton})
            QVERIFY(w->isHidden());
        // Each caption is paired with the row of the panel it stands in, counted from 0.
        QCOMPARE(b->propertyCaptions(), (QList<Caption>{{0, "Name"}, {1, "Width"}}));

        // The window.
        QCOMPARE(b->typeMarker, 6598);
        QCOMPARE(m.win->windowTitle(), QString("Statistic Manager"));
        QCOMPARE(b->title, QString("Statistic Manager"));
        QCOMPARE(m.win->minimumSize(), QSize(580, 530));
        // Equal minimum and maximum sizes make the window fixed, which the absolute positions
        // checked above depend on.
        QCOMPARE(m.win->maximumSize(), QSize(580, 530));
        QCOMPARE(b->size(), QSize(580, 530));
        const Qt::WindowFlags flags = m.win->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint) && flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(m.win->dynamicPropertyNames().isEmpty());
    }

    void fieldChoicesOfTheCollection_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("dataSets");
        QTest::addColumn<QStringList>("quantities");
        // The first numeric field in header order, or empty when there is none.
        QTest::addColumn<QString>("source");   // of every template
        QTest::addColumn<QString>("quantity"); // of every template

        QTest::newRow("no category fields") << QStringList{"price:0", "notes:3"} << QStringList{}
                                            << QStringList{"None", "price"} << "price" << "";
        QTest::newRow("no numeric fields") << QStringList{"country:7", "notes:3"} << QStringList{"country"}
                                           << QStringList{"None"} << "" << "";
        // The match on the name quantity ignores case, and the last match wins. Both QUANTITY and
        // quantity qualify here, so the templates get quantity, while the source is still the
        // first numeric field, QUANTITY.
        QTest::newRow("QUANTITY and quantity: the last")
            << QStringList{"QUANTITY:1", "price:0", "quantity:0"} << QStringList{}
            << QStringList{"None", "QUANTITY", "price", "quantity"} << "QUANTITY" << "quantity";
        QTest::newRow("a formula named Quantity") << QStringList{"price:0", "Quantity:14"} << QStringList{}
                                                  << QStringList{"None", "price", "Quantity"} << "price"
                                                  << "Quantity";
        // The name alone is not enough. The field must also be one the quantity combo offers,
        // which a text field is not.
        QTest::newRow("a text named quantity counts nothing")
            << QStringList{"quantity:3", "price:0"} << QStringList{} << QStringList{"None", "price"} << "price" << "";
    }
    void fieldChoicesOfTheCollection()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, dataSets);
        QFETCH(QStringList, quantities);
        QFETCH(QString, source);
        QFETCH(QString, quantity);
        Manager m(fields, {});
        m.open({});
        QCOMPARE(comboTexts(m.b->dataSetCombo), dataSets);
        QCOMPARE(comboTexts(m.b->quantityCombo), quantities);
        // The source combo has the same fields without the leading None, since a source, unlike a
        // quantity, cannot be left out.
        QCOMPARE(comboTexts(m.b->sourceCombo), quantities.mid(1));
        for (int kind = 0; kind < CStats::kindCount; ++kind) {
            QCOMPARE(m.tile(CStatsDlg::AvailableList, kind)->sourceKey, source);
            QCOMPARE(m.tile(CStatsDlg::AvailableList, kind)->quantityKey, quantity);
        }
    }

    // What each kind of data set shows, where, and under which captions.
    void propertyPanel_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<QStringList>("styles");
        // The order inside each list is the order propertyCaptions reports, not the order on
        // screen. In the line and bar rows, Sorting in row 5 comes before Data Set in row 4, and
        // the comparison depends on that.
        QTest::addColumn<QList<Caption>>("captions");
        QTest::addColumn<int>("dataSetY"); // 0: hidden
        QTest::addColumn<int>("quantityY");

        // Shared by the kinds that show a plain figure. Pie, line and bar charts bring style lists
        // of their own, so the combo has to be refilled when the selected kind changes.
        const QStringList lines{"2D", "3D", "2D-lines", "3D-lines"};
        const QList<Caption> common{{0, "Name"}, {1, "Width"}, {2, "Style"}};
        QTest::newRow("count") << StatsFixture::set("Items", 0) << lines << common + QList<Caption>{{3, "Color"}}
                               << 0 << 0;
        // A control's y is 24 plus 46 times its row. Data Set in row 3 gives 162 and Quantity
        // field in row 4 gives 208. A pie has neither Color nor Sorting, so its rows move up
        // compared with the other charts.
        QTest::newRow("pie") << StatsFixture::set("Pie", 8, "grade", "", "qty") << QStringList{"2D", "3D", "Toroid"}
                             << common + QList<Caption>{{3, "Data Set"}, {4, "Quantity field"}} << 24 + 3 * 46
                             << 24 + 4 * 46;
        // Color and Sorting take rows 3 and 5 here, which puts Data Set at 24 + 4 * 46 = 208 and
        // Quantity field at 24 + 6 * 46 = 300.
        QTest::newRow("line") << StatsFixture::set("Line", 9, "grade") << QStringList{"2D", "3D", "2D Filled"}
                              << common
                                     + QList<Caption>{{3, "Color"}, {5, "Sorting"}, {4, "Data Set"},
                                                      {6, "Quantity field"}}
                              << 24 + 4 * 46 << 24 + 6 * 46;
        QTest::newRow("bar") << StatsFixture::set("Bar", 10, "tags") << QStringList{"2D", "3D"}
                             << common
                                    + QList<Caption>{{3, "Color"}, {5, "Sorting"}, {4, "Data Set"},
                                                     {6, "Quantity field"}}
                             << 24 + 4 * 46 << 24 + 6 * 46;
        QTest::newRow("summation") << StatsFixture::set("Sum", 11, "", "price", "qty") << lines
                                   << common
                                          + QList<Caption>{{3, "Color"}, {4, "Source field"}, {5, "Output format"},
                                                           {6, "Quantity field"}}
                                   << 0 << 24 + 6 * 46;
        QTest::newRow("average") << StatsFixture::set("Avg", 12, "", "price") << lines
                                 << common
                                        + QList<Caption>{{3, "Color"}, {4, "Source field"}, {5, "Output format"},
                                                         {6, "Quantity field"}}
                                 << 0 << 24 + 6 * 46;
        // Kinds 13 and 14 take their value from text, so row 4 holds a script line with an edit
        // button in place of a source field, and there is no quantity.
        QTest::newRow("formula") << StatsFixture::set("F", 13, "", "", "", 0, "f_price * 2") << lines
                                 << common + QList<Caption>{{3, "Color"}, {4, "Script"}, {5, "Output format"}} << 0
                                 << 0;
        QTest::newRow("script") << StatsFixture::set("S", 14, "", "", "", 0, "DB.outRes(1)") << lines
                                << common + QList<Caption>{{3, "Color"}, {4, "Script"}, {5, "Output format"}} << 0
                                << 0;
    }
    void propertyPanel()
    {
        QFETCH(QString, set);
        QFETCH(QStringList, styles);
        QFETCH(QList<Caption>, captions);
        QFETCH(int, dataSetY);
        QFETCH(int, quantityY);
        Manager m;
        m.open({"0", "One[NAM]" + set});
        CStatsDlg *b = m.b;
        CSDLItem *t = m.tile(CStatsDlg::FieldOrderList, 0);
        m.press(t);

        QCOMPARE(static_cast<CSDLItem *>(b->currentTile), t);
        QVERIFY(t->selected);
        QVERIFY(b->nameEdit->isEnabled() && b->widthSpin->isEnabled());
        QCOMPARE(b->nameEdit->text(), t->name);
        QCOMPARE(comboTexts(b->styleCombo), styles);
        QCOMPARE(b->propertyCaptions(), captions);
        // A y of 0 in the data means hidden. The first row starts at 24, so 0 can never be a real
        // position.
        QCOMPARE(!b->dataSetCombo->isHidden(), dataSetY != 0);
        if (dataSetY) {
            QCOMPARE(b->dataSetCombo->geometry(), QRect(400, dataSetY, 170, 25));
            QCOMPARE(b->dataSetCombo->currentData().toString(), t->groupKey);
        }
        QCOMPARE(!b->quantityCombo->isHidden(), quantityY != 0);
        if (quantityY)
            QCOMPARE(b->quantityCombo->geometry(), QRect(400, quantityY, 170, 25));
        const bool text = t->kind == 13 || t->kind == 14;
        QCOMPARE(!b->editButton->isHidden(), text);
        if (text) {
            QCOMPARE(b->scriptEdit->text(), t->script);
            // The read-only line and its button share the 170 pixels that a combo fills: 105 for
            // the line, a gap of 5 and 60 for the button, both ending at x = 570.
            QCOMPARE(b->scriptEdit->geometry(), QRect(400, 24 + 4 * 46, 105, 25));
            QCOMPARE(b->editButton->geometry(), QRect(510, 24 + 4 * 46, 60, 25));
            QVERIFY(b->editButton->isEnabled());
        }
        // Selecting wrote nothing new: the setting holds what it held.
        QCOMPARE(m.sets().size(), 1);
        QCOMPARE(m.sets().first().name, t->name);
        QCOMPARE(m.sets().first().kind, t->kind);
        QCOMPARE(m.sets().first().script, t->script);

        // A template cannot be selected: pressing one leaves the selection as it was.
        m.press(m.tile(CStatsDlg::AvailableList, 0));
        QCOMPARE(static_cast<CSDLItem *>(b->currentTile), t);
    }

    // A value the control cannot show comes back as the one it shows, into the setting.
    void valuesTheControlsCannotShow()
    {
        Manager m;
        CStatDataSet d;
        d.name = "Wide";
        d.kind = 0;
        d.width = 5000;
        d.sorting = 2;
        // The text is built from a CStatDataSet because the fixture's short form is not used to
        // set sorting in this file, and this test needs a sorting value that no visible control
        // displays.
        m.open({"0", "One[NAM]" + CStats::dataSetText(d)});
        CSDLItem *t = m.tile(CStatsDlg::FieldOrderList, 0);
        m.press(t);
        // Selecting the tile puts 5000 into the spin box, which clamps it to its maximum of 3000,
        // and the clamped value travels back through the tile into the setting.
        QCOMPARE(m.b->widthSpin->value(), 3000);
        QCOMPARE(t->width, 3000);
        QCOMPARE(m.sets().first().width, 3000);
        // Kind 0 shows no Sorting control, so its value has nothing to pass through and stays 2.
        // Properties a kind does not display must survive a selection.
        QCOMPARE(m.sets().first().sorting, 2);
    }

    void editsApplyAtOnce_data()
    {
        QTest::addColumn<int>("tileIndex");
        QTest::addColumn<QString>("control");
        // The index to select in a combo or the number for the spin box. The name row types a
        // letter and does not use it.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");

        QTest::newRow("color") << 0 << "color" << 5 << "colorIndex" << "5";
        QTest::newRow("style") << 0 << "style" << 3 << "style" << "3";
        QTest::newRow("width") << 1 << "width" << 44 << "width" << "44";
        // Sources are price, qty, value, time, so choice 2 is value. In the quantity row below,
        // None comes first, so choice 4 is time.
        QTest::newRow("source") << 2 << "source" << 2 << "sourceKey" << "value";
        QTest::newRow("quantity: none") << 2 << "quantity" << 0 << "quantityKey" << "";
        QTest::newRow("quantity") << 2 << "quantity" << 4 << "quantityKey" << "time";
        QTest::newRow("output format") << 2 << "output" << 1 << "outputFormat" << "1";
        QTest::newRow("data set") << 3 << "dataSet" << 2 << "groupKey" << "tags";
        QTest::newRow("sorting") << 4 << "sorting" << 3 << "sorting" << "3";
        QTest::newRow("name") << 1 << "name" << 0 << "name" << "PriceX";
    }
    void editsApplyAtOnce()
    {
        QFETCH(int, tileIndex);
        QFETCH(QString, control);
        QFETCH(int, choice);
        QFETCH(QString, member);
        QFETCH(QString, value);
        Manager m;
        // A fifth data set, a bar chart, joins the usual four because none of those has a Sorting
        // control.
        m.open({"0", "Counts[NAM]" + QStringList{StatsFixture::set("Items", 0), StatsFixture::set("Price", 6),
                                                 StatsFixture::set("Sum", 11, "", "price", "qty"),
                                                 StatsFixture::set("Pie", 8, "grade"),
                                                 StatsFixture::set("Bars", 10, "country")}
                                         .join("[|]")});
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        CStatsDlg *b = m.b;
        CSDLItem *t = m.tile(CStatsDlg::FieldOrderList, tileIndex);
        m.press(t);
        // A probe: computing the view clears busy, so finding it false after the edit proves that
        // a recomputation took place. It has to be set after the press, as selecting a tile may
        // itself cause one.
        m.f.view.busy = true;

        if (control == "color")
            b->colorCombo->setCurrentIndex(choice);
        else if (control == "style")
            b->styleCombo->setCurrentIndex(choice);
        else if (control == "width")
            b->widthSpin->setValue(choice);
        else if (control == "source")
            b->sourceCombo->setCurrentIndex(choice);
        else if (control == "quantity")
            b->quantityCombo->setCurrentIndex(choice);
        else if (control == "output")
            b->outputCombo->setCurrentIndex(choice);
        else if (control == "dataSet")
            b->dataSetCombo->setCurrentIndex(choice);
        else if (control == "sorting")
            b->sortCombo->setCurrentIndex(choice);
        else if (control == "name")
            QTest::keyClicks(b->nameEdit, "X");

        QVERIFY2(!m.f.view.busy, "the view was not recomputed");
        // Read after the edit, so it reflects the view's setting. The tile is compared separately
        // below because the two are distinct copies, and either one could be left behind.
        const CStatDataSet d = m.sets().at(tileIndex);
        const QMap<QString, QString> members{{"colorIndex", QString::number(d.colorIndex)},
                                             {"style", QString::number(d.style)},
                                             {"width", QString::number(d.width)},
                                             {"sourceKey", d.sourceKey},
                                             {"quantityKey", d.quantityKey},
                                             {"outputFormat", QString::number(d.outputFormat)},
                                             {"groupKey", d.groupKey},
                                             {"sorting", QString::number(d.sorting)},
                                             {"name", d.name}};
        QCOMPARE(members.value(member), value);
        const QMap<QString, QString> onTile{{"colorIndex", QString::number(t->colorIndex)},
                                            {"style", QString::number(t->style)},
                                            {"width", QString::number(t->width)},
                                            {"sourceKey", t->sourceKey},
                                            {"quantityKey", t->quantityKey},
                                            {"outputFormat", QString::number(t->outputFormat)},
                                            {"groupKey", t->groupKey},
                                            {"sorting", QString::number(t->sorting)},
                                            {"name", t->name}};
        QCOMPARE(onTile.value(member), value);
        // The document keeps what it held until Ok.
        QVERIFY(!m.f.doc.doc.statSettings.join("").contains("PriceX"));
    }

    void pieChartDroppedIntoTheFieldOrder()
    {
        Manager m;
        m.openDefault();
        CStatsDlg *b = m.b;
        m.press(m.tile(CStatsDlg::FieldOrderList, 0));
        QVERIFY(b->currentTile);
        // Counted before the drop, as the view gains one row per added data set.
        const int rowsBefore = m.f.view.rows.size();
        CSDLItem *pie = m.tile(CStatsDlg::AvailableList, CStats::KindPie);
        QCOMPARE(pie->name, QString("Pie Chart"));

        QCOMPARE(dragChip(pie, m.list(CStatsDlg::FieldOrderList), rowPoint(1)), Qt::MoveAction);
        QCOMPARE(m.setNames(), (QStringList{"Items", "Pie Chart", "Price", "Sum", "Pie"}));
        // This reference points into the view's list, so it is read only up to the next drop,
        // which may move the data sets elsewhere.
        const CStatDataSet &d = m.sets().at(1);
        QCOMPARE(d.kind, 8);
        QCOMPARE(d.chartFlag, 1);
        QCOMPARE(d.width, 30);
        QCOMPARE(m.f.view.rows.size(), rowsBefore + 1);
        QCOMPARE(m.f.view.rows.at(1).chartFlag, 1);
        // A drop into the field order ends the selection, in the panel as well as on the tiles.
        // Otherwise the controls would go on editing a tile that no longer appears selected.
        QVERIFY(!b->currentTile);
        for (int i = 0; i < m.list(CStatsDlg::FieldOrderList)->items.size(); ++i)
            QVERIFY(!m.tile(CStatsDlg::FieldOrderList, i)->selected);
        // The same object is still in its place: dragging a template inserts a new tile and never
        // uses up the original.
        QCOMPARE(m.tile(CStatsDlg::AvailableList, CStats::KindPie), pie);
        QCOMPARE(m.list(CStatsDlg::AvailableList)->items.size(), CStats::kindCount);

        // Twice: two data sets of their own.
        QCOMPARE(dragChip(pie, m.list(CStatsDlg::FieldOrderList), rowPoint(0)), Qt::MoveAction);
        QCOMPARE(m.setNames(), (QStringList{"Pie Chart", "Items", "Pie Chart", "Price", "Sum", "Pie"}));
        m.press(m.tile(CStatsDlg::FieldOrderList, 0));
        // Setting the text of a line edit leaves the cursor at its end, so the key is appended and
        // the name becomes Pie Chart2. The other copy and the template keep their name, which
        // shows that the three share no data.
        QTest::keyClick(b->nameEdit, Qt::Key_2);
        QCOMPARE(m.setNames(), (QStringList{"Pie Chart2", "Items", "Pie Chart", "Price", "Sum", "Pie"}));
        QCOMPARE(pie->name, QString("Pie Chart"));
    }

    void fieldOrderToTrash()
    {
        Manager m;
        m.openDefault();
        CSDLItem *price = m.tile(CStatsDlg::FieldOrderList, 1);
        m.press(price);
        QCOMPARE(dragChip(price, m.list(CStatsDlg::TrashList), rowPoint(0)), Qt::MoveAction);
        QCOMPARE(m.setNames(), (QStringList{"Items", "Sum", "Pie"}));
        QCOMPARE(names(m.list(CStatsDlg::TrashList)), QStringList{"Price"});
        // The dragged tile was the selected one. Leaving the field order clears the selection even
        // though the tile lives on in the trash.
        QVERIFY(!m.b->currentTile);
        QCOMPARE(m.f.view.rows.size(), 3);

        // A tile in "Trash" is edited on its own; the setting does not hear of it.
        CSDLItem *trashed = m.tile(CStatsDlg::TrashList, 0);
        m.press(trashed);
        QCOMPARE(static_cast<CSDLItem *>(m.b->currentTile), trashed);
        QTest::keyClicks(m.b->nameEdit, "Z");
        QCOMPARE(trashed->name, QString("PriceZ"));
        QCOMPARE(m.setNames(), (QStringList{"Items", "Sum", "Pie"}));

        // And it can come back.
        QCOMPARE(dragChip(trashed, m.list(CStatsDlg::FieldOrderList), rowPoint(0)), Qt::MoveAction);
        // The edit made in the trash comes back with the tile: PriceZ enters at index 0 and the
        // setting takes over the changed name.
        QCOMPARE(m.setNames(), (QStringList{"PriceZ", "Items", "Sum", "Pie"}));
        QVERIFY(m.list(CStatsDlg::TrashList)->items.isEmpty());
    }

    // "Available fields" takes no drop and shows no gap; a field chip changes no list. Both
    // still leave the setting as the field order says.
    void dropsThatChangeNothing()
    {
        Manager m;
        m.openDefault();
        CSDLItem *items = m.tile(CStatsDlg::FieldOrderList, 0);
        QCOMPARE(dragChip(items, m.list(CStatsDlg::AvailableList), rowPoint(0)), Qt::IgnoreAction);
        // While a chip is dragged over a list, the gap for it is a null entry in items. None may
        // remain after a drag that was refused.
        QVERIFY(!m.list(CStatsDlg::AvailableList)->items.contains(nullptr));
        QCOMPARE(m.list(CStatsDlg::AvailableList)->items.size(), CStats::kindCount);
        QCOMPARE(m.tile(CStatsDlg::FieldOrderList, 0), items);
        QCOMPARE(m.setNames(), (QStringList{"Items", "Price", "Sum", "Pie"}));

        CAppSettings settings;
        // A separate scene supplies a chip of another type, CTSItem, which the field order must
        // refuse although it accepts drops in general.
        FieldChipScene<CTSContainer, CTSItem> chips(&settings, {"Title"});
        m.f.view.busy = true;
        QCOMPARE(dragChip(chips.source->content->items.first(), m.list(CStatsDlg::FieldOrderList), rowPoint(1)),
                 Qt::IgnoreAction);
        QCOMPARE(names(m.list(CStatsDlg::FieldOrderList)), (QStringList{"Items", "Price", "Sum", "Pie"}));
        // names passes over foreign chips and null gaps, so the size is what proves that neither
        // was left behind.
        QCOMPARE(m.list(CStatsDlg::FieldOrderList)->items.size(), 4);
        QVERIFY2(!m.f.view.busy, "a refused drop is applied as well");
        QCOMPARE(m.setNames(), (QStringList{"Items", "Price", "Sum", "Pie"}));
    }

    void okKeepsTheEdit()
    {
        Manager m;
        m.openDefault();
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        QVERIFY(!m.f.doc.modified);
        // Tile 1 is Price. The typed letter makes it PriceY.
        m.press(m.tile(CStatsDlg::FieldOrderList, 1));
        QTest::keyClicks(m.b->nameEdit, "Y");
        m.b->okButton->click();
        QVERIFY(!m.win->isVisible());
        QVERIFY(m.f.doc.modified);
        // Element 0 is the current index, so element 1 is the first setting. In the stored text
        // the name is followed by [,] and the kind, here 6.
        QVERIFY(m.f.doc.doc.statSettings.value(1).contains("PriceY[,]6"));
        m.win.reset();
        // Read back from the document, the view keeps the edit.
        QCOMPARE(m.f.view.settingsList.first().dataSets.at(1).name, QString("PriceY"));
    }

    void cancelForgets_data()
    {
        QTest::addColumn<bool>("cancel"); // false: the window closed, No to its question, the dialog destroyed
        QTest::newRow("Cancel") << true;
        QTest::newRow("closed") << false;
    }
    void cancelForgets()
    {
        QFETCH(bool, cancel);
        Manager m;
        m.openDefault();
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        // Snapshots of both sides, the stored text and the rendered view, taken before the change
        // so that each can be compared afterwards.
        const QStringList stored = m.f.doc.doc.statSettings;
        const QStringList before = m.f.rendered();
        QCOMPARE(before.size(), 4);

        QCOMPARE(dragChip(m.tile(CStatsDlg::AvailableList, CStats::KindBar), m.list(CStatsDlg::FieldOrderList),
                          rowPoint(0)),
                 Qt::MoveAction);
        QCOMPARE(m.f.rendered().size(), 5);
        Answers answers;
        // Answers No to any question. In the Cancel row this value must not be needed, since
        // Cancel discards without asking.
        answers.questionResult = -1;
        if (cancel) {
            m.b->cancelButton->click();
            QVERIFY(!m.win->isVisible());
            QCOMPARE(m.f.rendered(), before);
            QVERIFY2(answers.asked.isEmpty(), qPrintable(answers.kinds().join(",") + answers.asked.value(0).text));
        } else {
            m.win->close();
            QCOMPARE(answers.kinds(), QStringList{"question"});
            // For a window closed with No, the view is compared only after the window has been
            // destroyed, whereas Cancel has to restore it at once.
            m.win.reset();
            QCOMPARE(m.f.rendered(), before);
        }
        QCOMPARE(m.f.doc.doc.statSettings, stored);
        QVERIFY(!m.f.doc.modified);
        QCOMPARE(m.f.view.settingsList.first().dataSets.size(), 4);
    }

    // Escape and the window's close button are alike: with a change held (a Script tile added
    // and its script kept in the script editor) both ask "Save changes?"; Yes keeps the tile as
    // Ok does, No drops it as Cancel does, and a question closed without an answer keeps the
    // Manager open with the tile. With every tile only looked at, both close without a word.
    void closedWithChangesAsks_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("change");
        // Used only in rows where a question is expected. The unchanged rows carry 0 as a filler.
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("kept");
        for (bool escape : {true, false}) {
            const QString how = escape ? "Escape" : "close button";
            QTest::newRow(qPrintable(how + ", Yes")) << escape << true << 0 << true << false << true;
            QTest::newRow(qPrintable(how + ", No")) << escape << true << -1 << true << false << false;
            // Dismissing the question is neither Yes nor No: nothing is written, so kept is false,
            // yet the window stays open and still holds the added tile.
            QTest::newRow(qPrintable(how + ", no answer"))
                << escape << true << int(questionDismissed) << true << true << false;
            QTest::newRow(qPrintable(how + ", unchanged")) << escape << false << 0 << false << false << false;
        }
    }
    void closedWithChangesAsks()
    {
        QFETCH(bool, escape);
        QFETCH(bool, change);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, open);
        QFETCH(bool, kept);
        Manager m;
        m.openDefault();
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        const QStringList stored = m.f.doc.doc.statSettings;
        Answers answers;
        answers.questionResult = answer;
        answers.script = "DB.outRes(5);";
        if (change) {
            QCOMPARE(dragChip(m.tile(CStatsDlg::AvailableList, CStats::KindScript), m.list(CStatsDlg::FieldOrderList),
                              rowPoint(0)),
                     Qt::MoveAction);
            // The drop cleared the selection, and the edit button works on the selected tile, so
            // the new tile has to be pressed first.
            m.press(m.tile(CStatsDlg::FieldOrderList, 0));
            m.b->editButton->click();
            QCOMPARE(answers.kinds(), QStringList{"script"});
            QCOMPARE(m.sets().first().script, QString("DB.outRes(5);"));
            // The script editor was recorded too. Without clearing, it would count among the boxes
            // that the closing itself is checked for.
            answers.asked.clear();
        } else {
            // Looked at, not changed.
            for (int i = 0; i < m.list(CStatsDlg::FieldOrderList)->items.size(); ++i)
                m.press(m.tile(CStatsDlg::FieldOrderList, i));
        }

        if (escape)
            QTest::keyClick(m.win.get(), Qt::Key_Escape);
        else
            m.win->close();

        if (asked) {
            QCOMPARE(answers.kinds(), QStringList{"question"});
            QCOMPARE(answers.asked.first().title, QString("Warning"));
            QCOMPARE(answers.asked.first().text, QString("Save changes?"));
        } else {
            QVERIFY(answers.asked.isEmpty());
        }
        QCOMPARE(m.win->isVisible(), open);
        QCOMPARE(m.f.doc.modified, kept);
        QCOMPARE(m.f.doc.doc.statSettings.join("").contains("DB.outRes(5);"), kept);
        if (!kept)
            QCOMPARE(m.f.doc.doc.statSettings, stored);
        if (open) {
            // The Manager's working copy still has the four original data sets and the added one,
            // although the document was not touched.
            QCOMPARE(m.sets().size(), 5);
            QCOMPARE(m.sets().first().script, QString("DB.outRes(5);"));
            return;
        }
        m.win.reset();
        // What the view shows after the Manager is what the document holds.
        QCOMPARE(m.f.view.settingsList.first().dataSets.size(), kept ? 5 : 4);
    }

    void addSetting_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("result");
        QTest::addColumn<double>("scale");
        QTest::addColumn<bool>("added");
        QTest::addColumn<bool>("wrongName");

        QTest::newRow("X") << "X" << 0 << 1.0 << true << false;
        QTest::newRow("X, large interface") << "X" << 0 << 1.5 << true << false;
        // Names need not be unique. The new setting is told from the old one by its index, so two
        // entries called Counts may stand side by side.
        QTest::newRow("a name already there") << "Counts" << 0 << 1.0 << true << false;
        // An accepted but empty name leads to a second box with the message, while a cancelled one
        // ends silently. In neither case is a setting added.
        QTest::newRow("empty") << "" << 0 << 1.0 << false << true;
        QTest::newRow("cancelled") << "X" << -1 << 1.0 << false << false;
    }
    void addSetting()
    {
        QFETCH(QString, name);
        QFETCH(int, result);
        QFETCH(double, scale);
        QFETCH(bool, added);
        QFETCH(bool, wrongName);
        Manager m;
        // Set before the window is opened, so that everything built from here on sees the scale.
        m.f.settings.uiScale = scale;
        m.openDefault();
        Answers answers;
        answers.name = name;
        answers.nameResult = result;
        m.b->newButton->click();

        QCOMPARE(answers.asked.first().kind, QString("newStatSettingName"));
        QCOMPARE(answers.prompt, QString("Enter new setting name"));
        QCOMPARE(answers.promptGeometry.y(), qRound(50 * scale));
        // Each length is scaled and rounded on its own. At 1.5 the line is expected at 15, 135
        // with 570 by 33 pixels, and the prompt above it at y = 75.
        QCOMPARE(answers.nameLine, QRect(qRound(10 * scale), qRound(90 * scale), qRound(380 * scale),
                                         qRound(22 * scale)));
        if (answers.nameSheet.contains("font-size"))
            QVERIFY2(answers.nameSheet.contains(QStringLiteral("font-size: %1px;").arg(12 * scale)),
                     qPrintable(answers.nameSheet));

        QCOMPARE(answers.kinds().contains("info"), wrongName);
        if (wrongName) {
            QCOMPARE(answers.asked.last().title, QString("New setting"));
            QCOMPARE(answers.asked.last().text, QString("Wrong name!"));
        }
        QCOMPARE(m.f.view.settingsList.size(), added ? 2 : 1);
        QCOMPARE(m.b->settingsListWidget->count(), added ? 2 : 1);
        if (added) {
            // The new setting goes to the end and becomes current at once, in the view and in the
            // list alike. It starts without data sets, and with two settings present deleting
            // becomes possible.
            QCOMPARE(m.f.view.currentSetting, 1);
            QCOMPARE(m.f.view.settingsList.at(1).name, name);
            QCOMPARE(m.b->settingsListWidget->currentRow(), 1);
            QCOMPARE(m.b->settingsListWidget->item(1)->text(), name);
            QVERIFY(m.list(CStatsDlg::FieldOrderList)->items.isEmpty());
            QVERIFY(m.sets().isEmpty());
            QVERIFY(m.b->deleteButton->isEnabled());
        } else {
            QCOMPARE(m.f.view.currentSetting, 0);
            QCOMPARE(names(m.list(CStatsDlg::FieldOrderList)).size(), 4);
        }
    }

    void deleteSetting_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << 0;
        QTest::newRow("No") << -1;
    }
    void deleteSetting()
    {
        QFETCH(int, answer);
        Manager m;
        // The stored current index is 1, so the Manager opens on Second and the delete below
        // applies to that one.
        m.open({"1", "First[NAM]" + StatsFixture::set("Items", 0), "Second[NAM]" + StatsFixture::set("Price", 6)});
        CStatsDlg *b = m.b;
        QCOMPARE(b->settingsListWidget->currentRow(), 1);
        QVERIFY(b->deleteButton->isEnabled());
        QCOMPARE(names(m.list(CStatsDlg::FieldOrderList)), QStringList{"Price"});
        // Trash survives a change of setting.
        QCOMPARE(dragChip(m.tile(CStatsDlg::FieldOrderList, 0), m.list(CStatsDlg::TrashList), rowPoint(0)),
                 Qt::MoveAction);

        Answers answers;
        answers.questionResult = answer;
        b->deleteButton->click();
        QCOMPARE(answers.kinds(), QStringList{"question"});
        QCOMPARE(answers.asked.first().title, QString("Question"));
        QCOMPARE(answers.asked.first().text, QString("Do you want to delete selected Setting?"));
        if (answer == 0) {
            // Deleting the last entry moves the current index from 1 to 0. Only First is left, so
            // its tile Items is shown and the delete button goes off again.
            QCOMPARE(m.f.view.settingsList.size(), 1);
            QCOMPARE(b->settingsListWidget->count(), 1);
            QCOMPARE(b->settingsListWidget->currentRow(), 0);
            QCOMPARE(m.f.view.currentSetting, 0);
            QVERIFY(!b->deleteButton->isEnabled());
            QCOMPARE(names(m.list(CStatsDlg::FieldOrderList)), QStringList{"Items"});
            QCOMPARE(m.f.view.rows.size(), 1);
        } else {
            QCOMPARE(m.f.view.settingsList.size(), 2);
            QCOMPARE(m.f.view.currentSetting, 1);
            QVERIFY(b->deleteButton->isEnabled());
        }
        QCOMPARE(names(m.list(CStatsDlg::TrashList)), QStringList{"Price"});
    }

    // The list reports -1 while its rows change, and may report a row past the settings.
    void selectingOddRows()
    {
        Manager m;
        m.open({"1", "First[NAM]" + StatsFixture::set("Items", 0), "Second[NAM]" + StatsFixture::set("Price", 6)});
        // Kept as a pointer so that the check below can tell an untouched list from one rebuilt
        // with equal tiles.
        FieldChip *tile = m.list(CStatsDlg::FieldOrderList)->items.first();
        // Acting on -1 would index the settings with it. The call has to return without changing
        // the current setting, the tiles or the buttons.
        m.b->slotSelectSetting(-1);
        QCOMPARE(m.f.view.currentSetting, 1);
        QCOMPARE(m.list(CStatsDlg::FieldOrderList)->items.first(), tile);
        QVERIFY(m.b->deleteButton->isEnabled());

        // There are two settings, so 7 is out of range and is ignored in the same way.
        m.b->slotSelectSetting(7);
        QCOMPARE(m.f.view.currentSetting, 1);
        QCOMPARE(names(m.list(CStatsDlg::FieldOrderList)), QStringList{"Price"});
    }

    void scriptEditedInTheEditor()
    {
        Manager m;
        m.open({"0", "One[NAM]" + StatsFixture::set("Items", 0) + "[|]"
                         + StatsFixture::set("S", 14, "", "", "", 0, "DB.outRes(1);")});
        CSDLItem *script = m.tile(CStatsDlg::FieldOrderList, 1);
        m.press(script);
        QVERIFY(m.b->editButton->isVisible() || !m.b->editButton->isHidden());
        QCOMPARE(m.b->scriptEdit->text(), QString("DB.outRes(1);"));

        Answers answers;
        answers.script = "DB.outRes(7);";
        // Opens the script editor as a modal dialog, which the handler in Answers fills in and
        // accepts before click returns. The new text has to arrive in the tile, in the panel's
        // line and in the setting.
        m.b->editButton->click();
        QCOMPARE(answers.kinds(), QStringList{"script"});
        QCOMPARE(script->script, QString("DB.outRes(7);"));
        QCOMPARE(m.b->scriptEdit->text(), QString("DB.outRes(7);"));
        QCOMPARE(m.sets().at(1).script, QString("DB.outRes(7);"));
    }

    void recognisedByTheScriptEditor()
    {
        Manager m;
        m.openDefault();
        QWidget plain;
        QVERIFY(!isStatisticManager(&plain));
        QVERIFY(!isStatisticManager(nullptr));
        // The body is what is recognised, not the window around it, so the script editor must be
        // given the body as its parent to reach the Manager's script line.
        QVERIFY(!isStatisticManager(m.win.get()));
        QVERIFY(isStatisticManager(m.b));

        // An editor opened from another widget leaves the Manager's line alone.
        CSDLItem tile(&m.f.settings);
        tile.kind = CSDLItem::scriptKind;
        m.b->scriptEdit->setText("before");
        CScriptDlgWin editor(&m.f.doc, &m.f.settings, &tile, &plain);
        editor.body->editor->setPlainText("x");
        editor.body->OnOk();
        QCOMPARE(tile.script, QString("x"));
        QCOMPARE(m.b->scriptEdit->text(), QString("before"));
    }

    void draggedByItsTopStrip_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("moves");
        QTest::newRow("27 below the top") << 27 << true;
        QTest::newRow("28 below the top") << 28 << false;
    }
    void draggedByItsTopStrip()
    {
        QFETCH(int, y);
        QFETCH(bool, moves);
        Manager m;
        m.openDefault();
        m.win->move(100, 100);
        m.win->show();
        QVERIFY(QTest::qWaitForWindowExposed(m.win.get()));
        // Read back after showing, since the window manager may place the window somewhere other
        // than the requested 100, 100.
        const QPoint start = m.win->pos();
        CStatsDlg *b = m.b;
        const QPoint at(300, y);
        QMouseEvent press(QEvent::MouseButtonPress, at, b->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Sent directly to the body. A real click at 300, 27 would hit the list that lies over
        // this point, as its frame covers x from 205 and y from 25.
        QApplication::sendEvent(b, &press);
        const QPoint to = at + QPoint(15, 10);
        // For a move event Qt expects no single button but the set of buttons held, hence NoButton
        // followed by LeftButton.
        QMouseEvent move(QEvent::MouseMove, to, b->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(b, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, to, b->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(b, &release);
        // The window follows the pointer by the same distance, 15 right and 10 down, when the
        // press was above y = 28. From 28 on it stays put.
        QCOMPARE(m.win->pos(), moves ? start + QPoint(15, 10) : start);
        // Release has to end the drag, and a press outside the strip must not have left one
        // running.
        QVERIFY(!b->dragging);
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so the generated
// meta-object code has to be included after it. QtTest finds the private slots through that code.
ZT_TEST_WIDGETS_MAIN(TestStatsManager)
#include "tst_statsmanager.moc"
