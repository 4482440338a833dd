#include "CCollector.h"

#include "AppLogging.h"
#include "AweasomeAction.h"
#include "AweasomeDropDownComboBox.h"
#include "AweasomePopupMenu.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CListWidget.h"
#include "COpenFileDlgWin.h"
#include "CProgressDialog.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "CWebPage.h"
#include "FileUtilities.h"
#include "LongJob.h"
#include "NetworkOnDemand.h"
#include "RegularFile.h"
#include "Script.h"
#include "Translation.h"

#include <QDebug>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayoutItem>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The width the settings hold for a window that was maximised when the program ended.
const int kMaximizedWidth = -5;
const int kLeftToolBarWidth = 50;
// The right part of the start page's bottom strip, which its path and statistics leave free.
const int kStartPageFreeWidth = 395;

} // namespace

CCollector::CCollector(QWidget *parent)
    : QWidget(parent, Qt::WindowFlags())
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        logicalScreenWidth = screen->geometry().width();

    // No seeding: QRandomGenerator::global() seeds itself.

    settings = new CAppSettings(this);
    settings->loadSettings();
    // Every parser host of this run knows the catalogue by these (a test names a local server).
    Script::setColnectSiteHost(settings->address(QLatin1String(CAppSettings::kColnectSiteAddress)));
    Script::setColnectImageHost(settings->address(QLatin1String(CAppSettings::kColnectImageAddress)));

    cleanTempFolder();

    thumbSize = 64;
    fastSearchParam.logic = 1; // OR
    fastSearchParam.op = 3;    // Contains
    fastSearchParam.fieldIndex = 0;
    fastSearchParam.caseSensitive = false;

    imageSettings = new CStorage::sImageSettings;
    imageSettings->tempPath = tempFolderPath();

    m_pStorage = new CStorage(this, *imageSettings);

    datafile = new CDataFile(m_pStorage, settings, false);
    installFormulaPassWindow();
    // A missing picture leaves it null; the views then draw no placeholder.
    datafile->noImage = readRegularImage(settings->imagesFolder + QStringLiteral("noimage.png"));
    doc = &datafile->doc;

    loadingBarData = new CProgressDialog(this);
    loadingBarData->setStyleSheet(settings->appstyle->progressBarSheet);
    loadingBarData->setModal(true);
    loadingBarData->hideCancelButton();

    stat = new CStatusWidget(this);
    stat->resize(220, 44);
    stat->setStyleSheet(QStringLiteral("QWidget { background: transparent; border: none; }"));
    // It lies over the panes, so clicks must reach what is under it.
    stat->setAttribute(Qt::WA_TransparentForMouseEvents);

    autoSaveTimer = new QTimer(this);

    buildSeriesButton();

    updateManager = new NetworkOnDemand(this);
    messageManager = new NetworkOnDemand(this);
    installerTimer = new QTimer(this);

    // The add-on chain's manager and the guard of its later requests.
    addOnManager = new NetworkOnDemand(this);
    downloadCloseTimer = new QTimer(this);
    downloadCloseTimer->setSingleShot(true);

    outerSplitter = new QSplitter(Qt::Horizontal, this);
    innerSplitter = new QSplitter(Qt::Horizontal, this);

    // Built for the main window; the content column below takes it over.
    ribbon = new CTab(datafile, parentWidget());
    buildGridPanes();
    buildPreviewPane();
    fillSplitters();
    wireCommands();
    buildReportWebPage();
    restartAutoSave();

    const AweasomePopupMenuColumnar *sortMenu = ribbon->sortDropDown()->menu();
    fieldListMenu = new AweasomePopupMenuColumnar(nullptr);
    fieldListMenu->setTitleText(QStringLiteral("fieldListMenu"));
    fieldListMenu->setMenuFont(sortMenu->menuFont());
    fieldListMenu->setItemHeight(sortMenu->itemHeight());
    fieldListMenu->setCheckMode(false);
    // Each column entry is a switch of its own; only the three alignments exclude each other,
    // which the alignment handler sees to.
    fieldListMenu->setExclusiveCheck(false);
    fieldListMenu->setIconScale(0.5);
    fieldListMenu->setShowIcons(true);

    const AweasomePopupMenuColumnar *styleMenu = ribbon->styleDropDown()->menu();
    cardTemplatePopup = new AweasomePopupMenu(this);
    cardTemplatePopup->setMenuFontValue(styleMenu->menuFont());
    cardTemplatePopup->setItemHeight(styleMenu->itemHeight());
    cardTemplatePopup->setIconScaleValue(styleMenu->iconScale());
    cardTemplatePopup->setCheckMode(true);

    // The panes take the current scheme through its Style entry, as a choice of it would.
    if (const int scheme = settings->appstyle->schemeIndex; scheme >= 0 && scheme < styleActions.size()) {
        if (auto *entry = qobject_cast<AweasomeAction *>(styleActions.at(scheme)))
            entry->setCheckedAndTrigger(true, true);
    }
    // The switch marks the document changed; the empty one of a new controller has not.
    datafile->modified = false;

    // Twice, as the program always has: the second settles what the first may have resized.
    updateZtTitle();
    updateZtTitle();
    // The "*" of unsaved changes follows the flag: every command that changes or saves the
    // collection writes it, and the title is brought up to date once the command has returned.
    datafile->modified.onChange([this](bool) {
        QMetaObject::invokeMethod(this, &CCollector::refreshWindowTitle, Qt::QueuedConnection);
    });
    applyStoredLayout();

    copySamplesOnFirstStart();
    installShippedParsers();
    installPreviewTemplates();

    updateControlStatus(false, false);

    stat->addMessage(translateText(QStringLiteral("Starting Orvane Zentari...")));
    if (deferredStartEnabled())
        startDeferredStart();

    startUpdateRequests();
    // The add-on update runs at every start; only "Update Scripts" forces it.
    forcedAddOnUpdate = false;
    onUpdateAddOns();

    connectHandOff();

    writeFileAssociation();

    mainLayout = new QHBoxLayout(this);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    mainLayout->setSpacing(0);
    leftToolBar = new QWidget(this);
    leftToolBar->setStyleSheet(QStringLiteral("background: black;"));
    leftToolBar->setFixedWidth(kLeftToolBarWidth);
    leftToolBarLayout = new QVBoxLayout(leftToolBar);
    leftToolBarLayout->setAlignment(Qt::AlignTop);
    leftToolBarLayout->setContentsMargins(0, 0, 0, 0);
    leftToolBarLayout->setSpacing(0);
    initMainMenu_leftBar();
    mainLayout->addWidget(leftToolBar);
    auto *content = new QWidget(this);
    content->setStyleSheet(QStringLiteral("background: white;"));
    contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    ribbon->setStyleSheet(QStringLiteral("background-color: white"));
    ribbon->setMinimumHeight(topBarHeight);
    ribbon->setMaximumHeight(topBarHeight);
    contentLayout->addWidget(ribbon);
    contentArea = new QWidget(content);
    contentArea->setStyleSheet(QStringLiteral("background: gray"));
    contentAreaLayout = new QHBoxLayout(contentArea);
    contentAreaLayout->setContentsMargins(0, 0, 0, 0);
    contentAreaLayout->setSpacing(0);
    contentLayout->addWidget(contentArea);
    mainLayout->addWidget(content);

    // Until a collection is chosen, the start page's bar stands in for the ribbon.
    showDatabaseManagerTopBar();

    contentArea->installEventFilter(this);
    listWidget->installEventFilter(this);
    scaleStatusLine();
}

