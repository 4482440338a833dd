/*
 * Swaps the ribbon for a bar of database manager buttons and keeps the manager's size and list
 * layout up to date. Showing builds the bar on first use, hides the ribbon and disables the tab
 * buttons except home; hiding closes the manager, undoes those steps and returns to the page held
 * in currentPage. The Add button and the delete slot go through one helper, which runs the command
 * on the manager's body and then refits and relays it out. dbManagerTopBar is the shared state: it
 * stays null until the first showing, and the fitting and hiding code check for that.
 */
#include "CCollector.h"

#include "AweasomePushButton.h"
#include "COpenFileDlg.h"
#include "COpenFileDlgWin.h"
#include "CTab.h"
#include "EmptySpace.h"
#include "Translation.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const int kGlyphNew = 0xF15B;
const int kCollectorTopbarGlyphAdd = 0xF0F6;
const int kGlyphBackup = 0xF1C0;
const int kCollectorTopbarGlyphManager = 0xF0A0;
const int kGlyphDropbox = 0xF16B;
const int kGlyphDelete = 0xF00D;

const double kTopBarIconScale = 0.6;
const double kTopBarGlyphScale = 0.8;
const QPointF kTopBarMargins(0.1, -0.25);

// Colour pairs (normal, hover) of the button groups.
const QColor kDocumentColour(0x4b, 0x73, 0xeb);      // "#4b73eb"
const QColor kDocumentHover(0x8A, 0xA4, 0xF2);       // "#8AA4F2"
const QColor kBackupColour(0xa5, 0x62, 0xa6);        // "#a562a6"
const QColor kBackupHover(0xC5, 0x99, 0xC5);         // "#C599C5"
const QColor kCloudColour(0x67, 0xb2, 0x54);         // "#67b254"
const QColor kCloudHover(0xa1, 0xcf, 0x96);          // "#a1cf96"
const QColor kDeleteColour(0xe9, 0x6e, 0x5f);        // "#e96e5f"
const QColor kDeleteHover(0xF1, 0xA2, 0x98);         // "#F1A298"

const int kGroupGap = 30;
const int kGapHeight = 50;

} // namespace

// Appends the new button to the bar's layout, so the order of calls is the order from left to
// right. The bar and its layout must exist already. Callers pass the untranslated caption, which
// is translated here.
AweasomePushButton *CCollector::topBarButton(int glyph, const QString &caption, const QColor &normal,
                                             const QColor &hover, int pressedEffect)
{
    auto *b = new AweasomePushButton(dbManagerTopBar, glyph, QColor(Qt::white), kTopBarIconScale, false, false);
    b->setCircleScale(kTopBarGlyphScale);
    b->setMarginRatios(kTopBarMargins);
    b->setButtonSize(topBarHeight, topBarHeight);
    b->setText(translateText(caption));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setCircleOptions(true, normal, hover);
    // The text takes its two colours from the circle, so this has to come after setCircleOptions.
    b->setTextColors(b->circleColor(), b->circleHoverColor());
    b->setPressedEffectValue(pressedEffect);
    // The glyph takes its pressed colour while the button is held down.
    b->setFifthOptionFlag(true);
    dbManagerTopBar->layout()->addWidget(b);
    return b;
}

