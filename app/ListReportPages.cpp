#include "ListReportPages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>

namespace {

// The table of the report: the document's first frame of that kind.
QTextTable *reportTable(QTextDocument *document)
{
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    }
    return nullptr;
}

// Where a row's content lies, in document coordinates.
struct RowExtent
{
    qreal top = 0;
    qreal bottom = 0;
};

RowExtent rowExtent(QTextDocument *document, QTextTable *table, int row)
{
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    RowExtent extent{1e300, -1e300};
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (!cell.isValid() || cell.row() != row)
            continue;
        const QRectF first = layout->blockBoundingRect(cell.firstCursorPosition().block());
        const QRectF last = layout->blockBoundingRect(cell.lastCursorPosition().block());
        extent.top = std::min(extent.top, first.top());
        extent.bottom = std::max(extent.bottom, last.bottom());
    }
    return extent;
}

// Lays the document out across `width`, the table taking all of it. Words are kept whole while
// every column can hold its longest word; only when they cannot is a word allowed to break.
void layOut(QTextDocument *document, QTextTable *table, qreal width)
{
    QTextTableFormat format = table->format();
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    table->setFormat(format);
    document->setDocumentMargin(0);

    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    document->setTextWidth(width);
    // Columns that together need more than the width leave the table wider than it: then the
    // longest words are what must give.
    if (document->documentLayout()->frameBoundingRect(table).width() > width + 1) {
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
        document->setTextWidth(width);
    }
}

// One piece of the laid-out document drawn at `top` of the page.
void drawSlice(QPainter *painter, QTextDocument *document, qreal from, qreal to, qreal top, qreal width)
{
    painter->save();
    painter->translate(0, top - from);
    document->drawContents(painter, QRectF(0, from, width, to - from));
    painter->restore();
}

} // namespace

bool printListReport(QTextDocument *document, QPrinter *printer)
{
    if (!document || !printer)
        return false;
    // The layout measures on the printer itself, so that what is measured is what is printed.
    document->documentLayout()->setPaintDevice(printer);
    QTextTable *table = reportTable(document);
    if (!table)
        return false;
    const qreal width = printer->width();
    const qreal height = printer->height();
    layOut(document, table, width);

    const QFontMetricsF metrics(document->defaultFont(), printer);
    // The page number's line at the bottom, with a line's room above it.
    const qreal footer = metrics.lineSpacing() * 2;
    // On a page too small for that the number stands over the table.
    const qreal room = height - footer > 0 ? height - footer : height;

    // Rows meet in the middle of the space between the rules under one row and over the next:
    // pages are cut there, and there the headers join the first row under them.
    const int rows = table->rows();
    // The document is the table alone, without a margin: the table's outer rules lie on the
    // document's edges.
    const qreal tableBottom = document->documentLayout()->documentSize().height();
    QList<RowExtent> extents;
    for (int row = 0; row < rows; ++row)
        extents << rowExtent(document, table, row);
    QList<qreal> meets; // under row r
    for (int row = 0; row + 1 < rows; ++row)
        meets << (extents.at(row).bottom + extents.at(row + 1).top) / 2;
    meets << tableBottom;
    // The table's own foot: what lies under the last row as far below it as a meet lies under
    // any other row (the rest of the space between the rows and the table's outer rule). A page
    // cut between rows gets it under its last row, so the frame is closed on every page.
    const qreal footFrom = rows > 1 ? extents.at(rows - 1).bottom + (meets.at(0) - extents.at(0).bottom) : tableBottom;
    const qreal foot = std::max<qreal>(0, tableBottom - footFrom);

    QPainter painter;
    if (!painter.begin(printer))
        return false;
    painter.setFont(document->defaultFont());
    // The headers head every page unless they would take half of it: then they are a row like
    // the others.
    const qreal headerHeight = rows > 0 ? meets.at(0) : 0;
    const bool headed = rows > 1 && headerHeight < room / 2;
    int page = 1;
    int row = headed ? 1 : 0; // the first row under the headers
    qreal from = headed ? meets.at(0) : 0; // where the next slice of rows begins
    do {
        if (page > 1 && !printer->newPage())
            break;
        qreal y = 0;
        if (headed) {
            drawSlice(&painter, document, 0, meets.at(0), y, width);
            y += headerHeight;
        }
        // Room for the rows, the foot kept free under them (unless the page is too small for it).
        const qreal space = room - y - (foot < room - y ? foot : 0);
        int last = row;
        // The last row's meet is the table's bottom: its foot comes with it.
        while (last < rows && meets.at(last) - from <= space + (last + 1 == rows ? foot : 0))
            ++last;
        const qreal sliceTop = from;
        if (last > row) {
            drawSlice(&painter, document, from, meets.at(last - 1), y, width);
            from = meets.at(last - 1);
            row = last;
        } else if (row < rows) {
            // A row taller than a page: a page's worth of it here, the rest on the next pages.
            const qreal to = std::min(from + space, meets.at(row));
            drawSlice(&painter, document, from, to, y, width);
            from = to;
            if (to >= meets.at(row))
                ++row;
        }
        if (from < tableBottom && foot > 0)
            drawSlice(&painter, document, footFrom, tableBottom, y + (from - sliceTop), width);
        painter.drawText(QRectF(0, height - metrics.lineSpacing(), width, metrics.lineSpacing()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(page));
        ++page;
    } while (row < rows);
    painter.end();
    return printer->printerState() != QPrinter::Error;
}
