/*
 * Serves a flat list of card record pointers to the view, one per row. `setItems` swaps the list
 * between the start and end of a model reset, which makes attached views discard their old indexes
 * and read the rows afresh.
 */
#include "viewListModel.h"

#include "viewListItemData.h"

viewListModel::viewListModel(QObject *parent) : QAbstractListModel(parent)
{}

int viewListModel::rowCount(const QModelIndex &) const
{
    return items.size();
}

QVariant viewListModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= items.size())
        return QVariant();
    return QVariant::fromValue(items.at(index.row()));
}

Qt::ItemFlags viewListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractListModel::flags(index) | Qt::ItemIsEnabled;
}

void viewListModel::setItems(const QList<viewListItemData *> &records)
{
    beginResetModel();
    items = records;
    endResetModel();
}
