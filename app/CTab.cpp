/*
 * Builds a paged command ribbon in one long constructor: five page labels inside a host widget,
 * filled through styled layouts with buttons copied from a temporary reference button, with
 * drop-down lists and, on the first page, a sort panel and a search box. The order of the
 * constructor matters, because later controls read sizes, colours and menu settings from earlier
 * ones. Afterwards the other methods recolour the controls, resize the host, empty the sort lists
 * and keep those lists equally wide. The two sort lists call back into the ribbon through their
 * size signal, which is disconnected while one of them is being widened.
 */
#include "CTab.h"

#include "AppLogging.h"
#include "AweasomeAction.h"
#include "AweasomeBoxLayout.h"
#include "AweasomeDoubleButtonVertical.h"
#include "AweasomeDoubleButtonVertical_PopupMenu.h"
#include "AweasomeDropDownComboBox.h"
#include "AweasomeDropDownList.h"
#include "AweasomeFastSearch.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "AweasomeStyledBoxLayout.h"
#include "CAppSettings.h"
#include "CDataFile.h"
#include "EmptySpace.h"
#include "Translation.h"

#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Glyphs of the icon font.
const int kGlyphCogs = 0xF085;
// These codes lie in the Unicode private use area, so they show a picture only when drawn with the
// icon font; an ordinary text font has no agreed shape for them.
const int kGlyphThList = 0xF00A;
const int kGlyphCaretDown = 0xF0D7;
const int kGlyphPicture = 0xF03E;
const int kGlyphIdCard = 0xF2C3;
const int kGlyphPieChart = 0xF200;
const int kGlyphRefresh = 0xF021;
const int kGlyphFilter = 0xF0B0;
const int kGlyphCheckSquare = 0xF14A;
const int kGlyphFloppy = 0xF0C7;
const int kTabGlyphPrint = 0xF02F;
const int kGlyphPencil = 0xF040;
const int kTabGlyphEdit = 0xF044;
const int kGlyphFolder = 0xF07B;
const int kGlyphCalendar = 0xF073;
const int kGlyphCalculator = 0xF1EC;
const int kGlyphRetweet = 0xF079;
const int kGlyphUndo = 0xF0E2;
const int kGlyphTrash = 0xF1F8;
const int kGlyphGear = 0xF013;
const int kGlyphUnlock = 0xF13E;
const int kGlyphDatabase = 0xF1C0;
const int kGlyphArchive = 0xF187;
const int kGlyphBook = 0xF02D;
const int kGlyphInfo = 0xF05A;
const int kGlyphEnvelope = 0xF003;
const int kGlyphUsers = 0xF0C0;
const int kGlyphBug = 0xF188;
const int kGlyphLongArrowDown = 0xF175;
const int kGlyphLongArrowUp = 0xF176;
const int kGlyphSignIn = 0xF090;
const int kGlyphSignOut = 0xF08B;
const int kGlyphObjectGroup = 0xF248;

const double kScaleValue = 0.8;
const double kReferenceIconScale = 0.73;
// Width and height given to the reference button. Its resulting minimum size also fixes the double
// buttons and the height of the drop-down lists, so a change here moves far more than single
// buttons.
const int kReferenceWidth = 10;
const int kReferenceHeight = 61;
const int kReferenceIconHeight = 27;
const int kWideButton = 100;
const int kNarrowButton = 60;
const int kSeparatorWidth = 3;
const int kTitleWidthExtra = 10;
const int kListMenuItemHeight = 24;
const int kSortWidth = 100;
const int kSortHeight = 22;
const int kSortPanelMargin = 5;
const int kResetSortWidth = 60;
const int kSearchWidth = 150;
// The host overhangs the ribbon on the right and at the bottom.
const int kHostOverhang = 2;

const QColor kDisabled(171, 171, 171);
const QColor kCheckedBackground(199, 199, 199);
const QColor kHoverBackground(QStringLiteral("#e8e8e8"));
const QColor kSeparatorColour(QStringLiteral("#E1E1EA"));
// Indexed by the zero-based page number and used for both icons and text of that page. If
// kPageCount grows without a new entry here, the extra page gets a default QColor, which is
// invalid.
const QColor kPageColours[CTab::kPageCount] = {QColor(QStringLiteral("#107C10")), QColor(QStringLiteral("#F44336")),
                                                QColor(QStringLiteral("#AC6633")), QColor(QStringLiteral("#9A0089")),
                                                QColor(QStringLiteral("#0078D7"))};

