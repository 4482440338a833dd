/*
 * Turns the chosen preview layout into a page skeleton and renders the selected record into it for
 * the web view. updateLayoutMenu() fills the menu and triggers the current entry, which runs
 * OnTemplateChange(): it picks a template page or the built-in one, puts in styles and the areas'
 * markup, and leaves "%%%VAR…%%%" markers for the fields. showItem() then has genItemHTML() fill a
 * copy of that page and hands it to setPreviewHtml(). The steps share templatePage, baseUrl, data
 * and record, so a page must be compiled before an item can show in it. Template names and layout
 * values come from the document and are checked or escaped on the way.
 */
#include "CItemPreview.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CFastEdit.h"
#include "CPreviewView.h"
#include "CStats.h"
#include "HtmlText.h"
#include "ItemHtmlText.h"
#include "PreviewLayouts.h"
#include "PreviewScrollArea.h"
#include "RegularFile.h"
#include "ReplyLimits.h"
#include "Translation.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMenu>
#include <QScrollBar>
#include <QWebEngineSettings>

Q_LOGGING_CATEGORY(lcItemPreview, "zt.views.itempreview")

using D = CDataFile;

namespace {

// Appended to the local data path. The closing slash matters, since file names are joined to the
// folder without a separator.
const char kTemplateSubFolder[] = "/OrvaneZT/templatePreview3.znt/";
const QLatin1String kBuiltInTemplate(CItemPreview::builtInTemplate);
const QLatin1String kTemplateSuffix(CItemPreview::templateSuffix);
const QLatin1String kScrollbarStyleMarker("<!-- WKSTYLE -->");

// Ties one layout area to its places in the page: the placeholder gives way to buildAreaHtml(),
// both markers to the style attribute made from the property settingName.
struct AreaInfo
{
    // The number layout fields carry in their own `area`; it is not the row's position in kAreas,
    // whose first row is area 4.
    int area;
    const char *placeholder;
    const char *divMarker;
    const char *tabMarker;
    const char *settingName;
};

// In the order in which the compile visits the areas.
const AreaInfo kAreas[] = {
    {4, "%%POS4%%", "<!--POS4_DIV-->", "<!--POS4_TAB-->", "header"},
    {5, "%%POS5%%", "<!--POS5_DIV-->", "<!--POS5_TAB-->", "headerr"},
    {3, "%%POS3%%", "<!--POS3_DIV-->", "<!--POS3_TAB-->", "left"},
    {0, "%%POS0%%", "<!--POS0_DIV-->", "<!--POS0_TAB-->", "center"},
    {1, "%%POS1%%", "<!--POS1_DIV-->", "<!--POS1_TAB-->", "right"},
    {2, "%%POS2%%", "<!--POS2_DIV-->", "<!--POS2_TAB-->", "bottom"},
};

// The font family as a CSS string in single quotes; the caller escapes it for its attribute.
QString cssFamily(const QString &family)
{
    QString out;
    for (const QChar c : family) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('\''))
            out += QLatin1Char('\\');
        // Control characters are dropped, because a raw line break would end the CSS string early.
        if (c.unicode() >= 0x20)
            out += c;
    }
    return out;
}

