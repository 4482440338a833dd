/*
 * Builds a CCollector per case and checks what its construction and wiring leave behind: captions,
 * colours and places of buttons, window titles, tab changes and commands. Cases act on the
 * controller's own widgets and members, then compare state or the record of what was asked.
 * Dialogs never appear where a Seam is in place, because it answers them and notes their titles,
 * so the length of that record shows how often a command ran. Calling wireCommands again before a
 * click exposes doubled connections. The temporary folder is shared by the cases, while the
 * language table is reset after each one.
 */
#include <QtTest>

#include "ControllerTestSetup.h"
#include "../widgets/LanguageFileWriter.h"
#include "AweasomeAction.h"
#include "AweasomeDropDownList.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCollector.h"
#include "CItemPreview.h"
#include "COpenFileDlgWin.h"
#include "CTab.h"
#include "EmptySpace.h"
#include "ModalSeam.h"
#include "Translation.h"
#include "UrlOpener.h"
#include "WaitFor.h"
#include "ZtTestEnvironment.h"

#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using D = CDataFile;

namespace {

// Answers every box and file chooser; remembers what was asked.
struct Seam
{
    // Kept in order of arrival, so a comparison with the whole list checks order and count as well
    // as titles. A command connected twice would leave its entry here twice.
    QStringList asked; // kind + "|" + title of every request
    // The handler that was active before, put back by the destructor so that the replacement lasts
    // just as long as this object.
    ModalSeam::Handler previous;

    Seam()
    {
        // The handler captures this, so the object must stay where it was made for as long as the
        // handler is installed. Cases declare their Seam before the controller: locals are
        // destroyed in reverse order, so requests made during the controller's destruction still
        // get an answer.
        previous = ModalSeam::install([this](const ModalSeam::Request &r) {
            asked.append(r.kind + "|" + r.title);
            ModalSeam::Answer a;
            a.answered = true;
            // Declining keeps a command from going further than its first question, so nothing is
            // written and one run normally leaves one entry.
            a.result = 1; // No / cancel
            return a;
        });
    }
    ~Seam() { ModalSeam::install(previous); }
};

// Counts the close requests a widget receives.
class CloseCounter : public QObject
{
public:
    // Counts close events rather than hiding, so a close request to a window that is not on screen
    // counts too.
    int closes = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            ++closes;
        // Returning false passes the event on, so the watched widget still closes as usual.
        return false;
    }
};

// Makes the controller's document an open collection "folder/name.znt" with one field.
void openCollection(CCollector &c, const QString &folder, bool modified)
{
    // The document is filled in memory and no file is read, so the folder need not exist yet; one
    // case makes its folder only afterwards.
    D *d = c.datafile;
    D::sheaderdata h;
    h.type = D::FT_STRING;
    h.caption = QStringLiteral("Name");
    h.key = QStringLiteral("name");
    // The header must be in place before the template record is initialised from the document's
    // fields.
    d->doc.docHeader = {h};
    d->initRecordFields(d->doc.templateRecord);
    d->doc.docName = QStringLiteral("Stamps");
    d->setCurrentFolder(folder);
    d->setCurrentFileName(QStringLiteral("stamps.znt"));
    d->updateDocumentState();
    // Set last, so that the flag has the value the case asked for whatever the calls above do to
    // it.
    d->modified = modified;
}

// Menu captions top to bottom; "-" for a separator, a sub-menu's title followed by ">".
QStringList menuCaptions(const QMenu *menu)
{
    QStringList list;
    // The separator test comes first, then the sub-menu test. The eBay sub-menu therefore reads
    // "Find on eBay>" in the list, which tells it from a plain command with the same text.
    for (const QAction *a : menu->actions())
        list.append(a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->text() + ">" : a->text());
    return list;
}

// A template because the lists hold different action classes; each pointer converts to const
// QAction in the loop.
template <typename Action>
QStringList actionCaptions(const QList<Action *> &actions)
{
    QStringList list;
    for (const QAction *a : actions)
        list.append(a->text());
    return list;
}

// The tool bar's buttons show their checked state by their glyph colour.
bool looksChecked(const AweasomePushButton *b)
{
    // A disabled button never counts as checked, whatever colour its glyph has.
    return b->isEnabled() && b->currentGlyphColor() == b->checkedIconColor();
}

// True when the signal already reaches the slot: a unique connection is then refused.
template <typename Sender, typename Signal, typename Receiver, typename Slot>
bool isWired(Sender *sender, Signal signal, Receiver *receiver, Slot slot)
{
    // Qt can refuse duplicates only for member function pointers, not for lambdas, so pass the
    // slot as a member. Both objects must exist: connect also returns an invalid connection for a
    // null sender or receiver, which would read as wired here.
    const QMetaObject::Connection extra = QObject::connect(sender, signal, receiver, slot, Qt::UniqueConnection);
    if (!extra)
        return true;
    // The probe made a connection that was not there before, so it is taken away again to leave
    // the controller as it was found.
    QObject::disconnect(extra);
    return false;
}

