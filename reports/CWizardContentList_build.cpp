// Ok of the wizard: the template built from the form and saved beside the collection.
//
// The arithmetic keeps the steps of the form's design: every intermediate value is cut toward
// zero on the wizard's 7.5-unit grid, and the editor's zoom of 0.75 meets a divisor of 1.32 in
// some places; both are kept as they are, since templates made by earlier runs must come out the
// same. Positions are given either as offsets from the page's corner or as points of an editor
// view whose page corner sits at (10, 10); they are turned into page units here directly, so no
// real view (whose size could move the corner) takes part.
#include "CWizardContentList.h"

#include "AweasomeCheckBox.h"
#include "AweasomeComboBox.h"
#include "AweasomeSpinBox.h"
#include "CDataFile.h"
#include "CREPage.h"
#include "CREPageItem.h"
#include "CReportPE.h"
#include "CStorage.h"
#include "CWCLContainer.h"
#include "CWCLContainerWidget.h"
#include "CheckedFileWriter.h"
#include "FieldChip.h"
#include "InfoBoxes.h"
#include "Translation.h"

#include <QBuffer>
#include <QDataStream>
#include <QFileInfo>
#include <QPainterPath>

#include <algorithm>
#include <memory>

namespace {

// The editor view the positions are stated in.
constexpr double kViewZoom = 0.75;
constexpr double kViewOrigin = 10.0;
// The divisor some of the form's positions use beside the zoom.
constexpr double kPositionDivisor = 1.32;

constexpr int kWizardContentListBuildCentred = 4; // Qt::AlignHCenter
const QString kWizardContentListBuildDataItemFont = QStringLiteral("Arial");
const QString kFilePrefix = QStringLiteral("wizard_report");
const QString kFileSuffix = QStringLiteral(".ztr");

// The title row's positions.
constexpr int kTopRowOffset = 7;
constexpr int kChecklistLabelShift = 30;
constexpr int kLabelWidth = 160;

double fromOffset(double d)
{
    return d / kViewZoom;
}

double fromView(double v)
{
    return (v - kViewOrigin) / kViewZoom;
}

} // namespace

int CWizardContentList::units(double n) const
{
    return int(n * gridStepX);
}

int CWizardContentList::steps(double v) const
{
    return int(v / gridStepX);
}

int CWizardContentList::snap(double v) const
{
    return int(int(v / gridStepX) * gridStepX);
}

QString CWizardContentList::nextFreeFileName(const QString &folder) const
{
    if (folder.isEmpty())
        return QString();
    for (int n = 1; n <= lastReportNumber; ++n) {
        const QString name = kFilePrefix + QString::number(n) + kFileSuffix;
        // A link or a folder of that name takes its number too: nothing is ever replaced.
        const QFileInfo info(folder + name);
        if (!info.exists() && !info.isSymLink())
            return name;
    }
    return QString();
}

void CWizardContentList::placeFrame(CREPage *page, CREPageItem *frame, QPointF at)
{
    if (!page || !frame)
        return;
    const QSizeF p = page->pageSize();
    const double w = frame->size.width();
    const double h = frame->size.height();
    if (at.x() + w + 1 > p.width())
        at.setX(p.width() - w - 1);
    if (at.y() + h + 1 > p.height())
        at.setY(p.height() - h - 1);
    frame->setTransform(QTransform());
    frame->moveBy(at.x(), at.y());
    page->keepItemInside(frame);
}

void CWizardContentList::addFieldItem(CREPage *block, const Slot &slot, QSizeF size, QPointF at, int imageIndex)
{
    if (!block || !doc || slot.fieldIndex < 0 || slot.fieldIndex >= doc->doc.docHeader.size())
        return;
    const CDataFile::sheaderdata &field = doc->doc.docHeader.at(slot.fieldIndex);

    auto *frame = new CREPageItem(doc);
    frame->setKind(REKindFrame);
    frame->lockedContent = true;
    auto *content = new CREPageItem(doc);
    content->setKind(REKindField);
    frame->setPartner(content);
    content->setText(field.caption);
    QFont font = content->font;
    font.setFamily(kWizardContentListBuildDataItemFont);
    content->setFont(font);

    QPainterPath outline;
    outline.addRect(QRectF(QPointF(0, 0), size));
    frame->setOutline(outline);
    frame->setSize(size);
    content->setSize(size);
    placeFrame(block, frame, at);
    block->addItem(frame);

    content->key = field.key;
    content->fixedContent = false;
    if (field.type == CDataFile::FT_IMAGELIST) {
        content->setKind(REKindImageField);
        content->listIndex = imageIndex;
        content->alignment = kWizardContentListBuildCentred;
    }
}

