#include "CCollector.h"

#include "AppLogging.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CItemPreview.h"
#include "CTab.h"
#include "EmptySpace.h"
#include "Translation.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// Font Awesome code points of the tool bar.
const int kGlyphHome = 0xF015;
const int kGlyphFile = 0xF15B;
const int kGlyphSome = 0xF1E0;
const int kGlyphTools = 0xF085;
const int kGlyphHelpTab = 0xF059;
const int kGlyphOpen = 0xF114;
const int kGlyphSave = 0xF0C7;
const int kGlyphAdd = 0xF055;
const int kGlyphAddWeb = 0xF0FE;
const int kGlyphHelp = 0xF05A;

const double kLeftBarIconScale = 0.79;
const int kLeftBarButtonHeight = 42;
const QColor kLeftBarHover(0x49, 0x53, 0x64);     // "#495364"
const QColor kTabCheckedBackground(53, 63, 79);
const QColor kTabCheckedIcon(0x8B, 0xC3, 0x4A);   // "#8BC34A"
const QColor kDisabledIcon(0x88, 0x88, 0x88);     // "#888888"
const QColor kSaveDisabledIcon(0x58, 0x58, 0x58); // "#585858"
const QColor kAddIcon(0x8b, 0xc3, 0xf1);          // "#8bc3f1"
const QColor kAddWebIcon(0x70, 0xc3, 0xf1);       // "#70c3f1"
const QColor kHelpIcon(0x8b, 0xc3, 0x4a);         // "#8bc34a"

// Below this controller height the add buttons sit directly on the help button; from it on
// at fixed distances from the bottom.
const int kTallBarHeight = 600;
const int kAddButtonBottomDistance = 190;
const int kAddWebButtonBottomDistance = 140;
// The upper spacer collapses completely at or under this height.
const int kShortBarHeight = 450;
const int kSpacerHeight = 50;
const int kShortUpperSpacerHeight = 20;
// The help button keeps this gap to the bottom edge.
const int kHelpBottomGap = 20;
const int kPreviewResizeDelayMs = 500;

} // namespace

AweasomePushButton *CCollector::leftBarButton(int glyph, const QColor &iconColor, const QString &tooltip)
{
    auto *button = new AweasomePushButton(leftToolBar, glyph, iconColor, kLeftBarIconScale, false, true);
    button->setBackgroundColors(QColor(Qt::black), kLeftBarHover);
    button->setButtonSize(leftToolBar->maximumWidth(), kLeftBarButtonHeight);
    button->setPressedEffectValue(leftBarSize);
    button->setToolTip(translateText(tooltip));
    return button;
}

