#include "CGridDelegate.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CTableWidgetItem.h"
#include "GridRoles.h"
#include "HtmlText.h"
#include "SearchFolding.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QTextLayout>

const QString CGridDelegate::hitColor = QStringLiteral("#F6CA29");
const QColor CGridDelegate::selectedFill(143, 186, 231, 255);

QColor CGridDelegate::schemeTinted(const CDataFile *document, const QColor &colour)
{
    CAppSettings *settings = document ? document->settings : nullptr;
    return settings && settings->appstyle ? settings->appstyle->tintToScheme(colour) : colour;
}

namespace {

const QColor kTextColour(0, 0, 0, 255);
const int kBaseFontPixels = 12;
// The label leaves room for its 2 px padding and the cell's frame: 5 px across, 6 px down,
// and stands 3 px below the cell's top.
const int kWidthMargin = 5;
const int kHeightMargin = 6;
const int kTopOffset = 3;
const QString kLabelSheet = QStringLiteral("QLabel { background-color : transparent; padding-left: 2px;}");

// The label's alignment from the cell's: centre needs both bits of 0x84.
int labelAlignment(int cellAlignment)
{
    const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
    if ((cellAlignment & centre) == centre)
        return Qt::AlignHCenter;
    if (cellAlignment & Qt::AlignRight)
        return Qt::AlignRight;
    return Qt::AlignLeft;
}

} // namespace

CGridDelegate::CGridDelegate(CDataFile *document, QTableWidget *table,
                             const CDataFile::sFormulaElement *searchParameters, QObject *parent)
    : QItemDelegate(parent), m_document(document), m_table(table), m_search(searchParameters)
{}

QString CGridDelegate::fittedText(const QString &text, const QFont &font, const QFontMetrics &metrics, int lineWidth,
                                  int heightLimit, int *cut)
{
    if (cut)
        *cut = -1;
    QString fitted = text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (int k = 0;; ++k) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        // Line k is the last one when the line after it would not fit.
        if ((k + 2) * metrics.lineSpacing() > heightLimit) {
            const int start = line.textStart();
            fitted = text.left(start) + metrics.elidedText(text.mid(start), Qt::ElideRight, lineWidth);
            if (cut)
                *cut = start;
            break;
        }
    }
    layout.endLayout();
    return fitted;
}

bool CGridDelegate::isSearchedColumn(const QString &key) const
{
    if (!m_document || !m_search)
        return false;
    const int field = m_search->fieldIndex;
    const QList<CDataFile::sheaderdata> &header = m_document->doc.docHeader;
    if (field < 0 || field >= header.size())
        return false;
    return (!key.isEmpty() && m_search->extraTexts.contains(key)) || key == header.at(field).key;
}

void CGridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool foldMode = m_document && m_document->searchFoldingApplies();
    QTableWidgetItem *cell = m_table ? m_table->item(index.row(), index.column()) : nullptr;
    if (!cell)
        return;
    auto *tableCell = dynamic_cast<CTableWidgetItem *>(cell);
    if (tableCell)
        tableCell->datafile = m_document;

    CAppSettings *settings = m_document ? m_document->settings : nullptr;
    const QRect rect = option.rect;
    if (option.state & QStyle::State_Selected)
        painter->fillRect(rect, schemeTinted(m_document, selectedFill));

    const int alignment = labelAlignment(cell->textAlignment());
    QLabel label;
    label.setWordWrap(true);
    label.setTextFormat(Qt::RichText);
    label.resize(rect.width() - kWidthMargin, rect.height() - kHeightMargin);
    label.setAlignment(Qt::Alignment(alignment));

    QFont font = cell->font();
    font.setPixelSize(qMax(1, int(kBaseFontPixels * (settings ? settings->uiScale : 1.0))));
    const QFontMetrics painterMetrics(painter->font());

    const QString cellText = cell->text();

    QString search = foldMode && tableCell ? tableCell->searchText() : cellText;

    int cut = -1;
    const QString display =
        fittedText(cellText, font, painterMetrics, rect.width() - kWidthMargin, rect.height() - kHeightMargin, &cut);
    if (cut >= 0) {
        if (foldMode) {
            // The last line's elided rest comes from the display text; folded as well, its
            // hits stay found (unfolded, a one-line cell would never show one).
            QString rest = display.mid(cut);
            foldSearchText(rest);
            search = search.left(cut) + rest;
        } else {
            search = display;
        }
    }

    const QString key = cell->data(GridRoles::FieldKey).toString();
    const QString html = isSearchedColumn(key)
                             ? buildPreviewHtmlFromMarkup(highlightSearchHits(search, m_document, display, hitColor),
                                                          &font, kTextColour, alignment, false)
                             : buildPreviewHtml(display, &font, kTextColour, alignment, false);
    label.setText(html);
    label.setStyleSheet(kLabelSheet);

    painter->save();
    painter->translate(rect.left(), rect.top() + kTopOffset);
    label.render(painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    painter->restore();
}