const QString kPaddingRule = QStringLiteral("AweasomePushButton { padding-bottom: 12%; }");
const QString kSortMenuRule =
    QStringLiteral("QMenu::item,QLabel  {  border-radius: 0px; }") + QStringLiteral("QMenu { border-radius: 0px; } ");

// The key is read as Latin-1, so a key written in source with characters outside that set would be
// garbled before the lookup.
QString tr2(const char *text)
{
    return translateText(QString::fromLatin1(text));
}

// A menu entry whose text is one translated key followed by a fixed tail; only the key
// is looked up, so a language file that translates the key alone still applies.
QString keyWithTail(const char *key, const char *tail)
{
    return tr2(key) + QString::fromLatin1(tail);
}

} // namespace

// Steps here depend on earlier ones. The first page layout supplies the disabled colours of the
// others, the sort title supplies hover colours to the drop-down lists, and the Details menu
// supplies settings to other menus. Moving a block upwards can therefore dereference a null
// pointer or silently skip a colour copy.
CTab::CTab(CDataFile *document, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    // Without a document both the settings and the style pointer stay null, and the ribbon is
    // still built.
    if (m_document)
        m_settings = m_document->settings;
    if (m_settings)
        appstyle = m_settings->appstyle;
    // With no primary screen the size keeps the QSize default of -1 by -1, which callers can
    // detect with isValid().
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        m_screenSize = screen->geometry().size();
    m_scaleValue = kScaleValue;

    m_pageHost = new QWidget(this);
    m_pageHostLayout = std::make_unique<AweasomeBoxLayout>(true, m_pageHost);
    // The ribbon sizes the host itself (refreshLayout), so its layout must not pin it.
    if (QBoxLayout *box = m_pageHostLayout->layout())
        box->setSizeConstraint(QLayout::SetDefaultConstraint);
    m_pageHost->setStyleSheet(QStringLiteral("QTabWidget {border-radius: 3px; border: none;}"));
    // The pages share one host layout and only the first starts visible. A hidden widget takes no
    // room in a Qt box layout, so the visible page gets the space.
    for (int i = 0; i < kPageCount; ++i) {
        m_pages[i] = new QLabel(m_pageHost);
        m_pageHostLayout->addWidget(m_pages[i]);
        if (i > 0)
            m_pages[i]->hide();
    }

    // Takes a zero-based index and must run for 0 before any other index, since the rest read
    // their disabled colours from layout 0. For index 0 the pointer is stored before it is read
    // back as first, so it is not null there either.
    auto makePageLayout = [this](int index) {
        m_pageLayouts[index] = std::make_unique<AweasomeStyledBoxLayout>(true, m_pages[index]);
        AweasomeStyledBoxLayout *l = m_pageLayouts[index].get();
        l->setIconColor(kPageColours[index]);
        l->setTextColor(kPageColours[index]);
        // Every page greys out like the first.
        const AweasomeStyledBoxLayout *first = m_pageLayouts[0].get();
        l->setIconDisabledColor(index == 0 ? kDisabled : first->iconDisabledColor());
        l->setDisabledTextColor(index == 0 ? kDisabled : first->disabledTextColor());
        l->setHoverColors(Qt::white, Qt::white, kHoverBackground);
    };
    makePageLayout(0);

    // Every ribbon button is a copy of this one; it lives only while the ribbon is built.
    auto *reference = new AweasomePushButton(m_pageHost, kGlyphCogs, QColor(Qt::black), kReferenceIconScale, false,
                                             true);
    reference->hide();
    reference->setGlyphOffset(0);
    reference->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    reference->setButtonSize(kReferenceWidth, kReferenceHeight);
    reference->setHoverColors(Qt::white, Qt::white, kHoverBackground);
    reference->setMinimumIconHeight(kReferenceIconHeight);
    reference->setMaximumIconHeight(kReferenceIconHeight);
    // Read after the sizing calls above so that they reflect the final reference button. The
    // minimum size goes to the double buttons and drop-down lists, the actual height to the
    // separators and the search box.
    const QSize referenceMinimum = reference->minimumSize();
    const int referenceHeight = reference->height();

    QWidget *page1 = m_pages[0];
    // The spaces are joined on after translation, so the lookup key remains plain "List" and a
    // translated caption gets the same space on both sides.
    m_list = ribbonButton(reference, QStringLiteral(" ") + tr2("List") + QStringLiteral(" "), kGlyphThList, page1);
    m_list->setCheckable(true);
    m_list->setCheckedColors(kCheckedBackground, Qt::white);
    m_listArrow = ribbonButton(reference, QString(), kGlyphCaretDown, page1);
    // The double button is assembled from two buttons that already exist, so both halves have to
    // be created first. The halves stay reachable through their own members for colouring and for
    // the accessors.
    m_listDouble = new AweasomeDoubleButtonVertical(m_list, m_listArrow, page1);
    m_listDouble->setFixedSize(referenceMinimum);

    m_cards = ribbonButton(reference, tr2("Cards"), kGlyphPicture, page1);
    m_cards->setCheckedColors(kCheckedBackground, Qt::white);
    m_cardsArrow = ribbonButton(reference, QString(), kGlyphCaretDown, page1);
    m_cardsArrow->setCheckedColors(kCheckedBackground, Qt::white);
    m_cardsDouble = new AweasomeDoubleButtonVertical(m_cards, m_cardsArrow, page1);
    m_cardsDouble->setFixedSize(referenceMinimum);

    m_details = ribbonButton(reference, tr2("Details"), kGlyphIdCard, page1);
    m_details->setCheckable(true);
    m_details->setCheckedColorSet(kCheckedBackground, Qt::white, Qt::white);
    // Unlike the List and Cards pairs, this kind takes a single button and provides its own lower
    // button and popup menu. That menu is what detailsMenu() returns, which is why it can be used
    // only from here on.
    m_detailsDouble = new AweasomeDoubleButtonVertical_PopupMenu(m_details, page1);
    m_detailsDouble->setFixedSize(referenceMinimum);
    detailsMenu()->setIconScale(kScaleValue);

    m_edit = ribbonButton(reference, tr2("Edit"), kGlyphIdCard, page1);
    m_edit->setAutoRaise(true);
    m_edit->setCheckable(true);
    m_edit->setCheckedColors(kCheckedBackground, Qt::white);

    m_statistic = ribbonButton(reference, tr2("Statistic"), kGlyphPieChart, page1);
    m_statistic->setCheckable(true);
    m_statistic->setCheckedColors(kCheckedBackground, Qt::white);
    m_statisticDouble = new AweasomeDoubleButtonVertical_PopupMenu(m_statistic, page1);
    m_statisticDouble->setFixedSize(referenceMinimum);
    // Both calls read from the Details menu, so its icon scale has to be set before this point.
    // The Manager entry is added once the settings are in place.
    statisticMenu()->setIconScale(detailsMenu()->iconScale());
    statisticMenu()->copySettings(detailsMenu());
    m_statisticManagerAction = adopt(statisticMenu()->addAction(kGlyphCogs, keyWithTail("Manager", "  ")));

    m_refresh = ribbonButton(reference, tr2("Refresh"), kGlyphRefresh, page1);
    m_refresh->setAutoRaise(true);
    m_filter = ribbonButton(reference, tr2("Filter"), kGlyphFilter, page1);
    m_filter->setAutoRaise(true);
    m_tags = ribbonButton(reference, tr2("TAGs"), kGlyphCheckSquare, page1);
    m_tags->setAutoRaise(true);

    m_sortPanel = new QWidget(page1);
    auto *sortLayout = new QVBoxLayout(m_sortPanel);
    sortLayout->setAlignment(Qt::AlignTop);
    sortLayout->setContentsMargins(kSortPanelMargin, kSortPanelMargin, kSortPanelMargin, kSortPanelMargin);
    sortLayout->setSpacing(0);
    m_sort = new AweasomeDropDownComboBox(m_sortPanel);
    // These hover colours are the source that copySortHoverColors reads. Every drop-down title
    // styled through that helper, including those made by ribbonDropDown, has to be created after
    // this line or it keeps its default hover colours.
    m_sort->titleButton()->setHoverColors(Qt::blue, Qt::white, kHoverBackground);
    m_subSort = new AweasomeDropDownComboBox(m_sortPanel);
    copySortHoverColors(m_subSort->titleButton());
    // Both lists start at 100 by 22 pixels. The size notification is turned on only after that
    // resize, so the starting size is not reported.
    for (AweasomeDropDownComboBox *list : {m_sort, m_subSort}) {
        list->setMenuCheckable(true);
        list->resize(kSortWidth, kSortHeight);
        // The width synchronisation below listens for this notification.
        list->setEmitSizeChanged(true);
        sortLayout->addWidget(list);
    }
    // Has to wait until both lists exist, because connectSortSizes returns without connecting
    // anything when either pointer is null.
    connectSortSizes(true);

    m_search = new AweasomeFastSearch(document, page1);
    m_search->setFixedSize(kSearchWidth, referenceHeight);

    QWidget *page2 = m_pages[1];
    makePageLayout(1);
    m_saveAs = ribbonDropDown(tr2("Save As"), page2, referenceMinimum.height());
    const QFont saveAsFont = m_saveAs->menuFont();
    // These three actions are created without a parent and do not pass through adopt(), so the
    // destructor has to delete them. They borrow the menu font of the Save As list, which
    // therefore has to exist first.
    m_cardManagerAction = new AweasomeAction(m_scaleValue, kGlyphCogs, keyWithTail("Manager", "  "), saveAsFont);
    m_cardScaleAction = new AweasomeAction(m_scaleValue, kGlyphObjectGroup, keyWithTail("Scale", "  "), saveAsFont);
    m_layoutManagerAction = new AweasomeAction(m_scaleValue, kGlyphCogs, keyWithTail("Manager", "  "), saveAsFont);
    m_cardManagerAction->setIconScale(kScaleValue);
    m_cardScaleAction->setIconScale(kScaleValue);
    // adopt() gives the new entry to the ribbon if the menu left it without a parent, and returns
    // the same pointer so that it can be stored in one step.
    m_saveAsAction = adopt(m_saveAs->addGlyphItem(kGlyphFloppy, tr2("Save As")));
    m_saveTemplateAction = adopt(m_saveAs->addGlyphItem(kGlyphFloppy, tr2("Save Template")));

    QWidget *page4 = m_pages[3];
    // Created ahead of the other page 4 buttons: the Report list below takes its title height from
    // this one. Its page layout does not exist yet, which is fine because the button needs only
    // the page label as its parent.
    m_password = ribbonButton(reference, tr2("Password"), kGlyphUnlock, page4);
    m_password->setAutoRaise(true);
    m_password->setButtonSize(kNarrowButton, m_password->height());

    m_import = ribbonDropDown(tr2("Import"), page2, referenceMinimum.height());
    // Here the lookup key is "Import from" and the tail " .CSV" is added untranslated. With no
    // translation the entry reads "Import from .CSV".
    m_importCsvAction = adopt(m_import->addGlyphItem(kGlyphLongArrowDown, keyWithTail("Import from", " .CSV")));
    m_importColnectAction = adopt(m_import->addGlyphItem(kGlyphSignIn, tr2("Import from Colnect")));
    m_syncColnectAction = adopt(m_import->addGlyphItem(kGlyphLongArrowDown, tr2("Sync with Colnect")));
    m_importDropboxAction = adopt(m_import->addGlyphItem(kGlyphSignIn, tr2("Import from Dropbox")));
    m_export = ribbonDropDown(tr2("Export"), page2, referenceMinimum.height());
    m_exportAllCsvAction = adopt(m_export->addGlyphItem(kGlyphLongArrowUp, keyWithTail("Export All to", " .CSV")));
    m_exportVisibleCsvAction =
        adopt(m_export->addGlyphItem(kGlyphSignOut, keyWithTail("Export Visible Items to", " .CSV")));
    m_sendDropboxAction = adopt(m_export->addGlyphItem(kGlyphLongArrowUp, tr2("Send to Dropbox")));

    m_backup = ribbonButton(reference, tr2("Backup"), kGlyphDatabase, page4);
    m_backup->setAutoRaise(true);
    m_backupManager =
        ribbonButton(reference, tr2("Backup") + QStringLiteral(" ") + tr2("Manager"), kGlyphArchive, page4);
    m_backupManager->setAutoRaise(true);

    QWidget *page3 = m_pages[2];
    makePageLayout(2);
    makePageLayout(3);
    // Built directly instead of through ribbonDropDown, because its title is sized from the
    // Password button rather than the whole list getting a fixed height. The hover colours and
    // extra title width are therefore applied by hand.
    m_report = new AweasomeDropDownList(tr2("Report"), page2);
    m_report->setMenuCheckable(true);
    m_report->resizeTitle(m_report->width(), m_password->height());
    m_report->menu()->setCheckMode(true);
    copySortHoverColors(m_report->titleButton());
    m_report->setTitleWidthExtra(kTitleWidthExtra);

    m_defaultValues = ribbonButton(reference, tr2("Default Values"), kGlyphPencil, page3);
    m_editTemplate = ribbonButton(reference, tr2("Edit Template"), kTabGlyphEdit, page3);
    m_dbSettings = ribbonButton(reference, tr2("DB Settings"), kGlyphCogs, page3);
    m_filesInDatabase = ribbonButton(reference, tr2("Files in database"), kGlyphFolder, page3);
    m_filesInDatabase->setButtonSize(kWideButton, m_filesInDatabase->height());
    m_currencyDate = ribbonButton(reference, tr2("Currency, Date"), kGlyphCalendar, page3);
    m_calculate = ribbonButton(reference, tr2("Calculate"), kGlyphCalculator, page3);
    m_calculate->setButtonSize(kNarrowButton, m_calculate->height());
    m_replace = ribbonButton(reference, tr2("Replace"), kGlyphRetweet, page3);
    // This glyph is drawn at full scale instead of the 0.73 of the reference button. The icon
    // height limits are set again to the common 27 pixels so that the larger scale does not leave
    // it out of line with its neighbours.
    m_replace->setIconScale(1.0);
    m_replace->setMinimumIconHeight(kReferenceIconHeight);
    m_replace->setMaximumIconHeight(kReferenceIconHeight);
    m_refreshDb = ribbonButton(reference, tr2("Refresh DB"), kGlyphUndo, page3);
    m_trash = ribbonButton(reference, tr2("Trash"), kGlyphTrash, page3);
    for (AweasomePushButton *b : {m_editTemplate, m_dbSettings, m_filesInDatabase, m_currencyDate, m_calculate,
                                  m_replace, m_refreshDb, m_trash})
        b->setAutoRaise(true);

    m_layout = ribbonDropDown(tr2("Layout"), page4, referenceMinimum.height());
    m_layout->setMenuItemHeight(kListMenuItemHeight);
    m_style = ribbonDropDown(tr2("Style"), page4, referenceMinimum.height());
    m_style->setMenuItemHeight(kListMenuItemHeight);

    m_preferences = ribbonButton(reference, tr2("Preferences"), kGlyphGear, page4);
    m_updateScripts = ribbonButton(reference, tr2("Update Scripts"), kGlyphRefresh, page4);
    m_checkForUpdates = ribbonButton(reference, tr2("Check for updates"), kGlyphRefresh, page4);
    m_checkForUpdates->setButtonSize(kWideButton, m_checkForUpdates->height());
    for (AweasomePushButton *b : {m_preferences, m_updateScripts, m_checkForUpdates})
        b->setAutoRaise(true);

    QWidget *page5 = m_pages[4];
    makePageLayout(4);
    m_userGuide = ribbonButton(reference, tr2("User Guide"), kGlyphBook, page5);
    m_about = ribbonButton(reference, tr2("About"), kGlyphInfo, page5);
    m_contactUs = ribbonButton(reference, tr2("Contact Us"), kGlyphEnvelope, page5);
    m_featureRequest = ribbonButton(reference, tr2("Feature Request"), kGlyphUsers, page5);
    m_featureRequest->setButtonSize(kWideButton, m_featureRequest->height());
    m_bugReport = ribbonButton(reference, tr2("Bug Report"), kGlyphBug, page5);
    for (AweasomePushButton *b : {m_userGuide, m_about, m_contactUs, m_featureRequest, m_bugReport})
        b->setAutoRaise(true);

    m_print = ribbonButton(reference, tr2("Print"), kTabGlyphPrint, page2);
    m_print->setAutoRaise(true);

    // Each call makes a new line on page 1 and also records it in m_separators, so that code
    // outside can reach the lines later. A separator created without this helper would be missing
    // from that list.
    auto separator = [&]() {
        auto *s = new EmptySpace(kSeparatorColour, kSeparatorWidth, referenceHeight, page1);
        m_separators << s;
        return s;
    };
    // From here the controls are placed. The order of these add calls decides the position on the
    // page, not the order in which the controls were created above; Print, for instance, was
    // created last but stands third on page 2.
    AweasomeStyledBoxLayout *l1 = m_pageLayouts[0].get();
    l1->addDoubleButton(m_listDouble);
    l1->addDoubleButton(m_cardsDouble);
    l1->addWidget(separator());
    l1->addDoubleButton(m_detailsDouble);
    l1->addButton(m_edit);
    l1->addDoubleButton(m_statisticDouble);
    l1->addWidget(separator());
    l1->addButton(m_refresh);
    l1->addWidget(separator());
    l1->addButton(m_filter);
    l1->addButton(m_tags);
    l1->addWidget(m_sortPanel);
    l1->addFastSearch(m_search);

    AweasomeStyledBoxLayout *l2 = m_pageLayouts[1].get();
    l2->addWidget(m_saveAs);
    l2->addWidget(m_report);
    l2->addButtonWrapper(m_print);
    l2->addWidget(m_import);
    l2->addWidget(m_export);

    AweasomeStyledBoxLayout *l3 = m_pageLayouts[2].get();
    for (AweasomePushButton *b : {m_defaultValues, m_editTemplate, m_dbSettings, m_filesInDatabase, m_currencyDate,
                                  m_calculate, m_replace, m_refreshDb, m_trash})
        l3->addButton(b);

    AweasomeStyledBoxLayout *l4 = m_pageLayouts[3].get();
    l4->addButton(m_preferences);
    l4->addWidget(m_style);
    for (AweasomePushButton *b : {m_password, m_backup, m_backupManager, m_updateScripts, m_checkForUpdates})
        l4->addButton(b);
    l4->addWidget(m_layout);

    AweasomeStyledBoxLayout *l5 = m_pageLayouts[4].get();
    for (AweasomePushButton *b : {m_userGuide, m_about, m_contactUs, m_featureRequest, m_bugReport})
        l5->addButton(b);

    // The rule is appended so that the style sheet a button already has is kept. The loop does not
    // test for null, so it has to stay after the last button has been created.
    for (AweasomePushButton *b : paddedButtons())
        b->appendStyleSheet(kPaddingRule);

    // Report is left out of this copy and keeps the menu settings made when it was built.
    for (AweasomeDropDownList *list : {m_saveAs, m_import, m_export, m_style, m_layout})
        list->menu()->copySettings(detailsMenu());
    // The copy brings the Details menu's row height; Style and Layout keep their shorter rows.
    m_style->setMenuItemHeight(kListMenuItemHeight);
    m_layout->setMenuItemHeight(kListMenuItemHeight);

    m_filter->setCheckable(true);
    // Filter shows its checked state on the same face as Details (a white glyph on Details'
    // checked text colour would be white on white).
    m_filter->setCheckedColors(m_details->checkedBackgroundColor(), Qt::white);

    // Done after the lists are complete, and by appending, so the square corners are added to the
    // menu style already present.
    m_sort->menu()->appendStyleSheet(kSortMenuRule);
    m_subSort->menu()->appendStyleSheet(kSortMenuRule);

    // Must remain the last use of the reference button: a ribbonButton call after this line would
    // copy from a deleted object.
    delete reference;
}

