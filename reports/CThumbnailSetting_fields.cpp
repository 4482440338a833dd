#include "CThumbnailSetting.h"

#include "CDataFile.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "ReportsLogging.h"

#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kFieldPointSize = 12;
constexpr int kCentred = 4; // Qt::AlignHCenter

// The debug line of a field index the header does not hold. `start` is the line's opening,
// which differs between the two places that meet the index.
void reportBadIndex(const char *start, int fieldIndex, int fieldCount)
{
    qCDebug(ztReports).noquote() << QStringLiteral("%1%2) > doc.docHeader.size (%3) - 1")
                              .arg(QLatin1String(start))
                              .arg(fieldIndex)
                              .arg(fieldCount);
}

} // namespace

void CThumbnailSetting::addField(QPoint point, int fieldIndex, CREPage *page, CReportPE *editor, CDataFile *doc,
                                 QSize size, AddFieldArgs args)
{
    if (!page)
        return;
    QPointF at(point);
    if (editor) {
        bool invertible = false;
        const QTransform toPage = editor->pageTransform().inverted(&invertible);
        if (invertible)
            at = toPage.map(at);
    }

    auto *frame = new CREPageItem(doc);
    frame->setKind(REKindFrame);
    // Every element added to a page starts with its content locked to the frame.
    frame->lockedContent = true;
    auto *content = new CREPageItem(doc);
    content->setKind(REKindField);
    frame->setPartner(content);
    content->alignment = args.alignment;
    QFont font = content->font;
    font.setPointSize(kFieldPointSize);
    content->setFont(font);

    const int fieldCount = doc ? doc->doc.docHeader.size() : 0;
    // A negative index is as foreign to the header as one past its end.
    const bool known = fieldIndex >= 0 && fieldIndex < fieldCount;
    if (!known)
        reportBadIndex("ERROR void CThumbnailSetting::addField 1   idx (", fieldIndex, fieldCount);
    else
        content->setText(doc->doc.docHeader.at(fieldIndex).caption);

    // A side below zero counts as zero, which the size rule turns into the other side's length;
    // the outline takes the size the element really has, so a zero side cannot leave a frame
    // that can be neither seen nor picked in the editor.
    frame->setSize(QSizeF(std::max(0, size.width()), std::max(0, size.height())));
    const QSizeF sz = frame->size;
    content->setSize(sz);
    QPainterPath outline;
    outline.addRect(QRectF(QPointF(0, 0), sz));
    frame->setOutline(outline);

    const QSizeF pageSize = page->pageSize();
    if (at.x() + sz.width() + 1 > pageSize.width())
        at.setX(pageSize.width() - sz.width() - 1);
    if (at.y() + sz.height() + 1 > pageSize.height())
        at.setY(pageSize.height() - sz.height() - 1);
    frame->moveBy(at.x(), at.y());
    page->keepItemInside(frame);
    page->addItem(frame);

    if (!known) {
        reportBadIndex("ERROR void CThumbnailSetting::addField 2  idx (", fieldIndex, fieldCount);
        return;
    }
    const CDataFile::sheaderdata &field = doc->doc.docHeader.at(fieldIndex);
    content->key = field.key;
    // The element shows the field's value, not a value worked out when printing.
    content->fixedContent = false;
    if (field.type == CDataFile::FT_IMAGELIST) {
        content->setKind(REKindImageField);
        content->listIndex = args.imageIndex;
        content->alignment = kCentred;
    } else if (field.type == CDataFile::FT_ICON) {
        content->setKind(REKindIconField);
        content->alignment = kCentred;
    }
}

void CThumbnailSetting::buildDefaultCard(CReportPE *editor, CDataFile *doc)
{
    if (!editor)
        return;
    // The places are view pixels from the page's corner in the card editor.
    const QSizeF page(150, 150);
    const QPoint headingAt(2, 2);
    const QSize headingSize(144, 75);
    const QPoint nameAt(2, 60);
    const QSize nameSize(144, 60);
    // Whatever a failed read left behind is not part of the built-in card.
    editor->newReport();
    CREPage *current = editor->currentPage();
    if (!current)
        return;
    current->setSize(page);
    editor->title = QStringLiteral("Cards");
    const QPointF origin = editor->pageOrigin();
    const auto at = [&origin](const QPoint &offset) {
        return QPoint(int(origin.x() + offset.x()), int(origin.y() + offset.y()));
    };
    addField(at(headingAt), 1, current, editor, doc, headingSize, AddFieldArgs{-1, 1});
    addField(at(nameAt), 0, current, editor, doc, nameSize, AddFieldArgs{-1, 4});
}
