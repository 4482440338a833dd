#pragma once

#include <QImage>
#include <QItemDelegate>
#include <QList>

class CDataFile;
class CStorage;
class QTableWidget;

// Paints the grid's thumbnail column: the item's Icon images, else its cached thumbnails, else
// the document's placeholder picture, side by side in one strip scaled into the cell.
class iconDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    iconDelegate(CDataFile *document, QTableWidget *table, CStorage *storage, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setDocument(CDataFile *document) { m_document = document; }

    // The images side by side at their own sizes, vertically centred on the tallest, with one
    // transparent pixel between them, one before the first, two after the last and one above
    // and below.
    static QImage imageStrip(const QList<QImage> &images);

private:
    CDataFile *m_document = nullptr;
    QTableWidget *m_table = nullptr;
    CStorage *m_storage = nullptr;
};
