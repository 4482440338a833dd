/*
 * Builds a table of the grid's chosen columns as one growing HTML text and remembers where each
 * row starts, so that rows can later be cut out of it. The calls must come in order: writeHead,
 * writeHeaderRow, writeRow for each row, writeEnd. While rows are written, the widths of their
 * cells are measured, and widestRows names the rows that came out widest. fillPage joins the
 * stored head with the rows asked for and loads their pictures again from the storage, since the
 * text holds only the pictures' addresses.
 */
#include "ListReportHtml.h"

#include "CDataFile.h"
#include "CStorage.h"
#include "GridRoles.h"
#include "HtmlText.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTableWidget>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>

namespace {

const QChar kListReportHtmlBlackStar(0x2605);
// writeHead must write this tag exactly as it stands here, because fillPage finds it by its text
// to swap in the full-width one.
const QLatin1String kTableTag("<table rules=\"all\" border=\"1\">");
const QLatin1String kPageTableTag("<table rules=\"all\" border=\"1\" width=\"100%\">");

} // namespace

// m_widest gets one entry per shown column, so it is indexed by the position in `shown`, not by
// the grid's column number.
ListReportHtml::ListReportHtml(const QTableWidget *grid, const CDataFile *data, CStorage *storage,
                               const GridReportColumns &columns)
    : m_grid(grid), m_data(data), m_storage(storage), m_columns(columns), m_widest(columns.shown.size()),
      m_font(QGuiApplication::font())
{
    // The size the style sheet gives every cell.
    m_font.setPointSizeF(8);
    // Pictures are written only when the thumbnail column's header names a valid field of type
    // FT_ICON. A missing header item or a field index that is no number leaves them out.
    if (m_grid && m_data && m_columns.thumbnail >= 0) {
        const QTableWidgetItem *header = m_grid->horizontalHeaderItem(m_columns.thumbnail);
        bool isNumber = false;
        const int field = header ? header->data(GridRoles::FieldIndex).toInt(&isNumber) : -1;
        const auto &fields = m_data->doc.docHeader;
        m_picturesInThumbnail =
            isNumber && field >= 0 && field < fields.size() && fields.at(field).type == CDataFile::FT_ICON;
    }
}

QString ListReportHtml::styleSheet()
{
    return QStringLiteral("* {font-size: 8pt; } td {\r\npadding: 4px 4px 4px 4px; }\r\n"
                          "th {\r\npadding: 4px 4px 4px 4px; } ");
}

QString ListReportHtml::resourceName(int record, int position)
{
    return QStringLiteral("mydata://i%1_%2.jpg").arg(record).arg(position);
}

QString ListReportHtml::cellText(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("&nbsp;");
    QString escaped = escapeHtmlText(text);
    // The star is replaced after the escaping, so that the ampersand of its reference is not
    // escaped in turn.
    if (escaped.contains(kListReportHtmlBlackStar))
        escaped.replace(kListReportHtmlBlackStar, QLatin1String("&#9734;"));
    return escaped;
}

void ListReportHtml::writeHead()
{
    m_html += QLatin1String("<head><style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\n"
                            "th {\r\npadding: 4px 4px 4px 4px; } </style>");
    m_html += QLatin1String(" </head> <body> ") + kTableTag + QLatin1String(" <thead>");
}

void ListReportHtml::writeHeaderRow()
{
    m_html += QLatin1String("<tr>");
    for (int c : qAsConst(m_columns.shown)) {
        m_html += QLatin1String("<th>");
        if (const QTableWidgetItem *header = m_grid->horizontalHeaderItem(c))
            m_html += escapeHtmlText(header->text());
        m_html += QLatin1String("</th>");
    }
    m_html += QLatin1String("</tr></thead><tbody>");
    // Everything up to here, the opened table body included, is repeated at the top of each page
    // by fillPage.
    m_headEnd = m_html.size();
}

void ListReportHtml::writeRow(int row, int record)
{
    const bool pictures = m_picturesInThumbnail && m_data && record >= 0 && record < m_data->doc.records.size();
    // The row's start is noted before anything of it is written: measure takes the last entry as
    // the current row. Rows are known from here on by this order of writing, not by `row`, the
    // grid's number.
    m_rowStarts << m_html.size();
    m_rowRecords << (pictures ? record : -1);
    m_html += QLatin1String("<tr>");
    for (int i = 0; i < m_columns.shown.size(); ++i) {
        const int c = m_columns.shown.at(i);
        m_html += QLatin1String("<td>");
        const QTableWidgetItem *cell = m_grid->item(row, c);
        if (!cell) {
            m_html += QLatin1String("&nbsp;");
        } else if (c == m_columns.thumbnail) {
            if (pictures) {
                qreal width = 0;
                writePictures(record, &width);
                // Pictures side by side may go on separate lines, but none is narrower than itself.
                measure(i, width, width);
            }
        } else {
            const QString text = cell->text();
            m_html += cellText(text);
            qreal whole = 0;
            qreal longest = 0;
            int spaces = 0;
            for (const QStringRef &word : text.splitRef(QLatin1Char(' '))) {
                const qreal w = wordWidth(word.toString());
                whole += w;
                longest = std::max(longest, w);
                ++spaces;
            }
            // The split keeps empty parts, so n parts stand for n - 1 blanks: "a  b" gives three
            // parts, one of them empty, and two blanks. An empty text gives one part and no blank.
            whole += (spaces - 1) * wordWidth(QStringLiteral(" "));
            measure(i, whole, longest);
        }
        m_html += QLatin1String("</td>");
    }
    m_html += QLatin1String("</tr>");
}

