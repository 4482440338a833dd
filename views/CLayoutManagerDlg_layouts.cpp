// Showing, rebuilding, adding and deleting layouts, the tile editors and "Ok".
#include "CLayoutManagerDlg.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeListWidget.h"
#include "CAppSettings.h"
#include "CColorDialog.h"
#include "CLMContainer.h"
#include "CLMContainerWidget.h"
#include "CLMItem.h"
#include "CTemplatesSubSetting.h"
#include "CTextDlg.h"
#include "CTextDlgWin.h"
#include "CAppStyle.h"
#include "InfoBoxes.h"
#include "InputBoxes.h"
#include "ModalSeam.h"
#include "PreviewLayouts.h"
#include "Translation.h"

#include <QDataStream>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Every tile is made this size; the columns lay them out by it.
constexpr int kTileWidth = 150;
constexpr int kTileHeight = 22;

// Index of `value` in `names`, 0 for anything else.
int indexOf(const QString &value, std::initializer_list<const char *> names)
{
    // An unknown word falls back to the first entry: among the alignments "center" gives 3,
    // "middle" gives 0.
    int i = 0;
    for (const char *n : names) {
        if (value == QLatin1String(n))
            return i;
        ++i;
    }
    return 0;
}

QString nameAt(int index, std::initializer_list<const char *> names)
{
    // The reverse of indexOf. An index outside the list, such as the -1 of a combo box without a
    // current entry, becomes 0, so the result is a word from the list.
    if (index < 0 || index >= int(names.size()))
        index = 0;
    return QString::fromLatin1(names.begin()[index]);
}

// The position of a word in these three lists is the index of its combo box entry, and the word
// itself is what the tile keeps. Reordering a list without its box would store the wrong word.
const std::initializer_list<const char *> kSeparators = {"none", "above", "below"};
const std::initializer_list<const char *> kAlignments = {"none", "left", "right", "center"};
const std::initializer_list<const char *> kImageNames = {"hide", "top", "bottom"};

// "Title: " or "Value" as the tile's font and colour would show it.
QString styledSample(const QString &text, const QFont &font, const QColor &colour)
{
    // Family and text are escaped, so markup characters in them show as plain text. The last arg
    // call fills %3 and %4 in one pass, so a percent sign in the text is not taken for a place
    // marker.
    QString html = QStringLiteral("<span style=\"font-family:'%1'; font-size:%2px; color:%3;\">%4</span>")
                       .arg(font.family().toHtmlEscaped())
                       .arg(font.pointSize())
                       .arg(colour.name(), text.toHtmlEscaped());
    // The tags are wrapped from the inside out: a bold, italic font gives b around i around the
    // span.
    if (font.underline())
        html = QStringLiteral("<u>") + html + QStringLiteral("</u>");
    if (font.italic())
        html = QStringLiteral("<i>") + html + QStringLiteral("</i>");
    if (font.bold())
        html = QStringLiteral("<b>") + html + QStringLiteral("</b>");
    return html;
}

QString fontDescription(const QFont &font)
{
    // Gives, for example, "Arial, 12, Bold, Italic"; styles that are off are left out.
    QString text = font.family() + QStringLiteral(", ") + QString::number(font.pointSize());
    if (font.bold())
        text += QStringLiteral(", ") + tr_("Bold");
    if (font.italic())
        text += QStringLiteral(", ") + tr_("Italic");
    if (font.underline())
        text += QStringLiteral(", ") + tr_("Underline");
    return text;
}

} // namespace

// An empty result means the name is accepted; otherwise the text is the reason to show. The name
// should come in simplified, as slotAddSetting passes it, so that one made of blanks is caught as
// empty.
QString CLayoutManagerDlg::refusedNameMessage(const QString &name, const QList<CDataFile::layoutType> &layouts)
{
    if (name.isEmpty())
        return tr_("Wrong name!");
    // "default" is refused anywhere in the name and in any case, so "MyDefaultView" fails too.
    if (name.contains(QLatin1Char('&')) || name.contains(QLatin1Char('#')) || name.contains(QLatin1Char('|'))
        || name.contains(QLatin1String("default"), Qt::CaseInsensitive))
        return tr_("The characters \"&, #, |\" and \"default\" are forbidden!");
    for (const CDataFile::layoutType &layout : layouts) {
        if (layout.name.compare(name, Qt::CaseInsensitive) == 0)
            return tr_("Name is occupied!");
    }
    return QString();
}