void CCollector::initMainMenu_leftBar()
{
    if (!leftToolBar || !leftToolBarLayout)
        return;

    struct Tab
    {
        AweasomePushButton **button;
        int glyph;
        const char *tooltip;
        void (CCollector::*show)();
    };
    const Tab tabs[] = {
        {&homeTabBtn, kGlyphHome, "Home", &CCollector::showMainMenuTopBarTab_home},
        {&fileTabBtn, kGlyphFile, "File", &CCollector::showMainMenuTopBarTab_file},
        {&someTabBtn, kGlyphSome, "Tools", &CCollector::showMainMenuTopBarTab_some},
        {&toolsTabBtn, kGlyphTools, "Setting", &CCollector::showMainMenuTopBarTab_tools},
        {&helpTabBtn, kGlyphHelpTab, "Help", &CCollector::showMainMenuTopBarTab_help},
    };
    const auto tabLook = [](AweasomePushButton *b) {
        b->setCheckedColors(kTabCheckedBackground, kTabCheckedIcon);
        // A press also reports the button itself; nothing listens to that yet.
        b->setSixthOptionFlag(true);
    };
    for (const Tab &t : tabs) {
        AweasomePushButton *b = leftBarButton(t.glyph, Qt::white, QString::fromLatin1(t.tooltip));
        b->setIconDisabledColor(kDisabledIcon);
        tabLook(b);
        connect(b, &QAbstractButton::clicked, this, t.show);
        leftToolBarLayout->addWidget(b);
        *t.button = b;
    }

    upperSpacer = new EmptySpace(150, kSpacerHeight, leftToolBar);
    leftToolBarLayout->addWidget(upperSpacer);

    openBtn = leftBarButton(kGlyphOpen, Qt::white, QStringLiteral("Open"));
    tabLook(openBtn);
    // Not the checked flag of clicked(): that would skip the manager.
    connect(openBtn, &QAbstractButton::clicked, this, [this] { OnOpenDoc(false); });
    leftToolBarLayout->addWidget(openBtn);

    lowerSpacer = new EmptySpace(100, kSpacerHeight, leftToolBar);
    leftToolBarLayout->addWidget(lowerSpacer);

    saveBtn = leftBarButton(kGlyphSave, Qt::white, QStringLiteral("Save"));
    saveBtn->setIconDisabledColor(kSaveDisabledIcon);
    // Nothing to save until a collection is open.
    saveBtn->setEnabled(false);
    connect(saveBtn, &QAbstractButton::clicked, this, &CCollector::OnSaveDoc);
    leftToolBarLayout->addWidget(saveBtn);

    leftToolBarLayout->addWidget(new EmptySpace(150, kSpacerHeight, leftToolBar));

    addBtn = leftBarButton(kGlyphAdd, kAddIcon, QStringLiteral("Add"));
    addBtn->setIconDisabledColor(kDisabledIcon);
    addBtn->hide();
    leftToolBarLayout->addWidget(addBtn);
    connect(addBtn, &QAbstractButton::clicked, this, &CCollector::OnAddItemNoWeb);
    addWebBtn = leftBarButton(kGlyphAddWeb, kAddWebIcon, QStringLiteral("Add (Web)"));
    addWebBtn->setIconDisabledColor(kDisabledIcon);
    addWebBtn->hide();
    leftToolBarLayout->addWidget(addWebBtn);
    connect(addWebBtn, &QAbstractButton::clicked, this, &CCollector::OnAddItemWeb);
    // The layout stacks them under Save whenever it runs; they belong at the bottom.
    addBtn->installEventFilter(this);
    addWebBtn->installEventFilter(this);

    helpBtn = leftBarButton(kGlyphHelp, kHelpIcon, QStringLiteral("Help"));
    // The database manager takes the button over once it is made; a collection opened
    // directly at start-up makes none.
    connect(helpBtn, &QAbstractButton::clicked, this, [this] {
        if (!dbManager)
            OnManual();
    });
}

void CCollector::setMainMenuLeftBarEnabled(bool)
{
}

void CCollector::initMainMenu_topBar()
{
}

void CCollector::setTabButtonsExceptHomeEnabled(bool value)
{
    for (AweasomePushButton *b : {fileTabBtn, someTabBtn, toolsTabBtn, addBtn, addWebBtn}) {
        if (b)
            b->setEnabled(value);
    }
}

void CCollector::leftToolBar_tabBtnClicked(AweasomePushButton *button)
{
    if (button)
        leftToolbar_tabBtn_setCurrent(button);
}

void CCollector::leftToolbar_tabBtn_setCurrent(AweasomePushButton *button)
{
    if (!button)
        return;
    if (currentTabBtn)
        currentTabBtn->setChecked(false);
    currentTabBtn = button;
    currentTabBtn->setChecked(true);
}

void CCollector::hideMainMenuTopBarTabs()
{
    if (!ribbon)
        return;
    for (int page = 1; page <= CTab::kPageCount; ++page) {
        if (QLabel *p = ribbon->page(page))
            p->hide();
    }
}

// Page 1 is Home; 2 to 5 are the pages a tab button records as the current page.
void CCollector::showRibbonPage(int page)
{
    QLabel *shown = ribbon ? ribbon->page(page) : nullptr;
    if (!shown)
        return;
    hideDatabaseManagerTopBar();
    hideMainMenuTopBarTabs();
    shown->show();
    if (page == 1) {
        leftToolbar_tabBtn_setCurrent(homeTabBtn);
        return;
    }
    AweasomePushButton *const buttons[] = {fileTabBtn, someTabBtn, toolsTabBtn, helpTabBtn};
    leftToolBar_tabBtnClicked(buttons[page - 2]);
    currentPage = page;
}

void CCollector::showMainMenuTopBarTab_home()
{
    showRibbonPage(1);
}

void CCollector::showMainMenuTopBarTab_file()
{
    showRibbonPage(2);
}

void CCollector::showMainMenuTopBarTab_some()
{
    showRibbonPage(3);
}

void CCollector::showMainMenuTopBarTab_tools()
{
    showRibbonPage(4);
}

