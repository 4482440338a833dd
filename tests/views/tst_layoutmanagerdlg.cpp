/*
 * Drives the layout manager dialog as a user would and compares three places that must agree: the
 * tiles in the area columns, the dialog's working copies, and the document behind them. Fixture
 * builds a document and opens the dialog on it; the tests then click, drag or call slots and read
 * the result back. Edits of layouts and area settings stay in the working copies until "Ok", while
 * "Hide Empty Fields" reaches the document at once and is taken back on destruction. Drags and
 * modal boxes are answered by installed handlers, so a test has to install its answer before
 * triggering the action.
 */
#include <QtTest>

#include "../reports/FieldChipScene.h"
#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "AweasomeSpinBox.h"
#include "CColorDialog.h"
#include "CLMContainer.h"
#include "CLMContainerWidget.h"
#include "CLMItem.h"
#include "CLayoutManagerDlg.h"
#include "CLayoutManagerDlgWin.h"
#include "CTemplatesSubSetting.h"
#include "DocumentEnv.h"
#include "ItemPageFixture.h"
#include "PreviewLayouts.h"
#include "ScriptedBoxes.h"
#include "ZtTestEnvironment.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace {

using D = CDataFile;
using Dlg = CLayoutManagerDlg;

// The fixture's entry with a value colour of its own, to see it carried through.
D::layoutItem entry(const QString &key, int area)
{
    // The colour set below reappears as "#000080", the name of Qt::darkBlue, in the test that
    // cancels the colour dialog, so changing it here means changing that expectation too.
    D::layoutItem e = ItemPageFixture::entry(key, area);
    e.valueColor = Qt::darkBlue;
    return e;
}

// The default argument is the same "default" that the dialog stores for a layout whose template
// file cannot be found, so a layout built without a template starts out with a valid one.
D::layoutType layout(const QString &name, QList<D::layoutItem> fields, const QString &templ = "default")
{
    D::layoutType l;
    l.name = name;
    l.fields = std::move(fields);
    l.templateName = templ;
    return l;
}

// Builds the property key of one area of one layout under one template: ("Stamps", "card.html",
// "left") gives "item_preview[,]Stamps[,]card.html[,]left". The template is part of the key, so a
// layout can have separate area settings for each template it was shown with.
QString settingKey(const QString &layoutName, const QString &templ, const QString &area)
{
    return QStringLiteral("item_preview[,]") + layoutName + "[,]" + templ + "[,]" + area;
}

// One collection with four fields and three layouts; two preview templates in the user's
// template folder.
struct Fixture
{
    // Declared before the window because members are destroyed in reverse order: the window is
    // given pointers to this document and these settings, and must be gone before they are.
    DocumentEnv env;
    std::unique_ptr<CLayoutManagerDlgWin> win;
    Dlg *dlg = nullptr;
    // Every layout the dialog sent to the preview, copied when sent.
    QList<D::layoutType> previewed;