CCollector::~CCollector()
{
    const QWidget *mainWindow = window();
    settings->windowWidth = isParentMaximized ? kMaximizedWidth : mainWindow->width();
    settings->windowHeight = mainWindow->height();
    settings->windowX = mainWindow->x();
    settings->windowY = mainWindow->y();
    // A splitter that does not hold its two panes keeps the sizes stored before.
    const QList<int> outer = outerSplitter->sizes();
    if (outer.size() == 2) {
        settings->splitter1First = outer[0];
        settings->splitter1Second = outer[1];
    }
    const QList<int> inner = innerSplitter->sizes();
    if (inner.size() == 2) {
        settings->splitter2First = inner[0];
        settings->splitter2Second = inner[1];
    }
    settings->saveSettings();

    waitForDesktopDatabaseTools();

    // It has no parent; a load ending now must not reach a controller half gone.
    delete reportWebPage;
    reportWebPage = nullptr;

    // Before the document: the form refers to it until it goes.
    deleteEntryWindow();
    delete datafile;
    datafile = nullptr;
    doc = nullptr;
    delete imageSettings;
    imageSettings = nullptr;
    delete fieldListMenu;
    fieldListMenu = nullptr;
    // Made without a parent so that it pops up on its own; its entries are the controller's.
    delete itemMenu;
    itemMenu = nullptr;
}

void CCollector::addWidgetRedesignContentLayput(QWidget *wgt)
{
    while (QLayoutItem *item = contentAreaLayout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->hide();
        delete item;
    }
    if (!wgt) {
        qCDebug(ztApp) << "CCollector::addWidgetRedesignContentLayput  wgt is NULL";
        return;
    }
    contentAreaLayout->addWidget(wgt, 0);
    if (wgt->isHidden())
        wgt->show();
    // The start page and the panes keep their free room in different corners.
    placeStatusLine();
}

bool CCollector::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == contentArea || watched == listWidget)
        && (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show
            || event->type() == QEvent::Hide))
        placeStatusLine();
    // The tool bar's layout stacks the add buttons under Save whenever it runs.
    if ((watched == addBtn || watched == addWebBtn) && event->type() == QEvent::Move)
        placeAddButtons(height());
    return QWidget::eventFilter(watched, event);
}

void CCollector::placeStatusLine()
{
    // The style pass sizes the line while the controller is still being built.
    if (!contentArea || !contentAreaLayout)
        return;
    const QSize hint = stat->sizeHint();
    const QPoint areaBottomLeft = contentArea->mapTo(this, QPoint(0, contentArea->height()));
    const bool startPage = dbManager && contentAreaLayout->indexOf(dbManager) >= 0;
    if (startPage) {
        const int w = qMin(hint.width(), kStartPageFreeWidth);
        stat->setGeometry(areaBottomLeft.x() + contentArea->width() - w, areaBottomLeft.y() - hint.height(), w,
                          hint.height());
    } else if (listWidget && contentArea->isAncestorOf(listWidget) && listWidget->isVisibleTo(contentArea)) {
        const QPoint paneBottomLeft = listWidget->mapTo(this, QPoint(0, listWidget->height()));
        const int h = listWidget->statusStripHeight();
        stat->setGeometry(paneBottomLeft.x(), paneBottomLeft.y() - h, listWidget->width(), h);
    } else {
        stat->setGeometry(areaBottomLeft.x(), areaBottomLeft.y() - hint.height(), hint.width(), hint.height());
    }
    // Widgets laid out later would otherwise cover it.
    stat->raise();
}

void CCollector::scaleStatusLine()
{
    stat->setScale(settings ? settings->uiScale : 1.0);
    if (listWidget)
        listWidget->setStatusStripHeight(stat->sizeHint().height());
    placeStatusLine();
}