// The text is escaped before its double quotes are replaced; the other way round, the "&" of
// "&quot;" would be escaped a second time.
QString fontStyle(const QFont &font, const QColor &colour, double scale)
{
    // pointSizeF() is -1 for a font sized in pixels, so the pixel size steps in. Either number is
    // written as px after scaling: 12 at scale 1.5 gives "font-size:18px".
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : qMax(0, font.pixelSize());
    // Inside a double-quoted attribute; the CSS string's own quotes are escaped for CSS.
    return escapeHtmlText(QLatin1String("font-family: '") + cssFamily(font.family()) + QLatin1String("'; font-size:")
                          + QString::number(size * scale, 'g', 6) + QLatin1String("px; color:") + colour.name())
        .replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// "<b>", "<i>", "<u>" for the font's bold, italic and underline, in this order; with
// `closing` their end tags in the same order.
QString fontTags(const QFont &font, bool closing)
{
    const QLatin1String open(closing ? "</" : "<");
    QString out;
    if (font.bold())
        out += open + QLatin1String("b>");
    if (font.italic())
        out += open + QLatin1String("i>");
    if (font.underline())
        out += open + QLatin1String("u>");
    return out;
}

// The image-name position goes into a marker that the rendering splits at "," and the page
// at "%%%": only the three known values may reach it.
QString imageNamePositionText(const QString &position)
{
    if (position == QLatin1String("top") || position == QLatin1String("bottom"))
        return position;
    // An empty or unknown position hides the name. A position such as "top,5" would otherwise add
    // an argument to the marker and shift those after it.
    return QStringLiteral("hide");
}

// A template is named by the document, so the name is data: a bare "*.html" name whose real
// path lies inside the template folder.
bool isUsableTemplateName(const QString &name)
{
    // The suffix test heeds case, so "CARD.HTML" is refused, and the size test refuses a bare
    // ".html" with no name before it.
    if (name.isEmpty() || !name.endsWith(kTemplateSuffix) || name.size() == kTemplateSuffix.size())
        return false;
    // Only the text of the name is judged here. Both callers go on to compare canonical paths,
    // which also catches a link inside the folder that leads out of it.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
        || QDir::isAbsolutePath(name))
        return false;
    return true;
}

} // namespace

CItemPreview::CItemPreview(CDataFile *data_, CAppSettings *settings_, QWidget *parent)
    : QWidget(parent)
    , settings(settings_)
    , layoutMenu(nullptr)
    , layoutGroup(nullptr)
    , record(nullptr)
    , data(data_)
{
    // The menus belong to the window above the splitter that holds the panel.
    QWidget *menuParent = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    layoutMenu = new QMenu(translateText(QStringLiteral("Layout")), menuParent ? menuParent : this);
    layoutGroup = new QActionGroup(this);
    // At most one action can be checked, so OnTemplateChange() may stop at the first checked one
    // it finds.
    layoutGroup->setExclusive(true);

    wvbkg = new QWidget(this);
    wvbkg->move(0, 2);

    preview = new CPreviewView(data, this);
    scrollPreview = new PreviewScrollArea(settings, QStringLiteral("CItemPreview"), this);
    scrollPreview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scrollPreview->setWidget(preview);
    scrollPreview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QScrollBar *bar = scrollPreview->verticalScrollBar();
    // The overload without arguments is meant, not the event handler; the scroll bar's value is
    // dropped. Scrolling moves the page under a resting pointer, with no real leave event to tell
    // the view.
    connect(bar, &QScrollBar::valueChanged, preview, qOverload<>(&CPreviewView::leaveEvent));
    connect(bar, &QScrollBar::valueChanged, preview, &CPreviewView::previewAbsoluteImagesUpdateMarginTop);
    preview->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, true);

    statMenu = new QMenu(menuParent ? menuParent : this);

    scrollStat = new ScrollArea(settings, QStringLiteral("CItemPreview"), this);
    statview = new CStats(data, settings, scrollStat);
    statview->resize(100, int(280 * scale()));
    statview->move(200, 200);
    scrollStat->setWidget(statview);
    scrollStat->setStyleSheet(QStringLiteral("QScrollArea {background: white;}"));
    scrollStat->move(0, 2);
    // A right click anywhere on the statistics, on the chart or on the white around it, offers
    // the collection's statistic settings, as one on the page offers its layouts.
    for (QWidget *w : {static_cast<QWidget *>(statview), static_cast<QWidget *>(scrollStat)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, &CItemPreview::slotStatSettings);
    }

    scrollFastEdit = new ScrollArea(settings, QStringLiteral("CItemPreview"), this);
    fastEdit = new CFastEdit(scrollFastEdit);
    scrollFastEdit->setWidget(fastEdit);
    scrollFastEdit->setStyleSheet(QStringLiteral("QScrollArea {background: white;} "));
    scrollFastEdit->hide();
    fastEdit->setMinimumWidth(int(800 * scale()));

    // At this call the three contents exist, but leftEdge and topEdge are still null and the size
    // signals below are not yet connected.
    OnDetails();

    leftEdge = new QWidget(this);
    topEdge = new QWidget(this);

    connect(preview, &CPreviewView::imageClicked, this, &CItemPreview::emitImageClicked);
    connect(scrollPreview, &PreviewScrollArea::sizeChanged, this, &CItemPreview::updateHtmlPreivewSize);
    connect(preview, &CPreviewView::pleaseUpdateMySize, this, &CItemPreview::updateHtmlPreivewSize);
}

