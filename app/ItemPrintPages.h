#pragma once

#include <QList>
#include <QString>

#include <functional>

class CDataFile;
class QIODevice;
class CItemPreview;

// The text that item printing and the full report hand to the web browser: the items' preview
// pages one after another in one HTML text, each starting a sheet of its own, made to print
// itself once the browser has loaded it.
namespace ItemPrintPages {

// Goes before every page but the first.
extern const QLatin1String pageBreak;
// Every preview page carries it in its head; a full report keeps only the last page's.
extern const QLatin1String viewportTag;
// Every "<body" becomes this (with its trailing blank): the browser prints the page 300 ms
// after loading it.
extern const QLatin1String printScript;
// The print script's handler, as its onload attribute holds it.
extern const QLatin1String printHandler;
// Every "</head>" becomes this: the browser adds no page margins of its own.
extern const QLatin1String pageMarginRule;

// Appends `page` to `text`, with the page break first when `text` holds anything. Without
// `keepViewport` the page goes in without its viewport tags.
void appendPage(QString &text, const QString &page, bool keepViewport);

// The pages of `records` (positions in the document's record list, all valid) as the preview
// renders them for printing: full-size pictures, rating stars as a character reference, no
// search highlighting, the page's own height. `fullReport` keeps the viewport tag of the last
// page only. `afterPage` (when set) runs after each page with the index of that record.
QString itemPagesText(CItemPreview *preview, CDataFile *document, const QList<int> &records, bool fullReport,
                      const std::function<void(int)> &afterPage = {});

// Puts the print script into every body start tag and the margin rule into every head end
// tag, both matched case-sensitively.
void makePrintable(QString &text);

// What is written to the page file for `text` (made printable): the page opens in the user's
// browser, where nothing of the program guards it, so it carries the content rules of a page
// for any browser from its first byte: no script of a downloaded layout runs, nothing is sent
// anywhere and no refresh moves it; the print script alone still runs.
QString pageFileText(const QString &text);

// Writes into `out` what pageFileText gives for the text of itemPagesText made printable, as
// UTF-8, one page at a time: the whole text is never held, so its size is bounded by the disk
// alone. `afterPage` (when set) runs after each page is written with the index of that record;
// false from it ends the writing there. True when every page went out whole.
bool writePageFile(QIODevice *out, CItemPreview *preview, CDataFile *document, const QList<int> &records,
                   bool fullReport, const std::function<bool(int)> &afterPage = {});

} // namespace ItemPrintPages