void CWizardContentList::buildChecklist(CReportPE *report, const QList<Slot> &order, int columns)
{
    const double W = pageSize.width();
    const double H = pageSize.height();
    const int L = lineHeightSpin->value();
    const int N = order.size();
    const int K = steps(snap(int(H - 370))) / (L + 1);

    const int CW = snap(int((W - 80) / columns));
    CREPage *block = report->addBlock(QSizeF(CW, units(L + 1)), QStringLiteral("block"));
    const int FW = CW / N;
    for (int i = 0; i < N; ++i) {
        const int x = snap(int(i * (FW / kPositionDivisor) + 10)) + 3;
        addFieldItem(block, order.at(i), QSizeF(FW, units(L + 1)), QPointF(fromView(x), fromView(0)), 0);
    }
    block->updatePreview(false);

    // Column by column: printing fills the references in the order they were added.
    CREPage *page = report->currentPage();
    for (int j = 0; j < columns; ++j) {
        const int x = snap(int((CW / kPositionDivisor) * j + 7 * j)) + 30;
        for (int k = 0; k < K; ++k) {
            const int y = snap(units(L + 1) * k + 45);
            CREPageItem *reference = report->addBlockItem(block, QPoint());
            if (reference)
                placeFrame(page, reference->frameItem, QPointF(fromOffset(x), fromOffset(y)));
        }
    }
}

void CWizardContentList::buildCards(CReportPE *report, QList<Slot> order, int columns, int rows)
{
    const double W = pageSize.width();
    const double H = pageSize.height();
    const int L = lineHeightSpin->value();

    const int CWc = (steps(int(W)) - 6 - columns) / columns;
    const int CHc = (steps(int(H)) - 14 - rows) / rows;
    CREPage *block = report->addBlock(QSizeF(units(CWc), units(CHc)), QStringLiteral("block"));

    // The image slots belong to this build: they follow the user's chips.
    for (int i = 0; i < imagesSpin->value(); ++i)
        order.append(Slot{imageListField, CDataFile::FT_IMAGELIST});
    const int NI = int(std::count_if(order.cbegin(), order.cend(),
                                     [](const Slot &s) { return s.fieldType == CDataFile::FT_IMAGELIST; }));
    const bool vertical = layoutCombo->currentIndex() == 0;

    int IW = 0;
    int IH = 0;
    int TW = 0;
    if (vertical) {
        IW = int(CWc * 0.4);
        IH = NI > 0 ? (CHc - NI) / NI : 0;
        TW = CWc - IW - 1;
    } else {
        IH = int(CHc * 0.4);
        IW = NI > 0 ? (CWc - NI) / NI : 0;
        TW = int(CWc / kPositionDivisor - 2);
    }

    int n = 0;
    int m = 0;
    for (const Slot &slot : qAsConst(order)) {
        if (slot.fieldType == CDataFile::FT_IMAGELIST) {
            const QSizeF size(units(IW), units(IH));
            QPointF view;
            if (vertical)
                view = QPointF(0, snap(units(int(IH / kPositionDivisor + 1)) * n) + 10);
            else
                view = QPointF(snap(units(int(IW / kPositionDivisor + 1)) * n + 15) - 5, 0);
            addFieldItem(block, slot, size, QPointF(fromView(view.x()), fromView(view.y())), n);
            ++n;
        } else {
            const QSizeF size(units(TW), 8 * L);
            QPointF view;
            if (vertical)
                view = QPointF(units(TW + 1) + 10, units(L * m + 2) + 10);
            else
                view = QPointF(17, units(int(L * m + 3 + IH / kPositionDivisor)) + 10);
            addFieldItem(block, slot, size, QPointF(fromView(view.x()), fromView(view.y())), 0);
            ++m;
        }
    }
    block->updatePreview(false);

    CREPage *page = report->currentPage();
    for (int j = 0; j < columns; ++j) {
        const int x = snap(units(int(CWc / kPositionDivisor + 1)) * j + 15);
        for (int k = 0; k < rows; ++k) {
            const int y = snap(units(int(CHc / kPositionDivisor + 1)) * k + 45);
            CREPageItem *reference = report->addBlockItem(block, QPoint());
            if (reference)
                placeFrame(page, reference->frameItem, QPointF(fromOffset(x), fromOffset(y)));
        }
    }
}

namespace {

// Makes a label at least as tall as one line of its font with the text's insets.
void growToOneLine(CREPageItem *content)
{
    CREPageItem *frame = content->frameItem;
    const double needed = CREPageItem::literalTextHeight(content->font);
    if (!frame || needed <= content->size.height())
        return;
    const QSizeF size(content->size.width(), needed);
    QPainterPath outline;
    outline.addRect(QRectF(QPointF(0, 0), size));
    frame->setOutline(outline);
    frame->setSize(size);
    content->setSize(size);
}

} // namespace