// A QPointer turns null when its object is destroyed elsewhere, and deleting null does nothing, so
// an action already deleted by another owner is not deleted twice. The layouts held by unique_ptr
// go next, as members, and the child widgets last, in the QWidget destructor.
CTab::~CTab()
{
    delete m_cardManagerAction.data();
    delete m_cardScaleAction.data();
    delete m_layoutManagerAction.data();
}

// Copies the look and size of the reference and varies only caption, glyph and parent page. Later
// changes to the returned button do not affect the reference, which must still be alive at the
// time of the call.
AweasomePushButton *CTab::ribbonButton(AweasomePushButton *reference, const QString &caption, int glyph,
                                       QWidget *page)
{
    return new AweasomePushButton(reference, caption, glyph, page);
}

// Makes a list whose height is fixed to match the ribbon while its width stays free. It needs
// m_sort to exist already, since the title colours are copied from there.
AweasomeDropDownList *CTab::ribbonDropDown(const QString &title, QWidget *page, int height)
{
    auto *list = new AweasomeDropDownList(title, page);
    list->setFixedHeight(height);
    copySortHoverColors(list->titleButton());
    list->setTitleWidthExtra(kTitleWidthExtra);
    return list;
}

// Copies the three hover colours of the first sort list to another title. If either title is
// missing it returns quietly, so calling it too early shows up only as wrong colours, not as an
// error.
void CTab::copySortHoverColors(AweasomePushButton *title) const
{
    const AweasomePushButton *sortTitle = m_sort ? m_sort->titleButton() : nullptr;
    if (!title || !sortTitle)
        return;
    title->setHoverColors(sortTitle->activeIconColor(), sortTitle->hoverTextColor(), sortTitle->hoverBackgroundColor());
}

