#pragma once

#include <QItemDelegate>

class CStorage;
class viewListItemWidget;

// Paints the card view's cells: every card through the one off-screen widget it owns.
class viewItemDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit viewItemDelegate(CStorage *store, QObject *parent = nullptr);
    ~viewItemDelegate() override;

    // A cell without a card record draws nothing; a selected card gets a grey veil.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The card's size at the shared scale times the interface scale; empty without a record.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    viewListItemWidget *widget; // owned
};
