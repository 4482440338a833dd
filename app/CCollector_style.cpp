// The colour scheme and the style pass that gives the panes their look in it.
#include "CCollector.h"

#include "AppLogging.h"
#include "AweasomeAction.h"
#include "AweasomeDropDownComboBox.h"
#include "AweasomePopupMenu.h"
#include "AweasomePopupMenuColumnar.h"
#include "AweasomePushButton.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCategoryList.h"
#include "CDataGrid.h"
#include "CEntryDlg.h"
#include "CEntryDlgWin.h"
#include "CItemPreview.h"
#include "CListView.h"
#include "CListWidget.h"
#include "CProgressDialog.h"
#include "CStats.h"
#include "CStatusWidget.h"
#include "CTab.h"
#include "CTreeWidget.h"
#include "PreviewScrollArea.h"
#include "RegularFile.h"
#include "ScrollArea.h"
#include "ScrollBarStyle.h"
#include "StyleSheetText.h"
#include "Translation.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>

namespace {

// Style roles the pass uses that CAppStyle does not name: the general sheet, whose variants
// the properties below select.
constexpr int kGeneralRole = 2;
constexpr int kPaneBackgroundRole = 21;

const char kPaneProperty[] = "isPLayout";
const char kGreyButtonProperty[] = "willBeStillGray";

const QString kFontMarker = QStringLiteral("/*FONT_SCALE_12PX*/");
const QString kItemHeightMarker = QStringLiteral("/*TREE_ITEM_HEIGHT_22PX*/");

// The progress dialog's own Cancel button, placed by hand: the dialog's layout hides its own.
const QSize kProgressSize(250, 80);
const QSize kCancelSize(80, 20);
const QPoint kCancelPos(160, 55);

// The ribbon's command colour on a white theme, which has no hue to tint with.
const QColor kWhiteTheme(QStringLiteral("#ffffff"));
const QColor kWhiteThemeBase(QStringLiteral("#c8dcff"));
constexpr int kScrollBarWidth = 12;

const QString kSeriesButtonSheet = QStringLiteral(
    "QToolButton { background: transparent; border: none; color: #111111; font-size: 12px; }"
    "                QToolButton:disabled {color: #888888;}"
    "                QToolButton:hover {color: #dddddd;}");

// Pixel sizes in sheets: the shortest form of at most 6 significant digits (18, 16.5).
QString pixels(double value)
{
    return QString::number(value, 'g', 6);
}

QString fontSizeRule(double scale)
{
    return QStringLiteral("font-size: ") + pixels(12 * scale) + QStringLiteral("px;");
}

// The flat greys of the category pane's buttons, for buttons of `type` inside it.
QString greyButtonRules(const QString &type)
{
    const QString sel = QStringLiteral("CCategoryList ") + type + QStringLiteral("[") + QLatin1String(kGreyButtonProperty)
        + QStringLiteral("=\"true\"]");
    return QStringLiteral(" ") + sel + QStringLiteral(" { border-width: 0px; border-radius: 0px; background: #DDDDDD; }")
        + QStringLiteral(" ") + sel + QStringLiteral(":hover { border-radius: 0px; background: #EEEEEE; }")
        + QStringLiteral(" ") + sel + QStringLiteral(":pressed { background: #BBBBBB; }");
}

void markPane(QWidget *widget, const char *missing)
{
    if (!widget) {
        qCDebug(ztApp) << missing;
        return;
    }
    widget->setProperty(kPaneProperty, true);
}

// Sheets are set only when they change: setting one polishes the widget and all it holds
// again, and a scheme applied again (each open applies the collection's) mostly sets the
// sheets the widgets have.
void setSheet(QWidget *widget, const QString &sheet)
{
    if (widget && widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}

// The role's sheet, as CAppStyle::applyStyleSheet gives it; the keep role leaves the sheet.
void setRoleSheet(CAppStyle *style, QWidget *widget, int role, const QString &extra = QString())
{
    if (role != CAppStyle::keepSheetRole)
        setSheet(widget, style->styleSheetForRole(role) + extra);
}

// Gives a scroll bar the sheet; with `mark` also the property that selects its tint rule.
void styleBar(QScrollBar *bar, const QString &sheet, bool mark)
{
    if (!bar)
        return;
    if (mark)
        bar->setProperty(scrollBarPropertyName(), true);
    setSheet(bar, sheet);
}

void styleBars(QAbstractScrollArea *area, const QString &sheet, bool mark)
{
    if (!area)
        return;
    styleBar(area->verticalScrollBar(), sheet, mark);
    styleBar(area->horizontalScrollBar(), sheet, mark);
}

QString replaced(QString sheet, const QString &marker, const QString &text)
{
    return sheet.replace(marker, text, Qt::CaseSensitive);
}

} // namespace

void CCollector::applyStyle()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    CListView *cards = listWidget ? listWidget->thumbview : nullptr;

