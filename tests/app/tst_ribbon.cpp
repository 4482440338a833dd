/*
 * Builds the ribbon widget afresh in each test, over one shared document, and checks it from the
 * outside: where the controls sit, what they show, how they are coloured, and how the menus and
 * the two sort lists behave. Data tables name a control by a plain string, and one lookup turns
 * that string into the placed widget, its command button or its drop-down list. Qt Test creates
 * the document before the first test and releases it after the last. Since no ribbon outlives its
 * test, changed colours, widths and entries do not carry over; the document and the loaded
 * language are the state the tests share.
 */
#include <QtTest>

#include "../widgets/LanguageFileWriter.h"
#include "AweasomeAction.h"
#include "AweasomeDoubleButtonVertical.h"
#include "AweasomeDoubleButtonVertical_PopupMenu.h"
#include "AweasomeDropDownComboBox.h"
#include "AweasomeDropDownList.h"
#include "AweasomeFastSearch.h"
#include "AweasomeLabel.h"
#include "AweasomeLineEdit.h"
#include "AweasomeMenuActionWidget.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CTab.h"
#include "DocumentFixture.h"
#include "EmptySpace.h"
#include "Translation.h"
#include "ZtTestEnvironment.h"

#include <QLabel>
#include <QLayout>
#include <QStyle>

#include <memory>

namespace {

// Expected for both glyph and caption of a disabled button, before and after a command colour is
// set.
const QColor kDisabled(171, 171, 171);
const QColor kHoverBackground(QStringLiteral("#e8e8e8"));
// Searched for as a literal piece of a button's style sheet, so spacing and the percent value must
// match the sheet character for character.
const char kPadding[] = "padding-bottom: 12%";

// What the table names a control by, and where the ribbon keeps it.
struct Control
{
    // Null only when the name is not in the lookup table; controls() relies on that to catch a row
    // whose name has no widget.
    QWidget *placed = nullptr;              // what the page's layout holds
    AweasomePushButton *button = nullptr;   // the command button, for buttons and double buttons
    AweasomeDropDownList *list = nullptr;   // for drop-down lists
};

// Rebuilds the whole map on each call, so the pointers belong to the ribbon passed in and stay
// valid only as long as it lives. A name that is not in the map yields a default Control with
// three null pointers. Names must match the data tags in controls_data() exactly, including case
// and punctuation, as in "Currency, Date".
Control control(const CTab &r, const QString &name)
{
    // A single button is its own placed widget, while a double button is placed as a container and
    // its command button is reached separately. That is why "Edit" has the same pointer in both
    // fields and "List" has two different ones.
    auto button = [](AweasomePushButton *b) { return Control{b, b, nullptr}; };
    auto pair = [](QWidget *d, AweasomePushButton *b) { return Control{d, b, nullptr}; };
    auto list = [](AweasomeDropDownList *l) { return Control{l, nullptr, l}; };
    const QMap<QString, Control> all{
        {"List", pair(r.listDoubleButton(), r.listButton())},
        {"Cards", pair(r.cardsDoubleButton(), r.cardsButton())},
        {"Details", pair(r.detailsDoubleButton(), r.detailsButton())},
        {"Edit", button(r.editButton())},
        {"Statistic", pair(r.statisticDoubleButton(), r.statisticButton())},
        {"Refresh", button(r.refreshButton())},
        {"Filter", button(r.filterButton())},
        {"TAGs", button(r.tagsButton())},
        {"sort panel", Control{r.sortPanel(), nullptr, nullptr}},
        {"search box", Control{r.searchBox(), nullptr, nullptr}},
        {"Save As", list(r.saveAsDropDown())},
        {"Report", list(r.reportDropDown())},
        {"Print", button(r.printButton())},
        {"Import", list(r.importDropDown())},
        {"Export", list(r.exportDropDown())},
        {"Default Values", button(r.defaultValuesButton())},
        {"Edit Template", button(r.editTemplateButton())},
        {"DB Settings", button(r.dbSettingsButton())},
        {"Files in database", button(r.filesInDatabaseButton())},
        {"Currency, Date", button(r.currencyDateButton())},
        {"Calculate", button(r.calculateButton())},
        {"Replace", button(r.replaceButton())},
        {"Refresh DB", button(r.refreshDbButton())},
        {"Trash", button(r.trashButton())},
        {"Preferences", button(r.preferencesButton())},
        {"Style", list(r.styleDropDown())},
        {"Password", button(r.passwordButton())},
        {"Backup", button(r.backupButton())},
        {"Backup Manager", button(r.backupManagerButton())},
        {"Update Scripts", button(r.updateScriptsButton())},
        {"Check for updates", button(r.checkForUpdatesButton())},
        {"Layout", list(r.layoutDropDown())},
        {"User Guide", button(r.userGuideButton())},
        {"About", button(r.aboutButton())},
        {"Contact Us", button(r.contactUsButton())},
        {"Feature Request", button(r.featureRequestButton())},
        {"Bug Report", button(r.bugReportButton())},
    };
    return all.value(name);
}

// Returns null for a name that is not a drop-down list, such as "Print". Callers use the result
// without a check, so pass only the six list names: Save As, Report, Import, Export, Style and
// Layout.
AweasomeDropDownList *dropDown(const CTab &r, const QString &name)
{
    return control(r, name).list;
}

// Walks from the action to its menu widget and on to the icon label, and gives -1 when a link is
// missing. An entry without an icon then fails as a glyph mismatch instead of crashing the test.
int glyphOf(AweasomeAction *a)
{
    return a && a->menuWidget() && a->menuWidget()->iconLabel() ? a->menuWidget()->iconLabel()->glyph() : -1;
}

// The text colour a style sheet gives the button in its present state.
QColor shownTextColour(AweasomePushButton *b)
{
    // Polishing again makes the style work out its rules for the state the button is in now.
    // Without it, a colour read straight after setEnabled(false) could still be the one from the
    // enabled state. The palette group is then picked by the same state, as Active and Disabled
    // hold separate colours.
    b->style()->unpolish(b);
    b->style()->polish(b);
    return b->palette().color(b->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
}

} // namespace

// Holds what outlives a single test: the temporary directory for language files and the document.
// The ribbons are local to the test functions, so they are destroyed before cleanupTestCase()
// releases the document they were built on.
class TestRibbon : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<DocumentFixture> m_fixture;