// Only an action without a parent is taken over; one that already belongs to a menu keeps its
// owner, so it is not moved between parents. Null passes straight through.
AweasomeAction *CTab::adopt(AweasomeAction *action)
{
    if (action && !action->parent())
        action->setParent(this);
    return action;
}

// Converts the public one-based number to the array index: page(1) gives m_pages[0], page(5) gives
// m_pages[4], while 0 and 6 give null.
QLabel *CTab::page(int page) const
{
    return page >= 1 && page <= kPageCount ? m_pages[page - 1] : nullptr;
}

// Uses the same one-based numbering as page(). During construction it also gives null for a page
// whose layout has not been made yet.
AweasomeStyledBoxLayout *CTab::pageLayout(int page) const
{
    return page >= 1 && page <= kPageCount ? m_pageLayouts[page - 1].get() : nullptr;
}

AweasomePopupMenuColumnar *CTab::detailsMenu() const
{
    return m_detailsDouble ? m_detailsDouble->menu() : nullptr;
}

AweasomePopupMenuColumnar *CTab::statisticMenu() const
{
    return m_statisticDouble ? m_statisticDouble->menu() : nullptr;
}

// Returns a fresh list at each call, holding whatever the members point to at that moment. List,
// Cards, Details and Statistic are not in it; those buttons sit inside double buttons.
QList<AweasomePushButton *> CTab::paddedButtons() const
{
    return {m_edit,          m_refresh,         m_filter,       m_tags,         m_print,
            m_defaultValues, m_editTemplate,    m_dbSettings,   m_filesInDatabase,
            m_currencyDate,  m_calculate,       m_replace,      m_refreshDb,    m_trash,
            m_preferences,   m_password,        m_backup,       m_backupManager, m_updateScripts,
            m_checkForUpdates, m_userGuide,     m_about,        m_contactUs,    m_featureRequest,
            m_bugReport};
}