double CItemPreview::scale() const
{
    return settings ? settings->uiScale : 1.0;
}

QString CItemPreview::templateFolder(CAppSettings *settings)
{
    // Without settings the folder is empty, which both callers take as "no templates".
    return settings ? settings->localDataPath() + QLatin1String(kTemplateSubFolder) : QString();
}

QStringList CItemPreview::templateFiles(CAppSettings *settings)
{
    const QString folder = templateFolder(settings);
    if (folder.isEmpty())
        return QStringList();
    // The canonical path is empty when the folder does not exist, and otherwise has its links
    // resolved, so it can be compared with the files' canonical paths.
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return QStringList();
    QStringList names;
    // QDir matches the name filter without regard to case, so "CARD.HTML" is found here and
    // dropped by isUsableTemplateName() below.
    const QStringList found = QDir(folder).entryList(QStringList{QStringLiteral("*") + kTemplateSuffix},
                                                     QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : found) {
        // "&" separates the parts of a stored layout line: such a name could not be kept.
        if (!isUsableTemplateName(name) || name.contains(QLatin1Char('&')))
            continue;
        const QString canonicalFile = QFileInfo(folder + name).canonicalFilePath();
        // The added slash keeps a neighbouring folder whose name merely begins with this one's
        // from passing as the folder itself.
        if (!canonicalFile.startsWith(canonicalFolder + QLatin1Char('/')))
            continue;
        names.append(name);
    }
    return names;
}

void CItemPreview::updateLayoutMenu()
{
    // Deleting an action also takes it out of the menu and the exclusive group. The list must be
    // cleared right after, as it still holds the dead pointers.
    qDeleteAll(layoutActions);
    layoutActions.clear();
    layoutMenu->clear();
    if (!data)
        return;
    for (int i = 0; i < data->decodedLayouts.size(); ++i) {
        const QString name = data->decodedLayouts.at(i).name;
        // Only the first layout's name goes through translation; the others appear as they are
        // stored. The group is the parent, which also makes the action a member of it.
        auto *action = new QAction(i == 0 ? translateText(name) : name, layoutGroup);
        action->setCheckable(true);
        layoutMenu->addAction(action);
        layoutActions.append(action);
        connect(action, &QAction::triggered, this, qOverload<>(&CItemPreview::OnTemplateChange));
    }
    // The index comes from the file: compared unsigned, a huge one is out of range, not negative.
    if (data->doc.currentLayout >= quint32(layoutActions.size()))
        data->doc.currentLayout = 0;
    // With no layouts there is nothing to check or compile, and the page compiled before stays as
    // it was.
    if (layoutActions.isEmpty())
        return;
    QAction *current = layoutActions.at(int(data->doc.currentLayout));
    current->setChecked(true);
    // setChecked() does not emit triggered(), so the compile needs this call. As the action is
    // already the checked one of an exclusive group, triggering it does not uncheck it.
    current->trigger();
}

void CItemPreview::OnTemplateChange()
{
    // Null means the layout checked in the menu.
    OnTemplateChange(nullptr);
}

