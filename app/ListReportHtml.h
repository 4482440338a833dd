#pragma once

#include "GridReportColumns.h"

#include <QFont>
#include <QHash>
#include <QString>
#include <QVector>

class CDataFile;
class CStorage;
class QTableWidget;
class QTextDocument;

// The HTML text of the PDF list report: the item grid as one table, its visible columns in
// the order shown, one line per row handed in, and the stamps' small pictures in the
// thumbnail column. The whole text is kept, and each row's place in it, so that a page's
// document can be made of the head and a few rows; the pictures are handed to a page's
// document only when it is made, so that they are never all held at once.
class ListReportHtml
{
public:
    // The pictures' box, in pixels; the tags ask for half of the scaled size.
    static constexpr int kPictureBox = 80;

    ListReportHtml(const QTableWidget *grid, const CDataFile *data, CStorage *storage,
                   const GridReportColumns &columns);

    // The head of the page and the start of the table.
    void writeHead();
    // The line of column headers.
    void writeHeaderRow();
    // Grid row `row`; `record` is its record's position in the record list, -1 when it names
    // none (its thumbnail cell stays empty, its other cells still show the grid's texts).
    void writeRow(int row, int record);
    // The end of the table; no closing body or html.
    void writeEnd();

    const QString &html() const { return m_html; }

    // The rows written so far.
    int rowCount() const { return m_rowStarts.size(); }
    // The table with the line of headers and the rows `rows` (positions in the order written),
    // the rows' pictures handed to `document` and the text set into it.
    void fillPage(QTextDocument *document, const QVector<int> &rows) const;
    // The rows that hold, per column, the widest text and the longest word: laid out with any
    // other rows they give the table the columns of the whole table.
    QVector<int> widestRows() const;

    // The document's default style sheet.
    static QString styleSheet();
    // The resource name of picture `position` of record `record`: "mydata://i<record>_<position>.jpg".
    // The separator keeps record 1's picture 10 apart from record 11's picture 0.
    static QString resourceName(int record, int position);
    // A grid text as a table cell: escaped, a black star written as the white one, nothing as
    // a non-breaking space.
    static QString cellText(const QString &text);

private:
    // The record's pictures as they go in the table.
    QList<QImage> scaledPictures(int record) const;
    void writePictures(int record, qreal *width);
    void measure(int column, qreal whole, qreal longestWord);
    qreal wordWidth(const QString &word);

    const QTableWidget *m_grid;
    const CDataFile *m_data;
    CStorage *m_storage;
    GridReportColumns m_columns;
    // Only an Icon field's column gets pictures.
    bool m_picturesInThumbnail = false;
    QString m_html;
    // Where the line of headers ends and where each row begins, in m_html.
    int m_headEnd = 0;
    int m_bodyEnd = 0;
    QVector<int> m_rowStarts;
    // The record of each row; -1 where its pictures are not printed.
    QVector<int> m_rowRecords;

    // Per shown column, the widest text and the longest word seen, with their rows. Widths are
    // measured on the screen: they only pick the rows, the page's own layout does the rest.
    struct Widest
    {
        qreal whole = -1;
        int wholeRow = -1;
        qreal word = -1;
        int wordRow = -1;
    };
    QVector<Widest> m_widest;
    QFont m_font;
    QHash<QString, qreal> m_wordWidths;
};
