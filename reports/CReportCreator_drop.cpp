/*
 * Turns the tool box entry selected at the time of a drop into a new element on the page.
 * OnAddField checks the entry, picks the font size for the mode and hands the entry's code to the
 * add function of its group. Those functions have the view create the element, then set its kind,
 * key and content flags, which decide what it stands for. They return nothing, so an entry that
 * cannot be added simply leaves the page as it was. The Alt state held in the window adds a
 * caption to a dropped field.
 */
#include "CReportCreator.h"

#include "AweasomeTreeWidget.h"
#include "CDataFile.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "CStorage.h"
#include "ModalSeam.h"
#include "Translation.h"

#include <QImage>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {
// Sizes of new elements, in page units.
const QSize kFieldSize(150, 25);
const QSize kPictureFieldSize(120, 120);
const QSize kSmallSize(120, 25);
// The Alt label stands this far above its field.
constexpr double kLabelLift = 25.0;
constexpr int kReportPointSize = 16;
constexpr int kCardPointSize = 12;
// A chosen picture path must be longer than this to be tried.
constexpr int kShortestPicturePath = 4;

void setPointSize(CREPageItem *content, int pointSize)
{
    // Changes a copy of the element's font, so family and style stay as they are, and hands it
    // back through setFont.
    QFont font = content->font;
    font.setPointSize(pointSize);
    content->setFont(font);
}

// A typed text's box: the small size, taller where one line of its font needs more (a report's
// 16 points do), so that a new text shows whole.
QSize textBoxSize(int pointSize)
{
    const CREPageItem fresh(nullptr);
    QFont font = fresh.font; // the font every new element starts with
    font.setPointSize(pointSize);
    return QSize(kSmallSize.width(), std::max(kSmallSize.height(), CREPageItem::literalTextHeight(font)));
}
} // namespace

void CReportCreator::OnDelete()
{
    view->deleteSelectedItems();
}

void CReportCreator::OnAddField(QPoint pos)
{
    const QList<QTreeWidgetItem *> selected = toolBox->selectedItems();
    QTreeWidgetItem *item = selected.value(0);
    // An empty selection gives null here, and a group heading is not in `toolItems`, so neither
    // adds anything.
    if (!item || !toolItems.contains(item))
        return;
    bool ok = false;
    const int code = item->data(0, Qt::UserRole).toInt(&ok);
    if (!ok)
        return;
    const int pointSize = cardsMode == 0 ? kReportPointSize : kCardPointSize;

    // The group tells the kind of entry: a field's code is its position + 1, which a long field
    // list carries past the variables' codes.
    QTreeWidgetItem *group = item->parent();
    // Code 1000 under the data group is therefore the field at index 999, while under the
    // variables group it is PageNumberTool.
    if (group == dataGroup)
        addFieldElement(code - 1, pos, pointSize);
    else if (group == variablesGroup)
        addVariableElement(code, pos, pointSize);
    else if (group == objectsGroup)
        addObjectElement(code, pos, pointSize);
    view->viewport()->update();
}

void CReportCreator::addFieldElement(int fieldIndex, QPoint pos, int pointSize)
{
    // A code of 0 arrives here as index -1 and is refused, as is an index past the end of the
    // field list.
    if (!doc || fieldIndex < 0 || fieldIndex >= doc->doc.docHeader.size())
        return;
    const CDataFile::sheaderdata &field = doc->doc.docHeader.at(fieldIndex);
    int kind = REKindField;
    QSize size = kFieldSize;
    if (field.type == CDataFile::FT_IMAGELIST) {
        kind = REKindImageField;
        size = kPictureFieldSize;
    } else if (field.type == CDataFile::FT_ICON) {
        kind = REKindIconField;
        size = kPictureFieldSize;
    }
    CREPageItem *content = view->addDataItem(field.caption, pos, size);
    if (!content)
        return;
    content->setKind(kind);
    setPointSize(content, pointSize);
    content->key = field.key;
    content->fixedContent = false;

    if (!altHeld)
        return;
    // The field's name just above the field.
    CREPageItem *label = view->addDataItem(field.caption, pos, kFieldSize);
    if (!label)
        return;
    setPointSize(label, pointSize);
    label->key = field.key;
    label->fixedContent = true;
    label->setKind(REKindLabel);
    // The label starts at the same position as its field, so the lift comes after creation. A
    // label whose top is at 10 would move to -15, beyond the page's top edge, hence the
    // keepItemInside call after the move.
    if (label->frameItem) {
        label->frameItem->moveBy(0, -kLabelLift);
        view->currentPage()->keepItemInside(label->frameItem);
    }
}

void CReportCreator::addVariableElement(int code, QPoint pos, int pointSize)
{
    QString text;
    QString key;
    switch (code) {
    case PageNumberTool:
        text = translateText(QStringLiteral("PAGE ")) + QLatin1Char('#');
        key = QStringLiteral("#pagenumber");
        break;
    case DateTool:
        text = translateText(QStringLiteral("DATE"));
        key = QStringLiteral("#date");
        break;
    case DbNameTool:
        text = translateText(QStringLiteral("DB NAME"));
        key = QStringLiteral("#dbname");
        break;
    // An unknown code leaves before the view is asked for an element, so no element without a key
    // is created.
    default:
        return;
    }
    CREPageItem *content = view->addDataItem(text, pos, kSmallSize);
    if (!content)
        return;
    setPointSize(content, pointSize);
    content->fixedContent = true;
    content->setKind(REKindLabel);
    content->key = key;
}

void CReportCreator::addObjectElement(int code, QPoint pos, int pointSize)
{
    CREPageItem *content = nullptr;
    switch (code) {
    case TextTool:
        content = view->addDataItem(QStringLiteral("Text"), pos, textBoxSize(pointSize));
        if (!content)
            return;
        content->key = QStringLiteral("#text");
        content->literalText = true;
        content->fixedContent = false;
        content->setKind(REKindLabel);
        break;
    case ImageTool: {
        const QString path = ModalSeam::openFileName(
            window(), translateText(QStringLiteral("Open Image")), QString(),
            translateText(QStringLiteral("Image Files")) + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
        // A cancelled dialog gives an empty path and ends here. A bare ".png" has 4 characters and
        // is refused too, while "a.png" with 5 goes on to be read.
        if (path.length() <= kShortestPicturePath)
            return;
        const QImage image = CStorage::readImageFile(path);
        // A file that cannot be read as a picture gives a null image, and no element is added.
        if (image.isNull())
            return;
        content = view->addImageItem(image, pos);
        if (!content)
            return;
        content->key = QStringLiteral("#image");
        break;
    }
    case BarcodeTool:
        content = view->addDataItem(translateText(QStringLiteral("Bar Code")), pos, kSmallSize);
        if (!content)
            return;
        content->key = QString();
        content->literalText = true;
        content->fixedContent = false;
        content->setKind(REKindBarcode);
        break;
    default:
        return;
    }
    // Reached only with an element in hand, since each case above returns when none was made;
    // pictures get the size as well.
    setPointSize(content, pointSize);
}
