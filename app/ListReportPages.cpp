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
#include <memory>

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

// Readies a new document for the report's rows before its text is set: what the layout
// depends on is given first, so that the text is laid out once, not again at each setting.
// The layout measures on the printer itself, so that what is measured is what is printed.
void prepare(QTextDocument *document, QPagedPaintDevice *printer, qreal width)
{
    document->documentLayout()->setPaintDevice(printer);
    document->setDocumentMargin(0);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document->setDefaultTextOption(option);
    document->setTextWidth(width);
}

// Lays the document out across `width`, the table taking all of it. Words are kept whole while
// every column can hold its longest word; only when they cannot is a word allowed to break.
void layOut(QTextDocument *document, QTextTable *table, qreal width)
{
    // A page's text may give the table its width already: a new format lays it out again.
    QTextTableFormat format = table->format();
    const QTextLength whole(QTextLength::PercentageLength, 100);
    if (format.width() != whole) {
        format.setWidth(whole);
        table->setFormat(format);
    }
    // Columns that together need more than the width leave the table wider than it: then the
    // longest words are what must give.
    if (document->documentLayout()->frameBoundingRect(table).width() > width + 1) {
        QTextOption option = document->defaultTextOption();
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document->setDefaultTextOption(option);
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

// A document of some of the report's rows, laid out on the printer.
struct PageDocument
{
    std::unique_ptr<QTextDocument> document;
    // The report rows it holds, first to end - 1, under `lead` table rows: the headers and the
    // widest rows.
    int first = 0;
    int end = 0;
    int lead = 1;
    // Rows meet in the middle of the space between the rules under one row and over the next:
    // pages are cut there, and there the headers join the first row under them. meets[r] is
    // under table row r; the last is the table's bottom.
    QVector<qreal> meets;
    qreal tableBottom = 0;
    // The table's own foot: what lies under the last row as far below it as a meet lies under
    // any other row (the rest of the space between the rows and the table's outer rule). A page
    // cut between rows gets it under its last row, so the frame is closed on every page.
    qreal footFrom = 0;
    qreal foot = 0;

    qreal above(int row) const { return meets.at(lead + row - first - 1); }
    qreal below(int row) const { return meets.at(lead + row - first); }
};

bool makePage(PageDocument *page, int first, int count, const QVector<int> &widest,
              const std::function<void(QTextDocument *, const QVector<int> &)> &fill, QPagedPaintDevice *printer, qreal width)
{
    QVector<int> rows;
    for (int row : widest) {
        if (row < first || row >= first + count)
            rows << row;
    }
    const int lead = 1 + rows.size();
    for (int row = first; row < first + count; ++row)
        rows << row;
    page->document.reset(); // the last page's document goes before the next is made
    page->document = std::make_unique<QTextDocument>();
    QTextDocument *document = page->document.get();
    prepare(document, printer, width);
    fill(document, rows);
    QTextTable *table = reportTable(document);
    if (!table || table->rows() != lead + count)
        return false;
    layOut(document, table, width);
    page->first = first;
    page->end = first + count;
    page->lead = lead;

    const int tableRows = table->rows();
    // The document is the table alone, without a margin: the table's outer rules lie on the
    // document's edges.
    page->tableBottom = document->documentLayout()->documentSize().height();
    QVector<RowExtent> extents;
    extents.reserve(tableRows);
    for (int row = 0; row < tableRows; ++row)
        extents << rowExtent(document, table, row);
    page->meets.clear();
    for (int row = 0; row + 1 < tableRows; ++row)
        page->meets << (extents.at(row).bottom + extents.at(row + 1).top) / 2;
    page->meets << page->tableBottom;
    page->footFrom = tableRows > 1 ? extents.at(tableRows - 1).bottom + (page->meets.at(0) - extents.at(0).bottom)
                                   : page->tableBottom;
    page->foot = std::max<qreal>(0, page->tableBottom - page->footFrom);
    return true;
}

} // namespace

ListReportPrinting printListReport(int rowCount, const QVector<int> &widest,
                                   const std::function<void(QTextDocument *, const QVector<int> &)> &fill,
                                   QPagedPaintDevice *printer, const std::function<bool(int)> &goOn)
{
    if (!printer || !fill || rowCount < 0)
        return ListReportPrinting::Failed;
    const qreal width = printer->width();
    const qreal height = printer->height();
    // A document holds a few pages' rows; it grows while a page takes all of it.
    int batch = 256;
    PageDocument doc;
    const auto make = [&](int first) {
        return makePage(&doc, first, std::min(batch, rowCount - first), widest, fill, printer, width);
    };
    if (!make(0))
        return ListReportPrinting::Failed;

    const QFont font = doc.document->defaultFont();
    const QFontMetricsF metrics(font, printer);
    // The page number's line at the bottom, with a line's room above it.
    const qreal footer = metrics.lineSpacing() * 2;
    // On a page too small for that the number stands over the table.
    const qreal room = height - footer > 0 ? height - footer : height;
    // The headers head every page unless they would take half of it: then they stand on the
    // first page alone.
    const bool headed = rowCount > 0 && doc.meets.at(0) < room / 2;

    QPainter painter;
    if (!painter.begin(printer))
        return ListReportPrinting::Failed;
    painter.setFont(font);
    int page = 1;
    int row = 0;    // the next row to print
    qreal into = 0; // how much of it the pages before have taken (a row taller than a page)
    do {
        if (page > 1 && !printer->newPage()) {
            painter.end();
            return ListReportPrinting::Failed;
        }
        qreal top = 0;
        qreal space = 0;
        qreal from = 0;
        int last = row;
        for (;;) {
            if (row < rowCount && (row < doc.first || row >= doc.end) && !make(row)) {
                painter.end();
                return ListReportPrinting::Failed;
            }
            top = headed || page == 1 ? doc.meets.at(0) : 0;
            // Room for the rows, the foot kept free under them (unless the page is too small for it).
            space = room - top - (doc.foot < room - top ? doc.foot : 0);
            from = row < rowCount ? doc.above(row) + into : doc.tableBottom;
            last = row;
            // The last row's meet is the table's bottom: its foot comes with it.
            while (last < doc.end && doc.below(last) - from <= space + (last + 1 == rowCount ? doc.foot : 0))
                ++last;
            if (last < doc.end || doc.end >= rowCount)
                break;
            // The page would take every row the document holds from here: one that begins here,
            // longer when it began here already.
            if (doc.first == row)
                batch *= 2;
            if (!make(row)) {
                painter.end();
                return ListReportPrinting::Failed;
            }
        }
        if (top > 0)
            drawSlice(&painter, doc.document.get(), 0, doc.meets.at(0), 0, width);
        qreal to = from;
        if (last > row) {
            to = doc.below(last - 1);
            drawSlice(&painter, doc.document.get(), from, to, top, width);
            row = last;
            into = 0;
        } else if (row < rowCount) {
            // A row taller than a page: a page's worth of it here, the rest on the next pages.
            to = std::min(from + space, doc.below(row));
            drawSlice(&painter, doc.document.get(), from, to, top, width);
            if (to >= doc.below(row)) {
                ++row;
                into = 0;
            } else {
                into = to - doc.above(row);
            }
        }
        if (row < rowCount && doc.foot > 0)
            drawSlice(&painter, doc.document.get(), doc.footFrom, doc.tableBottom, top + (to - from), width);
        painter.drawText(QRectF(0, height - metrics.lineSpacing(), width, metrics.lineSpacing()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(page));
        ++page;
        if (goOn && !goOn(row)) {
            painter.end();
            return ListReportPrinting::Stopped;
        }
    } while (row < rowCount);
    painter.end();
    const auto *real = dynamic_cast<QPrinter *>(printer);
    return !real || real->printerState() != QPrinter::Error ? ListReportPrinting::Printed : ListReportPrinting::Failed;
}
