/*
 * Builds the entry form's tabs, pages and editors from a document's structure; the values come
 * later, when updateLayout fills the editors listed in fieldWidgets. buildPages drives it: it
 * tears down the previous build, makes a page for each form plus the web search and images pages,
 * then puts a caption and an editor on the page each field names. Tabs and pages are added in
 * step, so a tab's row is also its page's index. Fields are laid out at scale 1 and scaled
 * together at the end. The web view is the one widget that outlives a rebuild, so it has to leave
 * the old scene before the pages are deleted.
 */
#include "CEntryDlg.h"

#include "AweasomeListWidget.h"
#include "AweasomePushButton.h"
#include "AweasomeTimeEdit.h"
#include "AwesomeGlyphs.h"
#include "ButtonStripStyle.h"
#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CCamWidget.h"
#include "CCategoryManager.h"
#include "CComboBox.h"
#include "CDateEdit.h"
#include "CFormulaWidget.h"
#include "CImageManager.h"
#include "CLineEdit.h"
#include "CLocationWidget.h"
#include "CRatingWidget.h"
#include "CTextEdit.h"
#include "CWView.h"
#include "CheckBoxCEListWidget.h"
#include "EntryLogging.h"
#include "FieldStyle.h"
#include "RegularFile.h"
#include "Translation.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QPushButton>
#include <QStackedWidget>
#include <QWebEngineSettings>

#include <algorithm>

namespace {

using D = CDataFile;

// Typed and pasted numbers stop here; String editors take what the record keeps (the
// write-back's length guard), without cutting a longer stored text.
const int kNumberMaxLength = 2000;
// An Icon field shares CImageManager with the image lists but holds a single picture, scaled to
// the size below on import.
const int kMostIcons = 1;
const QSize kIconImportSize(64, 64);
const QString kEditorProperty = QStringLiteral("redesign06062017");
const QString kComboStylePrefix = QStringLiteral("CEntryDlgWin CEntryDlg QWidget ");
const QString kTimeStylePrefix = QStringLiteral("CEntryDlg QWidget ");
const QString kPageStyle = QStringLiteral("QWidget { background: transparent; border: none; }");

// Style roles of the form's parts that the style object has no name for.
enum PageRole : int {
    // These numbers go to applyStyleSheet as they stand, beside the roles CAppStyle names itself,
    // so a value changed here has to change in the style object too.
    editorRole = 10,
    ratingRole = 11,
    tagsRole = 12,
    imagesRole = 13,
    thumbListRole = 4,
    tagsListRole = 20,
    webContainerRole = 21,
};

// Without settings or a style object the widget keeps its own look, so the pages can be built
// without either.
void applyRole(CAppSettings *settings, QWidget *w, int role)
{
    if (settings && settings->appstyle && w)
        settings->appstyle->applyStyleSheet(w, role);
}

void markRedesigned(QWidget *w)
{
    if (w)
        w->setProperty(kEditorProperty.toLatin1().constData(), true);
}

// Folder and name are joined as they are, with no separator put between them: imagesFolder has to
// end with its own. Without settings the bare name is returned.
QString programImage(const CAppSettings *settings, const QString &name)
{
    return (settings ? settings->imagesFolder : QString()) + name;
}

} // namespace

// Turns a field's page number into an index into pageWidgets, or -1 when the field gets no editor.
// The count includes the two fixed pages: with 3 forms it is 5, so page 3 gives index 2 (the last
// form), page 4 gives index 3 (web search), and page 6 gives -1.
int CEntryDlg::fieldPage(const D::sheaderdata &field, int pageCount)
{
    // Page 0 is "no page"; the number counts from 1 and may name a fixed page.
    if (field.page <= 0 || field.page > pageCount)
        return -1;
    return field.page - 1;
}

// The low byte is x and the next byte is y, both in steps of layoutUnit; higher bits are ignored.
// 0x0203 gives 3 units across and 2 down. The result is at scale 1, as buildPages applies
// formScale afterwards.
QPoint CEntryDlg::unpackPoint(int packed)
{
    return QPoint((packed & 0xFF) * layoutUnit, ((packed >> 8) & 0xFF) * layoutUnit);
}

// Packed as a position is: width in the low byte, height in the next, so neither can exceed 255
// units.
QSize CEntryDlg::unpackSize(int packed)
{
    return QSize((packed & 0xFF) * layoutUnit, ((packed >> 8) & 0xFF) * layoutUnit);
}

