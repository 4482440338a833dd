#pragma once

#include "CDataFile.h"

#include <QList>
#include <QVector>
#include <QWidget>

#include <memory>
#include <vector>

class AweasomePushButton;
class ButtonsWgt;
class CAppSettings;
class CheckBoxCEListWidget;
class QLabel;

// The entry form's editor of a Tags field: one check box per value of the field, and under
// the list a strip of small buttons (Select All, Select None, the hidden Add, Manager). In a
// mass edit it carries the marker "isMassEdit" ("true" untouched, "true|edited" changed).
// The template editor shows one as a sample, with field index -1 and no reset flag.
class CCategoryManager : public QWidget
{
    Q_OBJECT
public:
    // `resetFlag` is the entry form's flag that is true while Control is held; without one the
    // widget keeps its own, always false.
    CCategoryManager(bool *resetFlag, CDataFile *document, CAppSettings *settings, int fieldIndex,
                     QWidget *parent, double scale);
    ~CCategoryManager() override;

    // Refills the list: one row per name, ticked when its index is in `checkedIndexes`. With
    // `rowWidgetsOnly` false the texts carry seven trailing blanks, as the entry form shows them.
    void setCategories(const QStringList &names, const QList<int> &checkedIndexes, bool rowWidgetsOnly);
    // Rebuilds `checked` from the list's ticks, in row order.
    void collectChecked();
    void clearChecks();

    int fieldIndex() const { return m_fieldIndex; }
    CheckBoxCEListWidget *checkList() const { return list; }
    AweasomePushButton *selectAllButton() const { return m_selectAllButton; }
    AweasomePushButton *selectNoneButton() const { return m_selectNoneButton; }
    AweasomePushButton *addButton() const { return m_addButton; }
    AweasomePushButton *managerButton() const { return m_managerButton; }
    QLabel *separatorLabel() const { return separator; }
    const QList<ButtonsWgt *> &buttonEntries() const { return buttons; }

    // The item being edited; set directly by the entry form. Null until then.
    CDataFile::slinedata *record = nullptr;
    // The ticked rows as last collected.
    QList<int> checked;

signals:
    // After the Manager button's dialog closed: for each position the field had before it,
    // the position of the same value now (-1 once deleted). Whoever holds positions of this
    // field apart from the document (the entry form's Cancel snapshot) remaps them with it.
    void positionsRemapped(int fieldIndex, const QVector<int> &oldToNew);

public slots:
    void OnAddCat();
    // The Manager button: runs the category manager for this field.
    void OnDeleteCat();
    void OnSelAll();
    void OnSelNone();
    void slotEditedEvent();
    void ready();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // The button slots' common start: marks the edit; false after a Control-click in a mass
    // edit, which only takes the field's change back.
    bool beginButtonAction();
    bool isMassEdit() const;
    // Whether the box is high enough for the list to show at least one of its rows.
    bool listShowsRows() const;
    // The list's height in a box of the widget's height: the button strip takes the rest.
    int listHeight() const;
    void updateSelectButtons();
    AweasomePushButton *makeButton(int glyph, const char *tooltip, int entries);
    void layoutButtons();

    QLabel *separator = nullptr;
    QList<ButtonsWgt *> buttons; // entries repeat; the holders are in m_ownedButtons
    double scale = 1.0;
    AweasomePushButton *m_addButton = nullptr;
    AweasomePushButton *m_managerButton = nullptr;
    AweasomePushButton *m_selectAllButton = nullptr;
    AweasomePushButton *m_selectNoneButton = nullptr;
    CheckBoxCEListWidget *list = nullptr;
    int m_fieldIndex = -1;
    CDataFile *document = nullptr;    // not owned
    CAppSettings *settings = nullptr; // not owned
    bool *resetFlag = nullptr;
    bool ownFlag = false;
    std::vector<std::unique_ptr<ButtonsWgt>> m_ownedButtons;
};