qreal ListReportHtml::wordWidth(const QString &word)
{
    auto it = m_wordWidths.constFind(word);
    if (it != m_wordWidths.constEnd())
        return *it;
    const qreal width = QFontMetricsF(m_font).horizontalAdvance(word);
    // Words repeat from row to row; a text of its own in every row (a number) need not stay.
    if (m_wordWidths.size() < 200000)
        m_wordWidths.insert(word, width);
    return width;
}

// Of rows equally wide the first is kept, as only a greater width replaces the entry.
void ListReportHtml::measure(int column, qreal whole, qreal longestWord)
{
    Widest &w = m_widest[column];
    const int row = m_rowStarts.size() - 1;
    if (whole > w.whole) {
        w.whole = whole;
        w.wholeRow = row;
    }
    if (longestWord > w.word) {
        w.word = longestWord;
        w.wordRow = row;
    }
}

// Gives at most two rows per column, the one with the widest content and the one with the widest
// unbreakable piece, each row once and in ascending order.
QVector<int> ListReportHtml::widestRows() const
{
    QVector<int> rows;
    for (const Widest &w : m_widest) {
        for (int row : {w.wholeRow, w.wordRow}) {
            if (row >= 0 && !rows.contains(row))
                rows << row;
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// `rows` are numbers in the order of writing; those out of range are skipped. A row ends where the
// next one starts: with starts at 500 and 720 and the body ending at 900, row 1 is the 180
// characters from 720.
void ListReportHtml::fillPage(QTextDocument *document, const QVector<int> &rows) const
{
    const int bodyEnd = m_bodyEnd > 0 ? m_bodyEnd : m_html.size();
    // A page's table takes the page's whole width from the start, so that the document is laid
    // out once, as its text is set.
    QString text = m_html.left(m_headEnd);
    text.replace(kTableTag, kPageTableTag);
    for (int row : rows) {
        if (row < 0 || row >= m_rowStarts.size())
            continue;
        const int from = m_rowStarts.at(row);
        const int to = row + 1 < m_rowStarts.size() ? m_rowStarts.at(row + 1) : bodyEnd;
        text += m_html.midRef(from, to - from);
        const int record = m_rowRecords.at(row);
        if (record < 0)
            continue;
        const QList<QImage> pictures = scaledPictures(record);
        for (int i = 0; i < pictures.size(); ++i) {
            if (!pictures.at(i).isNull())
                document->addResource(QTextDocument::ImageResource, QUrl(resourceName(record, i)), pictures.at(i));
        }
    }
    text += QLatin1String("</tbody></table>");
    // A default style sheet acts only on HTML set after it, so it has to come before setHtml.
    document->setDefaultStyleSheet(styleSheet());
    document->setHtml(text);
}

// Null pictures stay in the list, because dropping one would shift the positions that resourceName
// builds the addresses from.
QList<QImage> ListReportHtml::scaledPictures(int record) const
{
    QList<QImage> pictures = m_storage ? m_storage->recordThumbnails(record) : QList<QImage>();
    for (QImage &picture : pictures) {
        // A cache file that could not be read gives no picture, not an empty frame.
        if (!picture.isNull())
            picture = picture.scaled(kPictureBox, kPictureBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return pictures;
}

// Each picture is shown at half its pixel size: one scaled to 80 x 60 is written as 40 x 30 and
// adds 42 to `width`.
void ListReportHtml::writePictures(int record, qreal *width)
{
    const QList<QImage> pictures = scaledPictures(record);
    for (int i = 0; i < pictures.size(); ++i) {
        const QImage &picture = pictures.at(i);
        if (picture.isNull())
            continue;
        m_html += QStringLiteral("<img border=\"1\" width=\"%1\" height=\"%2\" src=\"%3\" />")
                      .arg(picture.width() / 2)
                      .arg(picture.height() / 2)
                      .arg(resourceName(record, i));
        *width += picture.width() / 2 + 2;
    }
}

void ListReportHtml::writeEnd()
{
    // Taken before the closing tags, so that the last row cut out by fillPage does not bring them
    // along; fillPage adds its own.
    m_bodyEnd = m_html.size();
    m_html += QLatin1String("</tbody></table>");
}