// Adds a row to tabList and records it in pageItems, which the next build uses to delete it. The
// caller has to add the matching page to pageWidgets in the same order, or rows and pages drift
// apart.
QListWidgetItem *CEntryDlg::addTab(const QIcon &icon, const QString &name, const QFont &font)
{
    const QPixmap source = icon.pixmap(QSize(96, 48), QIcon::Normal, QIcon::Off);
    // An icon without a picture yields a null pixmap, which Qt warns about when asked to scale it;
    // the tab then shows its text alone.
    const QPixmap shown = source.isNull() ? QPixmap()
                                          : source.scaled(int(96 * formScale), int(48 * formScale), Qt::KeepAspectRatio,
                                                          Qt::SmoothTransformation);
    auto *item = new QListWidgetItem(QIcon(shown), translateText(name), tabList);
    item->setFont(font);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    pageItems.append(item);
    return item;
}

// Lifts the web view out of the page that shows it, so that deleting the page leaves the view
// alive for the next build. Afterwards the view has no parent, and m_webView is what still leads
// to it until makeWebSearchPage puts it into a new scene.
void CEntryDlg::releaseWebView()
{
    if (!m_webView)
        return;
    if (webProxy) {
        // The proxy would otherwise take the view with it when its scene goes.
        webProxy->setWidget(nullptr);
        webProxy = nullptr;
    }
    m_webView->setParent(nullptr);
}

void CEntryDlg::setWebView(CWView *view)
{
    if (!view)
        return;
    // A view being replaced must no longer call into the form. It is only disconnected here, not
    // deleted.
    if (m_webView && m_webView != view)
        disconnect(m_webView, nullptr, this, nullptr);
    m_webView = view;
    // A page the form already holds is carried over to the new view; otherwise the view makes its
    // own. Either way the page is in place before connectWebView runs.
    if (webPage)
        m_webView->setWebPage(webPage);
    else
        m_webView->ensurePage();
    connectWebView();
}

