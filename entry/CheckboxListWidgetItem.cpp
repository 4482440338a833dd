/*
 * Keeps a row's checked state and the widget that paints it in step.
 */
#include "CheckboxListWidgetItem.h"

#include "AweasomeListWidgetItemCheckbox.h"

CheckboxListWidgetItem::CheckboxListWidgetItem(const QString &text)
    : QListWidgetItem(text)
{
}

void CheckboxListWidgetItem::setCheckState(int state, bool notify)
{
    if (m_locked)
        return;
    QListWidgetItem::setCheckState(Qt::CheckState(state));
    setData(Qt::CheckStateRole, QVariant());
    // A partly checked state counts as checked too.
    m_checked = state != Qt::Unchecked;
    // Before the row has its widget the state is only stored; CheckBoxCEListWidget::addCheckItem
    // hands it to the widget later.
    if (m_rowWidget)
        m_rowWidget->setValue(m_checked, notify);
}

AweasomeListWidgetItemCheckbox *CheckboxListWidgetItem::rowWidget() const
{
    return m_rowWidget;
}

void CheckboxListWidgetItem::setRowWidget(AweasomeListWidgetItemCheckbox *widget)
{
    m_rowWidget = widget;
}

QString CheckboxListWidgetItem::rowText() const
{
    return m_rowWidget ? m_rowWidget->text() : text();
}
