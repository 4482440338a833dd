/*
 * Builds the program's Qt style sheets from shared text blocks and fills in the sizes marked in
 * them. The blocks are constant strings holding rules for a family of widgets; buildRoleSheets
 * joins them in a set order for a role and puts the images folder in place of a token. Of two
 * equally specific rules Qt applies the later one, so the order of the blocks is part of the
 * result. applyScaleMarkers is a separate step on a finished sheet that turns size markers into
 * real declarations; until then they are mere comments to Qt. No state is kept between calls.
 */
#include "StyleSheets.h"

namespace {

// Stands for the images folder inside the block texts; filled in when the sheets are built.
const QString kImagesToken = QStringLiteral("@IMAGES@");

// The texts keep their historical oddities on purpose (an empty background value, margins
// without a unit, gradients missing a comma between two stops, a single colon in one
// scroll-bar selector, an empty tab hover rule): windows and saved looks rely on them as they are.

// clang-format off
// Panel head
constexpr char kBlockP[] =
    "QWidget { color:black; background: ; border: 1px solid #777777; border-radius: 4px; /*STYLE_MOD*/ }\n"
    "QWidget[isPLayout=\"true\"] { color:black; background: #ffffff; border: 0px solid #99C701; border-radius: 0px; /*STYLE_MOD*/ }\n"
    "QWidget[isMassEdit=\"true\"] { color:black; background: #C0C0C0; border: 1px solid #777777; border-radius: 4px; }\n"
    "QToolButton[isRectButton=\"true\"], QPushButton[isRectButton=\"true\"] { color: #111111; /*FONT_SCALE_12PX*/ background: #AAAAAA; border: 0px solid #888888; border-radius: 2px; }\n";

// Button text case
constexpr char kBlockU[] =
    "QPushButton[theUpperCase2=true] { text-transform: uppercase; }\n"
    "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }\n";

// Rectangular and standard buttons
constexpr char kBlockR[] =
    "QToolButton:hover[isRectButton=\"true\"], QPushButton:hover[isRectButton=\"true\"] { background: #888888; border-radius: 2px; }\n"
    "QToolButton:pressed[isRectButton=\"true\"], QPushButton:pressed[isRectButton=\"true\"] { background: #bbbbbb; }\n"
    "QToolButton:disabled[isRectButton=\"true\"], QPushButton:disabled[isRectButton=\"true\"] { color: #dddddd; background: #cccccc; border-radius: 2px; }\n"
    "QPushButton,QToolButton { color: #111111; font-size: 12px; background: #AAAAAA; border: 0px solid #888888; border-radius: 2px; }\n"
    "QPushButton:hover, QToolButton:hover { background: #888888; border: 0px solid #888888; border-radius: 2px; }\n"
    "QPushButton:pressed, QToolButton:pressed { background: #bbbbbb; border: 0px solid #888888; border-radius: 2px; }\n"
    "QPushButton:disabled, QToolButton:disabled { color: #ffffff; background: #cccccc; border: 0px solid #888888; border-radius: 2px; }\n";

// Scroll bars and check boxes
constexpr char kBlockS[] =
    "QScrollBar:horizontal { height: 12px; border: none; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #EEEEEE, stop:0.5 #FFFFFF stop:1 #F2F2F2); margin: 0px 0px 0px 0px; padding: 0 -2px 0 -2px; }\n"
    "QScrollBar::handle:horizontal { border-radius: 0px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #AAAAAA, stop:1 #AFAFAF); border: none; min-width: 20px; border-radius: 0px; margin: 2px 2px 2px 2px; margin-top: -2px; margin-bottom: -4px; }\n"
    "QScrollBar::handle:horizontal:hover { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #A0A0A0, stop:1 #A3A3A3); }\n"
    "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { border-radius: 0px; border: none; background: transparent; height: 0px; width: 0px; subcontrol-position: top; subcontrol-origin: margin; }\n"
    "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { border-radius: 0px; background: none; }\n"
    "QScrollBar:vertical { border-radius: 0px; width: 12px; border: 0px; background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #EEEEEE, stop:0.5 #FFFFFF stop:1 #F2F2F2); margin: 0px 0px 0px 0px; padding: 0 -2px 0 -2px; }\n"
    "QScrollBar::handle:vertical { border-radius: 0px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #AAAAAA, stop:1 #AFAFAF); border: none; min-height: 20px; border-radius: 0px; margin: 2px 2px 2px 2px; margin-top: -2px; margin-bottom: -2px; }\n"
    "QScrollBar::handle:vertical:hover { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #A0A0A0, stop:1 #A3A3A3); }\n"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { border: none; border-radius: 0px; background: transparent; height: 0px; width: 0px; subcontrol-position: top; subcontrol-origin: margin; }\n"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; border-radius: 0px; }\n"
    "QScrollBar:up-arrow:vertical, QScrollBar::down-arrow:vertical { border-radius: 0px; }\n"
    "QCheckBox { background: transparent; border: none; /*STYLE_MOD*/ }\n";

// Text inputs and the first combo-box arrows
constexpr char kBlockT[] =
    "QLineEdit { color:black; padding-left: 5px; font-size: 12px; padding-right: 5px; background: white; border: none; border-bottom: 1px solid #6086C5;/*STYLE_MOD*/ }\n"
    "QLineEdit[isMassEdit=\"true\"], QPlainTextEdit[isMassEdit=\"true\"] { color:black; padding-left: 5px; padding-right: 5px; background: #C0C0C0; border: none; border-bottom: 1px solid #6086C5; /*STYLE_MOD*/ }\n"
    "QLineEdit:disabled, QLineEdit:read-only { color: gray; border: none; border-bottom: 1px solid #6086C5; }\n"
    "QLineEdit:disabled[isMassEdit=\"true\"], QLineEdit:read-only[isMassEdit=\"true\"] { background: #C0C0C0; border: none; border-bottom: 1px solid #6086C5; }\n"
    "QTextEdit, QPlainTextEdit { padding-left: 5px; padding-right: 0px; background: white; border: 1px solid #6086C5; /*STYLE_MOD*/ }\n"
    "QTextEdit:read-only, QPlainTextEdit:disabled, QPlainTextEdit:read-only { color: gray; border: 1px solid #6086C5; }\n"
    "QLineEdit, QComboBox, CDateEdit, QTimeEdit { background: white; border: none; border-radius: 0px; border-bottom: 1px solid #6086C5; }\n"
    "QComboBox::drop-down, CDateEdit QPushButton { border: 0px; background: white; }\n"
    "QPushButton[theUpperCase2=true] { text-transform: uppercase; }\n"
    "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }\n"
    "QComboBox::down-arrow, CDateEdit QPushButton { image: url(@IMAGES@font-awesome_4-7-0_chevron-down_400_0_4fadd8_none.png); width: 10px; height: 10px; background: white; }\n"
    "QComboBox::down-arrow:hover, CDateEdit QPushButton:hover { background: white; image: url(@IMAGES@font-awesome_4-7-0_chevron-down_400_0_4fadd8_none - Copy.png); }\n"
    "QTextEdit, QPlainTextEdit { background: white; border: 1px solid #6086C5; }\n"
    "QPushButton { border: 0px solid #AAAAAA; border-radius: 2px; }\n"
    "CLocationWidget QPushButton, CFormulaWidget QPushButton { background: #EEEEEE; border: 0px solid #AAAAAA; border-radius: 2px; }\n"
    "QComboBox QAbstractItemView { border-radius: 0px; border-width: 0px; padding-right: 0px; }\n"
    "QComboBox > QWidget { background: white; border: 1px solid #77b4de; }\n";

// Combo boxes
constexpr char kBlockC[] =
    "QComboBox { padding: 1px 4px 1px 4px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #F0F0F0, stop:0.3 #FFFFFF, stop:0.7 #FFFFFF, stop:1 #F0F0F0); border: 1px solid #B0B0B0; border-radius: 0px; }\n"
    "QComboBox[isMassEdit=\"true\"] { padding: 1px 4px 1px 4px; background: #C0C0C0; border: 1px solid #B0B0B0; border-radius: 0px; }\n"
    "QComboBox:disabled { color: gray; border-width: 1px }\n"
    "QComboBox::drop-down { background: #EEEEEE; border: 0px solid #B0B0B0; border-top-left-radius: 0px; border-bottom-left-radius: 0px; border-top-right-radius: 0px; border-bottom-right-radius: 0px; border-left-width: 1px; border-left-style: solid; subcontrol-origin: padding; subcontrol-position: top right; width: 15px; }\n"
    "QComboBox QAbstractItemView { border: 0px solid darkgray; selection-background-color: #004080; }\n"
    "QComboBox QAbstractItemView::indicator:checked { background: black; image: url(@IMAGES@darrow.png); }\n"
    "QComboBox::down-arrow { image: url(@IMAGES@darrow.png); }\n"
    "QComboBox::down-arrow:hover { image: url(@IMAGES@darrowh2.png); }\n"
    "QLineEdit, QComboBox, CDateEdit, QTimeEdit { background: white; border: none; border-bottom: 1px solid #6086C5; border-radius: 0px; }\n"
    "QPushButton[theUpperCase2=true] { text-transform: uppercase; }\n"
    "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }\n"
    "QComboBox::drop-down, CDateEdit QPushButton { border: 0px; background: white; }\n"
    "QComboBox::down-arrow, CDateEdit QPushButton { image: url(@IMAGES@ont-awesome_4-7-0_chevron-down_400_0_4fadd8_none.png); width: 10px; height: 10px; background: white; }\n"
    "QComboBox::down-arrow:hover, CDateEdit QPushButton:hover { background: white; image: url(@IMAGES@ont-awesome_4-7-0_chevron-down_400_0_4fadd8_none - Copy.png); }\n"
    "QTextEdit, QPlainTextEdit { background: white; border: 1px solid #6086C5; }\n"
    "QPushButton { border: 0px solid #AAAAAA; border-radius: 2px; }\n"
    "CLocationWidget QPushButton, CFormulaWidget QPushButton { background: #EEEEEE; border: 0px solid #AAAAAA; border-radius: 2px; }\n"
    "QComboBox QAbstractItemView { border-radius: 0px; border-width: 0px; padding-right: 0px; }\n"
    "QComboBox > QWidget { background: white; border: 1px solid #77b4de; }\n";

// Tables and headers
constexpr char kBlockG[] =
    "QTableWidget { color:black; background: #ffffff; border: none; border-radius: 4px; selection-background-color: #8fbae7; selection-color: #ffffff; alternate-background-color: #e6f0fe; /*FONT_SCALE_12PX*/ }\n"
    "QHeaderView { border-radius: 0px; background: #ffffff; border: none; }\n"
    "QHeaderView::section, QTableCornerButton::section, QTableCornerButton { border-radius: 0px; border: 0px solid qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dddddd, stop:0.5 #eeeeee, stop:1 #dddddd); border-right-width: 1px; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #dddddd, stop:0.5 #bbbbbb, stop:1 #bbbbbb); color: #111111; min-height: 25px; }\n"
    "QHeaderView::down-arrow { subcontrol-origin: margin; subcontrol-position: top right; margin-right: 10px; margin-top: 1px; width: 10px; height: 10px; }\n"
    "QHeaderView::up-arrow { subcontrol-origin: margin; subcontrol-position: top right; margin-right: 10px; margin-top: 1px; width: 10px; height: 10px; }\n"
    "QTableWidget::corner { background: #ffffff; border: none; border-radius: 0px }\n"
    "QHeaderView::section { background: #bbbbbb; }\n"
    "QTableWidget[disableGradientBackground=\"true\"] QHeaderView::section { background: #bbbbbb; }\n";

// Date, time and spin boxes
constexpr char kBlockD[] =
    "QDateEdit, QTimeEdit, QSpinBox { padding-left: 4px; padding-right: 15px; color: #000000; background: white; border: 1px solid #B0B0B0; border-top-left-radius: 4px; border-bottom-left-radius: 4px; border-top-right-radius: 0px; border-bottom-right-radius: 0px; /*STYLE_MOD*/ }\n"
    "QDateEdit[isMassEdit=\"true\"], QTimeEdit[isMassEdit=\"true\"], QSpinBox[isMassEdit=\"true\"] { padding-left: 4px; padding-right: 15px; color: #000000; background: #C0C0C0; border: 1px solid #B0B0B0; border-top-left-radius: 4px; border-bottom-left-radius: 4px; border-top-right-radius: 0px; border-bottom-right-radius: 0px; }\n"
    "QSpinBox { border: none; border-radius: 0px; border-bottom: 1px solid #6086C5; }\n"
    "QSpinBox:disabled { background: #DDDDDD; }\n"
    "QDateEdit::up-button, QTimeEdit::up-button, QSpinBox::up-button { height: 13px; }\n"
    "QDateEdit::down-button, QTimeEdit::down-button, QSpinBox::down-button { height: 13px; }\n"
    "QDateEdit[redesign06062017=true]::drop-down { border: 0px; background: white; }\n"
    "QDateEdit[redesign06062017=true]::down-arrow { image: url(@IMAGES@font-awesome_4-7-0_chevron-down_400_0_4fadd8_none.png); width: 10px; height: 10px; background: white; }\n"
    "QDateEdit[redesign06062017=true]::down-arrow:hover { background: white; image: url(@IMAGES@font-awesome_4-7-0_chevron-down_400_0_4fadd8_none - Copy.png); }\n"
    "QDateEdit[redesign06062017=true], QTimeEdit[redesign06062017=true] { background: white; border: 1px solid #6086C5; }\n";

// Lists
constexpr char kBlockL[] =
    "QListWidget, QListView { outline: 0; color:black; background: #ffffff; border: 1px solid #AAAAAA; border-radius: 0px; /*STYLE_MOD*/ }\n"
    "QListWidget[isMassEdit=\"true\"] { color:black; background: #C0C0C0; border: 1px solid #AAAAAA; border-radius: 0px; /*STYLE_MOD*/ }\n"
    "QListWidget::corner { background: none; border: none; }\n"
    "QListWidget QLineEdit { border: 1px solid #000000; }\n"
    "QListWidget::indicator { image: url(asdfasfdasdbar.png); }\n";

// Manager windows
constexpr char kBlockM[] =
    "CCategoryManager[CCategoryManager_=true], CImageManager[CImageManager_=true] { border-radius: 0px; }\n";

// Category list buttons
constexpr char kBlockK[] =
    "CCategoryList QToolButton[disableGradientBackground=\"true\"], CCategoryList QPushButton[disableGradientBackground=\"true\"] { background: #dddddd; }\n"
    "CCategoryList QToolButton:hover[disableGradientBackground=\"true\"], CCategoryList QPushButton:hover[disableGradientBackground=\"true\"] { background: #eeeeee; }\n"
    "CCategoryList QToolButton:pressed[disableGradientBackground=\"true\"], CCategoryList QPushButton:pressed[disableGradientBackground=\"true\"] { background: #bbbbbb; }\n"
    "CCategoryList QPushButton[m_pSortButton=true] { color: black; }\n"
    "QPushButton[theUpperCase2=true] { text-transform: uppercase; }\n"
    "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }\n";

// Redesigned buttons
constexpr char kBlockW[] =
    "QPushButton[redesign06062017=true] { border: 0px solid #AAAAAA; border-radius: 2px; }\n";

// Dialog head
constexpr char kDialogHead[] =
    "QWidget { color:black; background: white; border: 0px solid #777777; }\n"
    "QLabel, QScrollArea { background: transparent; border: none; font-size: 10px; }\n"
    "QMenu { border: 1px solid #bebebe; margin: 0px; padding-left: -1px; /*FONT_SCALE_12PX*/ }\n"
    "QMenu::item:selected { background: #bebebe; }\n"
    "QMenu::item:disabled { color: #808080; }\n";

// Transparent head
constexpr char kTransparentHead[] =
    "QWidget { background: transparent; border: none; font-size: 12px; }\n";

// Side pane head
constexpr char kSidePaneHead[] =
    "QWidget { color: white; font-size: 12px; background: transparent; border: none; }\n"
    "QSplitter::handle { background: transparent; }\n"
    "QTreeWidget, QListWidget, QListView { outline: 0; color: black; background: #ffffff; border: 1px solid #ababab; border-radius: 0px; /*STYLE_MOD*/ }\n"
    "QListWidget::corner, QTreeWidget::corner { background: none; border: none; }\n"
    "QWebView, QGraphicsView { color:black; background: #ffffff; border: 0px solid #99C701; border-radius: 0px; }\n";

// Tool buttons
constexpr char kToolButtons[] =
    "QPushButton,QToolButton { color: black; font-size: 12px; background: transparent; border: 0px solid #aaaaaa; border-radius: 2px; }\n"
    "QPushButton[theUpperCase2=true] { text-transform: uppercase; }\n"
    "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }\n"
    "QPushButton:hover, QToolButton:hover { color: white; background: #aaaaaa; border: 0px; border-radius: 2px; }\n"
    "QPushButton:pressed, QToolButton:pressed { color: white; background: #444444; border: 0px; border-radius: 2px; }\n"
    "QPushButton:disabled, QToolButton:disabled { color:black; background: #444444; border: 0px solid #545454; border-radius: 2px; }\n";

// Transparent head with marker
constexpr char kTransparentModHead[] =
    "QWidget { background: transparent; border: none; font-size: 12px; /*STYLE_MOD*/ }\n";

// Accept button
constexpr char kAcceptButton[] =
    "QPushButton { background: #808080; border: none; text-align: center; padding: 0px 0px 0px 0px; font-size: 12px; margin: 0px 0px 0px 0px; color: #c0f731; border-radius: 2px; }\n"
    "QPushButton[theUpperCase2=true] { text-transform: uppercase; }\n"
    "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }\n"
    "QPushButton:hover { background: #aaaaaa; }\n"
    "QPushButton:pressed { background: #777777; }\n";

// Reject button
constexpr char kRejectButton[] =
    "QPushButton { background: #808080; border: none; color: #fbc270; text-align: center; padding: 0px 0px 0px 0px; font-size: 12px; margin: 0px 0px 0px 0px; border-radius: 2px; }\n"
    "QPushButton[theUpperCase2=true] { text-transform: uppercase; }\n"
    "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }\n"
    "QPushButton:hover { background: #aaaaaa; }\n"
    "QPushButton:pressed { background: #777777; }\n";

// Flat buttons
constexpr char kFlatButtons[] =
    "QPushButton, QToolButton { background: transparent; border: none; color: black; border-radius: 2px; }\n"
    "QPushButton[theUpperCase2=true] { text-transform: uppercase; }\n"
    "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }\n"
    "QPushButton:hover { background: #aaaaaa; border-radius: 2px; }\n"
    "QPushButton:pressed, QToolButton:pressed { background: #888888; border-radius: 2px; }\n";

// Tree
constexpr char kTree[] =
    "QTreeWidget { outline: 0; show-decoration-selected: 1; selection-background-color: transparent; border-radius: 0px; /*FONT_SCALE_12PX*/ }\n"
    "QTreeWidget::item { height: 22px; /*TREE_ITEM_HEIGHT_22PX*/ border: 0px solid #d9d9d9; border-top-color: transparent; border-bottom-color: transparent; }\n"
    "QTreeWidget::item:hover { background: #d8eafd; border: 0px solid #bfcde4; }\n"
    "QTreeWidget::item:selected { border: 0px solid #8fbae7; background: #8fbae7; }\n"
    "QTreeWidget::item:selected:active { background: #8fbae7; }\n"
    "QTreeWidget::item::has-children { margin: 2px 2px 2px 2px; background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #CCCCCC, stop:1 #EEEEEE); border: 0px solid #BBBBBB; border-radius: 0px; }\n";

// Gradient panel head
constexpr char kGradientPanelHead[] =
    "QWidget { color:black; background: qlineargradient(x1: 0, y1: 0, x2: 0.5, y2: 1, stop: 0 #dddddd, stop: 1.0 #bbbbbb); border: 1px solid #777777; border-radius: 6px; }\n"
    "QLabel, QScrollArea { background: transparent; border: none; font-size: 10px; }\n";

// Caption label
constexpr char kCaptionLabel[] =
    "QLabel { color: white; font-weight:bold; background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop: 0 #c5c5c5, stop: 1.0 #b0b2b2); border: 0px;border-bottom-right-radius: 5px; border-bottom-left-radius: 5px; /*STYLE_MOD*/ }\n";

// Yellow-text buttons
constexpr char kYellowTextButtons[] =
    "QPushButton, QToolButton { color: #f0d880; font-size: 12px; background: transparent; border: none; border-radius: 2px; }\n";

// Grey-text buttons
constexpr char kGreyTextButtons[] =
    "QPushButton, QToolButton { color: #808080; font-size: 12px; background: transparent; border: none; border-radius: 2px; }\n";

// Tab bar
constexpr char kTabBar[] =
    "QTabWidget::tab-bar { alignment: left; left: 65px; top: 1px; }\n"
    "QTabBar::tab { color: white; margin-top: 4px; left: 0px; border-bottom: 0px solid #7f7f7f; border-top: 0px solid #7f7f7f; border-right: 0px solid #7f7f7f; border-left: 0px solid #7f7f7f; margin-right: 5; margin-left: 5; height: 24px; background: transparent; padding-left: 5px; padding-right: 5px; border-top-right-radius: 2px; border-top-left-radius: 2px; }\n"
    "QTabBar::tab:selected { background: qlineargradient(x1:0, y1:0, x2:0, y2:1 stop: 0 #adadad, stop: 0.319 #9d9d9d, stop: 0.32 #959595, stop: 1.0 #a7a7a7); }\n"
    "QTabBar::tab:hover {  }\n";

// Progress bar
constexpr char kProgressBar[] =
    "QProgressBar { color: black; text-align: center; border-radius: 0px; border: 1px solid #306275; }\n"
    "QProgressBar:horizontal { border: 1px solid #306275; background: #EEFBFF; border-radius: 0px; }\n"
    "QProgressBar::chunk:horizontal { background: #29A2D3; border-radius: 0px; }\n";

// Close button
constexpr char kCloseButton[] =
    "QPushButton { background: transparent; image: url(@IMAGES@wtbclosen.png); width: 16px; height: 16px; }\n"
    "QPushButton[theUpperCase2=true] { text-transform: uppercase; }\n"
    "QPushButton[capitalizeBtnText=true] { text-transform: capitalize; }\n";
// clang-format on

QString join(std::initializer_list<const char *> blocks)
{
    // Appends the blocks in the order given and adds nothing between them. That works because the
    // blocks end with a line break of their own; a new block should do the same to keep the rules
    // readable.
    QString out;
    // QLatin1String reads one character per byte up to the terminating zero, so the block texts
    // have to stay within Latin-1. A character written as several UTF-8 bytes would come out as
    // several wrong ones.
    for (const char *b : blocks)
        out += QLatin1String(b);
    return out;
}

} // namespace

