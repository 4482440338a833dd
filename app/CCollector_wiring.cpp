#include "CCollector.h"

#include "AweasomeAction.h"
#include "AweasomeDropDownComboBox.h"
#include "AweasomeDropDownList.h"
#include "AweasomeFastSearch.h"
#include "AweasomeLineEdit.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CItemPreview.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CTab.h"
#include "NetworkOnDemand.h"
#include "Translation.h"

#include <QActionGroup>
#include <QMenu>
#include <QNetworkReply>
#include <QSlider>
#include <QTimer>

namespace {

using Command = void (CCollector::*)();

// The check mark the ribbon's Style and Layout entries show while checked.
const int kCollectorWiringGlyphCheck = 0xF00C;
// Entries of the ribbon's lists carry two spaces after their caption, as the ribbon's own do.
const char kListTail[] = "  ";

// One entry of the item menu; a null caption is a separator, a null command an entry whose
// command is not built yet.
struct MenuEntry
{
    const char *caption;
    const char *tail;
    Command command;
};

const MenuEntry kItemMenuHead[] = {
    {"Edit", "", &CCollector::OnEditItem},
    {"Edit Selected", "", &CCollector::OnEditItems},
    {"Copy", "", &CCollector::OnCopyItem},
    // The series is otherwise reached only through a button the window does not place.
    {"Series", "", &CCollector::OnAddSItem},
    {nullptr, nullptr, nullptr},
    {"Print", "", &CCollector::OnPrintItem},
    {"Save to HTML", "", &CCollector::OnSaveHTMLItem},
    {"Export Selected Items to", " .CSV", &CCollector::OnExportCSVSel},
    {"Export Visible Items to", " .CSV", &CCollector::OnExportCSVVisible},
    {nullptr, nullptr, nullptr},
    {"Calc statistics for selected items", "", &CCollector::OnCalcSelectedItemsStat},
    {"Calc statistics for visible items", "", &CCollector::OnCalcVisibleItemsStat},
    {nullptr, nullptr, nullptr},
    {"Delete", "", &CCollector::OnDelItem},
    {nullptr, nullptr, nullptr},
    {"Trovix", "", nullptr},
    {"Find on Delcampe", "", &CCollector::OnLookDelcampe},
};

// eBay's sites in a fixed order, whatever the language.
const MenuEntry kEbaySites[] = {
    {"eBay.com", "", &CCollector::OnLookEBayCom},
    {"eBay.co.uk", "", &CCollector::OnLookEBayCoUk},
    {"eBay.fr", "", &CCollector::OnLookEBayFr},
    {"eBay.de", "", &CCollector::OnLookEBayDe},
    {"eBay.es", "", &CCollector::OnLookEBayEs},
    {"eBay.it", "", &CCollector::OnLookEBayIt},
};

const MenuEntry kItemMenuTail[] = {
    {"Find on SW", "", &CCollector::OnLookSW},
};

// The four pane layouts; the position is the layout index the settings keep.
const char *const kLayoutNames[] = {"Vertical Split", "Combined layout", "Vertical", "Horizontal"};

// The report list: a caption, optionally followed by " (" + a remark + ")", each part
// translated on its own.
struct ReportEntry
{
    const char *caption;
    const char *remark;
    Command command;
};

const ReportEntry kReports[] = {
    {"Advanced Report", nullptr, &CCollector::OnTACT},
    {"Checklist Wizard", nullptr, &CCollector::slotOnContentList},
    {"Cards Wizard", nullptr, &CCollector::slotOnCards},
    {"PDF List Report", nullptr, &CCollector::genPDFReport},
    {"Full report", "for all visible items", &CCollector::OnGenFullPDFReport},
    {"HTML Report", "browsable collection", &CCollector::genHTMLReport},
};

QString caption(const MenuEntry &e)
{
    return translateText(QString::fromLatin1(e.caption)) + QString::fromLatin1(e.tail);
}

} // namespace