void CCollector::showMainMenuTopBarTab_help()
{
    showRibbonPage(5);
}

void CCollector::moveHelp_bottomLeftButtons()
{
    moveHelp_bottomLeftButtons(height());
}

void CCollector::moveHelp_bottomLeftButtons(int height)
{
    if (helpBtn)
        helpBtn->move(0, height - kHelpBottomGap - helpBtn->height());
}

void CCollector::placeAddButtons(int h)
{
    if (!addBtn || !addWebBtn || !helpBtn)
        return;
    if (h >= kTallBarHeight) {
        addBtn->move(0, h - kAddButtonBottomDistance);
        addWebBtn->move(0, h - kAddWebButtonBottomDistance);
    } else {
        addBtn->move(0, h - helpBtn->height() - addWebBtn->height() - addBtn->height());
        addWebBtn->move(0, h - helpBtn->height() - addWebBtn->height());
    }
}

void CCollector::resize(int w, int h)
{
    resize(QSize(w, h));
}

void CCollector::resize(QSize size)
{
    QWidget::resize(size);
}

void CCollector::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    if (settings && settings->appstyle)
        settings->appstyle->paintBackground(&painter, this, 0, false);
    refreshWindowTitle();
}

void CCollector::refreshWindowTitle()
{
    if (!datafile)
        return;
    // The controller's own title stays the base: only a main window around it is retitled,
    // or the title would grow with every paint.
    QWidget *mainWindow = window();
    if (mainWindow == this)
        return;
    // With no collection open (none chosen yet, or the open one closed when its file could
    // not be read back) the title names none and shows no "*": closing then asks nothing.
    QString title = windowTitle();
    if (!datafile->isEmpty()) {
        const bool unsaved = datafile->modified || fastEditHoldsTyping();
        title += QStringLiteral(" - ") + doc->docName + (unsaved ? QStringLiteral("*") : QString());
    }
    if (mainWindow->windowTitle() != title)
        mainWindow->setWindowTitle(title);
}

void CCollector::resizeEvent(QResizeEvent *event)
{
    const int h = event->size().height();
    const int w = event->size().width();
    qCDebug(ztApp) << "void CCollector::resizeEvent(QResizeEvent * event)  h = " << h;
    if (upperSpacer && lowerSpacer) {
        if (h >= kTallBarHeight) {
            upperSpacer->setSpaceHeight(kSpacerHeight);
            lowerSpacer->setSpaceHeight(kSpacerHeight);
        } else {
            upperSpacer->setSpaceHeight(h > kShortBarHeight ? kShortUpperSpacerHeight : 0);
            lowerSpacer->setSpaceHeight(0);
        }
    }
    placeAddButtons(h);
    moveHelp_bottomLeftButtons(h);
    fitDbManager(w, h);
    // The page is measured again once the splitters have settled.
    if (itemPreview)
        itemPreview->updateHtmlPreivewSizeAfter(kPreviewResizeDelayMs);
    QWidget::resizeEvent(event);
}

void CCollector::mousePressEvent(QMouseEvent *event)
{
    qCDebug(ztApp) << "CCollector::mousePressEvent";
    QWidget::mousePressEvent(event);
}

void CCollector::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
}

void CCollector::mouseReleaseEvent(QMouseEvent *event)
{
    // The window geometry is restored on this screen at the next start.
    const QWindow *handle = window()->windowHandle();
    QScreen *screen = handle ? handle->screen() : nullptr;
    if (settings && screen)
        settings->screenNumber = QGuiApplication::screens().indexOf(screen);
    QWidget::mouseReleaseEvent(event);
}

void CCollector::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
}

void CCollector::keyPressEvent(QKeyEvent *event)
{
    // Both flags live until the matching release; they shape what a later key means.
    if (event->key() == Qt::Key_Alt)
        altHeld = true;
    else if (event->key() == Qt::Key_A)
        aHeld = true;

    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    if (event->key() == Qt::Key_N && ctrl) {
        if (shift)
            OnAddItemWeb();
        else if (altHeld)
            OnCopyItem();
        else
            OnAddItem();
        return;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        OnDelItem();
        return;
    }
    if (altHeld && aHeld) {
        OnAddItem();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CCollector::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Alt)
        altHeld = false;
    else if (event->key() == Qt::Key_A)
        aHeld = false;
}