RoleSheetTexts buildRoleSheets(const QString &imagesFolder)
{
    // The control rules shared by the panel, dialog, side pane and gradient panel sheets. Order
    // matters within them: kBlockC first gives combo boxes a gradient and a full border, and its
    // later rule replaces both with white and an underline. kBlockD has to follow kBlockT and
    // kBlockC, whose underline for QTimeEdit it turns into a full border. Rules with a property,
    // such as QComboBox[isMassEdit="true"], are more specific and keep their grey background
    // whatever plain rule comes later.
    const QString common = join({kBlockS, kBlockT, kBlockC, kBlockG, kBlockD});
    // Takes its text by value because QString::replace changes the string in place. The lambda's
    // return type is a plain QString, so the caller gets its own copy and not a reference to the
    // parameter.
    auto withImages = [&](QString s) { return s.replace(kImagesToken, imagesFolder); };

    // Only sheets with the token in their blocks go through withImages: the four that contain
    // common, and the close button. If a block with an image is added to another sheet, that sheet
    // needs the call too, or @IMAGES@ stays in its url.
    RoleSheetTexts t;
    // The head comes first because a QWidget selector also matches subclasses and is no more
    // specific than QPushButton or QListWidget; placed last, it would override their plain rules.
    // kBlockR gives buttons their grey background, and the QPushButton rule in common later sets
    // only border and radius, so the grey survives. The kBlockK rules name an ancestor and a
    // property, which lets them win over the general button rules. Qt evaluates property selectors
    // when a widget is polished, so changing such a property later requires polishing the widget
    // again.
    t.panelSheet = withImages(join({kBlockP, kBlockU, kBlockR}) + common + join({kBlockL, kBlockM, kBlockK}));
    // Has no button block, so a plain push button takes its white background from the head's
    // QWidget rule and only its border and radius from common. The head makes labels and scroll
    // areas transparent with 10px text, and that rule must stay below the QWidget one to take
    // effect.
    t.dialogSheet = withImages(QLatin1String(kDialogHead) + common);
    // kBlockM adds only square corners for the two manager windows. Qt matches those selectors by
    // the class name in the meta-object, so renaming a class without changing the block silently
    // drops its rule.
    t.transparentSheet = join({kTransparentHead, kBlockM});
    // The head makes text white, so its rule for trees and lists sets black text on white itself;
    // kBlockL is not part of this sheet. kBlockM can stand before the head because its selectors
    // carry a property and so outrank plain QWidget. The text-case rules of kBlockU are already in
    // common, and repeating them changes nothing.
    t.sidePaneSheet = withImages(join({kBlockM, kSidePaneHead}) + common + join({kBlockW, kBlockU}));
    // Within kToolButtons the states run hover, pressed, disabled. A button being pressed is
    // normally hovered as well, and both rules are equally specific, so pressed has to come later
    // for its #444444 to replace #aaaaaa. The blocks after it set border, radius and text case,
    // and leave the state colours alone.
    t.toolButtonSheet = join({kToolButtons, kBlockW, kBlockU, kBlockM});
    // Differs from transparentSheet in the STYLE_MOD comment inside the head, which passes through
    // here unchanged. kBlockM stands first this time, with the same effect, since its selectors
    // are the more specific ones.
    t.transparentModSheet = join({kBlockM, kTransparentModHead});
    // Green text on grey, with a lighter hover and a darker pressed background. As with the tool
    // buttons, pressed must stay below hover to show while the mouse is over the button.
    t.okButtonSheet = join({kAcceptButton, kBlockW, kBlockU});
    // The same look as okButtonSheet except for the orange text. Change size, padding or state
    // colours in both blocks together, or a pair of buttons side by side will no longer match.
    t.cancelButtonSheet = join({kRejectButton, kBlockW, kBlockU});
    // Buttons stay transparent until used: push buttons turn grey on hover, and both button kinds
    // turn darker when pressed. The block sets no font size, so that comes from outside this
    // sheet.
    t.flatButtonSheet = join({kFlatButtons, kBlockW, kBlockU});
    // The only sheet with both a font marker and a row height marker, so a change of scale affects
    // text and rows together. The selected rule follows the hover rule at equal specificity, which
    // keeps a selected row #8fbae7 while the mouse is over it.
    t.treeSheet = join({kTree});
    // The head's QWidget rule would paint the gradient on child widgets too. The head itself
    // clears it for labels and scroll areas, and common, coming after it, gives inputs, tables and
    // scroll bars their own backgrounds. A plain push button has no such rule and keeps the
    // gradient.
    t.gradientPanelSheet = withImages(QLatin1String(kGradientPanelHead) + common);
    // Matches labels only, and rounds just the two bottom corners. Set on a container, it would
    // style the labels inside it as well.
    t.captionLabelSheet = join({kCaptionLabel});
    // There are no hover or pressed rules here, so the look stays the same in those states. The
    // second kBlockU repeats the first and does not alter the result.
    t.yellowTextButtonSheet = join({kYellowTextButtons, kBlockU, kBlockW, kBlockU});
    // Differs from the yellow sheet only in the text colour, so changes to the rest belong in both
    // blocks.
    t.greyTextButtonSheet = join({kGreyTextButtons, kBlockU, kBlockW, kBlockU});
    // Must be set on the tab widget or one of its ancestors: the first rule addresses QTabWidget,
    // and set on the tab bar alone it would not move the bar 65px to the right. Tabs are
    // transparent until selected.
    t.tabBarSheet = join({kTabBar});
    // The background and chunk rules apply to horizontal bars only; a vertical one would get just
    // the text colour, alignment and border of the first rule.
    t.progressBarSheet = join({kProgressBar});
    // The button is drawn entirely by its 16 by 16 image, so the folder must be filled in here
    // although common is not used.
    t.closeButtonSheet = withImages(join({kCloseButton}));
    return t;
}

// Works on its own copy, so the caller's sheet keeps its markers and can be scaled again with
// another factor. An already scaled result has none left, and a second call would not change it.
// The scale is a factor, not a percentage: 1.25 makes 12px text 15px.
QString applyScaleMarkers(QString sheet, double scale)
{
    // General format with at most six significant digits, as the windows have always written it.
    const QString fontSize = QStringLiteral("font-size: ") + QString::number(12 * scale, 'g', 6) + QStringLiteral("px;");
    // For a scale of 1.25 this gives "height: 27.5px;". QString::number writes a point whatever
    // the user's locale, as style sheets require.
    const QString itemHeight = QStringLiteral("height: ") + QString::number(22 * scale, 'g', 6) + QStringLiteral("px;");
    // Replaces all occurrences. The inserted text ends with its own semicolon because a marker may
    // stand between two declarations, as in the rectangular button rule, where the background
    // follows it.
    sheet.replace(QLatin1String(kFontScaleMarker), fontSize);
    // The two replacements are independent, since neither inserted text contains the other marker.
    // Sheets without a height marker pass through this step unchanged.
    sheet.replace(QLatin1String(kTreeItemHeightMarker), itemHeight);
    return sheet;
}