void CTab::resetSortDropDowns()
{
    if (!m_sort || !m_subSort)
        return;
    // Both lists are emptied before either is narrowed. In a single loop, a size change while
    // emptying the second list could widen the first again after it had been set to 60.
    for (AweasomeDropDownComboBox *list : {m_sort, m_subSort}) {
        list->clear();
        list->setTitle(QString());
    }
    // Starting from 100 and 100, the first list goes to 60 and its slot finds the second not
    // narrower, so nothing changes. Then the second goes to 60, and 60 < 60 is false, so both end
    // at 60.
    for (AweasomeDropDownComboBox *list : {m_sort, m_subSort})
        list->setFixedWidth(kResetSortWidth);
}

void CTab::setMenusTextColor(const QColor &colour)
{
    for (AweasomeDropDownList *list : {m_saveAs, m_export, m_import, m_report}) {
        if (list && list->menu())
            list->menu()->setMenuTextColor(colour);
    }
    for (AweasomePopupMenuColumnar *menu : {statisticMenu(), detailsMenu()}) {
        if (menu)
            menu->setMenuTextColor(colour);
    }
    // The casts give the elements one common type, which a braced list in a range-based for needs;
    // the two sort lists are of a derived class.
    for (AweasomeDropDownList *list : {m_layout, m_style, static_cast<AweasomeDropDownList *>(m_sort),
                                       static_cast<AweasomeDropDownList *>(m_subSort)}) {
        if (list && list->menu())
            list->menu()->setMenuTextColor(colour);
    }
}