    // The ribbon has no parent widget and is never shown by the tests that use this, so they must
    // ask for isHidden() rather than isVisible(). The caller owns it, and pointers taken from it
    // end with the caller's scope.
    std::unique_ptr<CTab> makeRibbon() { return std::make_unique<CTab>(m_fixture->document()); }

    // Writes the pairs under one fixed file name, so a second call replaces the first file. It has
    // to return void because QVERIFY leaves the function with a plain return on failure; that
    // return ends this helper, not the test that called it. Call it before makeRibbon() so that
    // the ribbon is built with the translation loaded.
    void loadLanguage(const QString &pairs)
    {
        QVERIFY(LanguageFileWriter::loadPairs(m_dir.filePath(QStringLiteral("test.lng")), pairs));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = std::make_unique<DocumentFixture>();
    }
    void cleanupTestCase() { m_fixture.reset(); }
    // Qt Test runs this after each test function and after each data row. It names a file that no
    // test here writes, while loadLanguage() uses test.lng. The caption tables are in English, so
    // a translation loaded by one test must not stay in force for the next.
    void cleanup() { loadLanguageFile(m_dir.filePath(QStringLiteral("missing.lng"))); }

    void controls_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("place");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("glyph");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<int>("width"); // -1: as the caption makes it

        // The row name does double duty: Qt Test prints it, and controls() feeds it back into the
        // lookup as the control's name. Renaming a row therefore means renaming the key in
        // control() as well. Leaving out the last argument gives width -1, which skips the width
        // check.
        auto row = [](const char *name, int page, int place, const QString &caption, int glyph, bool flat,
                      bool checkable, int width = -1) {
            QTest::newRow(name) << page << place << caption << glyph << flat << checkable << width;
        };
        // Page 1; places 2, 6 and 8 are separators.
        row("List", 1, 0, " List ", 0xF00A, false, true);
        // Place is the index in the page's layout, counted with the separators. Details has place
        // 3 although it is the third control, because a separator takes place 2; inserting
        // anything on the page shifts each later number.
        row("Cards", 1, 1, "Cards", 0xF03E, false, false);
        row("Details", 1, 3, "Details", 0xF2C3, false, true);
        row("Edit", 1, 4, "Edit", 0xF2C3, true, true);
        row("Statistic", 1, 5, "Statistic", 0xF200, false, true);
        row("Refresh", 1, 7, "Refresh", 0xF021, true, false);
        row("Filter", 1, 9, "Filter", 0xF0B0, true, true);
        row("TAGs", 1, 10, "TAGs", 0xF14A, true, false);
        // The sort panel and the search box have neither a button nor a list in the lookup, so for
        // these two rows only page and place are checked. The remaining columns are fillers.
        row("sort panel", 1, 11, QString(), -1, false, false);
        row("search box", 1, 12, QString(), -1, false, false);
        // Page 2.
        row("Save As", 2, 0, "Save As", -1, false, false);
        // For drop-down lists the caption is compared with the title, but glyph, flat and
        // checkable are not looked at. The -1 and false values in such rows therefore state
        // nothing about the list.
        row("Report", 2, 1, "Report", -1, false, false);
        row("Print", 2, 2, "Print", 0xF02F, true, false);
        row("Import", 2, 3, "Import", -1, false, false);
        row("Export", 2, 4, "Export", -1, false, false);
        // Page 3.
        row("Default Values", 3, 0, "Default Values", 0xF040, false, false);
        row("Edit Template", 3, 1, "Edit Template", 0xF044, true, false);
        row("DB Settings", 3, 2, "DB Settings", 0xF085, true, false);
        row("Files in database", 3, 3, "Files in database", 0xF07B, true, false, 100);
        row("Currency, Date", 3, 4, "Currency, Date", 0xF073, true, false);
        row("Calculate", 3, 5, "Calculate", 0xF1EC, true, false, 60);
        row("Replace", 3, 6, "Replace", 0xF079, true, false);
        row("Refresh DB", 3, 7, "Refresh DB", 0xF0E2, true, false);
        row("Trash", 3, 8, "Trash", 0xF1F8, true, false);
        // Page 4.
        row("Preferences", 4, 0, "Preferences", 0xF013, true, false);
        row("Style", 4, 1, "Style", -1, false, false);
        row("Password", 4, 2, "Password", 0xF13E, true, false, 60);
        row("Backup", 4, 3, "Backup", 0xF1C0, true, false);
        row("Backup Manager", 4, 4, "Backup Manager", 0xF187, true, false);
        row("Update Scripts", 4, 5, "Update Scripts", 0xF021, true, false);
        row("Check for updates", 4, 6, "Check for updates", 0xF021, true, false, 100);
        row("Layout", 4, 7, "Layout", -1, false, false);
        // Page 5.
        row("User Guide", 5, 0, "User Guide", 0xF02D, true, false);
        row("About", 5, 1, "About", 0xF05A, true, false);
        row("Contact Us", 5, 2, "Contact Us", 0xF003, true, false);
        row("Feature Request", 5, 3, "Feature Request", 0xF0C0, true, false, 100);
        row("Bug Report", 5, 4, "Bug Report", 0xF188, true, false);
    }
    void controls()
    {
        QFETCH(int, page);
        QFETCH(int, place);
        QFETCH(QString, caption);
        QFETCH(int, glyph);
        QFETCH(bool, flat);
        QFETCH(bool, checkable);
        QFETCH(int, width);

        const auto ribbon = makeRibbon();
        // The data tag is the lookup key, so each row needs a matching name in control(); a
        // missing one stops at the next check with a null widget.
        const Control c = control(*ribbon, QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(c.placed);
        QLabel *host = ribbon->page(page);
        QVERIFY(host);
        // The parent and the layout index are checked separately: a widget can be a child of the
        // page without being in its layout, in which case indexOf() gives -1 and no row expects
        // that.
        QCOMPARE(c.placed->parentWidget(), host);
        QCOMPARE(host->layout()->indexOf(c.placed), place);

        if (c.button) {
            QCOMPARE(c.button->text(), caption);
            QCOMPARE(c.button->glyph(), glyph);
            QCOMPARE(c.button->autoRaise(), flat);
            QCOMPARE(c.button->isCheckable(), checkable);
            // The given width is a floor: the kit widens a button to show its caption whole.
            if (width > 0) {
                // Equal minimum and maximum mean the width is fixed. For "Calculate", given 60, a
                // fixed width of 60 passes and so does 75 if the caption needs it, but 59 does
                // not.
                QVERIFY(c.button->width() >= width);
                QCOMPARE(c.button->minimumWidth(), c.button->maximumWidth());
            }
        } else if (c.list) {
            // The title is trimmed because only its words matter here, whereas a button's caption
            // is compared with its spaces, as " List " shows.
            QCOMPARE(c.list->titleText().trimmed(), caption);
        }
    }

    void pageOneSeparatorsAndSizes()
    {
        const auto ribbon = makeRibbon();
        QLayout *l = ribbon->page(1)->layout();
        // Thirteen items are the ten controls of page 1 in the table plus the three separators, so
        // an extra or lost item shows up here even if the table's places still match.
        QCOMPARE(l->count(), 13);
        const QList<EmptySpace *> seps = ribbon->separators();
        QCOMPARE(seps.size(), 3);
        const int places[] = {2, 6, 8};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(l->indexOf(seps[i]), places[i]);
            QCOMPARE(seps[i]->color(), QColor(QStringLiteral("#E1E1EA")));
            QCOMPARE(seps[i]->width(), 3);
        }
        // The reference button's height carries to the search box and the drop-downs.
        const int h = seps[0]->height();
        // The height is pinned to a number first; the comparisons that follow only show that the
        // others agree with the separator, not that the shared value is right.
        QCOMPARE(h, 61);
        QCOMPARE(ribbon->searchBox()->height(), h);
        QCOMPARE(ribbon->searchBox()->width(), 150);
        for (const char *name : {"Save As", "Import", "Export", "Layout", "Style"})
            QCOMPARE(dropDown(*ribbon, name)->height(), h);
        // Report is left out of the loop above, and its height is measured against the Password
        // button instead.
        QCOMPARE(ribbon->reportDropDown()->height(), ribbon->passwordButton()->height());
        QCOMPARE(ribbon->replaceButton()->iconScale(), 1.0);
        QCOMPARE(ribbon->listButton()->iconScale(), 0.73);
        // The reference button is gone once the ribbon is built.
        QCOMPARE(ribbon->pageHost()->findChildren<AweasomePushButton *>(QString(), Qt::FindDirectChildrenOnly).size(),
                 0);
        QCOMPARE(ribbon->scaleValue(), 0.8);
    }

    void pagesAfterConstruction()
    {
        const auto ribbon = makeRibbon();
        // isHidden() tells whether a page was hidden explicitly. The ribbon itself is not shown,
        // so isVisible() would be false for page 1 too and could not tell the pages apart.
        QVERIFY(!ribbon->page(1)->isHidden());
        for (int p = 2; p <= CTab::kPageCount; ++p)
            QVERIFY2(ribbon->page(p)->isHidden(), qPrintable(QString::number(p)));
        // Pages are numbered from 1, so 0 and 6 are the first numbers outside the range on either
        // side. Both must give a null pointer rather than a neighbouring page.
        QVERIFY(!ribbon->page(0));
        QVERIFY(!ribbon->page(6));
    }

    void pageColours_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("colour");
        // One button stands for each page, and the buttons named here sit on the page given in the
        // first column, as in controls_data().
        QTest::newRow("1") << 1 << "Edit" << QColor(QStringLiteral("#107C10"));
        QTest::newRow("2") << 2 << "Print" << QColor(QStringLiteral("#F44336"));
        QTest::newRow("3") << 3 << "Trash" << QColor(QStringLiteral("#AC6633"));
        QTest::newRow("4") << 4 << "Backup" << QColor(QStringLiteral("#9A0089"));
        QTest::newRow("5") << 5 << "About" << QColor(QStringLiteral("#0078D7"));
    }
    void pageColours()
    {
        QFETCH(int, page);
        QFETCH(QString, button);
        QFETCH(QColor, colour);
        const auto ribbon = makeRibbon();
        AweasomePushButton *b = control(*ribbon, button).button;
        // Glyph and caption get their colours by different ways, one from the button's own
        // property and the other through the style sheet. Each is therefore checked on its own,
        // first enabled and then disabled.
        QCOMPARE(b->currentGlyphColor(), colour);
        QCOMPARE(shownTextColour(b), colour);
        QCOMPARE(b->activeIconColor(), QColor(Qt::white));
        QCOMPARE(b->hoverTextColor(), QColor(Qt::white));
        QCOMPARE(b->hoverBackgroundColor(), kHoverBackground);
        b->setEnabled(false);
        QCOMPARE(b->currentGlyphColor(), kDisabled);
        QCOMPARE(shownTextColour(b), kDisabled);
        Q_UNUSED(page);
    }

    void checkedColours()
    {
        const auto ribbon = makeRibbon();
        const QColor grey(199, 199, 199);
        for (AweasomePushButton *b : {ribbon->listButton(), ribbon->cardsButton(), ribbon->cardsArrowButton(),
                                      ribbon->detailsButton(), ribbon->editButton(), ribbon->statisticButton()}) {
            QCOMPARE(b->checkedBackgroundColor(), grey);
            QCOMPARE(b->checkedIconColor(), QColor(Qt::white));
            QCOMPARE(b->checkedTextColor(), QColor(Qt::white));
        }
        // Filter is checked on the same face as Details, so its white glyph shows.
        QCOMPARE(ribbon->filterButton()->checkedBackgroundColor(), grey);
        QCOMPARE(ribbon->filterButton()->checkedIconColor(), QColor(Qt::white));
    }

    void entries_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<int>>("glyphs");
        // Texts and glyphs are parallel lists in menu order: the second Import entry pairs "Import
        // from Colnect" with 0xF090. Reordering a menu means reordering both.
        QTest::newRow("Save As") << "Save As" << QStringList{"Save As", "Save Template"}
                                 << QList<int>{0xF0C7, 0xF0C7};
        QTest::newRow("Import") << "Import"
                                << QStringList{"Import from .CSV", "Import from Colnect", "Sync with Colnect",
                                               "Import from Dropbox"}
                                << QList<int>{0xF175, 0xF090, 0xF175, 0xF090};
        QTest::newRow("Export") << "Export"
                                << QStringList{"Export All to .CSV", "Export Visible Items to .CSV", "Send to Dropbox"}
                                << QList<int>{0xF176, 0xF08B, 0xF176};
        // Filled by the controller.
        QTest::newRow("Report") << "Report" << QStringList() << QList<int>();
        QTest::newRow("Style") << "Style" << QStringList() << QList<int>();
        QTest::newRow("Layout") << "Layout" << QStringList() << QList<int>();
    }
    void entries()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, glyphs);
        const auto ribbon = makeRibbon();
        // A list that is expected to be empty goes through the same steps: the loop does not run,
        // and the two empty results are compared with the empty columns.
        const QList<AweasomeAction *> actions = dropDown(*ribbon, list)->menu()->entries();
        QStringList gotTexts;
        QList<int> gotGlyphs;
        for (AweasomeAction *a : actions) {
            gotTexts << a->text();
            gotGlyphs << glyphOf(a);
            // Entries belong to the ribbon, not to nobody.
            QCOMPARE(a->parent(), ribbon.get());
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotGlyphs, glyphs);
    }

    void entryAccessors()
    {
        const auto ribbon = makeRibbon();
        // Compares pointers, not texts, so an accessor that returns the wrong entry fails even if
        // the captions look right. The order is Save As, Import, Export, with 2 + 4 + 3 = 9
        // entries, and must follow the order within each menu.
        const QList<AweasomeAction *> expected{ribbon->saveAsAction(),        ribbon->saveTemplateAction(),
                                               ribbon->importCsvAction(),     ribbon->importColnectAction(),
                                               ribbon->syncColnectAction(),   ribbon->importDropboxAction(),
                                               ribbon->exportAllCsvAction(),  ribbon->exportVisibleCsvAction(),
                                               ribbon->sendDropboxAction()};
        const QList<AweasomeAction *> shown = ribbon->saveAsDropDown()->menu()->entries()
            + ribbon->importDropDown()->menu()->entries() + ribbon->exportDropDown()->menu()->entries();
        QCOMPARE(shown, expected);
    }

    void actions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("glyph");
        // The two spaces after each word are part of the expected text, since the comparison is
        // exact. The second column is the key into the map in actions(); the row name is only for
        // the test log.
        QTest::newRow("Statistic Manager") << "statistic" << "Manager  " << 0xF085;
        QTest::newRow("card Manager") << "card manager" << "Manager  " << 0xF085;
        QTest::newRow("card Scale") << "card scale" << "Scale  " << 0xF248;
        QTest::newRow("layout Manager") << "layout manager" << "Manager  " << 0xF085;
    }
    void actions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(int, glyph);
        const auto ribbon = makeRibbon();
        const QMap<QString, AweasomeAction *> all{{"statistic", ribbon->statisticManagerAction()},
                                                  {"card manager", ribbon->cardManagerAction()},
                                                  {"card scale", ribbon->cardScaleAction()},
                                                  {"layout manager", ribbon->layoutManagerAction()}};
        AweasomeAction *a = all.value(name);
        QVERIFY(a);
        QCOMPARE(a->text(), text);
        QCOMPARE(glyphOf(a), glyph);
        // The statistic action is the one already placed in a menu when the ribbon is built, and
        // it must be the sole entry there. The other three are checked for font and icon scale
        // directly, because no menu of the ribbon holds them yet.
        if (name == "statistic") {
            QCOMPARE(ribbon->statisticMenu()->entries(), QList<AweasomeAction *>{a});
        } else {
            // Shown in menus the controller builds, so they have no parent of their own.
            QVERIFY(!a->parent());
            QCOMPARE(a->iconScale(), 0.8);
            QCOMPARE(a->font(), ribbon->saveAsDropDown()->menuFont());
        }
    }

    void menus()
    {
        const auto ribbon = makeRibbon();
        // The Details menu serves as the yardstick: its scale is pinned to 0.8, and the drop-down
        // menus are then compared with it for both scale and font.
        AweasomePopupMenuColumnar *details = ribbon->detailsMenu();
        QCOMPARE(details->iconScale(), 0.8);
        QCOMPARE(ribbon->statisticMenu()->iconScale(), 0.8);
        for (const char *name : {"Save As", "Import", "Export", "Style", "Layout"}) {
            AweasomePopupMenuColumnar *m = dropDown(*ribbon, name)->menu();
            QCOMPARE(m->iconScale(), details->iconScale());
            QCOMPARE(m->menuFont(), details->menuFont());
        }
        QCOMPARE(ribbon->styleDropDown()->menuItemHeight(), 24);
        QCOMPARE(ribbon->layoutDropDown()->menuItemHeight(), 24);
        QVERIFY(ribbon->reportDropDown()->menu()->checkMode());
        for (AweasomeDropDownComboBox *s : {ribbon->sortDropDown(), ribbon->subSortDropDown()}) {
            QVERIFY(s->menu()->checkMode());
            // The fragment is matched as it stands, with its double spaces and the closing space,
            // so even a change of layout in the style sheet string fails here.
            QVERIFY(s->menu()->styleSheet().contains(
                "QMenu::item,QLabel  {  border-radius: 0px; }QMenu { border-radius: 0px; } "));
        }
        QCOMPARE(ribbon->sortDropDown()->titleButton()->activeIconColor(), QColor(Qt::blue));
        QCOMPARE(ribbon->subSortDropDown()->titleButton()->activeIconColor(), QColor(Qt::blue));
    }

    void composedCaptionsTranslatePartByPart()
    {
        // Only the parts are in the file; a whole composed caption never is.
        loadLanguage(QString::fromUtf8("List##Liste\r\nBackup##Sauvegarde\r\nManager##Gestion\r\n"
                                       "Import from##Importer de\r\nExport All to##Tout exporter vers\r\n"
                                       "Scale##Échelle\r\nSave As##Enregistrer sous\r\n"));
        const auto ribbon = makeRibbon();
        // The spaces around the caption are kept outside the translated part: the file has "List",
        // not " List ".
        QCOMPARE(ribbon->listButton()->text(), QString(" Liste "));
        QCOMPARE(ribbon->backupButton()->text(), QString("Sauvegarde"));
        QCOMPARE(ribbon->backupManagerButton()->text(), QString("Sauvegarde Gestion"));
        QCOMPARE(ribbon->importCsvAction()->text(), QString("Importer de .CSV"));
        QCOMPARE(ribbon->exportAllCsvAction()->text(), QString("Tout exporter vers .CSV"));
        QCOMPARE(ribbon->statisticManagerAction()->text(), QString("Gestion  "));
        QCOMPARE(ribbon->cardScaleAction()->text(), QString::fromUtf8("Échelle  "));
        QCOMPARE(ribbon->saveAsDropDown()->titleText().trimmed(), QString("Enregistrer sous"));
        QCOMPARE(ribbon->saveAsAction()->text(), QString("Enregistrer sous"));
    }

    void sortWidthSync_data()
    {
        QTest::addColumn<bool>("changeSort");
        QTest::addColumn<int>("newWidth");
        QTest::addColumn<int>("sortWidth");
        QTest::addColumn<int>("subWidth");
        QTest::addColumn<int>("subSignals"); // sizeChanged of the list not changed directly
        // Both start at 150.
        QTest::newRow("sort widened") << true << 220 << 220 << 220 << 1;
        QTest::newRow("sub-sort widened") << false << 230 << 230 << 230 << 1;
        QTest::newRow("sort narrowed") << true << 90 << 90 << 150 << 0;
        QTest::newRow("sub-sort narrowed") << false << 80 << 150 << 80 << 0;
    }
    void sortWidthSync()
    {
        QFETCH(bool, changeSort);
        QFETCH(int, newWidth);
        QFETCH(int, sortWidth);
        QFETCH(int, subWidth);
        QFETCH(int, subSignals);
        const auto ribbon = makeRibbon();
        AweasomeDropDownComboBox *sort = ribbon->sortDropDown();
        AweasomeDropDownComboBox *sub = ribbon->subSortDropDown();
        // The reset brings both lists to 60, so setting sort to 150 is already a widening and
        // sub-sort has to follow. This gives both the starting width that the table assumes.
        ribbon->resetSortDropDowns();
        sort->setFixedWidth(150);
        QCOMPARE(sub->width(), 150);

        AweasomeDropDownComboBox *changed = changeSort ? sort : sub;
        AweasomeDropDownComboBox *other = changeSort ? sub : sort;
        // The spies are made after the setup, so the signals from the reset and from the step to
        // 150 are not counted.
        QSignalSpy changedSpy(changed, &AweasomeDropDownList::sizeChanged);
        QSignalSpy otherSpy(other, &AweasomeDropDownList::sizeChanged);
        changed->setFixedWidth(newWidth);
        QCOMPARE(sort->width(), sortWidth);
        QCOMPARE(sub->width(), subWidth);
        // One notification each: the widened list's own change does not come back.
        QCOMPARE(changedSpy.count(), 1);
        QCOMPARE(otherSpy.count(), subSignals);

        // The connections are back: a second change syncs again.
        other->setFixedWidth(400);
        QCOMPARE(changed->width(), 400);
    }

    void resetSortDropDowns()
    {
        const auto ribbon = makeRibbon();
        for (AweasomeDropDownComboBox *s : {ribbon->sortDropDown(), ribbon->subSortDropDown()}) {
            // Gives the reset something to undo: entries, a current item and a width well above
            // 60. Both lists are filled and widened before the reset, so neither may be held at
            // 260 by the other's old width.
            s->addItem("Country of issue, a rather long caption");
            s->addItem("Year");
            s->setCurrentIndex(0);
            s->setFixedWidth(260);
        }
        ribbon->resetSortDropDowns();
        for (AweasomeDropDownComboBox *s : {ribbon->sortDropDown(), ribbon->subSortDropDown()}) {
            QCOMPARE(s->count(), 0);
            QCOMPARE(s->titleText().trimmed(), QString());
            QCOMPARE(s->width(), 60);
        }
    }

    void resizeGrowsPageHost_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("wide") << QSize(900, 60);
        QTest::newRow("narrow") << QSize(300, 40);
    }
    void resizeGrowsPageHost()
    {
        QFETCH(QSize, size);
        QWidget window;
        // The window owns the ribbon and deletes it when it goes out of scope at the end of the
        // test, so there is no unique_ptr here.
        auto *ribbon = new CTab(m_fixture->document(), &window);
        window.resize(1000, 100);
        // Qt sends a resize event at once only to a visible widget and puts it off for a hidden
        // one. The window must be shown before the resize, and the spy is made after that so that
        // signals from showing are not counted.
        window.show();
        QSignalSpy repaint(ribbon, &CTab::signalRepaint);
        ribbon->resize(size);
        // The host is two pixels larger than the ribbon each way: 900 x 60 gives 902 x 62, and 300
        // x 40 gives 302 x 42.
        QCOMPARE(ribbon->pageHost()->size(), size + QSize(2, 2));
        QCOMPARE(repaint.count(), 1);
    }

    void commandColour()
    {
        const auto ribbon = makeRibbon();
        const QColor c(QStringLiteral("#123456"));
        // The style is applied again on every scheme change: twice must look like once.
        ribbon->setCommandColor(QColor(QStringLiteral("#abcdef")));
        ribbon->setCommandColor(c);

        // The page search below stops at direct children, which finds the single buttons. Buttons
        // that sit deeper, inside a double button or the search box, have to be listed by hand.
        QList<AweasomePushButton *> buttons{ribbon->listButton(), ribbon->listArrowButton(), ribbon->cardsButton(),
                                            ribbon->cardsArrowButton(), ribbon->statisticDoubleButton()->lowerButton(),
                                            ribbon->searchBox()->settingsButton()};
        for (int p = 1; p <= CTab::kPageCount; ++p) {
            for (AweasomePushButton *b : ribbon->page(p)->findChildren<AweasomePushButton *>(
                     QString(), Qt::FindDirectChildrenOnly))
                buttons << b;
        }
        for (AweasomePushButton *b : qAsConst(buttons)) {
            const QString name = b->text();
            QVERIFY2(b->currentGlyphColor() == c, qPrintable(name));
            QVERIFY2(b->activeIconColor() == c, qPrintable(name));
            QVERIFY2(shownTextColour(b) == c, qPrintable(name));
            QVERIFY2(b->hoverTextColor() == c, qPrintable(name));
            QVERIFY2(b->checkedIconColor() == c, qPrintable(name));
            // A checked command keeps a face of its own under the glyph.
            QVERIFY2(b->checkedBackgroundColor() != c, qPrintable(name));
        }
        for (AweasomePushButton *b : {ribbon->listButton(), ribbon->cardsButton(), ribbon->detailsButton(),
                                      ribbon->statisticButton(), ribbon->filterButton()})
            QCOMPARE(b->checkedBackgroundColor(), QColor(199, 199, 199));
        // For the titles and both halves of Details only the caption colours are compared, so they
        // are kept apart from the list above, which also checks glyphs.
        QList<AweasomePushButton *> titles{ribbon->detailsButton(), ribbon->detailsDoubleButton()->lowerButton()};
        for (const char *name : {"Save As", "Export", "Import", "Report", "Layout", "Style"})
            titles << dropDown(*ribbon, name)->titleButton();
        titles << ribbon->sortDropDown()->titleButton() << ribbon->subSortDropDown()->titleButton();
        for (AweasomePushButton *b : qAsConst(titles)) {
            QVERIFY2(shownTextColour(b) == c, qPrintable(b->text()));
            QVERIFY2(b->hoverTextColor() == c, qPrintable(b->text()));
        }
        // What the command colour leaves alone.
        for (AweasomePushButton *b : {ribbon->editButton(), ribbon->printButton(), ribbon->trashButton(),
                                      ribbon->backupButton(), ribbon->aboutButton()}) {
            QCOMPARE(b->hoverBackgroundColor(), kHoverBackground);
            // Disabling comes after the loops over all buttons, because a disabled button reports
            // the disabled grey instead of the command colour.
            b->setEnabled(false);
            QCOMPARE(b->currentGlyphColor(), kDisabled);
            QCOMPARE(shownTextColour(b), kDisabled);
        }
        QCOMPARE(ribbon->tagsButton()->checkedBackgroundColor(), ribbon->listButton()->checkedBackgroundColor());
        QCOMPARE(ribbon->tagsButton()->checkedIconColor(), c);
    }

    void menusTextColour()
    {
        const auto ribbon = makeRibbon();
        // A menu the controller fills later must show the colour too.
        ribbon->styleDropDown()->addGlyphItem(0xF00C, "Blue  ");
        ribbon->sortDropDown()->addItem("Name");
        const QColor c(QStringLiteral("#654321"));
        ribbon->setMenusTextColor(c);
        ribbon->layoutDropDown()->addGlyphItem(0xF00C, "Vertical Split  ");
        ribbon->subSortDropDown()->addItem("Year");
        ribbon->reportDropDown()->addItem("Advanced Report");
        ribbon->detailsMenu()->addAweasomeAction(ribbon->layoutManagerAction());

        QList<AweasomePopupMenuColumnar *> menus{ribbon->detailsMenu(), ribbon->statisticMenu()};
        for (const char *name : {"Save As", "Export", "Import", "Report", "Layout", "Style"})
            menus << dropDown(*ribbon, name)->menu();
        menus << ribbon->sortDropDown()->menu() << ribbon->subSortDropDown()->menu();
        for (AweasomePopupMenuColumnar *m : qAsConst(menus)) {
            QCOMPARE(m->menuTextColor(), c);
            // Without this check a menu with no entries would pass, since the loop below would
            // have nothing to compare.
            QVERIFY(!m->entries().isEmpty());
            for (AweasomeAction *a : m->entries())
                QVERIFY2(a->menuWidget()->textColor() == c, qPrintable(a->text()));
        }
    }

    void paddingRule()
    {
        const auto ribbon = makeRibbon();
        // The names are the 25 single command buttons; the double buttons and the title buttons of
        // the lists are left out on purpose of the check below. Because this is a set, two names
        // that led to the same button would make the count fall short.
        QSet<AweasomePushButton *> padded;
        for (const char *name : {"Edit", "Refresh", "Filter", "TAGs", "Print", "Default Values", "Edit Template",
                                 "DB Settings", "Files in database", "Currency, Date", "Calculate", "Replace",
                                 "Refresh DB", "Trash", "Preferences", "Password", "Backup", "Backup Manager",
                                 "Update Scripts", "Check for updates", "User Guide", "About", "Contact Us",
                                 "Feature Request", "Bug Report"})
            padded << control(*ribbon, name).button;
        QCOMPARE(padded.size(), 25);
        const QList<AweasomePushButton *> all = ribbon->findChildren<AweasomePushButton *>();
        for (AweasomePushButton *b : all) {
            const bool has = b->styleSheet().contains(QLatin1String(kPadding));
            // Works in both directions: a listed button must have the padding and any other button
            // found at any depth in the ribbon must not. A new single button that gets the padding
            // therefore has to be added to the names above.
            QVERIFY2(has == padded.contains(b), qPrintable(b->text()));
        }
    }
};

// Supplies the program's main() for the test class. The class uses Q_OBJECT inside a .cpp file, so
// the generated moc code has to be included below, after the full class definition.
ZT_TEST_WIDGETS_MAIN(TestRibbon)
#include "tst_ribbon.moc"