// Rebuilds all pages for the given document. Without a document, or with one that has no forms, it
// returns before the teardown, so the pages of the previous build stay. The order matters:
// teardown, tabs and pages, fields at scale 1, scaling, and last the tab order and first field,
// which depend on the final positions.
void CEntryDlg::buildPages(CDataFile *data, bool connectFocus)
{
    qCDebug(ztEntry) << "updateLayout1";
    exitCode = -1;
    document = data;
    if (!data || data->doc.forms.isEmpty())
        return;

    QFont tabFont;
    tabFont.setPixelSize(int(12 * formScale));

    // The previous build goes: tabs, pages (the web view is lifted out of its scene first, it
    // serves the new pages too) and the editors with them.
    {
        // Removing rows changes the current row, and a slot answering that signal would run while
        // the pages are half gone. Deleting an item also takes it out of its list, so pageItems
        // must be emptied with it to leave no dangling pointers.
        const QSignalBlocker quiet(tabList);
        qDeleteAll(pageItems);
        pageItems.clear();
        tabList->clear();
    }
    tabList->appendStyleSheet(
        QStringLiteral("QListWidget { border-left: 2px solid #B6B6B6; padding-left: 5px; padding-top: 5px;}"));
    releaseWebView();
    // The camera goes with its page.
    attachCamera(nullptr);
    // fieldWidgets and mainImageManager point into the pages deleted next, so they are let go
    // first.
    mainImageManager = nullptr;
    fieldWidgets.clear();
    for (QWidget *page : qAsConst(pageWidgets)) {
        pageStack->removeWidget(page);
        delete page;
    }
    pageWidgets.clear();
    // The labels, buttons, line edits, view and scene reset from here on were children of the
    // deleted pages. They are null until makeWebSearchPage makes them again.
    pickHintLabel = nullptr;
    webContainer = nullptr;
    graphicsView = nullptr;
    // Its view went with the pages.
    if (webUpdateTimer)
        webUpdateTimer->stop();
    webNoticeLabel = nullptr;
    scene = nullptr;
    phraseEdit = addressEdit = nullptr;
    ebayButton = amazonButton = delcampeButton = openUrlButton = nullptr;
    webBackButton = webCaptureButton = nullptr;
    imageStripLent = false;

    {
        // Form pages come first, then web search, then images. updateLayout counts on that order
        // when it hides the last two tabs for a mass edit. Signals stay blocked because the pages
        // join pageStack only after this block.
        const QSignalBlocker quiet(tabList);
        for (int i = 0; i < data->doc.forms.size(); ++i) {
            const D::sForm &form = data->doc.forms.at(i);
            QListWidgetItem *item = addTab(form.icon, form.name, tabFont);
            if (i == 0)
                item->setData(firstFormPageRole, firstFormPageRole);
            pageWidgets.append(new QWidget(this));
        }
        makeWebSearchPage(tabFont);
        makeImagesPage(tabFont);
        tabList->setCurrentRow(0);
    }
    for (QWidget *page : qAsConst(pageWidgets)) {
        page->setStyleSheet(kPageStyle);
        pageStack->addWidget(page);
    }
    pageStack->setCurrentIndex(0);

    // One list of editors per page, in the order of the structure. farCorner is shared by all
    // pages, so pageSize has room for the largest of them.
    QVector<QList<QWidget *>> pageEditors(pageWidgets.size());
    QPoint farCorner(0, 0);
    const int pageCount = pageWidgets.size();
    for (int i = 0; i < data->doc.docHeader.size(); ++i) {
        const int p = fieldPage(data->doc.docHeader.at(i), pageCount);
        if (p < 0)
            continue;
        makeFieldWidgets(i, pageWidgets.at(p), pageEditors[p], farCorner);
    }

    pagesBuilt = true;
    if (connectFocus)
        connectEditors();
    // farCorner was measured at scale 1, so the margin of 20 is added before scaling. A far corner
    // of (600, 400) at scale 1.25 gives 775 by 525.
    pageSize = QSize(int((farCorner.x() + 20) * formScale), int((farCorner.y() + 20) * formScale));
    if (firstFormShown)
        pageStack->resize(pageSize);

    // Positions and sizes were laid out at scale 1; the scale rounds each to the nearest pixel.
    fieldHomes.clear();
    // The homes record where each caption and editor sits at width factor 1, so the factor is
    // reset together with them. The guarded pointers turn null if a widget is deleted.
    widthFactor = 1.0;
    for (const fieldWidgetEntry &entry : qAsConst(fieldWidgets)) {
        for (QWidget *w : entry.widgets) {
            w->resize(w->size() * formScale);
            w->move(w->pos() * formScale);
            fieldHomes.append({QPointer<QWidget>(w), w->geometry()});
        }
    }

    for (const QList<QWidget *> &editors : qAsConst(pageEditors))
        orderTabs(editors);
    // Only the first page is searched, with the same key orderTabs sorts by. On a tie min_element
    // returns the earliest, as the stable sort does, so this is also the first editor in that
    // page's tab order.
    firstField = nullptr;
    if (!pageEditors.isEmpty() && !pageEditors.first().isEmpty()) {
        auto first = std::min_element(pageEditors.first().begin(), pageEditors.first().end(),
                                      [](const QWidget *a, const QWidget *b) {
                                          auto key = [](const QWidget *w) {
                                              return w->x() + (w->y() / tabRowHeight) * tabRowWeight;
                                          };
                                          return key(a) < key(b);
                                      });
        firstField = *first;
    }
    focusFirstField();
}

// Does nothing while the first form is not shown or when its first field is disabled, as an image
// field is during a mass edit; the focus then stays where it was.
void CEntryDlg::focusFirstField()
{
    if (firstField && firstFormShown && firstField->isEnabled())
        firstField->setFocus();
}

// Takes its own copy of the list, so sorting leaves the caller's order alone. The integer division
// makes the rows: with rows of 16 pixels, y 3 and y 15 share row 0 while y 17 starts row 1. Each
// editor is then chained to the one before it; a list of one or none needs no chain.
void CEntryDlg::orderTabs(QList<QWidget *> editors) const
{
    // Rows of 16 pixels read left to right; a tie keeps the order of the structure.
    std::stable_sort(editors.begin(), editors.end(), [](const QWidget *a, const QWidget *b) {
        return a->x() + (a->y() / tabRowHeight) * tabRowWeight < b->x() + (b->y() / tabRowHeight) * tabRowWeight;
    });
    for (int i = 1; i < editors.size(); ++i)
        QWidget::setTabOrder(editors.at(i - 1), editors.at(i));
}