// Works on two groups. Plain buttons get the colour for icon and text, while drop-down titles and
// the two halves of the Details double button go into the second group, which leaves the normal
// icon colour alone. Both groups then get it for their checked state.
void CTab::setCommandColor(const QColor &colour)
{
    QList<AweasomePushButton *> buttons{m_filter,         m_tags,          m_list,          m_listArrow,
                                        m_details,        m_print,         m_edit,          m_statistic,
                                        m_refresh,        m_password,      m_backup,        m_backupManager,
                                        m_defaultValues,  m_editTemplate,  m_dbSettings,    m_filesInDatabase,
                                        m_currencyDate,   m_calculate,     m_replace,       m_refreshDb,
                                        m_trash,          m_preferences,   m_updateScripts,
                                        m_checkForUpdates, m_userGuide,    m_about,         m_contactUs,
                                        m_featureRequest, m_bugReport};
    // The lower half is made inside the double button and has no member of its own, so it has to
    // be fetched here to follow the scheme.
    if (m_statisticDouble)
        buttons << m_statisticDouble->lowerButton();
    buttons << m_cardsArrow << m_cards;
    if (m_search)
        buttons << m_search->settingsButton();

    QList<AweasomePushButton *> titles;
    for (AweasomeDropDownList *list : {m_saveAs, m_export, m_import, m_report}) {
        if (list)
            titles << list->titleButton();
    }
    if (m_detailsDouble)
        titles << m_detailsDouble->upperButton() << m_detailsDouble->lowerButton();
    for (AweasomeDropDownList *list : {m_layout, m_style, static_cast<AweasomeDropDownList *>(m_sort),
                                       static_cast<AweasomeDropDownList *>(m_subSort)}) {
        if (list)
            titles << list->titleButton();
    }

    // A checked command keeps the face it was built with and shows the command colour on it.
    // Taking the checked text colour as the new face would paint the glyph on white, and once
    // the style is applied again (every scheme change does), on a face of its own colour.
    for (AweasomePushButton *b : qAsConst(buttons)) {
        if (!b)
            continue;
        b->setIconColor(colour);
        b->setTextColor(colour);
        b->setCheckedColorSet(b->checkedBackgroundColor(), colour, colour);
    }
    for (AweasomePushButton *b : qAsConst(titles)) {
        if (!b)
            continue;
        b->setTextColor(colour);
        b->setCheckedColorSet(b->checkedBackgroundColor(), colour, colour);
    }
    // Runs after the loops so that the icon colour read back from Tags is already the new one. The
    // result is that Tags, when checked, has the same background as List.
    if (m_tags && m_list)
        m_tags->setCheckedColors(m_list->checkedBackgroundColor(), m_tags->checkedIconColor());
}