void CLayoutManagerDlg::OnExit()
{
    // Must be set before closing: the wrapper's hasChanges reads it and would otherwise report the
    // changes being dropped.
    leaving = true;
    closeWrapper();
}

// Packs everything the user can edit here into one byte string, so that takeBaseline and
// hasChanges need only a plain comparison. A new editable value has to be added here, or changing
// it goes unnoticed.
QByteArray CLayoutManagerDlg::editedState()
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    for (const CDataFile::layoutType &layout : qAsConst(workingLayouts)) {
        s << layout.name << layout.templateName;
        // Entries are written in list order, so moving a tile within its column counts as a change
        // too.
        for (const CDataFile::layoutItem &e : layout.fields)
            s << e.area << e.key << e.titleColor << e.valueColor << e.number << e.titleFont << e.valueFont
              << e.titleVisible << e.valueVisible << e.namePosition << e.alignment << e.imageNamePosition;
    }
    // The row belongs to the state because Ok stores it as the current layout. No row (-1) counts
    // as 0, the same value OnOk would store.
    s << workingProps << document->headerFlag << qMax(0, layoutList->currentRow());
    return bytes;
}

void CLayoutManagerDlg::takeBaseline()
{
    // Belongs after the first layout is shown: showing rebuilds its entries and may drop some,
    // which would otherwise look like a change by the user.
    baseline = editedState();
}

bool CLayoutManagerDlg::hasChanges()
{
    return editedState() != baseline;
}

// Moves the working copies into the document: the properties, the layouts and the current row. The
// wrapper's keepChanges comes here as well.
void CLayoutManagerDlg::OnOk()
{
    document->doc.props = workingProps;
    writeLayoutLines(document, workingLayouts);
    // Without a row (a document without layouts) the first layout stays the current one.
    document->doc.currentLayout = quint32(qMax(0, layoutList->currentRow()));
    result = 1;
    leaving = true;
    closeWrapper();
}

// Shows the current layout: the old tiles go, one tile is made per usable entry, the template box
// follows, and slotDroped then writes the tiles back as entries. The row comes from currentLayout,
// not from the argument.
void CLayoutManagerDlg::slotSelectSetting(int row)
{
    Q_UNUSED(row);
    // The selected tile is among those deleted next, so the pointer is dropped first.
    selectedTile = nullptr;
    for (CLMContainer *area : areas) {
        qDeleteAll(area->content->items);
        // The list does not own its tiles, and isShownTile and OnItemSelected walk it, so no
        // deleted pointer may stay in it.
        area->content->items.clear();
    }
    CDataFile::layoutType *layout = currentLayout();
    if (!layout)
        return;

    for (const CDataFile::layoutItem &entry : layout->fields) {
        const int index = document->headerIndexByKey(entry.key);
        // Entries of removed fields or unknown areas are not shown; the next rebuild drops them.
        if (index < 0 || index >= document->doc.docHeader.size() || entry.area < 0 || entry.area >= areaCount)
            continue;
        CLMContainerWidget *column = areas.at(entry.area)->content;
        auto *tile = new CLMItem(settings, column);
        tile->fieldIndex = index;
        tile->caption = document->doc.docHeader.at(index).caption;
        tile->resize(kTileWidth, kTileHeight);
        tile->setEntry(entry);
        connect(tile, &FieldChip::itemSel, this, &CLayoutManagerDlg::OnItemSelected);
        column->items.append(tile);
        // A child added to a parent that is already visible stays hidden until it is shown.
        tile->show();
    }

    int templateIndex = templateBox->findData(layout->templateName);
    // A template name the box does not know falls back to the first entry, and slotDroped below
    // stores that entry's name in the layout.
    if (templateIndex < 0)
        templateIndex = 0;
    {
        // Showing ends with one rebuild; the box must not start another.
        const QSignalBlocker block(templateBox);
        templateBox->setCurrentIndex(templateIndex);
    }

    for (CLMContainer *area : areas) {
        if (settings && settings->appstyle)
            settings->appstyle->applyStyleSheet(area, CAppStyle::gradientPanelRole);
        area->content->layoutItems();
    }
    updateGuiState();
    // Has to come after the loop over the layout's fields, because it clears and refills that same
    // list. With five entries, one of them for a removed field, four tiles were made and four
    // entries remain.
    slotDroped();
}

