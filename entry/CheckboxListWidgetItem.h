#pragma once

#include <QListWidgetItem>
#include <QPointer>

class AweasomeListWidgetItemCheckbox;

// A row of a CheckBoxCEListWidget. It keeps its own checked state, since the list draws no
// check box of its own, and the widget that paints the row. It starts locked: whoever sets a
// state unlocks the row, sets it and locks it again, so a stray setCheckState changes nothing.
class CheckboxListWidgetItem : public QListWidgetItem
{
public:
    explicit CheckboxListWidgetItem(const QString &text);

    void setLocked(bool locked) { m_locked = locked; }
    bool isLocked() const { return m_locked; }
    // Nothing while locked. Hides QListWidgetItem::setCheckState: the state lives here and in
    // the row widget, and the item's own check data is cleared again.
    void setCheckState(int state, bool notify = true);
    bool isChecked() const { return m_checked; }

    AweasomeListWidgetItemCheckbox *rowWidget() const;
    void setRowWidget(AweasomeListWidgetItemCheckbox *widget);
    // The row widget's text when there is one (the item's own may have been cleared).
    QString rowText() const;

private:
    bool m_locked = true;
    bool m_checked = false;
    // The list owns the row widget and may delete it with the row's widget; this must not dangle.
    QPointer<AweasomeListWidgetItemCheckbox> m_rowWidget;
};
