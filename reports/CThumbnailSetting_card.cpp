#include "CThumbnailSetting.h"

#include "AweasomeComboBox.h"
#include "AweasomeSpinBox.h"
#include "CDataFile.h"
#include "CManagerThumbnailDlg.h"
#include "CREPage.h"
#include "CReportCreator.h"
#include "CReportCreatorWin.h"
#include "CReportPE.h"
#include "CTSContainer.h"
#include "CTSContainerWidget.h"
#include "CardGeometry.h"
#include "FieldChip.h"
#include "ModalSeam.h"
#include "RegularFile.h"

#include <QLabel>
#include <QTransform>

#include <algorithm>
#include <memory>

namespace {

// The card page is the card size × 1.18 units wide, in the proportion 4 : 3 as the divisor has
// always been written (1.3333, not 4 / 3).
constexpr double kCardWidthPerSize = 1.18;
constexpr double kCardAspect = 1.3333;
// A field is 8 units wide per grid step it spans, 24 high; the icon's side per step is larger.
constexpr int kFieldUnitsPerStep = 8;
constexpr double kIconUnitsPerStep = kFieldUnitsPerStep * 1.27;
constexpr int kFieldHeight = 24;
const QString kCardTitle = QStringLiteral("Cards");

QList<int> chipFields(const CTSContainer *list)
{
    QList<int> fields;
    for (const FieldChip *chip : qAsConst(list->content->items))
        if (chip)
            fields << chip->fieldIndex;
    return fields;
}

} // namespace

int CThumbnailSetting::steps(double v) const
{
    return int(v / gridStep);
}

int CThumbnailSetting::units(int n) const
{
    return int(n * gridStep);
}

void CThumbnailSetting::takeChoices()
{
    cardSettings.iconSize = iconSizeSpin->value();
    cardSettings.cardSize = cardSizeSpin->value();
    cardSettings.bottomFields = chipFields(lists.at(BottomList));
    cardSettings.rightFields = chipFields(lists.at(RightList));
}

CReportCreatorWin *CThumbnailSetting::makeEditor()
{
    CAppSettings *docSettings = doc && doc->settings ? doc->settings : settings;
    return new CReportCreatorWin(doc, docSettings, this, 1);
}

void CThumbnailSetting::buildCard(CReportCreatorWin *editor)
{
    CReportPE *view = editor && editor->body ? editor->body->view : nullptr;
    CREPage *page = view ? view->currentPage() : nullptr;
    if (!page || !doc)
        return;
    const int cardSize = cardSettings.cardSize;
    const int iconSize = cardSettings.iconSize;
    page->setSize(QSizeF(cardSize * kCardWidthPerSize, cardSize * kCardWidthPerSize / kCardAspect));
    view->refreshView();

    int iconField = -1;
    const QList<CDataFile::sheaderdata> &header = doc->doc.docHeader;
    for (int i = 0; i < header.size() && iconField < 0; ++i)
        if (header.at(i).type == CDataFile::FT_ICON)
            iconField = i;

    const int chosen = backgroundCombo->currentIndex() - 1;
    if (chosen >= 0 && chosen < backgrounds.size()) {
        // A picture that cannot be read leaves the page its colour.
        page->pageBackground.image = readRegularImage(cardsFolder() + backgrounds.at(chosen));
        page->pageBackground.mode = 2;
    }

    // The view point (0, 0) lies above and left of the page, so the icon lands in its corner.
    const int iconSteps = steps(iconSize);
    if (iconField >= 0) {
        const int side = int(iconSteps * kIconUnitsPerStep);
        addField(QPoint(0, 0), iconField, page, view, doc, QSize(side, side));
    }
    // Offsets in view pixels from the page's corner.
    const auto at = [view](int x, int y) {
        const QPointF origin = view->pageOrigin();
        return QPoint(int(x + origin.x()), int(y + origin.y()));
    };
    const int bottomWidth = steps(cardSize) * kFieldUnitsPerStep;
    const QTransform toPage = view->pageTransform().inverted();
    const int lastBottom = cardSettings.bottomFields.size() - 1;
    for (int i = 0; i <= lastBottom; ++i) {
        const QPoint point = at(units(0), units(iconSteps + 2 * i + 1));
        int height = kFieldHeight;
        // One line is all a field has between its neighbours; the last one takes the rest of
        // the card, so that a value wrapping onto more lines (a long title) is not cut in two.
        if (i == lastBottom) {
            const double top = toPage.map(QPointF(point)).y();
            height = std::max(kFieldHeight, int(page->pageSize().height() - top - 1));
        }
        addField(point, cardSettings.bottomFields.at(i), page, view, doc, QSize(bottomWidth, height));
    }
    // An icon larger than the card leaves no room on its right; such fields get the width 0,
    // which the size rule turns into a square, as when the two sizes are equal.
    const int rightWidth = std::max(0, steps(cardSize - iconSize) * kFieldUnitsPerStep);
    for (int j = 0; j < cardSettings.rightFields.size(); ++j)
        addField(at(units(iconSteps + 1), units(2 * j)), cardSettings.rightFields.at(j), page, view, doc,
                 QSize(rightWidth, kFieldHeight));
}

void CThumbnailSetting::setPreviewRecord(int position)
{
    if (previewRecord == position)
        return;
    previewRecord = position;
    slotLoadPreview();
}

void CThumbnailSetting::slotLoadPreview()
{
    if (!doc || doc->doc.records.isEmpty())
        return;
    takeChoices();
    std::unique_ptr<CReportCreatorWin> editor(makeEditor());
    buildCard(editor.get());
    const CREPage *page = editor->body->view->currentPage();
    if (!page)
        return;
    // Drawn straight at the size the label shows, which is what drawing it larger and scaling
    // it down would give, without a picture of many megabytes on every change.
    const qreal ratio = previewLabel->devicePixelRatioF();
    const QSizeF room = QSizeF(previewLabel->size()) * ratio;
    const QSizeF card = page->pageSize() / kCardUnitsPerPixel;
    const double scale = std::min(room.width() / card.width(), room.height() / card.height());
    const int record = previewRecord >= 0 && previewRecord < doc->doc.records.size() ? previewRecord : 0;
    const QImage image = CManagerThumbnailDlg::slotPrintReport(record, doc, editor.get(), scale, false, true);
    QPixmap pixmap = QPixmap::fromImage(image.scaled(room.toSize(), Qt::KeepAspectRatio, Qt::FastTransformation));
    pixmap.setDevicePixelRatio(ratio);
    previewLabel->setPixmap(pixmap);
}

void CThumbnailSetting::OnOk()
{
    takeChoices();
    std::unique_ptr<CReportCreatorWin> editor(makeEditor());
    editor->body->view->title = kCardTitle;
    buildCard(editor.get());
    editor->body->refreshPanels();
    ModalSeam::exec(editor.get(), QStringLiteral("cardCreator"), editor->windowTitle());
    // The editor's own save stored the card among the document's card templates.
    if (editor->body->unsaved == 0)
        result = 1;
    editor.reset();
    if (QWidget *wrapper = parentWidget())
        wrapper->close();
}