// Compiles the page for the given layout, or for the checked one when null, and shows the current
// record in it. A given layout leaves currentLayout as it is, so it can be tried without being
// chosen.
void CItemPreview::OnTemplateChange(const CDataFile::layoutType *template_)
{
    if (!data || data->doc.docHeader.isEmpty())
        return;
    emit signalLoadTemplate();
    // The menu's choice is written back to the document here. When no action is checked, the
    // stored index stands and is range-checked below.
    if (!template_) {
        for (int i = 0; i < layoutActions.size(); ++i) {
            if (layoutActions.at(i)->isChecked()) {
                data->doc.currentLayout = quint32(i);
                break;
            }
        }
    }
    // Both are reset first: an empty page is the sign, tested below, that no template was read,
    // and the old base URL must not outlive its template.
    templatePage.clear();
    baseUrl = QUrl();

    CDataFile::layoutType layout;
    if (template_) {
        layout = *template_;
    } else {
        // An index past the end falls back to the first layout: 5 with three layouts becomes 0.
        // With no layouts it is reset too, and the compile stops with an empty page.
        if (data->doc.currentLayout >= quint32(data->decodedLayouts.size()))
            data->doc.currentLayout = 0;
        if (data->decodedLayouts.isEmpty())
            return;
        layout = data->decodedLayouts.at(int(data->doc.currentLayout));
    }

    if (layout.templateName != kBuiltInTemplate)
        templatePage = readTemplatePage(layout.templateName);
    // Covers both the built-in name, for which nothing was read, and a template that is missing,
    // refused or empty.
    if (templatePage.isEmpty()) {
        templatePage = builtInPage();
        baseUrl = QUrl();
    }

    for (const AreaInfo &a : kAreas) {
        const QString value = itemPreviewSettingString(data->doc.props, layout.name, layout.templateName,
                                                       QLatin1String(a.settingName));
        // One setting styles both elements of the area; a template may carry either marker, both
        // or neither.
        applyAreaStyle(value, QLatin1String(a.divMarker));
        applyAreaStyle(value, QLatin1String(a.tabMarker));
    }
    const QString scrollbars = settings && settings->appstyle ? settings->appstyle->previewScrollbarStyle() : QString();
    templatePage.replace(kScrollbarStyleMarker, scrollbars);
    // The areas' markup goes in after the style and scroll bar markers are replaced, so those
    // replacements run over the template and not over keys and fonts taken from the layout.
    for (const AreaInfo &a : kAreas)
        templatePage.replace(QLatin1String(a.placeholder), buildAreaHtml(a.area, &layout));

    // Without a record this loads nothing; the compiled page then waits for the next showItem().
    showItem(data, record);
}

QString CItemPreview::readTemplatePage(const QString &name)
{
    const QString folder = templateFolder(settings);
    if (folder.isEmpty() || !isUsableTemplateName(name))
        return QString();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalFile = QFileInfo(folder + name).canonicalFilePath();
    if (canonicalFolder.isEmpty() || !canonicalFile.startsWith(canonicalFolder + QLatin1Char('/')))
        return QString();
    // A template is a downloaded page, bounded as its download is: what the folder holds may be
    // no file at all, or one that never ends.
    QFile file(canonicalFile);
    QByteArray bytes;
    if (!openRegularFile(file) || !readBoundedFile(file, ReplyLimits::kTemplatePageBytes, &bytes))
        return QString();
    QString page = QString::fromUtf8(bytes);
    if (page.isEmpty())
        return QString();
    // Set only once the page has been read, so every failing return above leaves the base URL
    // empty, as OnTemplateChange() reset it.
    baseUrl = QUrl::fromLocalFile(folder);
    // The template refers to its own files as "<name>/…"; the page is loaded from a string, so
    // those references become absolute file URLs.
    const QString subFolder = name.left(name.size() - kTemplateSuffix.size()) + QLatin1Char('/');
    // Only a double-quoted attribute value that starts with the subfolder matches. For "card.html"
    // that is ="card/logo.png", but not ='card/logo.png' or ="./card/logo.png".
    page.replace(QLatin1String("=\"") + subFolder,
                 QLatin1String("=\"") + escapeHtmlAttribute(localFileUrl(folder + subFolder)), Qt::CaseSensitive);
    return page;
}

void CItemPreview::applyAreaStyle(const QString &value, const QString &marker)
{
    if (!templatePage.contains(marker))
        return;
    // The values come from the document's properties: filtered to what they may style, and
    // text inside the attribute, never markup.
    const QString style = itemPreviewAreaStyle(value);
    if (!style.isEmpty())
        templatePage.replace(marker, QLatin1String(" style=\"") + escapeHtmlAttribute(style) + QLatin1Char('"'));
    // After a replacement no marker is left, so this matters only when the setting yields no
    // style: the marker then goes without adding an attribute.
    templatePage.remove(marker);
}

