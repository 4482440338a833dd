#include "CGridDelegate.h"

#include "CAppSettings.h"
#include "CAppStyle.h"
#include "CTableWidgetItem.h"
#include "GridRoles.h"
#include "HtmlText.h"
#include "SearchFolding.h"

#include <QFontMetrics>
#include <QPainter>
#include <QtMath>
#include <QTableWidget>
#include <QTextDocument>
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
// The text leaves room for a 2 px padding and the cell's frame: 5 px across, 6 px down, and
// stands 3 px below the cell's top.
const int kWidthMargin = 5;
const int kHeightMargin = 6;
const int kTopOffset = 3;
// The text stands this far right of the room left for it.
const int kLabelPadding = 2;

// The text's alignment from the cell's: centre needs both bits of 0x84.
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
    // A drawn line is as high as the font's unrounded spacing: counting with the rounded one
    // could leave the last line a pixel short.
    const int spacing = qMax(metrics.lineSpacing(), qCeil(QFontMetricsF(font).lineSpacing()));
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (int k = 0;; ++k) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        // Line k is the last one when the line after it would not fit.
        if ((k + 2) * spacing > heightLimit) {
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

QFont CGridDelegate::cellFont(QFont base, double uiScale)
{
    base.setPixelSize(qMax(1, int(kBaseFontPixels * uiScale)));
    return base;
}

int CGridDelegate::oneLineRowHeight(const QFont &base, double uiScale)
{
    return qCeil(QFontMetricsF(cellFont(base, uiScale)).lineSpacing()) + kHeightMargin;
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
    const QFont font = cellFont(cell->font(), settings ? settings->uiScale : 1.0);
    const QFontMetrics metrics(font);
    // The text is laid out and drawn by one engine, in the font it is drawn in and at the width
    // it is drawn at. Counted in the painter's font, which stays at the program's own size
    // while the interface scale enlarges the cell font, a scaled row was given a line more
    // than it holds; drawn by a label, whose lines came out a little shorter than the fitting
    // counted them, the last line wrapped once more. Either way the row showed a line cut in
    // half.
    const int textWidth = qMax(1, rect.width() - kWidthMargin - kLabelPadding);
    const int textHeight = rect.height() - kHeightMargin;

    const QString cellText = cell->text();

    QString search = foldMode && tableCell ? tableCell->searchText() : cellText;

    int cut = -1;
    const QString display = fittedText(cellText, font, metrics, textWidth, textHeight, &cut);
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
    QTextDocument text;
    text.setDocumentMargin(0);
    text.setDefaultFont(font);
    text.setHtml(html);
    text.setTextWidth(textWidth);

    painter->save();
    painter->translate(rect.left() + kLabelPadding, rect.top() + kTopOffset);
    text.drawContents(painter, QRectF(0, 0, textWidth, qMax(0, textHeight)));
    painter->restore();
}
