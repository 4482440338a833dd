/*
 * Fills a tree widget with records grouped by one field's value, under a single "All" item, and
 * counts the rows. barePass works on indexes into parallel lists of records, titles and sort keys,
 * so sorting moves only integers. itemRows counts the same rows from a finished tree, which allows
 * two rebuilds to be compared.
 */
#pragma once

// The least a category tree rebuild needs, which the tree's own rebuilds are set against.
#include "CDataFile.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QHash>
#include <QLocale>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace TreeBench {

using D = CDataFile;

// The least the tree needs: the visible records once, their titles sorted once, a hash
// from value to group, the items built and put into the tree.
inline int barePass(D &d, QTreeWidget *tree, int fieldIndex)
{
    tree->clear();
    const D::sheaderdata &h = d.doc.docHeader.at(fieldIndex);
    QCollator collator(QLocale::system().collation());
    QVector<D::slinedata *> visible;
    QVector<QString> titles;
    // Each title is collated once here; the sort then compares ready keys instead of collating
    // strings at every comparison.
    std::vector<QCollatorSortKey> keys;
    for (D::slinedata *r : qAsConst(d.doc.records)) {
        if (!d.passesCategorySelection(r))
            continue;
        visible << r;
        titles << r->fieldValueText(d.doc.titleField, &d);
        keys.push_back(collator.sortKey(titles.constLast()));
    }
    QVector<int> order(visible.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so records with equal titles keep their document order.
    std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[size_t(a)].compare(keys[size_t(b)]) < 0; });

    QHash<QString, QVector<int>> groups;
    // Walking the records in title order leaves each group sorted already.
    for (int i : qAsConst(order)) {
        if (h.type == D::FT_TAGS) {
            const QList<int> tags = visible.at(i)->intList(fieldIndex);
            // A record without tags still gets a row.
            if (tags.isEmpty())
                groups[QString("")] << i;
            for (int t : tags) {
                QVector<int> &g = groups[h.values.value(t)];
                // All tags of a record are handled in a row, so a look at the last entry finds a
                // repeat: tags 3, 3 give one row, tags 1, 4 one in each group.
                if (g.isEmpty() || g.constLast() != i)
                    g << i;
            }
        } else {
            groups[visible.at(i)->stringValue(fieldIndex, h.type)] << i;
        }
    }
    QStringList names = groups.keys();
    std::sort(names.begin(), names.end(), [&collator](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });

    auto *top = new QTreeWidgetItem(QStringList(QStringLiteral("All")));
    QList<QTreeWidgetItem *> groupItems;
    int rows = 0;
    for (const QString &name : qAsConst(names)) {
        const QVector<int> &members = groups[name];
        auto *g = new QTreeWidgetItem(QStringList{name + QStringLiteral(" (%1)").arg(members.size()), name, QString(), name});
        QList<QTreeWidgetItem *> children;
        children.reserve(members.size());
        for (int i : members)
            children << new QTreeWidgetItem(QStringList{titles.at(i), name, QString::number(visible.at(i)->id), name});
        g->addChildren(children);
        groupItems << g;
        // Counts rows, not records: one with two different tags adds two.
        rows += members.size();
    }
    top->addChildren(groupItems);
    top->setText(0, QStringLiteral("All (%1)").arg(rows));
    // The whole branch is built detached and inserted in one step.
    tree->addTopLevelItem(top);
    // Works only once the item belongs to a tree, hence after the insertion.
    top->setExpanded(true);
    return rows;
}

inline int itemRows(QTreeWidget *tree)
{
    int rows = 0;
    // An empty tree gives 0. Only the first top-level item is read, and its groups' children are
    // counted, not the groups.
    if (QTreeWidgetItem *top = tree->topLevelItem(0)) {
        for (int g = 0; g < top->childCount(); ++g)
            rows += top->child(g)->childCount();
    }
    return rows;
}

} // namespace TreeBench