// Builds markup with markers instead of values, so one compiled page serves every record. A field
// with the key "abc" gets "%%%VARabc,0%%%" for its caption and "%%%VARabc,1%%%" for its value,
// each only if visible. Fields keep the order they have in the layout.
QString CItemPreview::buildAreaHtml(int area, const CDataFile::layoutType *template_)
{
    if (!data)
        return QString();
    if (!template_) {
        if (data->doc.currentLayout >= quint32(data->decodedLayouts.size()))
            return QString();
        template_ = &data->decodedLayouts.at(int(data->doc.currentLayout));
    }
    const double sc = scale();
    QString out;
    for (const CDataFile::layoutItem &e : template_->fields) {
        if (e.area != area)
            continue;
        // A layout may name a field the document's header does not have; the index is then
        // negative and the field is left out.
        const int index = data->headerIndexByKey(e.key);
        // A key holding the marker delimiter could not be told from the page around it.
        if (index < 0 || e.key.contains(QLatin1String("%%%")))
            continue;
        const int type = data->doc.docHeader.at(index).type;
        const QString titleStyle = fontStyle(e.titleFont, e.titleColor, sc);
        const QString valueStyle = fontStyle(e.valueFont, e.valueColor, sc);
        const QString marker = QLatin1String("%%%VAR") + e.key;

        out += QLatin1String("<div align=\"") + escapeHtmlAttribute(e.alignment) + QLatin1String("\">");
        out += QLatin1String("<span style=\"") + valueStyle + QLatin1String("\">");
        out += QLatin1String("<span style=\"") + titleStyle + QLatin1String("\">");
        if (e.namePosition == QLatin1String("above"))
            out += QLatin1String("<br>\r\n");
        // An icon field gets neither caption nor value marker, only the block around them and the
        // line breaks for namePosition.
        if (type != D::FT_ICON) {
            // Set by a caption or a value, so that a field showing neither adds no line break of
            // its own.
            bool written = false;
            if (e.titleVisible) {
                out += fontTags(e.titleFont, false) + marker
                       + (type == D::FT_RATING ? QLatin1String(",0%%%:  ") : QLatin1String(",0%%%: "))
                       + fontTags(e.titleFont, true);
                written = true;
            }
            out += QLatin1String("</span><span style=\"") + valueStyle + QLatin1String("\">");
            if (e.valueVisible) {
                out += fontTags(e.valueFont, false);
                if (type == D::FT_IMAGELIST) {
                    const QString position = imageNamePositionText(e.imageNamePosition);
                    // Split at ",", the position is piece 6 when the key is piece 0: key, 1, 1,
                    // 200, 200, an empty one, position, "<br>". A changed count of commas here
                    // would move it for the code that reads the marker.
                    out += marker + QLatin1String(",1,1,200,200,,") + position + QLatin1String(",<br>%%%\r\n");
                    if (position == QLatin1String("bottom"))
                        out += QLatin1String("<br>") + marker + QLatin1String(",2%%%");
                } else if (type == D::FT_RATING) {
                    out += QLatin1String("<span class=\"ratingstyle\">") + marker + QLatin1String(",1%%%</span>");
                } else {
                    out += marker + QLatin1String(",1%%%");
                }
                out += fontTags(e.valueFont, true);
                written = true;
            }
            if (written)
                out += QLatin1String("<br />\r\n");
        }
        if (e.namePosition == QLatin1String("below"))
            out += QLatin1String("<br>\r\n");
        out += QLatin1String("</span></div>");
    }
    return out;
}

void CItemPreview::showItem(CDataFile *data_, CDataFile::slinedata *record_)
{
    data = data_;
    // The pointer is kept, not the record: refresh() and OnTemplateChange() render from it again,
    // so it must stay valid until another record or null is passed.
    record = record_;
    if (!record)
        return;
    // genItemHTML() appends to its argument; without this the new item would follow the previous
    // one.
    renderedPage.clear();
    // The flags in order: thumbnails instead of the image files, no character stars, search hits
    // marked, page stretched to the view's height.
    genItemHTML(renderedPage, data, record, false, false, true, true);
    // Runs on the finished page, since the long runs come with the record's values, which the
    // compiled page does not yet hold.
    renderedPage = breakLongRuns(renderedPage);
    setPreviewHtml(QUrl(baseUrl), renderedPage);
}

void CItemPreview::refresh()
{
    // Renders into the page as it was last compiled; a change to the layout itself needs
    // OnTemplateChange().
    showItem(data, record);
}
