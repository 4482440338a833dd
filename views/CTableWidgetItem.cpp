#include "CTableWidgetItem.h"

#include "CDataFile.h"
#include "SearchFolding.h"
#include "ViewsLogging.h"

CTableWidgetItem::CTableWidgetItem(CDataFile *document, int type) : QTableWidgetItem(type), datafile(document)
{
    // A new item has no text yet.
    updateSearchText(QString());
}

CTableWidgetItem::CTableWidgetItem(CDataFile *document, const QString &text, int type)
    : QTableWidgetItem(text, type), datafile(document)
{
    updateSearchText(text);
}

void CTableWidgetItem::setItemText(const QString &text)
{
    setText(text);
    updateSearchText(text);
}

void CTableWidgetItem::updateSearchText(const QString &text)
{
    m_searchText = text;
    if (!datafile) {
        m_folded = false;
        qCDebug(ztViews) << "CTableWidgetItem::datafile == NULL";
        return;
    }
    // An empty text folds to itself; most new cells start empty, and the document's
    // settings need not be looked up for them.
    m_folded = !text.isEmpty() && datafile->searchFoldingApplies();
    if (m_folded)
        foldSearchText(m_searchText);
}

void CTableWidgetItem::updateSearchText(const QString &text, bool foldingApplies)
{
    if (!datafile) {
        updateSearchText(text);
        return;
    }
    m_searchText = text;
    m_folded = !text.isEmpty() && foldingApplies;
    if (m_folded)
        foldSearchText(m_searchText);
}

QString CTableWidgetItem::searchText()
{
    if (!m_folded && datafile && datafile->searchFoldingApplies()) {
        foldSearchText(m_searchText);
        m_folded = true;
    }
    return m_searchText;
}