    // 1. The pane variant of the general sheet.
    if (listWidget) {
        markPane(listWidget, "");
        markPane(listWidget->wvbkg, "ERR 966251 listWidget->wvbkg == NULL");
        markPane(grid, "ERR 966251 listWidget->dataGrid == NULL");
    } else {
        qCDebug(ztApp) << "ERR 966251 listWidget == NULL";
    }
    if (itemPreview)
        markPane(itemPreview->wvbkg, "ERR 966251 listWidget->wvbkg == NULL");
    if (listWidget)
        markPane(cards, "ERR 966251 listWidget->thumbview == NULL");
    if (catList) {
        markPane(catList, "");
        markPane(catList->pCollapse, "ERR 966251 catList->pCollapse == NULL");
        markPane(catList->pExpand, "ERR 966251 catList->pExpand == NULL");
        markPane(catList->m_pSortButton, "ERR 966251 catList->m_pSortButton == NULL");
        markPane(catList->tree, "ERR 966251 catList->tree == NULL");
    } else {
        qCDebug(ztApp) << "ERR 966251 catList == NULL";
    }
    if (itemPreview) {
        markPane(itemPreview, "");
        markPane(itemPreview->statview, "ERR 966251 itemPreview->statview == NULL");
    } else {
        qCDebug(ztApp) << "ERR 966251 itemPreview == NULL";
    }

    CAppStyle *style = settings ? settings->appstyle : nullptr;
    CAppStyle *documentStyle = datafile && datafile->settings ? datafile->settings->appstyle : style;

    // 2. The shared progress dialog with its one Cancel button.
    if (loadingBarData) {
        if (documentStyle)
            loadingBarData->setStyleSheet(documentStyle->progressBarSheet);
        if (!loadingBarCancel) {
            loadingBarCancel = new QPushButton(translateText(QStringLiteral("Cancel")), loadingBarData);
            connect(loadingBarCancel, &QPushButton::clicked, loadingBarData, &CProgressDialog::cancel);
        }
        if (style)
            style->applyStyleSheet(loadingBarCancel, CAppStyle::rejectButtonRole);
        loadingBarCancel->setFixedSize(kCancelSize);
        loadingBarCancel->move(kCancelPos);
        loadingBarData->setFixedSize(kProgressSize);
    } else {
        qCDebug(ztApp) << "ERR 1232121321 loadingBarData == NULL";
    }

    // 3. Nothing of the scheme without the style.
    if (!settings || !style) {
        qCDebug(ztApp) << (settings ? "ERR 1232121321 settings->appstyle == NULL" : "ERR 1232121321 settings == NULL");
        OnRowList(true);
        return;
    }
    const double scale = settings->uiScale;

    // 4. The sheets by role; each widget's sheet is set once, as the steps below finish it.
    // 15. The controller's own font size.
    setSheet(this, replaced(style->styleSheetForRole(CAppStyle::dialogRole), kFontMarker, fontSizeRule(scale)));
    setRoleSheet(style, outerSplitter, CAppStyle::sidePaneRole + 1);
    setRoleSheet(style, innerSplitter, CAppStyle::sidePaneRole + 1);
    setRoleSheet(style, listWidget, CAppStyle::sidePaneRole + 1);
    setRoleSheet(style, catList, CAppStyle::sidePaneRole + 2);
    setRoleSheet(style, itemPreview, CAppStyle::sidePaneRole);
    setRoleSheet(style, ribbon, CAppStyle::tabBarRole);

