#include "ListReportHtml.h"

#include "CDataFile.h"
#include "CStorage.h"
#include "GridRoles.h"
#include "HtmlText.h"

#include <QTableWidget>
#include <QTextDocument>
#include <QUrl>

namespace {

const QChar kListReportHtmlBlackStar(0x2605);

} // namespace

ListReportHtml::ListReportHtml(const QTableWidget *grid, const CDataFile *data, CStorage *storage,
                               QTextDocument *document, const GridReportColumns &columns)
    : m_grid(grid), m_data(data), m_storage(storage), m_document(document), m_columns(columns)
{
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
    if (escaped.contains(kListReportHtmlBlackStar))
        escaped.replace(kListReportHtmlBlackStar, QLatin1String("&#9734;"));
    return escaped;
}

void ListReportHtml::writeHead()
{
    m_html += QLatin1String("<head><style type=\"text/css\">\r\ntd {\r\npadding: 4px 4px 4px 4px; }\r\n"
                            "th {\r\npadding: 4px 4px 4px 4px; } </style>");
    m_html += QLatin1String(" </head> <body> <table rules=\"all\" border=\"1\"> <thead>");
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
}

void ListReportHtml::writeRow(int row, int record)
{
    m_html += QLatin1String("<tr>");
    for (int c : qAsConst(m_columns.shown)) {
        m_html += QLatin1String("<td>");
        const QTableWidgetItem *cell = m_grid->item(row, c);
        if (!cell) {
            m_html += QLatin1String("&nbsp;");
        } else if (c == m_columns.thumbnail) {
            if (m_picturesInThumbnail && m_data && record >= 0 && record < m_data->doc.records.size())
                writePictures(record);
        } else {
            m_html += cellText(cell->text());
        }
        m_html += QLatin1String("</td>");
    }
    m_html += QLatin1String("</tr>");
}

void ListReportHtml::writePictures(int record)
{
    if (!m_storage)
        return;
    const QList<QImage> pictures = m_storage->recordThumbnails(record);
    for (int i = 0; i < pictures.size(); ++i) {
        // A cache file that could not be read gives no picture, not an empty frame.
        if (pictures.at(i).isNull())
            continue;
        const QImage picture = pictures.at(i).scaled(kPictureBox, kPictureBox, Qt::KeepAspectRatio,
                                                     Qt::SmoothTransformation);
        const QString name = resourceName(record, i);
        if (m_document)
            m_document->addResource(QTextDocument::ImageResource, QUrl(name), picture);
        m_html += QStringLiteral("<img border=\"1\" width=\"%1\" height=\"%2\" src=\"%3\" />")
                      .arg(picture.width() / 2)
                      .arg(picture.height() / 2)
                      .arg(name);
    }
}

void ListReportHtml::writeEnd()
{
    m_html += QLatin1String("</tbody></table>");
}
