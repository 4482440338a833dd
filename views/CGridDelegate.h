#pragma once

#include "CDataFile.h"

#include <QFontMetrics>
#include <QItemDelegate>

class QTableWidget;

// Paints every cell of the item grid as word-wrapped rich text in the cell font at the
// interface scale: as many whole lines as the row height holds and one last line elided, with the hits of the current search marked in
// the columns the search covers. Nothing is cached between paints.
class CGridDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    // `searchParameters` is the controller's fast-search condition: its field index and, in
    // extraTexts, the keys of the searched fields. Read only; none of the pointers is owned.
    CGridDelegate(CDataFile *document, QTableWidget *table, const CDataFile::sFormulaElement *searchParameters,
                  QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setDocument(CDataFile *document) { m_document = document; }

    // `text` laid out in `font` at `lineWidth`: the lines that fit in `heightLimit` (by the
    // line spacing of `metrics`, or the font's unrounded one when that is higher) whole, the first one that leaves no room for another with
    // the rest of the text elided after it. *cut receives where that last line starts, or -1
    // when the whole text fits.
    static QString fittedText(const QString &text, const QFont &font, const QFontMetrics &metrics, int lineWidth,
                              int heightLimit, int *cut = nullptr);

    // The font a cell's text is drawn in: `base` at the program's 12 pixels times the interface
    // scale.
    static QFont cellFont(QFont base, double uiScale);
    // The lowest row that shows one whole line of text in the cell font of `base` at `uiScale`:
    // the font's line spacing and the margins around the text.
    static int oneLineRowHeight(const QFont &base, double uiScale);

    // The fill of a selected row, and a colour as the document's colour scheme shows it
    // (unchanged without settings or style); the thumbnail column paints the same way.
    static const QColor selectedFill;
    static QColor schemeTinted(const CDataFile *document, const QColor &colour);

    // The colour of the search hits.
    static const QString hitColor;

private:
    bool isSearchedColumn(const QString &key) const;

    CDataFile *m_document = nullptr;
    QTableWidget *m_table = nullptr;
    const CDataFile::sFormulaElement *m_search = nullptr;
};