// Makes the caption and editor of one field, enters them in fieldWidgets and pageEditors, and
// pushes farCorner outwards where they reach beyond it. Returns false, with nothing added to the
// page, for a field type that has no editor.
bool CEntryDlg::makeFieldWidgets(int headerIndex, QWidget *page, QList<QWidget *> &pageEditors, QPoint &farCorner)
{
    const D::sheaderdata &field = document->doc.docHeader.at(headerIndex);
    if (field.type == D::FT_NONE5 || field.type == D::FT_12 || field.type == D::FT_AUTHORS)
        return false;
    QWidget *editor = makeEditor(field, headerIndex, page);
    if (!editor)
        return false;

    // Made only once the editor exists, so a field without an editor leaves no lone caption
    // behind.
    auto *caption = new QLabel(field.caption, page);
    caption->setAlignment(fieldAlignment(field.props, true));
    caption->move(unpackPoint(field.titlePos));
    caption->resize(unpackSize(field.titleSize));
    applyRole(settings, caption, CAppStyle::transparentRole);

    editor->move(unpackPoint(field.editPos));
    editor->resize(unpackSize(field.editSize));

    fieldWidgetEntry entry;
    entry.widgets = {caption, editor};
    entry.headerIndex = headerIndex;
    fieldWidgets.append(entry);
    pageEditors.append(editor);
    applyFieldStyle(caption, editor, field.props, formScale);
    // The casts below rely on makeEditor choosing these classes for these types; a different class
    // there has to be matched here. They follow applyFieldStyle because each of these editors has
    // to renew its own rules after the field's style is set.
    if (field.type == D::FT_RATING) {
        // The field style replaced the stars' own rules; they come last again.
        auto *rating = static_cast<CRatingWidget *>(editor);
        rating->setStyleSheet(rating->styleSheet() + rating->ownStyleSheet());
    }
    else if (field.type == D::FT_TIME) {
        auto *time = static_cast<AweasomeTimeEdit *>(editor);
        time->setExtraStyleSheet(time->styleSheetText());
    }
    else if (field.type == D::FT_CATEGORY || field.type == D::FT_FIXEDCATEGORY) {
        static_cast<CComboBox *>(editor)->updateStyleSheet();
    }

    // bottomRight is the last pixel inside the widget: one at x 100 with width 50 reaches 149. The
    // margin buildPages adds more than covers the missing pixel.
    for (const QWidget *w : {static_cast<QWidget *>(caption), editor}) {
        const QPoint corner = w->geometry().bottomRight();
        farCorner.setX(qMax(farCorner.x(), corner.x()));
        farCorner.setY(qMax(farCorner.y(), corner.y()));
    }
    return true;
}