void CCollector::buildItemMenu()
{
    itemMenu = new QMenu(translateText(QStringLiteral("Item")), nullptr);
    const auto add = [this](QMenu *menu, const MenuEntry &e) {
        if (!e.caption) {
            menu->addSeparator();
            return;
        }
        auto *action = new QAction(caption(e), this);
        menu->addAction(action);
        if (e.command)
            connect(action, &QAction::triggered, this, e.command);
    };
    for (const MenuEntry &e : kItemMenuHead)
        add(itemMenu, e);
    ebayMenu = new QMenu(translateText(QStringLiteral("Find on eBay")), itemMenu);
    for (const MenuEntry &e : kEbaySites)
        add(ebayMenu, e);
    itemMenu->addMenu(ebayMenu);
    for (const MenuEntry &e : kItemMenuTail)
        add(itemMenu, e);
    // The image-search application is a program for another system.
    itemMenu->setToolTipsVisible(true);
    for (QAction *action : itemMenu->actions()) {
        if (action->text() == translateText(QStringLiteral("Trovix"))) {
            action->setEnabled(false);
            action->setToolTip(translateText(QStringLiteral("Trovix is not available on this system")));
        }
    }

    styleActionGroup = new QActionGroup(this);
    styleActionGroup->setExclusive(true);
}

void CCollector::fillRibbonLists()
{
    // A check-mark entry of the Style or Layout list, unchecked until its command runs.
    const auto addCheckEntry = [this](AweasomeDropDownList *list, const QString &name) {
        AweasomeAction *action = list->addGlyphItem(kCollectorWiringGlyphCheck, translateText(name) + QString::fromLatin1(kListTail));
        if (action) {
            action->setParent(this);
            action->setCheckable(true);
            action->setChecked(false);
        }
        return action;
    };
    for (const QString &name : qAsConst(settings->appstyle->schemeNames)) {
        if (AweasomeAction *action = addCheckEntry(ribbon->styleDropDown(), name)) {
            styleActionGroup->addAction(action);
            styleActions.append(action);
            connect(action, &QAction::triggered, this, &CCollector::OnStyleChange);
        }
    }
    for (const char *name : kLayoutNames) {
        if (AweasomeAction *action = addCheckEntry(ribbon->layoutDropDown(), QString::fromLatin1(name))) {
            layoutActions.append(action);
            connect(action, &QAction::triggered, this, &CCollector::OnLayoutChange);
        }
    }
    for (const ReportEntry &e : kReports) {
        QString text = translateText(QString::fromLatin1(e.caption));
        if (e.remark)
            text += QStringLiteral(" (") + translateText(QString::fromLatin1(e.remark)) + QStringLiteral(")");
        AweasomeAction *action = ribbon->reportDropDown()->addItem(text);
        if (!action)
            continue;
        reportActions.append(action);
        if (e.command)
            connect(action, &QAction::triggered, this, e.command);
    }
}

