#pragma once

#include "GridReportColumns.h"

#include <QString>

class CDataFile;
class CStorage;
class QTableWidget;
class QTextDocument;

// The HTML text of the PDF list report: the item grid as one table, its visible columns in
// the order shown, one line per row handed in, and the stamps' small pictures in the
// thumbnail column. The pictures are handed to `document` as image resources; the text is
// what `document` is then given.
class ListReportHtml
{
public:
    // The pictures' box, in pixels; the tags ask for half of the scaled size.
    static constexpr int kPictureBox = 80;

    ListReportHtml(const QTableWidget *grid, const CDataFile *data, CStorage *storage, QTextDocument *document,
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

    // The document's default style sheet.
    static QString styleSheet();
    // The resource name of picture `position` of record `record`: "mydata://i<record>_<position>.jpg".
    // The separator keeps record 1's picture 10 apart from record 11's picture 0.
    static QString resourceName(int record, int position);
    // A grid text as a table cell: escaped, a black star written as the white one, nothing as
    // a non-breaking space.
    static QString cellText(const QString &text);

private:
    void writePictures(int record);

    const QTableWidget *m_grid;
    const CDataFile *m_data;
    CStorage *m_storage;
    QTextDocument *m_document;
    GridReportColumns m_columns;
    // Only an Icon field's column gets pictures.
    bool m_picturesInThumbnail = false;
    QString m_html;
};