bool CLayoutManagerDlg::isShownTile(const CLMItem *tile) const
{
    // Compared as addresses: a deleted tile must not be used, not even for a cast.
    for (const CLMContainer *area : areas) {
        for (const FieldChip *chip : area->content->items) {
            if (chip && static_cast<const void *>(chip) == static_cast<const void *>(tile))
                return true;
        }
    }
    return false;
}

// Makes the current layout's entries anew from the tiles, which hold the edited state, and sends
// the layout to the preview. The editor slots below change the selected tile and then call this.
void CLayoutManagerDlg::slotDroped()
{
    // A drag that another program took as a move deletes the tile without a drop here; the
    // selection must not outlive it.
    if (selectedTile && !isShownTile(selectedTile))
        selectedTile = nullptr;
    CDataFile::layoutType *layout = currentLayout();
    if (!layout)
        return;
    layout->fields.clear();
    // Column order, then the order within a column, becomes the entry order: two tiles in area 0
    // and one in area 2 give entries with areas 0, 0, 2.
    for (int area = 0; area < areaCount; ++area) {
        for (FieldChip *chip : areas.at(area)->content->items) {
            // The columns hold their tiles as FieldChip, so this cast relies on each chip in them
            // being a CLMItem, as slotSelectSetting makes them.
            const auto *tile = static_cast<const CLMItem *>(chip);
            if (!tile || tile->fieldIndex < 0 || tile->fieldIndex >= document->doc.docHeader.size())
                continue;
            // The entry names its field by key, while the tile holds an index; slotSelectSetting
            // turns the key back into an index when the layout is shown.
            layout->fields.append(tile->entry(area, document->doc.headerKey(tile->fieldIndex)));
        }
    }
    // Read from the box, so the box must already show this layout's template; that is why
    // slotSelectSetting sets it before calling here.
    layout->templateName = templateBox->currentData().toString();
    updateGuiState();
    emit previewData(layout);
}

void CLayoutManagerDlg::OnItemSelected(void *tile)
{
    // Every mark is cleared before the new one is set, so at most one tile is selected. A null or
    // vanished tile leaves none selected.
    for (CLMContainer *area : areas) {
        for (FieldChip *chip : area->content->items) {
            if (chip && chip->selected) {
                chip->selected = false;
                chip->update();
            }
        }
    }
    selectedTile = nullptr;
    // Only a tile still in a column is taken: the pointer may name one a drag has deleted.
    auto *given = static_cast<CLMItem *>(tile);
    if (given && isShownTile(given)) {
        selectedTile = given;
        selectedTile->selected = true;
        selectedTile->update();
    }
    updateGuiState();
}

// Brings the sample, the delete button and the tile editors in line with selectedTile. It reads
// through that pointer, so slotDroped checks the tile before calling here.
void CLayoutManagerDlg::updateGuiState()
{
    updateSampleText();
    // Nothing to delete without a row, and the first row is the default layout.
    deleteButton->setEnabled(layoutList->currentRow() > 0);

    // Setting the editors to the tile's values must not write them back into the tile.
    const QSignalBlocker b1(titleHiddenBox), b2(valueHiddenBox), b3(separatorBox), b4(alignBox), b5(imageNameBox);
    QWidget *editors[] = {titleFontButton, valueFontButton, titleColorButton, valueColorButton, titleHiddenBox,
                          valueHiddenBox,  separatorBox,    alignBox,         imageNameBox};
    if (!selectedTile) {
        separatorBox->setCurrentIndex(0);
        alignBox->setCurrentIndex(0);
        for (QWidget *w : editors)
            w->setEnabled(false);
        return;
    }
    for (QWidget *w : editors)
        w->setEnabled(true);
    const int index = selectedTile->fieldIndex;
    const bool imageList = index >= 0 && index < document->doc.docHeader.size()
        && document->doc.docHeader.at(index).type == CDataFile::FT_IMAGELIST;
    // Has to follow the loop above, which enables every editor; the image name position applies to
    // image list fields alone.
    imageNameBox->setEnabled(imageList);
    // The boxes say "hidden" while the tile stores "visible", hence the negation here and in the
    // two slots that write it back.
    titleHiddenBox->setChecked(!selectedTile->titleVisible);
    valueHiddenBox->setChecked(!selectedTile->valueVisible);
    separatorBox->setCurrentIndex(indexOf(selectedTile->separator, kSeparators));
    alignBox->setCurrentIndex(indexOf(selectedTile->alignment, kAlignments));
    // Other field types show the first entry, while the tile keeps its own value because the box's
    // signals are blocked.
    imageNameBox->setCurrentIndex(imageList ? indexOf(selectedTile->imageNamePosition, kImageNames) : 0);
}