void CCollector::wireCommands()
{
    // The menus and list entries are made once; a second run only checks the connections.
    const bool firstRun = !itemMenu;
    if (firstRun)
        buildItemMenu();

    // Timers. OnAutoSave is connected by restartAutoSave, after this one, so that a timeout
    // marks the save due before it saves.
    connect(autoSaveTimer, &QTimer::timeout, this, &CCollector::OnSaveAfterClosing, Qt::UniqueConnection);

    if (firstRun) {
        fillRibbonLists();
        addCategoryManagerEntry();
    }

    // The preview's statistics, from the ribbon.
    connect(ribbon->statisticManagerAction(), &QAction::triggered, itemPreview, &CItemPreview::slotStatsDialog,
            Qt::UniqueConnection);
    connect(ribbon->refreshButton(), &QAbstractButton::clicked, itemPreview, &CItemPreview::slotStatsRefresh,
            Qt::UniqueConnection);
    connect(itemPreview, &CItemPreview::statisticManagerRequested, this, &CCollector::OnStatisticManager,
            Qt::UniqueConnection);

    // The ribbon's file commands. Each entry must call its command exactly once however often
    // this runs, so the connection is dropped before it is made. The string form lets
    // "Save As" reach OnSaveCopy without triggered()'s checked flag turning it into a template.
    disconnect(ribbon->saveAsAction(), SIGNAL(triggered()), this, SLOT(OnSaveCopy()));
    connect(ribbon->saveAsAction(), SIGNAL(triggered()), this, SLOT(OnSaveCopy()));
    disconnect(ribbon->saveTemplateAction(), &QAction::triggered, this, &CCollector::OnSaveTemplate);
    connect(ribbon->saveTemplateAction(), &QAction::triggered, this, &CCollector::OnSaveTemplate);

    // The ribbon's Print: the selected items through the browser.
    connect(ribbon->printButton(), &QAbstractButton::clicked, this, &CCollector::OnPrintPreview, Qt::UniqueConnection);

    // The ribbon's CSV exports. The string form keeps triggered()'s checked flag from reaching
    // OnExportCSVSel's isVisible.
    connect(ribbon->exportAllCsvAction(), SIGNAL(triggered()), this, SLOT(OnExportCSV()), Qt::UniqueConnection);
    connect(ribbon->exportVisibleCsvAction(), SIGNAL(triggered()), this, SLOT(OnExportCSVVisible()),
            Qt::UniqueConnection);
    connect(ribbon->importCsvAction(), &QAction::triggered, this, &CCollector::OnImportCSV, Qt::UniqueConnection);
    // The ribbon's on-line catalogue entries.
    connect(ribbon->importColnectAction(), &QAction::triggered, this, &CCollector::onImportColnect,
            Qt::UniqueConnection);
    connect(ribbon->syncColnectAction(), &QAction::triggered, this, &CCollector::onSyncColnect, Qt::UniqueConnection);

    // The ribbon's cloud copies.
    connect(ribbon->sendDropboxAction(), &QAction::triggered, this, &CCollector::OnSendDropBox, Qt::UniqueConnection);
    connect(ribbon->importDropboxAction(), &QAction::triggered, this, &CCollector::onSyncDropBox, Qt::UniqueConnection);

    // Search as you type: the field's own edits (never texts the program sets) and the
    // settings button of the ribbon's search box.
    if (AweasomeFastSearch *search = ribbon->searchBox()) {
        connect(search->settingsButton(), &QAbstractButton::clicked, this, &CCollector::slotOnSearchSetting,
                Qt::UniqueConnection);
        connect(search->textField(), &QLineEdit::textEdited, this, &CCollector::slotOnSearch, Qt::UniqueConnection);
    }

    // The ribbon's filter commands.
    connect(ribbon->filterButton(), &QAbstractButton::clicked, this, &CCollector::OnFilter, Qt::UniqueConnection);
    connect(ribbon->tagsButton(), &QAbstractButton::clicked, this, &CCollector::OnTagsTrig, Qt::UniqueConnection);

    // The ribbon's structure commands. The string form runs each with its default argument,
    // which clicked()'s checked flag would otherwise take.
    connect(ribbon->editTemplateButton(), SIGNAL(clicked()), this, SLOT(OnEditTemplate()), Qt::UniqueConnection);
    connect(ribbon->dbSettingsButton(), SIGNAL(clicked()), this, SLOT(OnChangeStructure()), Qt::UniqueConnection);
    // Preferences, help, and the collection-wide commands. The string form runs OnRequest
    // without arguments, which the feature request needs.
    const QList<QPair<QAbstractButton *, Command>> ownCommands = {
        {ribbon->preferencesButton(), &CCollector::OnPreferences},
        {ribbon->filesInDatabaseButton(), &CCollector::OnShowUserFiles},
        {ribbon->defaultValuesButton(), &CCollector::OnDataDefValues},
        {ribbon->userGuideButton(), &CCollector::OnManual},
        {ribbon->bugReportButton(), &CCollector::OnSupport},
        {ribbon->contactUsButton(), &CCollector::OnContact},
        {ribbon->aboutButton(), &CCollector::OnAbout},
        {ribbon->trashButton(), &CCollector::OnImagesTrash},
        {ribbon->backupButton(), &CCollector::manualBackupNow},
        {ribbon->backupManagerButton(), &CCollector::OnBackupManager},
        {ribbon->passwordButton(), &CCollector::OnSetPassword},
        {ribbon->currencyDateButton(), &CCollector::OnCurSettings},
    };
    for (const auto &entry : ownCommands)
        connect(entry.first, &QAbstractButton::clicked, this, entry.second, Qt::UniqueConnection);
    connect(ribbon->featureRequestButton(), SIGNAL(clicked()), this, SLOT(OnRequest()), Qt::UniqueConnection);
    // The ribbon's sort lists.
    connect(ribbon->sortDropDown(), &AweasomeDropDownComboBox::currentIndexChanged, this, &CCollector::slotSubSorting,
            Qt::UniqueConnection);
    connect(ribbon->subSortDropDown(), &AweasomeDropDownComboBox::currentIndexChanged, this,
            &CCollector::slotSubSorting, Qt::UniqueConnection);
    // The ribbon's Edit opens fast edit. The string form keeps clicked()'s checked flag from
    // reaching OnFastEdit's showHiddenButtons.
    disconnect(ribbon->editButton(), SIGNAL(clicked()), this, SLOT(OnFastEdit()));
    connect(ribbon->editButton(), SIGNAL(clicked()), this, SLOT(OnFastEdit()));
    // Wherever the preview leaves fast edit, what its form holds goes into its item once the
    // command that put it away has returned (a refill may be under way), and fast edit's hold on
    // autosave ends (a save that falls due writes the form first itself).
    connect(itemPreview, &CItemPreview::fastEditLeft, this, &CCollector::writePendingFastEdit,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
    connect(itemPreview, &CItemPreview::fastEditLeft, this, &CCollector::releaseFastEditSuspension,
            Qt::UniqueConnection);
    connect(itemPreview, &CItemPreview::fastEditLeft, this, &CCollector::restoreListWidth, Qt::UniqueConnection);
    makeFastEditKeys();

    // The update check, its server messages and the ribbon's "Check for updates".
    connect(updateManager, &NetworkOnDemand::finished, this, &CCollector::replyFinished, Qt::UniqueConnection);
    connect(messageManager, &NetworkOnDemand::finished, this, &CCollector::replyFinishedBan,
            Qt::UniqueConnection);
    connect(ribbon->checkForUpdatesButton(), &QAbstractButton::clicked, this, &CCollector::onUpdate,
            Qt::UniqueConnection);

    // Grid and cards, details and statistics, the two scale sliders, the card-template menu,
    // the layout manager and the full refresh. The string form runs OnList, OnThumb and
    // OnRefreshAll without clicked()'s checked flag.
    connect(ribbon->listButton(), SIGNAL(clicked()), this, SLOT(OnList()), Qt::UniqueConnection);
    connect(ribbon->listArrowButton(), &QAbstractButton::clicked, listWidget, &CListWidget::slotPopupScaleGrid,
            Qt::UniqueConnection);
    connect(ribbon->cardsButton(), SIGNAL(clicked()), this, SLOT(OnThumb()), Qt::UniqueConnection);
    connect(ribbon->cardsArrowButton(), SIGNAL(clicked()), this, SLOT(OnThumbSelSet()), Qt::UniqueConnection);
    connect(ribbon->cardScaleAction(), SIGNAL(triggered()), this, SLOT(slotPopupScaleThumbsWrapper()),
            Qt::UniqueConnection);
    connect(ribbon->detailsButton(), SIGNAL(clicked()), this, SLOT(OnDetails()), Qt::UniqueConnection);
    connect(ribbon->statisticButton(), SIGNAL(clicked()), this, SLOT(OnStat()), Qt::UniqueConnection);
    connect(ribbon->layoutManagerAction(), SIGNAL(triggered()), this, SLOT(OnLayoutManager()), Qt::UniqueConnection);
    connect(ribbon->refreshDbButton(), SIGNAL(clicked()), this, SLOT(OnRefreshAll()), Qt::UniqueConnection);
    connect(listWidget->cardScaleSlider, &QSlider::valueChanged, this, &CCollector::slotScaledThumbs,
            Qt::UniqueConnection);
    connect(listWidget->rowHeightSlider, &QSlider::valueChanged, this, &CCollector::slotScaledGrid,
            Qt::UniqueConnection);

    // The add-on downloads: the guard of their requests, the dialog's Cancel, "Update Scripts".
    connect(downloadCloseTimer, &QTimer::timeout, this, &CCollector::slotDownloadDataClose, Qt::UniqueConnection);
    connect(loadingBarData, &CProgressDialog::canceled, this, &CCollector::slotDownloadDataClose,
            Qt::UniqueConnection);
    connect(ribbon->updateScriptsButton(), &QAbstractButton::clicked, this, &CCollector::onForcedUpdate,
            Qt::UniqueConnection);

    // Commands that make or change many items at once: items from images dropped on the list
    // pane, the field calculator and find-and-replace.
    connect(listWidget, &CListWidget::pleaseCrateItemsFromImages, this,
            qOverload<QStringList>(&CCollector::createItemFromImage), Qt::UniqueConnection);
    connect(ribbon->calculateButton(), &QAbstractButton::clicked, this, &CCollector::OnFieldCalculator,
            Qt::UniqueConnection);
    connect(ribbon->replaceButton(), &QAbstractButton::clicked, this, &CCollector::OnFieldReplace,
            Qt::UniqueConnection);

    // The preview asks for its template list again whenever its layouts may have changed.
    connect(itemPreview, &CItemPreview::signalLoadTemplate, this, &CCollector::OnUpdateTemplatesSet,
            Qt::UniqueConnection);

    // The grid, its header, the category tree and the preview's pictures.
    wireGridEvents();
    // The card view.
    wireCardView();
}