void CCollector::initDatabaseManagerTopBar()
{
    // Each showing calls this method; without the early return a second bar with a second set of
    // connections would be built.
    if (dbManagerTopBar)
        return;
    dbManagerTopBar = new QWidget(this);
    dbManagerTopBar->setStyleSheet(QStringLiteral("background-color: white"));
    // Equal minimum and maximum fix the bar's height to that of its square buttons.
    dbManagerTopBar->setMinimumHeight(topBarHeight);
    dbManagerTopBar->setMaximumHeight(topBarHeight);
    auto *layout = new QHBoxLayout(dbManagerTopBar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Keeps the buttons packed at the left when the window is wider than the row.
    layout->setAlignment(Qt::AlignLeft);
    const auto gap = [this, layout](int width, int height) {
        layout->addWidget(new EmptySpace(width, height, dbManagerTopBar));
    };

    gap(kGroupGap, kGapHeight);
    AweasomePushButton *create =
        topBarButton(kGlyphNew, QStringLiteral("New"), kDocumentColour, kDocumentHover, 200);
    connect(create, &QAbstractButton::clicked, this, &CCollector::onCreateNew);
    AweasomePushButton *add = topBarButton(kCollectorTopbarGlyphAdd, QStringLiteral("Add"), kDocumentColour, kDocumentHover, 200);
    connect(add, &QAbstractButton::clicked, this, &CCollector::OnBrowseWrapper);
    gap(kGroupGap, kGapHeight);
    dbBackupBtn = topBarButton(kGlyphBackup, QStringLiteral("Backup"), kBackupColour, kBackupHover, 150);
    dbManagerBtn = topBarButton(kCollectorTopbarGlyphManager, QStringLiteral("Manager"), kBackupColour, kBackupHover, 150);
    connect(dbManagerBtn, &QAbstractButton::clicked, this, &CCollector::onStartPageBackupManager);
    gap(kGroupGap, kGapHeight);
    dbDropboxBtn = topBarButton(kGlyphDropbox, QStringLiteral("Dropbox"), kCloudColour, kCloudHover, 150);
    connect(dbDropboxBtn, &QAbstractButton::clicked, this, &CCollector::onSyncDropBoxWraper);
    gap(kGroupGap, kGapHeight);
    // Comes on top of the group gap: with a layout spacing of 0, Delete stands 30 + 100 = 130
    // pixels away from Dropbox, farther than the other groups are from each other.
    gap(100, 20);
    dbDeleteBtn = topBarButton(kGlyphDelete, QStringLiteral("Delete"), kDeleteColour, kDeleteHover, 200);

    if (dbManager && dbManager->body) {
        if (helpBtn)
            connect(helpBtn, &QAbstractButton::clicked, dbManager->body, &COpenFileDlg::onHelp, Qt::UniqueConnection);
    }
    // Index 0 puts the bar ahead of everything else in contentLayout.
    contentLayout->insertWidget(0, dbManagerTopBar);
}

void CCollector::showDatabaseManagerTopBar()
{
    initDatabaseManagerTopBar();
    if (ribbon)
        ribbon->hide();
    dbManagerTopBar->show();
    setTabButtonsExceptHomeEnabled(false);
    leftToolBar_tabBtnClicked(openBtn);
}

void CCollector::hideDatabaseManagerTopBar()
{
    // Shown or hidden by these two slots alone, whether or not the window is on screen yet.
    if (!dbManagerTopBar || dbManagerTopBar->isHidden())
        return;
    if (dbManager)
        dbManager->close();
    dbManagerTopBar->hide();
    if (ribbon)
        ribbon->show();
    setTabButtonsExceptHomeEnabled(true);
    // The bar is hidden now, so the page switch below goes straight on.
    switch (currentPage) {
    case 2:
        showMainMenuTopBarTab_file();
        break;
    case 3:
        showMainMenuTopBarTab_some();
        break;
    case 4:
        showMainMenuTopBarTab_tools();
        break;
    case 5:
        showMainMenuTopBarTab_help();
        break;
    // Page 1 and every value without a case of its own end on the home page.
    default:
        showMainMenuTopBarTab_home();
        break;
    }
    preloadDbManager = true;
}

namespace {

// Runs a command of the manager's body; its list changed, so it is fitted and laid out again.
void runManagerCommand(CCollector *c, void (COpenFileDlg::*command)())
{
    if (c->dbManager && c->dbManager->body)
        (c->dbManager->body->*command)();
    // Has an effect only while the manager is not visible; for a visible one the relayout below
    // does the work.
    c->fitDbManager(c->width(), c->height());
    c->relayoutDbManager();
}

} // namespace

void CCollector::OnBrowseWrapper()
{
    runManagerCommand(this, &COpenFileDlg::OnBrowse);
}

void CCollector::OnDeleteWrapper()
{
    runManagerCommand(this, &COpenFileDlg::OnDelete);
}

void CCollector::fitDbManager(int w, int h)
{
    if (!dbManager || !leftToolBar || !dbManagerTopBar || dbManager->isVisible())
        return;
    // The manager gets what the left toolbar and the bar leave over: a 1000 x 700 window with a
    // toolbar 80 wide and a bar 100 high gives 920 x 600.
    dbManager->resize(w - leftToolBar->width(), h - dbManagerTopBar->height());
}

void CCollector::relayoutDbManager()
{
    if (!dbManager || !dbManager->body)
        return;
    COpenFileDlg *body = dbManager->body;
    const QSize size = body->size();
    // The list lays itself out only when its size changes.
    body->resize(size.width(), size.height() - 1);
    // Restores the size read at the start, so a height of 600 goes to 599 and back. A visible body
    // gets a resize event for both steps.
    body->resize(size.width(), size.height());
}