    // Builds only the document and the files. The dialog is created later by open(), which lets a
    // test change layouts or properties first and have the dialog start from them.
    Fixture()
    {
        // The position in this list is the field index a tile carries: "notes" is the fourth
        // entry, so its tile has fieldIndex 3. The four types differ so that the editors that
        // depend on the type can be tested with both an image list and other fields.
        const QList<QPair<QString, int>> fields{{"title", D::FT_STRING},
                                                {"photos", D::FT_IMAGELIST},
                                                {"year", D::FT_INTEGER},
                                                {"notes", D::FT_TEXT}};
        for (const auto &f : fields) {
            D::sheaderdata h;
            h.key = f.first;
            h.type = f.second;
            // Key and caption differ only in the first letter, "title" and "Title". Tiles are
            // compared by caption and stored entries by key, so a mix-up of the two shows in the
            // expected lists.
            h.caption = f.first.left(1).toUpper() + f.first.mid(1);
            env.doc.doc.docHeader.append(h);
        }
        env.doc.updateDocumentState();
        // The three layouts use different areas, so a tile left over from the previous layout is
        // noticed after a switch. The entries of the first one are deliberately not in ascending
        // order of area: the dialog writes them back sorted by area number, which the drag tests
        // rely on.
        env.doc.decodedLayouts = {
            layout("Default", {entry("title", Dlg::areaHeader), entry("photos", Dlg::areaCenter),
                               entry("year", Dlg::areaLeft), entry("notes", Dlg::areaLeft)}),
            layout("Stamps", {entry("year", Dlg::areaCenter)}, "card.html"),
            layout("Coins", {entry("title", Dlg::areaRight)}),
        };
        const QString folder = env.settings.localDataPath() + "/OrvaneZT/templatePreview3.znt/";
        // QFile::open() creates the file but not its folder, so the path has to exist before the
        // loop writes the templates.
        QDir().mkpath(folder);
        // No layout names "wide.html", which leaves it free as the target of the template change
        // test. Together with the default entry, the two files make the three entries of the
        // template box.
        for (const char *name : {"card.html", "wide.html"}) {
            QFile file(folder + name);
            file.open(QIODevice::WriteOnly);
            file.write("<html>%%POS0%%</html>");
        }
    }

    // `current` is stored in the document before the dialog is constructed, since the dialog takes
    // its starting row from there. The returned pointer belongs to the window and is valid only
    // until close() or the next open().
    Dlg *open(quint32 current = 0)
    {
        env.doc.doc.currentLayout = current;
        win.reset(new CLayoutManagerDlgWin(&env.doc, &env.settings));
        dlg = win->body;
        // Connected after construction, so a preview sent from the constructor is not recorded.
        // The layout is copied because the signal hands over a pointer whose target may change
        // with the next edit. Tests that count previews clear the list just before the step they
        // measure.
        QObject::connect(dlg, &Dlg::previewData, [this](const D::layoutType *l) { previewed.append(*l); });
        win->show();
        return dlg;
    }

    // The dialog closes; its destruction is what gives back an unsaved "Hide Empty Fields".
    void close()
    {
        win.reset();
        dlg = nullptr;
    }

    QStringList tiles(int area) const { return captions(dlg->areas.at(area)->content); }
    // The pointer is good only as long as the tile lives: switching layouts and moving a tile to
    // another column both destroy it. Tests that look at a tile after such a step hold it in a
    // QPointer.
    CLMItem *tile(int area, int row) const { return dlg->areas.at(area)->content->tile(row); }

    QStringList rows() const
    {
        QStringList names;
        for (int i = 0; i < dlg->layoutList->count(); ++i)
            names << dlg->layoutList->item(i)->text();
        return names;
    }

    // (area, key) of every entry of the working layout at `row`.
    QStringList entries(int row) const
    {
        QStringList out;
        // Reads the working copy rather than the columns, so a test can tell whether a change seen
        // on screen also reached the data that "Ok" would store. An entry for "photos" in the
        // centre reads "0:photos".
        for (const D::layoutItem &e : dlg->workingLayouts.at(row).fields)
            out << QString::number(e.area) + ':' + e.key;
        return out;
    }
};

} // namespace