    // 5. and 6. The area under the ribbon in the scheme's dark grey.
    const QColor theme = style->themeColor;
    if (contentArea) {
        setSheet(contentArea, QStringLiteral("background-color: ")
                                  + rgbString(style->tintedColor(QStringLiteral("444444"), 0)) + QStringLiteral(";"));
    }

    // 7. The ribbon's menus and commands.
    // Dark enough on the menus' white to read at a glance; disabled entries fade from it.
    const QColor menuText = style->tintedColor(QStringLiteral("555555"), 0);
    if (ribbon) {
        ribbon->setMenusTextColor(menuText);
        ribbon->setCommandColor(theme == kWhiteTheme ? style->tintColor(kWhiteThemeBase, QStringLiteral("777777"), 0)
                                                     : style->tintedColor(QStringLiteral("777777"), 0));
    }

    // 8. The pop-up menus the controller owns.
    if (catList && catList->m_pPopupMenu) {
        catList->m_pPopupMenu->setMenuTextColor(menuText);
        catList->m_pPopupMenu->setFrameStyle(theme);
    }
    if (fieldListMenu) {
        fieldListMenu->setMenuTextColor(menuText);
        fieldListMenu->setFrameStyle(theme);
    }
    if (cardTemplatePopup)
        cardTemplatePopup->setMenuTextColor(menuText);

    // 9. Scroll bars in the scheme's palest tint.
    const QString bars = buildScrollBarPropertyStyle(scrollBarTint(settings), kScrollBarWidth,
                                                     QString::fromLatin1(scrollBarPropertyName()), QString());
    styleBars(grid, bars, true);
    if (cards) {
        styleBar(cards->verticalScrollBar(), bars, true);
        styleBar(cards->horizontalScrollBar(), bars + QStringLiteral("QScrollBar:horizontal { height: 13px; }"), true);
    }
    if (itemPreview) {
        styleBars(itemPreview->scrollFastEdit, bars, true);
        styleBars(itemPreview->previewScrollArea(), bars + QStringLiteral("QScrollBar:vertical { width: 12px; }"), true);
        // Only the general rules reach the second area's bars: they carry no property.
        styleBars(itemPreview->scrollStat, bars, false);
    }
    if (catList && catList->tree)
        styleBar(catList->tree->verticalScrollBar(), bars, true);

    // 10. The ribbon's own pop-up menus.
    if (ribbon) {
        for (AweasomePopupMenuColumnar *menu : {ribbon->detailsMenu(), ribbon->statisticMenu(),
                                                ribbon->sortDropDown()->menu(), ribbon->subSortDropDown()->menu()}) {
            if (menu)
                menu->setFrameStyle(theme);
        }
    }

    // 11. The Series button: a flat tool button with dark text (over its role's sheet).
    setSheet(seriesButton, kSeriesButtonSheet);

    // 12. Preview and list pane.
    if (itemPreview) {
        if (itemPreview->wvbkg)
            setRoleSheet(style, itemPreview->wvbkg, kPaneBackgroundRole);
        else
            qCDebug(ztApp) << "ERR 9662d51 itemPreview->wvbkg == NULL";
        // The statistics view keeps its own sheet (role 3 sets nothing).
        if (!itemPreview->statview)
            qCDebug(ztApp) << "ERR 9662d951 itemPreview->statview == NULL";
    } else {
        qCDebug(ztApp) << "ERR 96622351 itemPreview == NULL";
    }
    if (listWidget) {
        // The card view keeps its own sheet (role 3).
        if (grid) {
            setSheet(grid, QStringLiteral("QHeaderView::section  { font-size: ") + pixels(12 * scale)
                               + QStringLiteral("px;  }"));
            grid->horizontalHeader()->setMinimumHeight(int(25 * scale));
        }
        if (listWidget->wvbkg)
            setRoleSheet(style, listWidget->wvbkg, kPaneBackgroundRole);
    } else {
        qCDebug(ztApp) << "ERR 96622d351 listWidget == NULL";
    }
    // The status line's text grows with the scale, and the list pane's strip with it.
    if (stat)
        scaleStatusLine();