// Lists the numbers of the ribbon pages that are not hidden, joined by commas. One page gives "2";
// two pages shown by mistake would give "1,2" and fail the comparison with both numbers in the
// message.
QString shownPage(const CCollector &c)
{
    QStringList shown;
    for (int page = 1; page <= CTab::kPageCount; ++page) {
        // isHidden reports the page's own state. isVisible would be false for every page while the
        // controller itself is not on screen, as in most cases that use this.
        if (!c.ribbon->page(page)->isHidden())
            shown.append(QString::number(page));
    }
    return shown.join(',');
}

// The index counts layout items, spacers included, so Add is 2 and Backup is 4. It must lie inside
// the layout, since itemAt gives null beyond the end; an item that holds no push button gives a
// null result.
AweasomePushButton *topBarButton(const CCollector &c, int index)
{
    return qobject_cast<AweasomePushButton *>(c.dbManagerTopBar->layout()->itemAt(index)->widget());
}

} // namespace

class TestWiring : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // QVERIFY returns from this helper only: a failure is recorded, but the calling case runs on.
    void loadLanguage(const QString &pairs)
    {
        QVERIFY(LanguageFileWriter::loadPairs(m_dir.filePath(QStringLiteral("test.lng")), pairs));
    }

private slots:
    void initTestCase()
    {
        // The deferred start would open the database manager, which these cases do not answer.
        QVERIFY(m_dir.isValid());
        // A failure in initTestCase makes Qt Test skip the cases altogether. The message names the
        // home folder in use at that moment.
        QVERIFY2(prepareControllerTests(), qPrintable(QDir::homePath()));
    }

    // Qt Test calls this after each data row as well as after each plain case. Other cases compare
    // English captions, so the German table must not stay loaded; the file named here is never
    // created.
    void cleanup() { loadLanguageFile(m_dir.filePath(QStringLiteral("missing.lng"))); }

    // The item menu and the ribbon's lists, in English and under a language file: the order
    // never changes, only translated parts change, and the fixed tails stay.
    void captions_data()
    {
        // One row is a language text and the lists it must lead to. The row with an empty language
        // loads nothing and shows the built-in captions.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("itemMenu");
        QTest::addColumn<QStringList>("layouts");
        QTest::addColumn<QStringList>("reports");
        QTest::addColumn<QString>("firstStyle");

        // The positions matter, because the German row below replaces entries of a copy by index.
        const QStringList english{"Edit",
                                  "Edit Selected",
                                  "Copy",
                                  "Series",
                                  "-",
                                  "Print",
                                  "Save to HTML",
                                  "Export Selected Items to .CSV",
                                  "Export Visible Items to .CSV",
                                  "-",
                                  "Calc statistics for selected items",
                                  "Calc statistics for visible items",
                                  "-",
                                  "Delete",
                                  "-",
                                  "Trovix",
                                  "Find on Delcampe",
                                  "Find on eBay>",
                                  "Find on SW"};
        const QStringList reports{"Advanced Report",
                                  "Checklist Wizard",
                                  "Cards Wizard",
                                  "PDF List Report",
                                  "Full report (for all visible items)",
                                  "HTML Report (browsable collection)"};
        QTest::newRow("english") << QString() << english
                                 << QStringList{"Vertical Split  ", "Combined layout  ", "Vertical  ", "Horizontal  "}
                                 << reports << "Silver  ";

        // Starts from the English list and changes just the translated places, so the other
        // entries also prove that a caption without a pair stays English. Entry 7 keeps its ".CSV"
        // and entry 17 its ">" mark, since neither is part of the translated text.
        QStringList german = english;
        german[0] = "Bearbeiten";
        german[7] = "Auswahl exportieren nach .CSV";
        german[17] = "Bei eBay suchen>";
        QStringList germanReports = reports;
        // Two pairs make up this caption: "Full report" and "for all visible items" are translated
        // apart, while the brackets and the space between them stay.
        germanReports[4] = "Vollbericht (alle sichtbaren)";
        germanReports[5] = "HTML Report (durchblätterbar)";
        // Each pair replaces a whole phrase, not a word inside one. "Vertical" becomes "Senkrecht"
        // but "Vertical Split" stays, and "Edit" becomes "Bearbeiten" but "Edit Selected" stays.
        // The two blanks that end layout and style captions are not part of the key.
        QTest::newRow("german") << QStringLiteral("Edit##Bearbeiten\r\n"
                                                  "Export Selected Items to##Auswahl exportieren nach\r\n"
                                                  "Find on eBay##Bei eBay suchen\r\n"
                                                  "Vertical##Senkrecht\r\n"
                                                  "Full report##Vollbericht\r\n"
                                                  "for all visible items##alle sichtbaren\r\n"
                                                  "browsable collection##durchblätterbar\r\n"
                                                  "Silver##Silber\r\n")
                                << german
                                << QStringList{"Vertical Split  ", "Combined layout  ", "Senkrecht  ", "Horizontal  "}
                                << germanReports << "Silber  ";
    }

    // Compares the captions as soon as the controller is made, so the language has to be loaded
    // before the constructor runs.
    void captions()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, itemMenu);
        QFETCH(QStringList, layouts);
        QFETCH(QStringList, reports);
        QFETCH(QString, firstStyle);
        if (!language.isEmpty())
            loadLanguage(language);
        CCollector c(nullptr);

        QVERIFY(c.itemMenu);
        // Ownership is split: the item menu has no parent, its plain commands belong to the
        // controller, and the eBay sub-menu belongs to the item menu. Separators and the
        // sub-menu's own action are left out of the parent check.
        QVERIFY(!c.itemMenu->parent());
        QCOMPARE(c.itemMenu->title(), QString("Item"));
        QCOMPARE(menuCaptions(c.itemMenu), itemMenu);
        for (const QAction *a : c.itemMenu->actions()) {
            if (!a->isSeparator() && !a->menu())
                QCOMPARE(a->parent(), &c);
        }
        QCOMPARE(c.ebayMenu->parent(), c.itemMenu);
        QCOMPARE(menuCaptions(c.ebayMenu),
                 QStringList({"eBay.com", "eBay.co.uk", "eBay.fr", "eBay.de", "eBay.es", "eBay.it"}));

        QCOMPARE(actionCaptions(c.layoutActions), layouts);
        QCOMPARE(actionCaptions(c.reportActions), reports);
        // The ribbon's drop-down must show the same rows in the same order as the controller's
        // list, because row numbers are used to pick a report.
        QCOMPARE(actionCaptions(c.ribbon->reportDropDown()->menu()->entries()), reports);
        QCOMPARE(c.styleActions.size(), c.settings->appstyle->schemeNames.size());
        QCOMPARE(c.styleActions.first()->text(), firstStyle);
    }

    // Style entries are one exclusive choice; layout entries belong to no group (the layout
    // command itself settles the others). At start the current scheme's entry and the stored
    // layout's entry are checked.
    void styleAndLayoutEntries()
    {
        CCollector c(nullptr);
        // Entries 0 and 2 are triggered below, so the list must hold at least three.
        QVERIFY(c.styleActions.size() >= 3);
        QCOMPARE(c.layoutActions.size(), 4);
        QCOMPARE(c.ribbon->styleDropDown()->menu()->entries().size(), c.styleActions.size());
        QCOMPARE(c.ribbon->layoutDropDown()->menu()->entries().size(), c.layoutActions.size());
        for (QAction *a : c.styleActions + c.layoutActions) {
            QVERIFY(a->isCheckable());
            QCOMPARE(a->parent(), &c);
        }
        // Compares each entry with the stored index, so a second checked entry fails just as a
        // missing one does.
        for (int i = 0; i < c.styleActions.size(); ++i)
            QCOMPARE(c.styleActions.at(i)->isChecked(), i == c.settings->appstyle->schemeIndex);
        for (int i = 0; i < c.layoutActions.size(); ++i)
            QCOMPARE(c.layoutActions.at(i)->isChecked(), i == c.settings->layoutIndex);
        for (QAction *a : qAsConst(c.styleActions))
            QCOMPARE(a->actionGroup(), c.styleActionGroup);
        for (QAction *a : qAsConst(c.layoutActions))
            QVERIFY(!a->actionGroup());

        // Entry 0 is chosen first so that it is certainly checked, whichever scheme was current at
        // start. Choosing entry 2 must then uncheck it.
        c.styleActions[0]->trigger();
        c.styleActions[2]->trigger();
        QVERIFY(!c.styleActions[0]->isChecked());
        QVERIFY(c.styleActions[2]->isChecked());
        QCOMPARE(c.styleActionGroup->checkedAction(), c.styleActions[2]);

    }

    // Running the wiring again adds no entry and no second connection: every command
    // still runs once per click.
    void commandsRunOnceAfterRewiring()
    {
        Seam seam;
        CCollector c(nullptr);
        // The constructor has already wired everything once, so these are the counts that the
        // second run must leave unchanged.
        const int menuEntries = c.itemMenu->actions().size();
        const int styles = c.styleActions.size();
        c.wireCommands();
        QCOMPARE(c.itemMenu->actions().size(), menuEntries);
        QCOMPARE(c.styleActions.size(), styles);
        QCOMPARE(c.ribbon->styleDropDown()->menu()->entries().size(), styles);
        QCOMPARE(c.layoutActions.size(), 4);
        QCOMPARE(c.reportActions.size(), 6);

        openCollection(c, m_dir.filePath("blocked"), true);
        // The Seam declines the file chooser, so the command ends there and the list shows a
        // single request. With two connections the title would appear twice.
        c.ribbon->saveAsAction()->trigger();
        QCOMPARE(seam.asked, QStringList({"saveFile|Save as"}));
        seam.asked.clear();
        c.ribbon->saveTemplateAction()->trigger();
        QCOMPARE(seam.asked, QStringList({"saveFile|Save Template"}));

        // Save: a folder in the way of the new file makes every save fail with one box.
        seam.asked.clear();
        // mkpath makes the missing parent "blocked" as well. A folder cannot be opened as a file,
        // so the save fails before it replaces anything.
        QVERIFY(QDir().mkpath(m_dir.filePath("blocked/stamps.znt.tmp")));
        // The Save button starts disabled, and click() does nothing on a disabled button.
        c.saveBtn->setEnabled(true);
        c.saveBtn->click();
        // One box stands for one failed save, so a doubled connection would give two.
        QCOMPARE(seam.asked.size(), 1);
        QVERIFY2(seam.asked.first().startsWith("info|"), qPrintable(seam.asked.first()));

        // The preview asks for its template list; the refill makes one "Default" entry each run.
        const auto entries = [&c] {
            // Only direct children of the controller count; actions that belong to its widgets are
            // left out, so they cannot disturb the difference.
            return c.findChildren<AweasomeAction *>(QString(), Qt::FindDirectChildrenOnly).size();
        };
        const int before = entries();
        emit c.itemPreview->signalLoadTemplate();
        // Two connections would run the refill twice and give two more entries.
        QCOMPARE(entries(), before + 1);

        // The ribbon's statistics commands reach the preview.
        QVERIFY(isWired(c.ribbon->statisticManagerAction(), &QAction::triggered, c.itemPreview,
                        &CItemPreview::slotStatsDialog));
        QVERIFY(isWired(c.ribbon->refreshButton(), &QAbstractButton::clicked, c.itemPreview,
                        &CItemPreview::slotStatsRefresh));
        // The preview's request for the Statistic Manager reaches the controller, which runs it.
        QVERIFY(isWired(c.itemPreview, &CItemPreview::statisticManagerRequested, &c,
                        &CCollector::OnStatisticManager));

        // The top bar's Add runs the manager's Browse once.
        seam.asked.clear();
        // The manager is a child of the controller, which deletes it. It is made only now because
        // Browse belongs to it.
        c.dbManager = new COpenFileDlgWin(c.datafile, c.settings, &c);
        // Layout item 2 is the Add button, as startShowsManagerBar checks; item 0 is not a button.
        topBarButton(c, 2)->click();
        QCOMPARE(seam.asked, QStringList({"openFiles|Add DataBase"}));
    }

    // Each command row of the Report list runs its window once, also after the wiring ran again.
    void reportRowsRunTheirCommand_data()
    {
        // The row is an index into reportActions, in the order of the captions case. Index 4, the
        // full report, has no entry in this table.
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("Advanced Report") << 0 << QStringList{"reportManager|Choose Report"};
        QTest::newRow("Checklist Wizard") << 1 << QStringList{"contentListWizard|Checklist Wizard"};
        QTest::newRow("Cards Wizard") << 2 << QStringList{"contentListWizard|Cards Wizard"};
        QTest::newRow("PDF List Report") << 3 << QStringList{"saveFile|Save Report to PDF"};
        QTest::newRow("HTML Report") << 5 << QStringList{"folder|Save folder"};
    }
    // The wiring runs a second time before the single trigger, so one entry in the record means
    // that one connection is left.
    void reportRowsRunTheirCommand()
    {
        QFETCH(int, row);
        QFETCH(QStringList, asked);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, m_dir.path(), false);
        c.wireCommands();
        c.reportActions.at(row)->trigger();
        QCOMPARE(seam.asked, asked);
    }

    // The ribbon's CSV entries run their commands, which begin with the options dialog.
    void ribbonCsvEntries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("asked");
        QTest::newRow("Import from .CSV") << "Import from .CSV"
                                          << "csvTransfer|Import";
        QTest::newRow("Export All to .CSV") << "Export All to .CSV"
                                            << "csvTransfer|Export";
    }
    // Triggers the entry once before and once after the second wiring. Two requests in all are
    // right; a doubled connection would make three.
    void ribbonCsvEntries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, asked);
        Seam seam;
        CCollector c(nullptr);
        openCollection(c, m_dir.filePath("csv"), false);
        QAction *action = nullptr;
        // The casts give both actions one common type, which the braced list needs. The wanted one
        // is found by its caption, so a changed caption leaves the pointer null and the case stops
        // at the check below.
        for (QAction *a : {static_cast<QAction *>(c.ribbon->importCsvAction()),
                           static_cast<QAction *>(c.ribbon->exportAllCsvAction())}) {
            if (a->text() == entry)
                action = a;
        }
        QVERIFY(action);
        action->trigger();
        c.wireCommands();
        action->trigger();
        QCOMPARE(seam.asked, (QStringList{asked, asked}));
    }

    // The index picks a button from the array in leftBar, so both must keep the same order. A
    // layoutIndex of -1 marks a button that is not in the tool bar's layout: the lower Help button
    // is placed by hand.
    void leftBar_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("glyph");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QColor>("iconColour");
        QTest::addColumn<QColor>("disabledColour");
        QTest::addColumn<bool>("tab");
        QTest::addColumn<int>("layoutIndex");
        QTest::addColumn<bool>("hidden");
        QTest::addColumn<bool>("enabled");

        const QColor white(Qt::white);
        const QColor grey("#888888");
        // An invalid colour: rows that carry it skip the check of the disabled glyph.
        const QColor none;
        QTest::newRow("home") << 0 << 0xF015 << "Home" << white << grey << true << 0 << false << true;
        QTest::newRow("file") << 1 << 0xF15B << "File" << white << grey << true << 1 << false << false;
        QTest::newRow("some") << 2 << 0xF1E0 << "Tools" << white << grey << true << 2 << false << false;
        QTest::newRow("tools") << 3 << 0xF085 << "Setting" << white << grey << true << 3 << false << false;
        QTest::newRow("help tab") << 4 << 0xF059 << "Help" << white << grey << true << 4 << false << true;
        QTest::newRow("open") << 5 << 0xF114 << "Open" << white << none << true << 6 << false << true;
        QTest::newRow("save") << 6 << 0xF0C7 << "Save" << white << QColor("#585858") << false << 8 << false << false;
        QTest::newRow("add") << 7 << 0xF055 << "Add" << QColor("#8bc3f1") << grey << false << 10 << true << false;
        QTest::newRow("add web") << 8 << 0xF0FE << "Add (Web)" << QColor("#70c3f1") << grey << false << 11 << true
                                 << false;
        QTest::newRow("help") << 9 << 0xF05A << "Help" << QColor("#8bc34a") << none << false << -1 << false << true;
    }

    // Checks the start state first, then drives the same button through its states to read the
    // glyph colours. The order matters, since the later steps change what the first comparisons
    // look at.
    void leftBar()
    {
        QFETCH(int, index);
        QFETCH(int, glyph);
        QFETCH(QString, tooltip);
        QFETCH(QColor, iconColour);
        QFETCH(QColor, disabledColour);
        QFETCH(bool, tab);
        QFETCH(int, layoutIndex);
        QFETCH(bool, hidden);
        QFETCH(bool, enabled);

        CCollector c(nullptr);
        AweasomePushButton *const buttons[] = {c.homeTabBtn, c.fileTabBtn, c.someTabBtn, c.toolsTabBtn, c.helpTabBtn,
                                               c.openBtn,    c.saveBtn,    c.addBtn,     c.addWebBtn,  c.helpBtn};
        AweasomePushButton *b = buttons[index];
        QVERIFY(b);
        QCOMPARE(b->parentWidget(), c.leftToolBar);
        QCOMPARE(c.leftToolBarLayout->indexOf(b), layoutIndex);
        QCOMPARE(b->glyph(), glyph);
        QCOMPARE(b->toolTip(), tooltip);
        QCOMPARE(b->isHidden(), hidden);
        QCOMPARE(b->isEnabled(), enabled);
        QCOMPARE(b->iconScale(), 0.79);
        QCOMPARE(b->size(), QSize(50, 42));
        QCOMPARE(b->backgroundColor(), QColor(Qt::black));
        QCOMPARE(b->hoverBackgroundColor(), QColor("#495364"));

        // At start the manager's bar is up: the Open button is the current tab.
        if (tab)
            QCOMPARE(looksChecked(b), b == c.openBtn);
        // Some buttons start disabled and Open starts as the current tab, so each row is brought
        // to enabled and unchecked before the normal colour is read.
        b->setEnabled(true);
        b->setChecked(false);
        QCOMPARE(b->currentGlyphColor(), iconColour);
        // Only tab buttons have a checked look. The check is taken off again so that the disabled
        // colour is read from an unchecked button.
        if (tab) {
            b->setChecked(true);
            QCOMPARE(b->checkedBackgroundColor(), QColor(53, 63, 79));
            QCOMPARE(b->currentGlyphColor(), QColor("#8BC34A"));
            b->setChecked(false);
        }
        if (disabledColour.isValid()) {
            b->setEnabled(false);
            QCOMPARE(b->currentGlyphColor(), disabledColour);
        }
    }

    // Pins the order of the 12 layout items: five tabs at 0 to 4, the upper spacer at 5, Open at
    // 6, the lower spacer at 7, Save at 8, an EmptySpace at 9, then the two add buttons at 10 and
    // 11. The fixed width of 50 is also what the manager's size is reduced by.
    void leftBarFrame()
    {
        CCollector c(nullptr);
        QCOMPARE(c.mainLayout->indexOf(c.leftToolBar), 0);
        QCOMPARE(c.leftToolBar->width(), 50);
        QCOMPARE(c.leftToolBar->styleSheet(), QString("background: black;"));
        QCOMPARE(c.leftToolBarLayout->count(), 12);
        QCOMPARE(c.leftToolBarLayout->indexOf(c.upperSpacer), 5);
        QCOMPARE(c.leftToolBarLayout->indexOf(c.lowerSpacer), 7);
        QVERIFY(dynamic_cast<EmptySpace *>(c.leftToolBarLayout->itemAt(9)->widget()));
    }

    // The add buttons are shown, as with an open collection, so that the tool bar's layout
    // has its say too.
    void resizePlacesBottomButtons_data()
    {
        QTest::addColumn<int>("h");
        QTest::addColumn<bool>("tall");
        QTest::addColumn<int>("upper");
        QTest::addColumn<int>("lower");

        // The rows sit on both sides of the two limits. From 600 up both spacers are 50 high; from
        // 451 to 599 the upper one is 20 and the lower one 0; at 450 both are 0.
        QTest::newRow("700") << 700 << true << 50 << 50;
        QTest::newRow("600") << 600 << true << 50 << 50;
        QTest::newRow("599") << 599 << false << 20 << 0;
        QTest::newRow("451") << 451 << false << 20 << 0;
        QTest::newRow("450") << 450 << false << 0 << 0;
    }

    // Shrinks a visible controller to the row's height and waits for the tool bar to settle. The
    // places are absolute positions in the bar, measured from its bottom edge.
    void resizePlacesBottomButtons()
    {
        QFETCH(int, h);
        QFETCH(bool, tall);
        QFETCH(int, upper);
        QFETCH(int, lower);

        // Inside its main window, as in the program: a window of its own could not be made
        // smaller than its layout.
        QWidget mainWindow;
        mainWindow.resize(800, 900);
        // The window on the stack owns the controller and deletes it at the end of the case.
        auto *controller = new CCollector(&mainWindow);
        CCollector &c = *controller;
        c.addBtn->show();
        c.addWebBtn->show();
        c.resize(800, 900);
        mainWindow.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
        c.resize(800, h);
        // The expected places are worked out from h, so the controller must really have taken this
        // height.
        QCOMPARE(c.height(), h);

        // With buttons 42 high, a height of 700 puts Help at 638, the web button at 560 and Add at
        // 510. At 599 they are at 537, 515 and 473, since below 600 the add buttons are stacked by
        // their own heights instead of fixed distances.
        const int helpY = h - 20 - c.helpBtn->height();
        const int addWebY = tall ? h - 140 : h - c.helpBtn->height() - c.addWebBtn->height();
        const int addY = tall ? h - 190 : addWebY - c.addBtn->height();
        // The comparisons retry because layouts run from posted events, after resize has returned.
        QTRY_COMPARE(c.helpBtn->pos(), QPoint(0, helpY));
        QTRY_COMPARE(c.upperSpacer->height(), upper);
        QTRY_COMPARE(c.lowerSpacer->height(), lower);
        // Once the tool bar's layout has run again, the add buttons are still where they belong.
        QTRY_COMPARE(c.addWebBtn->pos(), QPoint(0, addWebY));
        QTRY_COMPARE(c.addBtn->pos(), QPoint(0, addY));
        // Pending events are run once more and the places compared without a retry, so a late
        // layout pass that moves the buttons is caught.
        QCoreApplication::processEvents();
        QCOMPARE(c.addWebBtn->pos(), QPoint(0, addWebY));
        QCOMPARE(c.addBtn->pos(), QPoint(0, addY));

        // Shown again later, as when a collection opens, they come back to the same place.
        c.addBtn->hide();
        c.addWebBtn->hide();
        QCoreApplication::processEvents();
        c.addBtn->show();
        c.addWebBtn->show();
        QCoreApplication::processEvents();
        QCOMPARE(c.addWebBtn->pos(), QPoint(0, addWebY));
        QCOMPARE(c.addBtn->pos(), QPoint(0, addY));
    }

    void windowTitle_data()
    {
        QTest::addColumn<bool>("open");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("expected");

        // No collection open: no name and no "*", whatever the flag says.
        QTest::newRow("no collection") << false << true << "Zentari";
        QTest::newRow("open") << true << false << "Zentari - Stamps";
        QTest::newRow("modified") << true << true << "Zentari - Stamps*";
    }

    // Makes a controller inside a main window and reads the window's title after painting.
    void windowTitle()
    {
        QFETCH(bool, open);
        QFETCH(bool, modified);
        QFETCH(QString, expected);

        QWidget mainWindow;
        auto *c = new CCollector(&mainWindow);
        // The controller titles the main window as it is made; painting titles it again, after
        // the open collection or, with none open, with the controller's title alone.
        QCOMPARE(mainWindow.windowTitle(), QString("Zentari"));
        // A different title is set so that the expected one can only come from painting, not from
        // construction.
        mainWindow.setWindowTitle("Main");
        if (open)
            openCollection(*c, m_dir.path(), modified);
        else
            c->datafile->modified = modified;
        // grab() renders the widget and so paints it without showing it. The second run proves
        // that the title is set afresh and not added to, as in "Zentari - Stamps - Stamps".
        c->grab();
        c->grab();
        QCOMPARE(mainWindow.windowTitle(), expected);
        QCOMPARE(c->windowTitle(), QString("Zentari"));
    }

    // The "*" follows the collection's modified flag, which commands set without repainting the
    // controller.
    void titleFollowsTheModifiedFlag()
    {
        QWidget mainWindow;
        auto *c = new CCollector(&mainWindow);
        openCollection(*c, m_dir.path(), false);
        c->grab();
        QCOMPARE(mainWindow.windowTitle(), QString("Zentari - Stamps"));
        c->datafile->modified = true;
        // No paint is asked for here, so the case waits for the title to change by itself, up to
        // the given limit.
        ZT_WAIT_COMPARE(mainWindow.windowTitle(), QString("Zentari - Stamps*"), "the star of unsaved changes", 5000);
        c->datafile->modified = false;
        ZT_WAIT_COMPARE(mainWindow.windowTitle(), QString("Zentari - Stamps"), "the title without the star", 5000);
        // A header click changes the stored sort, though no item: the star shows all the same.
        c->OnGridMouseClicked(0, Qt::DescendingOrder);
        ZT_WAIT_COMPARE(mainWindow.windowTitle(), QString("Zentari - Stamps*"), "the star after a header click", 5000);
    }

    // A controller without a main window keeps its own title however often it paints.
    void titleOfLoneController()
    {
        CCollector c(nullptr);
        c.setWindowTitle("Zentari");
        // The collection is open and modified, so a name or a star would show up in the title if
        // painting wrote to it.
        openCollection(c, m_dir.path(), true);
        c.grab();
        c.grab();
        QCOMPARE(c.windowTitle(), QString("Zentari"));
    }

    // The controller is never shown here, so the checks use isHidden, which tells a widget's own
    // state. The ribbon is hidden while page 1 is already noted as the current one.
    void startShowsManagerBar()
    {
        CCollector c(nullptr);
        QVERIFY(c.dbManagerTopBar);
        QCOMPARE(c.contentLayout->indexOf(c.dbManagerTopBar), 0);
        QCOMPARE(c.contentLayout->indexOf(c.ribbon), 1);
        QCOMPARE(c.dbManagerTopBar->height(), 60);
        QCOMPARE(c.dbManagerTopBar->styleSheet(), QString("background-color: white"));
        QVERIFY(!c.dbManagerTopBar->isHidden());
        QVERIFY(c.ribbon->isHidden());
        QCOMPARE(c.currentTabBtn, c.openBtn);
        QCOMPARE(c.currentPage, 1);

        // New, Add, Backup, Manager, Dropbox, Delete between their spacers.
        const QVector<int> buttonAt{1, 2, 4, 5, 7, 10};
        const QStringList texts{"New", "Add", "Backup", "Manager", "Dropbox", "Delete"};
        const QVector<int> glyphs{0xF15B, 0xF0F6, 0xF1C0, 0xF0A0, 0xF16B, 0xF00D};
        const QStringList circles{"#4b73eb", "#4b73eb", "#a562a6", "#a562a6", "#67b254", "#e96e5f"};
        QCOMPARE(c.dbManagerTopBar->layout()->count(), 11);
        for (int i = 0; i < buttonAt.size(); ++i) {
            AweasomePushButton *b = topBarButton(c, buttonAt[i]);
            QVERIFY2(b, qPrintable(texts[i]));
            QCOMPARE(b->text(), texts[i]);
            QCOMPARE(b->glyph(), glyphs[i]);
            QCOMPARE(b->circleColor(), QColor(circles[i]));
            QCOMPARE(b->height(), 60);
        }
        QCOMPARE(topBarButton(c, 4), c.dbBackupBtn);
        QCOMPARE(topBarButton(c, 5), c.dbManagerBtn);
        QCOMPARE(topBarButton(c, 10), c.dbDeleteBtn);
    }

    // Follows the File tab through a visit to the manager. Leaving the manager leads back to page
    // 2 and File, although Home was the current tab when the bar came up.
    void fileHomeThenManagerReturnsToFile()
    {
        CCollector c(nullptr);
        // Leaving the manager's bar is what enables the File tab; click() on it would do nothing
        // before that.
        c.homeTabBtn->click();
        QVERIFY(c.dbManagerTopBar->isHidden());
        QVERIFY(!c.ribbon->isHidden());
        QVERIFY(c.fileTabBtn->isEnabled());

        c.fileTabBtn->click();
        QCOMPARE(shownPage(c), QString("2"));
        QCOMPARE(c.currentTabBtn, c.fileTabBtn);
        c.homeTabBtn->click();
        QCOMPARE(shownPage(c), QString("1"));
        QCOMPARE(c.currentTabBtn, c.homeTabBtn);
        QVERIFY(c.fileTabBtn->isEnabled() && !looksChecked(c.fileTabBtn));

        // Cleared so that the check at the end can see hideDatabaseManagerTopBar set it again.
        c.preloadDbManager = false;
        c.showDatabaseManagerTopBar();
        QVERIFY(c.ribbon->isHidden());
        // File is off while the manager's bar is up, and hiding the bar must turn it back on.
        QVERIFY(!c.fileTabBtn->isEnabled());
        QCOMPARE(c.currentTabBtn, c.openBtn);
        c.hideDatabaseManagerTopBar();
        QCOMPARE(shownPage(c), QString("2"));
        QCOMPARE(c.currentTabBtn, c.fileTabBtn);
        QVERIFY(c.preloadDbManager);
        QVERIFY(c.addBtn->isEnabled() && c.addWebBtn->isEnabled());
    }

    // Pages count from 1, so Help, the fifth tab, leads to page 5.
    void tabWhileManagerShows_data()
    {
        QTest::addColumn<bool>("help");
        QTest::addColumn<QString>("page");
        QTest::newRow("home") << false << "1";
        QTest::newRow("help") << true << "5";
    }

    // Clicks a tab while the manager window is on screen: one click must close the manager, swap
    // its bar for the ribbon and open the tab's page.
    void tabWhileManagerShows()
    {
        QFETCH(bool, help);
        QFETCH(QString, page);

        CCollector c(nullptr);
        c.dbManager = new COpenFileDlgWin(c.datafile, c.settings, &c);
        CloseCounter counter;
        // Installed before the click, so that no close request is missed.
        c.dbManager->installEventFilter(&counter);
        c.dbManager->show();

        AweasomePushButton *tab = help ? c.helpTabBtn : c.homeTabBtn;
        QVERIFY(tab->isEnabled());
        QTest::mouseClick(tab, Qt::LeftButton);
        QCOMPARE(counter.closes, 1);
        QVERIFY(!c.dbManager->isVisible());
        QVERIFY(c.dbManagerTopBar->isHidden());
        QVERIFY(!c.ribbon->isHidden());
        QCOMPARE(shownPage(c), page);
        QCOMPARE(c.currentTabBtn, tab);
        QCOMPARE(c.currentPage, help ? 5 : 1);
    }

    // The first call hides the bar that is up since the start and closes the manager, though that
    // window was never shown. The second finds the bar hidden and must do nothing.
    void hideTwiceClosesOnce()
    {
        CCollector c(nullptr);
        c.dbManager = new COpenFileDlgWin(c.datafile, c.settings, &c);
        CloseCounter counter;
        c.dbManager->installEventFilter(&counter);
        c.hideDatabaseManagerTopBar();
        // Hiding sets this flag to true, so clearing it between the calls shows whether the second
        // one did any work.
        c.preloadDbManager = false;
        c.hideDatabaseManagerTopBar();
        QCOMPARE(counter.closes, 1);
        QVERIFY(!c.preloadDbManager);
    }

    // The hidden manager takes the area right of the tool bar and under the top bar; a
    // manager on screen is left alone.
    void managerFitsController()
    {
        CCollector c(nullptr);
        c.dbManager = new COpenFileDlgWin(c.datafile, c.settings, &c);
        // Only the manager's own window has a minimum size; in the content area it follows.
        c.dbManager->setMinimumSize(0, 0);
        c.resize(800, 600);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // The tool bar takes 50 of the width and the top bar 60 of the height: 800 by 600 leaves
        // 750 by 540, and 900 by 700 leaves 850 by 640.
        QTRY_COMPARE(c.dbManager->size(), QSize(750, 540));

        c.resize(900, 700);
        QTRY_COMPARE(c.dbManager->size(), QSize(850, 640));

        c.dbManager->show();
        c.dbManager->resize(300, 200);
        c.resize(1000, 700);
        // Waits until the controller has its new size, so that the manager's unchanged size is
        // read after the resize and not before it.
        QTRY_COMPARE(c.size(), QSize(1000, 700));
        QCOMPARE(c.dbManager->size(), QSize(300, 200));
    }

    // A bar built while a collection is open and the manager exists: its Manager button is
    // off, and the tool bar's Help opens the manager's help.
    void barBuiltWithManager()
    {
        QStringList opened;
        // The replacement notes the address and returns true, so no browser starts. It refers to
        // the local list, so the former handler is put back at the end.
        const UrlOpener::Handler previous = UrlOpener::install([&opened](const QUrl &url) {
            opened.append(url.toString());
            return true;
        });
        CCollector c(nullptr);
        c.settings->setAddress(QLatin1String(CAppSettings::kManualAddress), "https://example.org/manual");
        // The constructor has already built a bar. Deleting it also takes it out of the layout,
        // and the pointer is cleared because delete leaves it dangling.
        delete c.dbManagerTopBar;
        c.dbManagerTopBar = nullptr;
        c.dbManager = new COpenFileDlgWin(c.datafile, c.settings, &c);
        openCollection(c, m_dir.path(), false);
        c.initDatabaseManagerTopBar();
        // The second call must change nothing: one click on Help has to open the address once, not
        // twice.
        c.initDatabaseManagerTopBar();
        QCOMPARE(c.contentLayout->indexOf(c.dbManagerTopBar), 0);
        QVERIFY(c.dbManagerBtn->isEnabled());
        c.helpBtn->click();
        QCOMPARE(opened, QStringList({"https://example.org/manual"}));
        UrlOpener::install(previous);
    }

    void keyFlags_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("alt");
        QTest::newRow("Alt") << int(Qt::Key_Alt) << true;
        QTest::newRow("A") << int(Qt::Key_A) << false;
    }

    // The references choose which member is expected to change, so one body serves both rows.
    // Pressing one key must leave the other key's flag alone, and releasing it must clear its own.
    void keyFlags()
    {
        QFETCH(int, key);
        QFETCH(bool, alt);
        CCollector c(nullptr);
        bool &flag = alt ? c.altHeld : c.aHeld;
        const bool &other = alt ? c.aHeld : c.altHeld;
        QTest::keyPress(&c, Qt::Key(key));
        QVERIFY(flag);
        QVERIFY(!other);
        QTest::keyRelease(&c, Qt::Key(key));
        QVERIFY(!flag);
    }

    void mouseReleaseStoresScreen()
    {
        CCollector c(nullptr);
        // The window has to be on screen first: windowHandle() is null until a native window
        // exists.
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // A value that no listed screen has, so the number found later must come from the release.
        c.settings->screenNumber = -1;
        QTest::mouseRelease(&c, Qt::LeftButton, Qt::NoModifier, QPoint(300, 300));
        QCOMPARE(c.settings->screenNumber, QGuiApplication::screens().indexOf(c.windowHandle()->screen()));
        // indexOf gives -1 for a screen that is not in the list, which would equal the value set
        // above. This check rules out that match.
        QVERIFY(c.settings->screenNumber >= 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// below it.
ZT_TEST_WIDGETS_MAIN(TestWiring)
#include "tst_wiring.moc"
