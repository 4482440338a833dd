#pragma once

#include "CDataFile.h"

#include <QWidget>

class AweasomeCheckBox;
class AweasomeComboBox;
class AweasomeListWidget;
class AweasomeTreeWidget;
class CAppSettings;
class QLineEdit;
class QPushButton;
class QTreeWidgetItem;

// The "Filter Editor" body. The list shows "None", "Search" and the document's named filters,
// so row r is filter id r; the tree shows the conditions of the named filter chosen there, one
// top-level item per condition, its position in the item's data. Every button changes the
// document at once; closing only leaves a row chosen, which the opener reads from filterList.
class CDataFilterDlg : public QWidget
{
    Q_OBJECT
public:
    CDataFilterDlg(CDataFile *document, CAppSettings *settings, QWidget *parent);

    // The tree line of a condition: the logic label unless it is the first one, then the
    // quoted caption, the comparison label and the quoted value.
    static QString conditionText(const CDataFile *document, const CDataFile::sFormulaElement &condition, bool first);

    AweasomeTreeWidget *conditionTree = nullptr;
    AweasomeListWidget *filterList = nullptr;
    QPushButton *newButton = nullptr;
    QPushButton *deleteFilterButton = nullptr;
    QPushButton *renameButton = nullptr;
    QPushButton *deleteConditionButton = nullptr;
    AweasomeComboBox *logicCombo = nullptr;
    AweasomeComboBox *fieldCombo = nullptr;
    AweasomeComboBox *compareCombo = nullptr;
    QLineEdit *valueEdit = nullptr;
    AweasomeCheckBox *caseCheck = nullptr;
    QPushButton *applyButton = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *doneButton = nullptr;

public slots:
    void OnExit();
    void OnItemChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous);
    void OnFilterItemChanged();
    void OnNew();
    void OnRenameFolter();
    void OnDelete();
    void OnAddElem();
    void OnAddGroup();
    void OnDelElem();
    void OnUpdateElem();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The named filter the list's row shows; null on "None", "Search" or no row.
    CDataFile::sFilter *chosenFilter() const;
    // The position of the current tree item's condition in `filter`; -1 when none is current
    // or it points outside the filter.
    int currentCondition(const CDataFile::sFilter *filter) const;
    void fillFilterList(int currentRow);
    void fillTree();
    void updateButtons();
    void placeDoneButton();
    CDataFile::sFormulaElement conditionFromEditor() const;

    CDataFile *document = nullptr;    // not owned
    CAppSettings *settings = nullptr; // not owned
    // The logic box shows only the four join codes. A condition can hold another one (6, which
    // inverts a filter's first condition), and Apply must not overwrite it unless the user
    // picked a logic himself after the condition was loaded.
    bool m_logicChosen = false;
    bool m_loadingCondition = false;
};