void CLayoutManagerDlg::updateSampleText()
{
    if (!selectedTile) {
        sampleLabel->clear();
        return;
    }
    const CLMItem *t = selectedTile;
    QString html = QStringLiteral("<center><b><font size=\"4\">") + tr_("Preview").toHtmlEscaped()
        + QStringLiteral("</font></b></center><br><br>");
    html += QStringLiteral("<font size=\"4\">Title: Value</font>");
    html += QStringLiteral("<div align=\"") + t->alignment.toHtmlEscaped() + QStringLiteral("\">");
    // The separator is shown as a line break before or after the sample; "none" adds nothing.
    if (t->separator == QLatin1String("above"))
        html += QStringLiteral("<br>");
    if (t->titleVisible)
        html += styledSample(QStringLiteral("Title: "), t->titleFont, t->titleColor);
    if (t->valueVisible)
        html += styledSample(QStringLiteral("Value"), t->valueFont, t->valueColor);
    if (t->separator == QLatin1String("below"))
        html += QStringLiteral("<br>");
    html += QStringLiteral("</div>");
    html += QStringLiteral("<font size=\"4\">") + fontDescription(t->titleFont).toHtmlEscaped() + QStringLiteral(": ")
        + fontDescription(t->valueFont).toHtmlEscaped() + QStringLiteral("</font>");
    sampleLabel->setText(html);
}