// Chooses the editor class for a field type and gives it its alignment and style role; position,
// size and field style are left to makeFieldWidgets. The page owns the result. Many editors get
// the address of the form's ctrlDown, so they share one state and must not outlive the form.
QWidget *CEntryDlg::makeEditor(const D::sheaderdata &field, int headerIndex, QWidget *page)
{
    const Qt::Alignment align = fieldAlignment(field.props, false);
    QWidget *editor = nullptr;
    switch (field.type) {
    case D::FT_STRING:
    case D::FT_NUMBER:
    case D::FT_INTEGER: {
        auto *e = new CLineEdit(&ctrlDown, page);
        if (field.type != D::FT_STRING)
            e->setMaxLength(kNumberMaxLength);
        e->setAlignment(align);
        applyRole(settings, e, editorRole);
        editor = e;
        break;
    }
    case D::FT_TEXT: {
        auto *e = new CTextEdit(&ctrlDown, QStringLiteral("QWidget"), page, document);
        applyRole(settings, e, editorRole);
        editor = e;
        break;
    }
    case D::FT_DATE: {
        auto *e = new CDateEdit(document->doc.dateFormat.dateFormat, &ctrlDown, page);
        e->setAlignment(align);
        applyRole(settings, e, editorRole);
        markRedesigned(e->calendarButton());
        editor = e;
        break;
    }
    case D::FT_CATEGORY:
    case D::FT_FIXEDCATEGORY: {
        auto *e = new CComboBox(true, kComboStylePrefix, settings, &ctrlDown, page);
        // A Category takes any typed value; a Fixed Category only its listed ones.
        e->setEditable(field.type == D::FT_CATEGORY);
        e->textField()->setAlignment(align);
        applyRole(settings, e, CAppStyle::choiceListRole);
        markRedesigned(e->textField());
        editor = e;
        break;
    }
    case D::FT_RATING: {
        auto *e = new CRatingWidget(&ctrlDown, page);
        e->setEditable(true);
        // The star colour comes from the field's own properties; when none is set the widget keeps
        // its default.
        const QString colour = field.props.value(QStringLiteral("Edit/Color"));
        if (!colour.isEmpty())
            e->setStarColor(QColor(colour), false);
        applyRole(settings, e, ratingRole);
        editor = e;
        break;
    }
    case D::FT_IMAGELIST:
    case D::FT_ICON: {
        const bool icon = field.type == D::FT_ICON;
        auto *e = new CImageManager(page, icon ? kMostIcons : CImageManager::kMostImages, storage, settings, this,
                                    formScale);
        e->setProperty("isCImageManager", true);
        e->document = document;
        if (icon) {
            e->scaleOnImport = true;
            e->importSize = kIconImportSize;
        }
        else if (headerIndex == 2) {
            // Camera and web pictures go to the item's main pictures, which sit at field 2.
            mainImageManager = e;
        }
        applyRole(settings, e, imagesRole);
        editor = e;
        break;
    }
    case D::FT_TAGS: {
        auto *e = new CCategoryManager(&ctrlDown, document, settings, headerIndex, page, formScale);
        applyRole(settings, e, tagsRole);
        // The list inside the tags editor has a role of its own, and its applyStyleSheet call
        // comes after that role is set.
        applyRole(settings, e->checkList(), tagsListRole);
        e->checkList()->applyStyleSheet();
        watchTagPositions(e);
        editor = e;
        break;
    }
    case D::FT_FORMULA: {
        auto *e = new CFormulaWidget(&ctrlDown, document, settings, page, headerIndex);
        e->lineEdit->setAlignment(align);
        applyRole(settings, e, editorRole);
        markRedesigned(e->lineEdit);
        editor = e;
        break;
    }
    case D::FT_LOCATION: {
        auto *e = new CLocationWidget(&ctrlDown, settings, page);
        applyRole(settings, e, editorRole);
        // The two coordinate edits and the map button are separate widgets inside the editor, so
        // each needs the mark itself; the editor as a whole gets it at the end.
        markRedesigned(e->latitudeEdit());
        markRedesigned(e->longitudeEdit());
        markRedesigned(e->mapButton());
        editor = e;
        break;
    }
    case D::FT_TIME: {
        auto *e = new AweasomeTimeEdit(kTimeStylePrefix, &ctrlDown, settings, page);
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        e->setAlignment(align);
        applyRole(settings, e, editorRole);
        editor = e;
        break;
    }
    // A type without an editor gives null, which makeFieldWidgets takes as a field to leave out.
    default:
        return nullptr;
    }
    if (field.type != D::FT_RATING && field.type != D::FT_TIME)
        markRedesigned(editor);
    return editor;
}