    // 13. and 14. The category pane: scaled fonts, row height and icons, and flat grey buttons.
    if (catList) {
        const QString font = fontSizeRule(scale);
        if (QPushButton *sort = catList->m_pSortButton) {
            sort->setProperty(kGreyButtonProperty, true);
            setSheet(sort, replaced(style->styleSheetForRole(kGeneralRole), kFontMarker, font)
                               + greyButtonRules(QStringLiteral("QPushButton")));
        } else {
            qCDebug(ztApp) << "ERR 966dd5251 catList->m_pSortButton == NULL";
        }
        const struct {
            QToolButton *button;
            const char *picture;
            const char *missing;
        } toolButtons[] = {
            {catList->pExpand, "expand.png", "ERR 966dd5251 catList->pExpand == NULL"},
            {catList->pCollapse, "collapse.png", "ERR 966dd5251 catList->pCollapse == NULL"},
        };
        for (const auto &b : toolButtons) {
            if (!b.button) {
                qCDebug(ztApp) << b.missing;
                continue;
            }
            b.button->setProperty(kGreyButtonProperty, true);
            setRoleSheet(style, b.button, kGeneralRole, greyButtonRules(QStringLiteral("QToolButton")));
            QPixmap picture = QPixmap::fromImage(readRegularImage(settings->imagesFolder + QLatin1String(b.picture)));
            if (!picture.isNull())
                picture = picture.scaled(picture.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            b.button->setIcon(QIcon(picture));
        }
        if (CTreeWidget *tree = catList->tree) {
            const QString height = QStringLiteral("height: ") + pixels(22 * scale) + QStringLiteral("px;");
            setSheet(tree, replaced(replaced(style->styleSheetForRole(CAppStyle::treeRole), kFontMarker, font),
                                    kItemHeightMarker, height));
        } else {
            qCDebug(ztApp) << "ERR 966dd5251 catList->tree == NULL";
        }
    } else {
        qCDebug(ztApp) << "ERR 966dd251 catList == NULL";
    }

    // 15. The fast-edit area (the controller's font size went with its sheet in step 4).
    if (itemPreview && itemPreview->scrollFastEdit)
        setSheet(itemPreview->scrollFastEdit, QStringLiteral("QScrollArea {background: white}"));
    else
        qCDebug(ztApp) << "ERR 65423113215 itemPreview->scrollFastEdit == NULL";

    // 16.
    OnRowList(true);
}

void CCollector::OnStyleChange()
{
    // A scheme chosen by number checks its entry; it is applied once, by the chooser.
    if (m_checkingSchemeEntry)
        return;
    for (int i = 0; i < styleActions.size(); ++i) {
        if (styleActions.at(i)->isChecked()) {
            OnApplyStyle(i, false);
            return;
        }
    }
}

void CCollector::OnApplyStyle(int a)
{
    OnApplyStyle(a, true);
}

void CCollector::OnApplyStyle(int a, bool setchecked)
{
    applyScheme(a, setchecked, true);
}

void CCollector::applyScheme(int a, bool setchecked, bool rebuildForm)
{
    if (setchecked && a >= 0 && a < styleActions.size()) {
        // The entry is chosen as a click would choose it (its menu and title follow), but its
        // command, which would apply the scheme a second time, is left to this one.
        if (auto *entry = qobject_cast<AweasomeAction *>(styleActions.at(a))) {
            const bool before = m_checkingSchemeEntry;
            m_checkingSchemeEntry = true;
            entry->setCheckedAndTrigger(true, true);
            m_checkingSchemeEntry = before;
        }
    }
    if (settings && settings->appstyle)
        settings->appstyle->setScheme(a);
    applyStyle();
    update();

    // The entry form takes its colours when it is built.
    const bool fastEditWasShown = fastEditShown();
    if (rebuildForm) {
        // What fast edit holds goes into its item before the form goes.
        writePendingFastEdit();
        rebuildEmbeddedEntryForm();
    }

    if (itemPreview)
        itemPreview->OnTemplateChange();
    if (ribbon)
        ribbon->refreshLayout();
    // The collection keeps its scheme when it is saved: the one it holds (applied as it opens)
    // changes nothing.
    if (datafile && datafile->doc.props.value(QStringLiteral("StyleID")).toInt() != a)
        datafile->modified = true;
    if (rebuildForm)
        runFastEditCheck(fastEditWasShown);
}
