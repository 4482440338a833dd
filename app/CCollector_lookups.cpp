// Look-ups of the selected items on outside sites: each builds a search address from an item's
// texts and hands it to the browser; nothing is fetched by the program itself.
#include "CCollector.h"

#include "CAppSettings.h"
#include "CDataGrid.h"
#include "CListWidget.h"
#include "LookUpRandom.h"
#include "RowSelection.h"
#include "UrlOpener.h"

#include <QRandomGenerator>

using D = CDataFile;

namespace {

QRandomGenerator *lookUpRandom = nullptr;

// A look-up opens at most this many pages at once.
const int kMaxPages = 10;

// A word goes into the address as data: whatever it holds, it stays one search word.
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QStringList words(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

QRandomGenerator *installLookUpRandom(QRandomGenerator *generator)
{
    QRandomGenerator *previous = lookUpRandom;
    lookUpRandom = generator;
    return previous;
}

bool CCollector::lookUpTexts(int row, QString *search, QString *category) const
{
    const int position = recordOfGridRow(row);
    if (position < 0)
        return false;
    QString searchKey = QStringLiteral("id");
    if (datafile->headerIndexByKey(searchKey) < 0)
        searchKey = QStringLiteral("title");
    if (datafile->headerIndexByKey(searchKey) < 0)
        return false;
    const D::slinedata *record = doc->records.at(position);
    // Only a String field is read by its key: a field of another type under that key (the
    // stamp template's "cat" is a category) gives no text, never the next String field's.
    const auto text = [&](const QString &key) {
        const int field = datafile->headerIndexByKey(key);
        if (field < 0 || doc->docHeader.at(field).type != D::FT_STRING)
            return QString();
        return record->stringValue(field, D::FT_STRING, key);
    };
    *search = text(searchKey);
    *category = text(QStringLiteral("cat"));
    return true;
}

void CCollector::OnLookSW()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    QString search;
    QString category;
    if (!grid || !datafile || !lookUpTexts(grid->currentRow(), &search, &category))
        return;
    const QStringList searchWords = words(search);
    if (searchWords.isEmpty())
        return;
    QString address = settings->address(QLatin1String(CAppSettings::kBidStartAddress))
        + QStringLiteral("/search_results.php?keywords=") + encoded(searchWords.first());
    for (int i = 1; i < searchWords.size(); ++i)
        address += QLatin1Char('+') + encoded(searchWords.at(i));
    for (const QString &word : words(category))
        address += QLatin1Char('+') + encoded(word);
    address += QStringLiteral("&category=1&advsrc=&submitsearch=");
    UrlOpener::openForUser(QUrl::fromEncoded(address.toUtf8()), settings, this);
}

void CCollector::OnLookEBay(QString domen)
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile)
        return;
    int pages = 0;
    for (int row : selectedGridRows(grid)) {
        if (pages == kMaxPages)
            return;
        QString search;
        QString category;
        if (!lookUpTexts(row, &search, &category))
            return;
        const QStringList searchWords = words(search);
        if (searchWords.isEmpty())
            return;
        QString address = domen + QStringLiteral("stamps");
        for (const QString &word : searchWords)
            address += QLatin1Char('+') + encoded(word);
        for (const QString &word : words(category))
            address += QLatin1Char('+') + encoded(word);
        QRandomGenerator *random = lookUpRandom ? lookUpRandom : QRandomGenerator::global();
        const int r1 = int(random->bounded(9999));
        const int r2 = int(random->bounded(999));
        const int r3 = int(random->bounded(9999));
        address += QStringLiteral("&_sacat=See-All-Categories&_trksid=p%1.c0.m%2.l%3").arg(r3).arg(r2).arg(r1);
        // The first page that nothing opens is told of; the rest would fail alike.
        if (!UrlOpener::openForUser(QUrl::fromEncoded(address.toUtf8()), settings, this))
            return;
        ++pages;
    }
}

void CCollector::OnLookEBayCom()
{
    OnLookEBay(settings->address(QLatin1String(CAppSettings::kEBayComAddress)));
}

void CCollector::OnLookEBayCoUk()
{
    OnLookEBay(settings->address(QLatin1String(CAppSettings::kEBayCoUkAddress)));
}

void CCollector::OnLookEBayFr()
{
    OnLookEBay(settings->address(QLatin1String(CAppSettings::kEBayFrAddress)));
}

void CCollector::OnLookEBayDe()
{
    OnLookEBay(settings->address(QLatin1String(CAppSettings::kEBayDeAddress)));
}

void CCollector::OnLookEBayEs()
{
    OnLookEBay(settings->address(QLatin1String(CAppSettings::kEBayEsAddress)));
}

void CCollector::OnLookEBayIt()
{
    OnLookEBay(settings->address(QLatin1String(CAppSettings::kEBayItAddress)));
}

void CCollector::OnLookDelcampe()
{
    CDataGrid *grid = listWidget ? listWidget->dataGrid : nullptr;
    if (!grid || !datafile)
        return;
    const QString site = settings->address(QLatin1String(CAppSettings::kDelcampeAddress));
    int pages = 0;
    for (int row : selectedGridRows(grid)) {
        if (pages == kMaxPages)
            return;
        QString search;
        QString category;
        if (!lookUpTexts(row, &search, &category))
            return;
        // Spaces become "+" one for one: runs of spaces stay runs of "+".
        const auto plusForSpace = [](const QString &text) {
            QStringList parts = text.split(QLatin1Char(' '));
            for (QString &part : parts)
                part = encoded(part);
            return parts.join(QLatin1Char('+'));
        };
        QString address = site + QStringLiteral("/items?searchString=") + plusForSpace(search);
        if (!category.isEmpty())
            address += QLatin1Char('+') + plusForSpace(category);
        if (!UrlOpener::openForUser(QUrl::fromEncoded(address.toUtf8()), settings, this))
            return;
        ++pages;
    }
}
