#pragma once

#include "CDataFile.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class AweasomeAction;
class AweasomePopupMenuColumnar;
class CAppSettings;
class CTreeWidget;
class QActionGroup;
class QPushButton;
class QToolButton;
class QTreeWidgetItem;

// The left-hand pane: the items of the collection grouped by the values of one Category,
// Fixed Category or Tags field. The field comes from a menu under the button at the top;
// a click on a group or an item sets the category selection the grid fill reads, and the
// groups the user opened stay open, by value, across rebuilds.
//
// Tree: one top item "All (n)", under it one group per value that has items, under each
// group one row per item. Columns: 0 the text shown, 1 and 3 the group's raw value ("" for
// Uncategorized), 2 the item id of an item row.
class CCategoryList : public QWidget
{
    Q_OBJECT

public:
    CCategoryList(CAppSettings *settings, QWidget *parent = nullptr);
    ~CCategoryList() override;

    // Keeps the document, rebuilds the field menu from its Category, Fixed Category and Tags
    // fields, chooses the previous entry again when it still has the same caption at the
    // same place (else the first), and rebuilds the tree.
    void buildCategoryMenu(CDataFile *document);

    // The records of `document` that pass its selection and filter, in document order, as the
    // grid's refill found them in `from` (the document's record list at that moment). The
    // tree's rebuilds take them instead of judging every record again, for as long as the
    // document's record list is still that very list: any change to it (a record added,
    // removed or moved) makes the next rebuild judge the records itself. Between two refills
    // the tree thus shows the records the grid shows.
    void setVisibleRecords(CDataFile *document, const QVector<CDataFile::slinedata *> &records,
                           const QList<CDataFile::slinedata *> &from);
    void forgetVisibleRecords();

    // The category selection: the document's index of the chosen field (-1 = none) and
    // the value of the clicked group ("" for Uncategorized).
    int selectedFieldIndex() const { return m_selectedFieldIndex; }
    QString selectedValue() const { return m_selectedValue; }
    // The chosen entry of the field menu (-1 = none) and the key of its field.
    int chosenMenuIndex() const { return m_chosenMenuIndex; }
    QString chosenKey() const { return m_chosenKey; }
    // The field menu's entries in menu order; one per category field of the document.
    const QList<AweasomeAction *> &fieldActions() const { return m_actions; }
    QStringList fieldCaptions() const { return m_captions; }
    QStringList fieldKeys() const { return m_keys; }
    // The item ids of every group shown, in tree order.
    const QVector<QVector<int>> &groupItemIds() const { return m_groupItemIds; }
    // A group's raw value to "expand" or "collapse".
    const QMap<QString, QString> &expandStates() const { return m_expandStates; }
    void clearExpandStates() { m_expandStates.clear(); }

    // An entry the field menu ends with, after a separator, at every rebuild; not owned.
    void setTrailingAction(AweasomeAction *action) { m_trailingAction = action; }

    CTreeWidget *tree = nullptr;
    QPushButton *m_pSortButton = nullptr;
    QToolButton *pExpand = nullptr;
    QToolButton *pCollapse = nullptr;
    AweasomePopupMenuColumnar *m_pPopupMenu = nullptr; // no parent; owned here

signals:
    void itemSelected(int id);
    void signalItemDoubleClicked();

public slots:
    void OnSort();
    void OnCatChange();
    void OnItemChanged(QTreeWidgetItem *item, int column);
    void OnItemChangedTreeWrapper(QTreeWidgetItem *item, int column);
    void slotCollapseAll();
    void slotExpandAll();
    void slotSaveExpandState(QTreeWidgetItem *item);
    void slotSaveExpandStateTreeWrapper(QTreeWidgetItem *item);
    void slotSaveCollapseState(QTreeWidgetItem *item);
    void slotSaveCollapseStateTreeWrapper(QTreeWidgetItem *item);
    void sizeUpdate();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // The document's index of the (menuIndex + 1)-th category field; -1 when there is none.
    int categoryFieldIndex(int menuIndex) const;
    // The records the tree shows: the refill's when they still hold, else judged here.
    QVector<CDataFile::slinedata *> visibleRecords() const;
    // Fills the tree below `top` for the field at fieldIndex; the number of item rows.
    int fillGroups(QTreeWidgetItem *top, int fieldIndex);
    // Makes the tree for the chosen field anew.
    void fillTree();
    // Shut in its splitter (or given no width), the tree is seen by no one.
    bool isShut() const;
    void fillTreeIfOpened();
    // Puts the records (with their titles) into title order, as the tree lists them.
    void sortByTitle(QVector<CDataFile::slinedata *> &records, QVector<QString> &titles);
    void connectExpandTracking(bool on);
    // Stores `state` under the item's raw value; the tree's own signals also give it the focus.
    void rememberGroupState(QTreeWidgetItem *item, const QString &state, bool focusTree);

    CAppSettings *settings = nullptr; // not owned
    CDataFile *m_document = nullptr;  // not owned
    QList<AweasomeAction *> m_actions;
    AweasomeAction *m_trailingAction = nullptr;
    AweasomeAction *m_trailingSeparator = nullptr; // owned
    QActionGroup *m_actionGroup = nullptr; // parent of the actions
    QStringList m_captions;
    QStringList m_keys;
    // What the menu's rows were made with, besides the captions.
    struct MenuMaking
    {
        double iconScale = 0.0;
        QFont font;
        AweasomeAction *trailing = nullptr;
        bool operator==(const MenuMaking &o) const
        {
            return iconScale == o.iconScale && font == o.font && trailing == o.trailing;
        }
    };
    MenuMaking m_menuMadeWith;
    int m_chosenMenuIndex = -1;
    QString m_chosenKey;
    QVector<QVector<int>> m_groupItemIds;
    int m_selectedFieldIndex = -1;
    QString m_selectedValue;
    QMap<QString, QString> m_expandStates;
    int m_rebuilds = 0; // OnCatChange runs, to tell whether a menu rebuild has rebuilt the tree
    bool m_treeStale = false; // the tree was left unmade while shut; made when it opens
    CDataFile *m_visibleDocument = nullptr; // not owned
    QVector<CDataFile::slinedata *> m_visibleRecords;
    // A copy of the record list they were taken from: while the document's list shares its
    // data with it, nothing was added, removed or moved since.
    QList<CDataFile::slinedata *> m_visibleFrom;

    // Every record of the document in title order, as the last rebuild that listed them all
    // sorted them: a search or a filter lists a part of them in the same order, and clearing
    // it lists them all again, without sorting a hundred thousand titles once more. Taken only
    // while the document's record list is the same (shared data, as above), the title field is
    // the same and each listed record's title is still the one sorted.
    struct TitleOrder
    {
        CDataFile *document = nullptr; // not owned
        QList<CDataFile::slinedata *> from;
        int titleField = -1;
        QVector<QString> titles;                   // by place in the order
        QHash<CDataFile::slinedata *, int> placeOf; // of each record
    };
    TitleOrder m_titleOrder;
};