void CWizardContentList::addLabels(CReportPE *report, int K)
{
    const int position = titleCombo->currentIndex();
    if (position == 0)
        return;
    const double W = pageSize.width();
    const int L = lineHeightSpin->value();
    const double row = position == 1 ? fromOffset(kTopRowOffset) : fromView(int((K - 3) * units(L) * 1.75));
    const int A = mode == 0 ? kChecklistLabelShift : 0;
    const QSize size(kLabelWidth, units(L));
    CREPage *page = report->currentPage();

    const auto label = [&](const QString &text, double x) {
        CREPageItem *content = report->addDataItem(text, QPoint(), size);
        if (!content)
            return content;
        content->setKind(REKindLabel);
        // A line height too small for the labels' font would cut the title's descenders
        // ("My" read "Mv"), in the designer and on paper: the row is as tall as one line needs.
        growToOneLine(content);
        placeFrame(page, content->frameItem, QPointF(x, row));
        return content;
    };

    if (CREPageItem *text = label(QStringLiteral("Text"), fromView(int(W / 2 - 150 + A)))) {
        text->key = QStringLiteral("#text");
        text->literalText = true;
        text->fixedContent = false;
        text->setText(title);
    }
    if (dateCheck->isChecked()) {
        if (CREPageItem *date = label(tr_("DATE"), fromOffset(A))) {
            date->key = QStringLiteral("#date");
            date->fixedContent = true;
        }
    }
    if (pageNumbersCheck->isChecked()) {
        if (CREPageItem *number = label(tr_("PAGE ") + QLatin1Char('#'), fromView(int(W - 220)))) {
            number->key = QStringLiteral("#pagenumber");
            number->fixedContent = true;
        }
    }
}

bool CWizardContentList::saveTemplate(CReportPE *report, QString *path, QString *why)
{
    const QString folder = doc && doc->storage ? doc->storage->imageSettings.imagesPath() : QString();
    if (folder.isEmpty()) {
        *why = tr_("The collection has no folder for its reports.");
        return false;
    }
    const QString name = nextFreeFileName(folder);
    if (name.isEmpty()) {
        *why = CheckedFileWriter::describe(folder, tr_("Every name from %1 to %2 is taken.")
                                                       .arg(kFilePrefix + QLatin1Char('1') + kFileSuffix,
                                                            kFilePrefix + QString::number(lastReportNumber)
                                                                + kFileSuffix));
        return false;
    }
    report->fileName = name;

    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        const bool opened = buffer.open(QIODevice::WriteOnly);
        QDataStream stream(&buffer);
        stream.setVersion(QDataStream::Qt_4_6);
        if (!opened || report->save(stream) != 0 || stream.status() != QDataStream::Ok) {
            *why = tr_("The report could not be written out.");
            return false;
        }
    }
    // Only a complete file ever appears under the name.
    QString reason;
    if (!CheckedFileWriter::writeFile(folder + name, bytes, &reason)) {
        *why = CheckedFileWriter::describe(folder + name, reason);
        return false;
    }
    *path = folder + name;
    return true;
}

void CWizardContentList::OnOk()
{
    QList<Slot> order;
    for (const FieldChip *chip : qAsConst(lists.at(OrderList)->content->items)) {
        if (chip)
            order.append(Slot{chip->fieldIndex, chip->fieldType});
    }
    if (order.isEmpty()) {
        result = -1;
        closeWrapper();
        return;
    }

    std::unique_ptr<CReportPE> report(new CReportPE(doc, settings, nullptr));
    report->gridStepX = reportGridStepX;
    report->gridStepY = reportGridStepY;
    report->title = title;
    if (report->pageGroups.isEmpty() || report->pageGroups.first().isEmpty())
        return;
    CREPage *first = report->pageGroups.first().first();
    first->setSize(pageSize);
    if (report->currentPage() != first)
        report->setCurrentPage(first);

    // The spin boxes start at 1; a form driven from elsewhere still never divides by zero.
    const int columns = std::max(1, columnsSpin->value());
    const int rows = std::max(1, rowsSpin->value());
    const int L = lineHeightSpin->value();
    const int K = steps(snap(int(pageSize.height() - 370))) / (L + 1);

    if (mode == 0)
        buildChecklist(report.get(), order, columns);
    else
        buildCards(report.get(), order, columns, rows);
    addLabels(report.get(), K);

    QString path;
    QString why;
    if (!saveTemplate(report.get(), &path, &why)) {
        showInfoBox(tr_("Error"), tr_("Can't save report!") + QLatin1Char('\n') + why, settings, this);
        return;
    }
    reportPath = path;
    result = 0;
    closeWrapper();
}