class TestLayoutManagerDlg : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each test function and each data row, even when a failed check has returned
    // early, so a drag handler cannot stay installed for the next test.
    void cleanup() { DragSeam::install({}); }

    void openingShowsTheStoredLayout_data()
    {
        QTest::addColumn<quint32>("current");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("center");
        QTest::newRow("second layout") << quint32(1) << 1 << QStringList{"Year"};
        // With three layouts the valid rows are 0 to 2, so 3 is the first one past the end. The
        // next row uses the largest quint32, which turns into -1 when converted to int and would
        // slip through a check made only against the upper end. Both fall back to row 0.
        QTest::newRow("past the list") << quint32(3) << 0 << QStringList{"Photos"};
        QTest::newRow("far past the list") << quint32(0xFFFFFFFF) << 0 << QStringList{"Photos"};
    }
    void openingShowsTheStoredLayout()
    {
        QFETCH(quint32, current);
        QFETCH(int, row);
        QFETCH(QStringList, center);
        Fixture f;
        f.open(current);
        QCOMPARE(f.rows(), (QStringList{"Default", "Stamps", "Coins"}));
        QCOMPARE(f.dlg->layoutList->currentRow(), row);
        QCOMPARE(f.tiles(Dlg::areaCenter), center);
        QCOMPARE(f.win->size(), QSize(800, 590));
        // Equal minimum and maximum sizes are what make the window impossible to resize.
        QCOMPARE(f.win->minimumSize(), f.win->maximumSize());
    }

    void everyAreaShowsItsTiles()
    {
        Fixture f;
        f.open();
        QCOMPARE(f.tiles(Dlg::areaHeader), QStringList{"Title"});
        QCOMPARE(f.tiles(Dlg::areaLeft), (QStringList{"Year", "Notes"}));
        QCOMPARE(f.tiles(Dlg::areaCenter), QStringList{"Photos"});
        for (int area : {Dlg::areaRight, Dlg::areaBottom, Dlg::areaHeaderR})
            QVERIFY(f.tiles(area).isEmpty());
        CLMItem *notes = f.tile(Dlg::areaLeft, 1);
        QCOMPARE(notes->fieldIndex, 3);
        QCOMPARE(notes->valueColor, QColor(Qt::darkBlue));
        QCOMPARE(notes->size(), QSize(150, 22));
        // Rows are 24 pixels high with the tile 4 pixels below the top of its row, so the second
        // tile rests at 1 * 24 + 4 = 28. The check reads the target and not the current position,
        // because a tile may still be gliding there.
        QCOMPARE(notes->targetY(), 28);
        QVERIFY(f.dlg->deleteButton->isEnabled() == false);
    }

    void switchingLayoutsReplacesTheTiles()
    {
        Fixture f;
        f.open();
        QPointer<CLMItem> old = f.tile(Dlg::areaHeader, 0);
        f.dlg->OnItemSelected(old);
        QCOMPARE(f.dlg->selectedTile, old.data());
        f.dlg->layoutList->setCurrentRow(2);
        // The QPointer turns null only when the tile is really destroyed. No event loop runs
        // between the row change and this check, so the old tiles have to be deleted directly, and
        // the selection has to be cleared along with them or it would point at freed memory.
        QVERIFY(old.isNull());
        QVERIFY(!f.dlg->selectedTile);
        QCOMPARE(f.tiles(Dlg::areaRight), QStringList{"Title"});
        QVERIFY(f.tiles(Dlg::areaHeader).isEmpty());
        QVERIFY(f.dlg->deleteButton->isEnabled());
        QCOMPARE(f.previewed.last().name, QStringLiteral("Coins"));
    }

    void unknownEntriesAreDroppedAndTheTemplateFallsBack()
    {
        Fixture f;
        D::layoutItem bad = entry("year", Dlg::areaCenter);
        bad.area = 9;
        // Three of the four entries must disappear: "gone" names no field of the document, and the
        // areas 9 and -1 do not exist. Only "notes" in the bottom area is kept, which leaves
        // "2:notes" in the working layout. The clean-up happens on opening, without an edit by the
        // user.
        f.env.doc.decodedLayouts[1] = layout("Stamps", {entry("gone", Dlg::areaCenter), bad, entry("notes", Dlg::areaBottom),
                                                        entry("year", -1)},
                                             "missing.html");
        f.open(1);
        QCOMPARE(f.tiles(Dlg::areaBottom), QStringList{"Notes"});
        QCOMPARE(f.tiles(Dlg::areaCenter), QStringList());
        QCOMPARE(f.dlg->templateBox->currentIndex(), 0);
        QCOMPARE(f.entries(1), QStringList{"2:notes"});
        QCOMPARE(f.dlg->workingLayouts.at(1).templateName, QStringLiteral("default"));
    }

    void aTileTakenAwayByAnotherProgramLeavesNoSelection()
    {
        Fixture f;
        f.open();
        QPointer<CLMItem> year = f.tile(Dlg::areaLeft, 0);
        f.dlg->OnItemSelected(year);
        QCOMPARE(f.dlg->selectedTile, year.data());
        // The drag ends as a move with no drop in any column, as when another program took it.
        {
            // Answers the drag with MoveAction but sends no drop event to a column. The source
            // column must take the action at its word and delete its tile, although no new one was
            // made anywhere.
            PlayedDrags played([](QDrag *, Qt::DropActions) { return Qt::MoveAction; });
            pullChip(year, QApplication::startDragDistance());
        }
        QVERIFY(year.isNull());
        QVERIFY(!f.dlg->selectedTile);
        QVERIFY(!f.dlg->titleFontButton->isEnabled());
        // The list shows two effects: "year" is gone, and the rest is written back by ascending
        // area number. "title" came first in the stored layout but now stands last, because the
        // header is area 4.
        QCOMPARE(f.entries(0), (QStringList{"0:photos", "3:notes", "4:title"}));
        f.dlg->slotHiddenTitle(true); // nothing left to change
        QCOMPARE(f.entries(0), (QStringList{"0:photos", "3:notes", "4:title"}));
    }

    // Return and Enter do not close it; Escape closes it as the window's close button does,
    // leaving the body's result as it was.
    void keysAndClosing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("escape") << int(Qt::Key_Escape) << true;
        QTest::newRow("return") << int(Qt::Key_Return) << false;
        QTest::newRow("enter") << int(Qt::Key_Enter) << false;
    }
    void keysAndClosing()
    {
        QFETCH(int, key);
        QFETCH(bool, closes);
        Fixture f;
        f.open();
        // The key goes to the window and not to the body inside it. The result is 0 in all three
        // rows, so a close by Escape counts as a cancel.
        QTest::keyClick(f.win.get(), Qt::Key(key));
        QCOMPARE(f.win->isVisible(), !closes);
        QCOMPARE(f.dlg->result, 0);
    }

    void theFirstRowIsNeverDeleted()
    {
        Fixture f;
        f.open();
        QVERIFY(!f.dlg->deleteButton->isEnabled());
        // Calls the slot directly, since a click on a disabled button does nothing. This checks
        // that the slot itself refuses row 0 and does not depend on the button being disabled.
        f.dlg->slotDelSetting();
        QCOMPARE(f.rows(), (QStringList{"Default", "Stamps", "Coins"}));
        QCOMPARE(f.dlg->workingLayouts.size(), 3);
    }

    void deletingSelectsTheSameOrTheLastRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("area");
        QTest::addColumn<QStringList>("tiles");
        // Removing row 2 of 3 leaves no row 2, so the selection moves to the new last row, 1.
        // Removing row 1 keeps the selection at 1, where "Coins" has moved up, and the tiles must
        // follow although the row number stays the same.
        QTest::newRow("the last row") << 2 << QStringList{"Default", "Stamps"} << 1 << int(Dlg::areaCenter)
                                      << QStringList{"Year"};
        QTest::newRow("a middle row") << 1 << QStringList{"Default", "Coins"} << 1 << int(Dlg::areaRight)
                                      << QStringList{"Title"};
    }
    void deletingSelectsTheSameOrTheLastRow()
    {
        QFETCH(int, row);
        QFETCH(QStringList, rows);
        QFETCH(int, selected);
        QFETCH(int, area);
        QFETCH(QStringList, tiles);
        Fixture f;
        const QString deleted = f.env.doc.decodedLayouts.at(row).name;
        // Both properties are inserted before open(), because the dialog works on a copy. "Stamps"
        // uses "card.html" while its key here names "default": deleting a layout has to drop its
        // settings for every template, not only for the current one.
        f.env.doc.doc.props.insert(settingKey(deleted, "default", "left"), "50%[,]false[|]#ff0000[,]false");
        f.env.doc.doc.props.insert(settingKey("Default", "default", "left"), "60px[,]false[|]#00ff00[,]false");
        f.open(row);

        f.dlg->deleteButton->click();

        QCOMPARE(f.rows(), rows);
        QCOMPARE(f.dlg->layoutList->currentRow(), selected);
        QCOMPARE(f.tiles(area), tiles);
        QCOMPARE(f.previewed.last().name, rows.at(selected));
        QVERIFY(!f.dlg->workingProps.contains(settingKey(deleted, "default", "left")));
        QVERIFY(f.dlg->workingProps.contains(settingKey("Default", "default", "left")));
        QVERIFY(f.env.doc.doc.props.contains(settingKey(deleted, "default", "left"))); // until "Ok"

        // The list is connected again: another row shows its layout.
        f.dlg->layoutList->setCurrentRow(0);
        // Row 0 holds a title in the header and neither of the remaining layouts does, so this
        // passes only if the row change really rebuilt the columns.
        QCOMPARE(f.tiles(Dlg::areaHeader), QStringList{"Title"});
    }

    void newLayoutNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // "" accepted
        QTest::addColumn<QString>("stored");
        const QString forbidden = "The characters \"&, #, |\" and \"default\" are forbidden!";
        // The name is simplified before it is stored: the ends are trimmed and each run of spaces
        // or tabs becomes a single space. The duplicate check also uses the simplified name, which
        // is why " Coins " is refused further down. It ignores case as well, so "sTAMPS" collides
        // with "Stamps".
        QTest::newRow("spaces trimmed and simplified") << "  My   new\tlayout " << "" << "My new layout";
        QTest::newRow("empty") << "" << "Wrong name!" << "";
        QTest::newRow("blank") << "   " << "Wrong name!" << "";
        QTest::newRow("ampersand") << "a&b" << forbidden << "";
        QTest::newRow("hash") << "a#b" << forbidden << "";
        QTest::newRow("bar") << "a|b" << forbidden << "";
        QTest::newRow("default in any case") << "My DeFaUlT one" << forbidden << "";
        QTest::newRow("taken in another case") << "sTAMPS" << "Name is occupied!" << "";
        QTest::newRow("taken after simplifying") << " Coins " << "Name is occupied!" << "";
    }
    void newLayoutNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);
        Fixture f;
        f.open(1);
        const QString box = QStringLiteral("newSettingName|New setting|Enter new setting name|");
        {
            // Only one answer is scripted. An accepted name uses it up and no further box appears;
            // a refused one leads to a message and a second question, which is then cancelled, so
            // the loop of question and refusal ends.
            ScriptedBoxes boxes({{0, typed}}); // then cancelled
            f.dlg->newButton->click();
            if (refusal.isEmpty())
                QCOMPARE(boxes.asked, QStringList{box});
            else // refused: told, then asked again with the text as typed
                QCOMPARE(boxes.asked, (QStringList{box, "info|Error|" + refusal, box + typed}));
        }
        QStringList rows{"Default", "Stamps", "Coins"};
        if (!stored.isEmpty())
            rows << stored;
        QCOMPARE(f.rows(), rows);
        QCOMPARE(f.dlg->workingLayouts.size(), rows.size());
        // Row 1 was current before the question and stays current, whether the name was accepted
        // or not: a new layout is appended but not selected.
        QCOMPARE(f.dlg->layoutList->currentRow(), 1);
    }

    void aCopyKeepsItsTemplateButNoAreaSettings()
    {
        Fixture f;
        f.env.doc.doc.props.insert(settingKey("Stamps", "card.html", "left"), "50%[,]false[|]#ff0000[,]false");
        // Left behind by a layout of that name deleted earlier: must not come back.
        f.env.doc.doc.props.insert(settingKey("Copy", "card.html", "left"), "70%[,]false[|]#0000ff[,]false");
        f.open(1);
        {
            ScriptedBoxes boxes({{0, "Copy"}});
            f.dlg->slotAddSetting();
        }
        const D::layoutType &copy = f.dlg->workingLayouts.last();
        QCOMPARE(copy.name, QStringLiteral("Copy"));
        QCOMPARE(copy.templateName, QStringLiteral("card.html"));
        // Row 3 is the new layout and row 1 the one that was current when it was made, so fields
        // and template are copied from the current layout and not from the first.
        QCOMPARE(f.entries(3), f.entries(1));
        QVERIFY(f.dlg->workingProps.contains(settingKey("Stamps", "card.html", "left")));
        // Checks by prefix, so settings for any template and area of "Copy" are caught. Those of
        // "Stamps" must not be copied, and the stale ones under the new name must be removed when
        // the layout is created.
        for (const QString &key : f.dlg->workingProps.keys())
            QVERIFY2(!key.startsWith("item_preview[,]Copy[,]"), qPrintable(key));
    }

    void aTileMovedFromLeftToHeaderIsStoredAfterTheLowerAreas()
    {
        Fixture f;
        f.open();
        f.previewed.clear();
        CLMItem *year = f.tile(Dlg::areaLeft, 0);
        // The header has one tile, in the row from 0 to 24. A drop at y = 60 lies below it, so the
        // tile is appended and "Year" comes after "Title".
        QCOMPARE(dragChip(year, f.dlg->areas.at(Dlg::areaHeader)->content, QPoint(40, 60)), Qt::MoveAction);

        QCOMPARE(f.tiles(Dlg::areaHeader), (QStringList{"Title", "Year"}));
        QCOMPARE(f.tiles(Dlg::areaLeft), QStringList{"Notes"});
        const QStringList expected{"0:photos", "3:notes", "4:title", "4:year"};
        QCOMPARE(f.entries(0), expected);
        // One drag gives one preview, although two columns change: the end of the move is reported
        // by the column it started from.
        QCOMPARE(f.previewed.size(), 1);
        QVERIFY(!f.dlg->selectedTile);

        f.dlg->okButton->click();
        QCOMPARE(f.dlg->result, 1);
        QList<D::layoutType> stored;
        // Parses the lines that "Ok" wrote into the document instead of reading the dialog's own
        // list, so the text form is checked too. The colour of the moved tile shows that members
        // other than area and key survive both the drag and the storing.
        QVERIFY(parseLayoutLines(&f.env.doc, stored));
        QCOMPARE(stored.size(), 3);
        QStringList storedEntries;
        for (const D::layoutItem &e : stored.at(0).fields)
            storedEntries << QString::number(e.area) + ':' + e.key;
        QCOMPARE(storedEntries, expected);
        QCOMPARE(stored.at(0).fields.at(3).valueColor, QColor(Qt::darkBlue));
    }

    void okStoresLayoutsPropertiesAndTheRow()
    {
        Fixture f;
        f.open(2);
        // Takes the place of the user in the area dialog: it fills in a fixed width of 40, picks
        // the second unit, which is stored as "%", and accepts. The result has to be set by hand
        // because no real modal loop runs to return one.
        ModalSeam::Handler previous = ModalSeam::install([](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            if (auto *area = qobject_cast<CTemplatesSubSetting *>(r.dialog)) {
                area->widthAuto->setChecked(false);
                area->widthBox->setValue(40);
                area->unitBox->setCurrentIndex(1);
                area->OnOk();
                a.result = QDialog::Accepted;
            }
            return a;
        });
        f.dlg->headerButton->click();
        // Put back before the first check, because a failing QCOMPARE returns from the function at
        // once and would leave the handler installed for later tests.
        ModalSeam::install(previous);
        const QString key = settingKey("Coins", "default", "header");
        QCOMPARE(f.dlg->workingProps.value(key), QStringLiteral("40%[,]false[|]#000000[,]true"));
        QVERIFY(!f.env.doc.doc.props.contains(key));

        f.dlg->okButton->click();
        QCOMPARE(f.env.doc.doc.props.value(key), QStringLiteral("40%[,]false[|]#000000[,]true"));
        QCOMPARE(f.env.doc.doc.currentLayout, quint32(2));
        QVERIFY(!f.env.doc.doc.layouts.isEmpty());
    }

    void cancelStoresNothing()
    {
        Fixture f;
        // The dialog reads decodedLayouts, so this line of text is never parsed here. It serves as
        // a marker: any write of the layouts on the way out would replace it.
        f.env.doc.doc.layouts = QStringList{"untouched"};
        f.open(1);
        f.dlg->layoutList->setCurrentRow(2);
        {
            ScriptedBoxes boxes({{0, "Other"}});
            f.dlg->slotAddSetting();
        }
        f.dlg->cancelButton->click();
        QCOMPARE(f.dlg->result, 0);
        QCOMPARE(f.env.doc.doc.layouts, QStringList{"untouched"});
        // The document opened on row 1 and the user moved to row 2. The current row also counts as
        // an edit that is stored only by "Ok".
        QCOMPARE(f.env.doc.doc.currentLayout, quint32(1));
    }

    void hideEmptyFieldsGoesBackWithoutOk_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancel") << false;
        QTest::newRow("ok") << true;
    }
    void hideEmptyFieldsGoesBackWithoutOk()
    {
        QFETCH(bool, ok);
        Fixture f;
        f.open();
        f.previewed.clear();
        f.dlg->hideEmptyBox->click();
        QVERIFY(f.env.doc.headerFlag); // the preview reads it from the document at once
        QCOMPARE(f.previewed.size(), 1);
        (ok ? f.dlg->okButton : f.dlg->cancelButton)->click();
        // The flag is given back by the destructor and not by the cancel button, so the window has
        // to be destroyed before the document is checked. After "Ok" the same destruction must
        // leave the new value alone.
        f.close();
        QCOMPARE(f.env.doc.headerFlag, ok);
    }

    void aTemplateChangePreviewsAtOnce()
    {
        Fixture f;
        f.open(1);
        QCOMPARE(f.dlg->templateBox->currentData().toString(), QStringLiteral("card.html"));
        QCOMPARE(f.dlg->templateBox->count(), 3);
        // The box shows the file name without its extension and keeps the full name as item data.
        // Layouts store the data, so entries are looked up with findData() and not by their text.
        QCOMPARE(f.dlg->templateBox->itemText(1), QStringLiteral("card"));
        f.previewed.clear();
        f.dlg->templateBox->setCurrentIndex(f.dlg->templateBox->findData("wide.html"));
        QCOMPARE(f.previewed.size(), 1);
        QCOMPARE(f.previewed.at(0).templateName, QStringLiteral("wide.html"));
        QCOMPARE(f.previewed.at(0).fields.size(), 1);
        QCOMPARE(f.dlg->workingLayouts.at(1).templateName, QStringLiteral("wide.html"));
    }

    void imageNameBoxOnlyForImageLists_data()
    {
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("shown");
        // The last column is the index the image name box shows: 2 for the photos tile, and 0 for
        // a field of another type, where the box is disabled as well.
        QTest::newRow("image list") << int(Dlg::areaCenter) << 0 << true << 2;
        QTest::newRow("text") << int(Dlg::areaHeader) << 0 << false << 0;
        QTest::newRow("integer") << int(Dlg::areaLeft) << 0 << false << 0;
        QTest::newRow("long text") << int(Dlg::areaLeft) << 1 << false << 0;
    }
    void imageNameBoxOnlyForImageLists()
    {
        QFETCH(int, area);
        QFETCH(int, row);
        QFETCH(bool, enabled);
        QFETCH(int, shown);
        Fixture f;
        f.open();
        QVERIFY(!f.dlg->imageNameBox->isEnabled());
        QVERIFY(!f.dlg->titleFontButton->isEnabled());
        f.dlg->OnItemSelected(f.tile(area, row));
        QVERIFY(f.dlg->titleFontButton->isEnabled());
        QCOMPARE(f.dlg->imageNameBox->isEnabled(), enabled);
        QCOMPARE(f.dlg->imageNameBox->currentIndex(), shown);
        QCOMPARE(f.dlg->alignBox->currentIndex(), 1);
        QVERIFY(!f.dlg->sampleLabel->text().isEmpty());
        // A null tile means nothing is selected. The editors must be disabled and the sample
        // emptied, or they would still seem to act on the previous tile.
        f.dlg->OnItemSelected(nullptr);
        QVERIFY(!f.dlg->imageNameBox->isEnabled());
        QVERIFY(f.dlg->sampleLabel->text().isEmpty());
    }

    // The first word of `editor` picks the control, the rest is its argument: "align 3" sets index
    // 3 of the alignment box, and "titleColor #123456" clicks the button and lets the handler
    // choose that colour. `member` names the entry of the stored layout, so the separator box is
    // checked through namePosition.
    void editorsChangeTheSelectedTile_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("value");
        QTest::newRow("separator below") << "separator 2" << "namePosition" << "below";
        QTest::newRow("alignment center") << "align 3" << "alignment" << "center";
        QTest::newRow("image name top") << "imageName 1" << "imageNamePosition" << "top";
        QTest::newRow("caption hidden") << "titleHidden" << "titleVisible" << "false";
        QTest::newRow("value hidden") << "valueHidden" << "valueVisible" << "false";
        QTest::newRow("caption colour") << "titleColor #123456" << "titleColor" << "#123456";
        QTest::newRow("value colour cancelled") << "valueColor cancel" << "valueColor" << "#000080";
    }
    void editorsChangeTheSelectedTile()
    {
        QFETCH(QString, editor);
        QFETCH(QString, member);
        QFETCH(QString, value);
        Fixture f;
        f.open();
        f.dlg->OnItemSelected(f.tile(Dlg::areaCenter, 0));
        f.previewed.clear();
        const QString verb = editor.section(' ', 0, 0);
        const QString arg = editor.section(' ', 1);
        ModalSeam::Handler previous = ModalSeam::install([arg](const ModalSeam::Request &r) {
            ModalSeam::Answer a;
            a.answered = true;
            if (auto *colours = qobject_cast<CColorDialog *>(r.dialog)) {
                // Cancelling has to leave the colour from entry() in place, hence the expected
                // "#000080".
                if (arg == "cancel") {
                    colours->slotCancel();
                } else {
                    colours->slotSetColor(QColor(arg));
                    colours->slotOk();
                }
            }
            return a;
        });
        if (verb == "separator")
            f.dlg->separatorBox->setCurrentIndex(arg.toInt());
        else if (verb == "align")
            f.dlg->alignBox->setCurrentIndex(arg.toInt());
        else if (verb == "imageName")
            f.dlg->imageNameBox->setCurrentIndex(arg.toInt());
        else if (verb == "titleHidden")
            f.dlg->titleHiddenBox->click();
        else if (verb == "valueHidden")
            f.dlg->valueHiddenBox->click();
        else if (verb == "titleColor")
            f.dlg->titleColorButton->click();
        else if (verb == "valueColor")
            f.dlg->valueColorButton->click();
        ModalSeam::install(previous);

        // Each row must give one preview, including the cancelled colour, so the preview is sent
        // after the colour dialog closes whatever its outcome.
        QCOMPARE(f.previewed.size(), 1);
        // Index 0 is the photos tile although "title" came first in the stored layout: an edit
        // rebuilds the list by area number, and the centre is area 0.
        const D::layoutItem &e = f.previewed.last().fields.at(0);
        QCOMPARE(e.key, QStringLiteral("photos"));
        const QMap<QString, QString> members{{"namePosition", e.namePosition},
                                             {"alignment", e.alignment},
                                             {"imageNamePosition", e.imageNamePosition},
                                             {"titleVisible", e.titleVisible ? "true" : "false"},
                                             {"valueVisible", e.valueVisible ? "true" : "false"},
                                             {"titleColor", e.titleColor.name()},
                                             {"valueColor", e.valueColor.name()}};
        QCOMPARE(members.value(member), value);
        QCOMPARE(f.dlg->selectedTile, f.tile(Dlg::areaCenter, 0)); // still selected
    }
};

ZT_TEST_WIDGETS_MAIN(TestLayoutManagerDlg)
#include "tst_layoutmanagerdlg.moc"
