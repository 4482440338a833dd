#pragma once

#include <QAbstractListModel>
#include <QList>

struct viewListItemData;

// The card view's list: one card record per row, in display order. The records belong to the
// card view. A list that changes while a view shows it goes through `setItems`, so the view
// never asks for a row the list no longer has.
class viewListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit viewListModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    // The record pointer under the display role for a row of the list; nothing otherwise.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces the list inside one model reset.
    void setItems(const QList<viewListItemData *> &records);

    QList<viewListItemData *> items; // not owned
};