// The host has no layout above it, so it is sized by hand. For a ribbon of 1000 by 61 the host
// becomes 1002 by 63, and the excess is clipped at the ribbon's edge because a child widget is not
// drawn outside its parent.
void CTab::refreshLayout()
{
    m_pageHost->resize(width() + kHostOverhang, height() + kHostOverhang);
    emit signalRepaint();
}

void CTab::connectSortSizes(bool on)
{
    if (!m_sort || !m_subSort)
        return;
    // Qt::UniqueConnection makes repeated calls harmless: a second connect of the same pair is
    // refused, so a size change does not run the slot twice.
    if (on) {
        connect(m_sort, &AweasomeDropDownList::sizeChanged, this, &CTab::sortPanel_sortingSizeChanged,
                Qt::UniqueConnection);
        connect(m_subSort, &AweasomeDropDownList::sizeChanged, this, &CTab::sortPanel_subSortingSizeChanged,
                Qt::UniqueConnection);
    } else {
        disconnect(m_sort, &AweasomeDropDownList::sizeChanged, this, &CTab::sortPanel_sortingSizeChanged);
        disconnect(m_subSort, &AweasomeDropDownList::sizeChanged, this, &CTab::sortPanel_subSortingSizeChanged);
    }
}

// Only ever widens, and only the first argument. With widths 100 and 130 the first becomes 130;
// with 130 and 100 nothing changes, so a list that shrinks does not pull its partner down. Both
// pointers are used without a null test, which holds because they are the two sort lists checked
// at the top.
void CTab::widenSortList(AweasomeDropDownList *narrow, const AweasomeDropDownList *wide)
{
    if (!m_sort || !m_subSort)
        return;
    // Without the connections the widening cannot call the slots back.
    connectSortSizes(false);
    if (narrow->width() < wide->width())
        narrow->setFixedWidth(wide->width());
    // Restores the connections on the path where nothing was widened too; leaving them off would
    // end the synchronisation after the first size change.
    connectSortSizes(true);
}

// The list that has just changed is passed as the second argument, so its partner is the one that
// may grow.
void CTab::sortPanel_sortingSizeChanged(QSize)
{
    widenSortList(m_subSort, m_sort);
}

void CTab::sortPanel_subSortingSizeChanged(QSize)
{
    widenSortList(m_sort, m_subSort);
}

void CTab::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void CTab::leaveEvent(QEvent *event)
{
    qCDebug(ztApp) << "CTab::leaveEvent";
    QWidget::leaveEvent(event);
}

void CTab::paintEvent(QPaintEvent *)
{
    // The pages paint the ribbon; the ribbon itself has nothing to draw.
}

// Since nothing else in the ribbon follows its size, the host would stay at its old size without
// this call.
void CTab::resizeEvent(QResizeEvent *)
{
    refreshLayout();
}
