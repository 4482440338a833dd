#pragma once

#include <QString>
#include <QTableWidgetItem>

class CDataFile;

// A grid cell bound to the open document. Besides its display text it keeps the text the
// grid's cell delegate looks for search hits in: the display text itself, or its folded
// form while the document searches without regard to look-alike letters.
class CTableWidgetItem : public QTableWidgetItem
{
public:
    CTableWidgetItem(CDataFile *document, int type = Type);
    CTableWidgetItem(CDataFile *document, const QString &text, int type = Type);

    // The one way the grid's texts are set: keeps the search text in step.
    void setItemText(const QString &text);
    void updateSearchText(const QString &text);
    // The same, with the document's folding already looked up by the caller: a fill asks
    // once for hundreds of thousands of cells.
    void updateSearchText(const QString &text, bool foldingApplies);

    // Folds the kept text first when the document switched folding on since it was set.
    // Once folded it stays folded until the text is set again.
    QString searchText();
    bool isSearchTextFolded() const { return m_folded; }

    CDataFile *datafile = nullptr; // not owned; the cell delegate sets it again on every paint

private:
    QString m_searchText;
    bool m_folded = false;
};