// Makes the page that searches the web for pictures. Its geometry is in fixed pixels: buildPages
// scales only the widgets in fieldWidgets, so formScale reaches just the icon buttons here,
// through styleIconButtons.
void CEntryDlg::makeWebSearchPage(const QFont &tabFont)
{
    addTab(readRegularIcon(programImage(settings, QStringLiteral("grp5.png"))), QStringLiteral("Web search"), tabFont);
    auto *page = new QWidget(this);
    pageWidgets.append(page);

    auto *phraseLabel = new QLabel(translateText(QStringLiteral("Search phrase")), page);
    phraseLabel->setGeometry(8, 0, 640, 18);
    applyRole(settings, phraseLabel, CAppStyle::transparentRole);

    phraseEdit = new QLineEdit(page);
    phraseEdit->setGeometry(8, 18, 640, 22);
    applyRole(settings, phraseEdit, editorRole);

    auto siteButton = [this, page](const QString &text, int x) {
        auto *b = new QPushButton(text, page);
        b->setGeometry(x, 45, 70, 20);
        applyRole(settings, b, CAppStyle::plainButtonRole);
        return b;
    };
    delcampeButton = siteButton(QStringLiteral("Delcampe"), 8);
    ebayButton = siteButton(QStringLiteral("eBay"), 88);
    amazonButton = siteButton(QStringLiteral("Amazon"), 168);
    amazonButton->hide();

    pickHintLabel = new QLabel(translateText(QStringLiteral("Double click or use Right Button on Image to Add it into list")),
                               page);
    pickHintLabel->resize(600, 20);
    applyRole(settings, pickHintLabel, CAppStyle::transparentRole);

    openUrlButton = new QPushButton(translateText(QStringLiteral("Open URL")), page);
    openUrlButton->setGeometry(518, 70, 65, 22);
    applyRole(settings, openUrlButton, CAppStyle::plainButtonRole);

    // The role may replace the button's style sheet, so its own rules are saved first and appended
    // after the role's, where they win at equal specificity.
    auto iconButton = [this, page](int glyph, int x) {
        auto *b = new AweasomePushButton(page, glyph, QColor(QStringLiteral("#B6B6B6")), 1.0, false, true);
        b->move(x, 70);
        b->setButtonSize(25, 22);
        const QString own = b->styleSheet();
        applyRole(settings, b, CAppStyle::plainButtonRole);
        b->setStyleSheet(b->styleSheet() + own);
        return b;
    };
    webBackButton = iconButton(0xF060, 588);
    webCaptureButton = iconButton(0xF030, 618);
    styleIconButtons({webBackButton, webCaptureButton}, formScale);

    addressEdit = new QLineEdit(page);
    addressEdit->setGeometry(8, 70, 500, 22);
    applyRole(settings, addressEdit, editorRole);

    webContainer = new QWidget(page);
    webContainer->setGeometry(9, 96, 638, 288);
    applyRole(settings, webContainer, webContainerRole);

    // The page owns the scene, so deleting the page deletes the scene and its proxy. That is why
    // buildPages calls releaseWebView before it removes any page.
    scene = new QGraphicsScene(page);
    graphicsView = new QGraphicsView(scene, page);
    graphicsView->setFrameShape(QFrame::NoFrame);
    graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    graphicsView->setDragMode(QGraphicsView::NoDrag);

    // The first build creates the view; later builds reuse it and set the form's page again only
    // if the view shows a different one.
    if (!m_webView)
        setWebView(new CWView(document));
    else if (webPage && m_webView->webPage() != webPage)
        m_webView->setWebPage(webPage);
    m_webView->setGeometry(2, 2, webViewWidth, webViewHeight);
    m_webView->setZoomFactor(1.0);
    // Result pages need scripts and images to show pictures to pick from. Scripts may not open
    // windows or reach the clipboard, and plugins stay off.
    QWebEngineSettings *web = m_webView->settings();
    web->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    web->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    web->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    web->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    // The view is laid out wide and shown scaled down, so that result pages keep their
    // desktop layout; double and right clicks reach the page through the proxy.
    webProxy = scene->addWidget(m_webView);

    graphicsView->setGeometry(8, 95, 640, 290);
    graphicsView->scale(webSceneScale, webSceneScale);
    graphicsView->resize(1000, 500);
    applyRole(settings, graphicsView, CAppStyle::sidePaneRole);
    graphicsView->setAutoFillBackground(true);

    // Made after the graphics view, so it lies on top of it; being transparent to the mouse, it
    // lets clicks through to the web page underneath.
    webNoticeLabel = new QLabel(page);
    webNoticeLabel->setAlignment(Qt::AlignCenter);
    webNoticeLabel->setWordWrap(true);
    webNoticeLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    webNoticeLabel->setStyleSheet(
        QStringLiteral("QLabel { color: #666666; background: transparent; font-size: 14px; padding: 20px; }"));
    // Read after the view's last resize, so the notice covers its final area of 1000 by 500 at (8,
    // 95).
    webNoticeLabel->setGeometry(graphicsView->geometry());
    showWebNotice(nothingAskedText());
    // Comes last, when the buttons, line edits and view of this page all exist to be connected.
    connectWebSearchPage();
}

// Has to stay the last page added, since updateLayout finds it by counting from the end of the tab
// list. The camera belongs to the page and is made anew with each build; the next build detaches
// it with attachCamera(nullptr) before deleting the page.
void CEntryDlg::makeImagesPage(const QFont &tabFont)
{
    addTab(readRegularIcon(programImage(settings, QStringLiteral("grp4.png"))), QStringLiteral("Manage images"),
           tabFont);
    auto *page = new QWidget(this);
    pageWidgets.append(page);
    auto *camera = new CCamWidget(settings, page);
    camera->setGeometry(10, 10, 600, 300);
    attachCamera(camera);
}