void CLayoutManagerDlg::OnCurrentIndex5Changed(int id)
{
    if (!selectedTile)
        return;
    // Index 1, for example, stores "above"; slotDroped then carries it into the layout and the
    // preview.
    selectedTile->separator = nameAt(id, kSeparators);
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentAlignChanged(int id)
{
    if (!selectedTile)
        return;
    selectedTile->alignment = nameAt(id, kAlignments);
    slotDroped();
}

void CLayoutManagerDlg::OnCurrentAlignNameImage(int id)
{
    // The box is disabled for fields that are not image lists, so their stored position is left as
    // it is.
    if (!selectedTile || !imageNameBox->isEnabled())
        return;
    selectedTile->imageNamePosition = nameAt(id, kImageNames);
    slotDroped();
}

void CLayoutManagerDlg::slotHiddenTitle(bool isChecked)
{
    if (!selectedTile)
        return;
    selectedTile->titleVisible = !isChecked;
    slotDroped();
}

void CLayoutManagerDlg::slotHiddenValue(bool isChecked)
{
    if (!selectedTile)
        return;
    selectedTile->valueVisible = !isChecked;
    slotDroped();
}

// Needs no selected tile, unlike the slots above: the flag belongs to the document, and slotDroped
// is called to refresh the preview.
void CLayoutManagerDlg::slotHiddenEF(bool isChecked)
{
    document->headerFlag = isChecked;
    slotDroped();
}

void CLayoutManagerDlg::chooseFont(bool title)
{
    if (!selectedTile)
        return;
    auto *dlg = new CTextDlgWin(document, settings, this);
    dlg->body->setTextFont(title ? selectedTile->titleFont : selectedTile->valueFont);
    dlg->body->setText(tr_("Example Text"));
    if (title)
        dlg->configureSizeCombo();
    ModalSeam::exec(dlg, QStringLiteral("text"), dlg->windowTitle());
    // In the text dialog 0 is the result that takes the font, unlike this dialog, whose own Ok
    // sets 1. The selection is tested again because events run while the dialog is open.
    if (dlg->body->result == 0 && selectedTile)
        (title ? selectedTile->titleFont : selectedTile->valueFont) = dlg->body->textFont();
    delete dlg;
    slotDroped();
}

void CLayoutManagerDlg::chooseColor(bool title)
{
    if (!selectedTile)
        return;
    // Made without a parent, so nothing else frees it: the delete below has to be reached.
    auto *dlg = new CColorDialog(settings, true, nullptr);
    dlg->slotSetColor(title ? selectedTile->titleColor : selectedTile->valueColor);
    dlg->slotUpdate();
    ModalSeam::exec(dlg, QStringLiteral("color"), dlg->windowTitle());
    // A mode of -1 leaves the tile's colour as it was.
    if (dlg->ground.mode != -1 && selectedTile)
        (title ? selectedTile->titleColor : selectedTile->valueColor) = dlg->ground.color;
    delete dlg;
    slotDroped();
}

void CLayoutManagerDlg::slotFontTitle()
{
    chooseFont(true);
}

void CLayoutManagerDlg::slotFontValue()
{
    chooseFont(false);
}

void CLayoutManagerDlg::slotColor()
{
    chooseColor(true);
}

void CLayoutManagerDlg::slotColorVal()
{
    chooseColor(false);
}

void CLayoutManagerDlg::slotAddSetting()
{
    QString typed;
    QString name;
    for (;;) {
        // A refused name comes back in the box as it was typed, to be corrected.
        if (askNewSettingName(settings, &typed, this) != 0)
            return;
        // Blanks are trimmed and runs of them joined, so "  My   list " is checked and stored as
        // "My list", while typed keeps the raw text for the next round.
        name = typed.simplified();
        const QString refused = refusedNameMessage(name, workingLayouts);
        if (refused.isEmpty())
            break;
        showInfoBox(tr_("Error"), refused, settings, this);
    }
    const CDataFile::layoutType *selected = currentLayout();
    if (!selected)
        return;
    // A copy by value: the new layout starts with the selected one's fields and template, and
    // renaming it leaves the original alone.
    CDataFile::layoutType copy = *selected;
    copy.name = name;
    workingLayouts.append(copy);
    // Area settings are kept by layout name; ones left behind under this name (by a layout
    // deleted outside this dialog) must not come back with the copy.
    removeItemPreviewSetting(workingProps, name);
    // Goes to the end, as in workingLayouts, because a row number has to mean the same layout in
    // both lists.
    layoutList->addItem(name);
    updateGuiState();
}

void CLayoutManagerDlg::slotDelSetting()
{
    const int row = layoutList->currentRow();
    // The first row is the default layout, which the preview falls back to: never deleted.
    if (row <= 0 || row >= workingLayouts.size())
        return;
    // Clearing and refilling move the current row, and each move would show a layout while the
    // list and workingLayouts do not match. The slot is called once by hand at the end instead.
    disconnect(layoutList, &QListWidget::currentRowChanged, this, &CLayoutManagerDlg::slotSelectSetting);
    // Must come before removeAt, since the name is read from the layout being deleted.
    removeItemPreviewSetting(workingProps, workingLayouts.at(row).name);
    workingLayouts.removeAt(row);
    layoutList->clear();
    for (const CDataFile::layoutType &layout : workingLayouts)
        layoutList->addItem(layout.name);
    // The layout that moved up is selected, or the last one if there is none: deleting row 3 of
    // four leaves three, so min(3, 2) selects row 2.
    layoutList->setCurrentRow(qMin(row, layoutList->count() - 1));
    connect(layoutList, &QListWidget::currentRowChanged, this, &CLayoutManagerDlg::slotSelectSetting);
    slotSelectSetting(layoutList->currentRow());
}

void CLayoutManagerDlg::openAreaSettings(int area)
{
    const QListWidgetItem *row = layoutList->currentItem();
    if (!row)
        return;
    // The dialog gets the working properties, so its edits count in hasChanges and reach the
    // document's properties through Ok. They are looked up by area and layout name, which is why
    // adding and deleting layouts clear them by name.
    auto *dlg = new CTemplatesSubSetting(document, &workingProps, areaSettingName(area), row->text(),
                                         templateBox->currentData().toString(), this);
    ModalSeam::exec(dlg, QStringLiteral("areaSettings"), dlg->windowTitle());
    delete dlg;
}

// This slot and the five below differ only in the area they pass on.
void CLayoutManagerDlg::OnHeaderSettings()
{
    openAreaSettings(areaHeader);
}

void CLayoutManagerDlg::OnHeaderRSettings()
{
    openAreaSettings(areaHeaderR);
}

void CLayoutManagerDlg::OnLeftSettings()
{
    openAreaSettings(areaLeft);
}

void CLayoutManagerDlg::OnCenterSettings()
{
    openAreaSettings(areaCenter);
}

void CLayoutManagerDlg::OnRightSettings()
{
    openAreaSettings(areaRight);
}

void CLayoutManagerDlg::OnBottomSettings()
{
    openAreaSettings(areaBottom);
}
