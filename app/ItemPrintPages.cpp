#include "ItemPrintPages.h"

#include "CDataFile.h"
#include "CItemPreview.h"
#include "LocalContentPolicy.h"

#include <QIODevice>

namespace ItemPrintPages {

const QLatin1String pageBreak("</div><div style=\"page-break-before:always; \"></div>");
const QLatin1String viewportTag(
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0; maximum-scale=4.0;\">");
// The handler stands in the script text and, alone, in the page's content rules.
#define ZT_PRINT_HANDLER " setTimeout( function() { window.print(); }, 300);"
const QLatin1String printHandler(ZT_PRINT_HANDLER);
const QLatin1String printScript("<body onload=\"" ZT_PRINT_HANDLER "\" ");
#undef ZT_PRINT_HANDLER
const QLatin1String pageMarginRule("<style type=\"text/css\">@page {margin: 0mm;}</style></head>");

void appendPage(QString &text, const QString &page, bool keepViewport)
{
    if (!text.isEmpty())
        text += pageBreak;
    if (keepViewport || !page.contains(viewportTag)) {
        text += page;
        return;
    }
    // Only the new page is searched: the text before it lost its tags as it was appended, so
    // the whole report is built in time linear in its length.
    QString stripped = page;
    stripped.remove(viewportTag);
    text += stripped;
}

QString itemPagesText(CItemPreview *preview, CDataFile *document, const QList<int> &records, bool fullReport,
                      const std::function<void(int)> &afterPage)
{
    QString text;
    QString page;
    for (int i = 0; i < records.size(); ++i) {
        page.clear();
        preview->genItemHTML(page, document, document->doc.records.at(records.at(i)), true, true, false, false);
        const bool last = i == records.size() - 1;
        appendPage(text, page, !fullReport || last);
        if (afterPage)
            afterPage(i);
    }
    return text;
}

void makePrintable(QString &text)
{
    text.replace(QLatin1String("<body"), printScript, Qt::CaseSensitive);
    text.replace(QLatin1String("</head>"), pageMarginRule, Qt::CaseSensitive);
}

QString pageFileText(const QString &text)
{
    return LocalContentPolicy::withStaticContentPolicy(text, {printHandler});
}

bool writePageFile(QIODevice *out, CItemPreview *preview, CDataFile *document, const QList<int> &records,
                   bool fullReport, const std::function<bool(int)> &afterPage)
{
    const auto put = [out](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        return out->write(bytes) == bytes.size();
    };
    // Each part is one page with the break before it: the printable and the content rules act
    // within tags, and no tag spans two parts. The rules go before the first page that holds
    // anything; the break goes before a page only when the text before it holds anything.
    bool started = false;
    QString page;
    QString part;
    for (int i = 0; i < records.size(); ++i) {
        page.clear();
        preview->genItemHTML(page, document, document->doc.records.at(records.at(i)), true, true, false, false);
        if (!page.isEmpty()) {
            part.clear();
            if (started)
                part = pageBreak;
            part += page;
            if (fullReport && i != records.size() - 1)
                part.remove(viewportTag);
            makePrintable(part);
            if (!put(started ? LocalContentPolicy::staticContentPart(part) : pageFileText(part)))
                return false;
            started = true;
        }
        if (afterPage && !afterPage(i))
            return false;
    }
    return started || put(pageFileText(QString()));
}

} // namespace ItemPrintPages
