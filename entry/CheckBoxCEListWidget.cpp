#include "CheckBoxCEListWidget.h"

#include "AweasomeListWidgetItemCheckbox.h"
#include "CheckboxListWidgetItem.h"
#include "ScrollBarStyle.h"

#include <algorithm>

CheckBoxCEListWidget::CheckBoxCEListWidget(CAppSettings *settings, bool *resetModifier, QString name, QWidget *parent,
                                           QWidget *owner, QString stylePrefix)
    : CEListWidget(settings, name, parent, resetModifier, owner), m_settings(settings)
{
    setUp(stylePrefix);
}

CheckBoxCEListWidget::CheckBoxCEListWidget(CAppSettings *settings, QString name, QWidget *parent, QString stylePrefix)
    : CEListWidget(settings, name, parent), m_settings(settings)
{
    setUp(stylePrefix);
}

void CheckBoxCEListWidget::setUp(QString stylePrefix)
{
    connect(this, &QListWidget::itemClicked, this, &CheckBoxCEListWidget::theItemClickedWrapper);
    setProperty("CheckBoxCEListWidget_", true);
    m_extraRule = stylePrefix
        + QStringLiteral("CheckBoxCEListWidget[CheckBoxCEListWidget_=true]::item:hover { background: ")
        + styleColorString(m_settings) + QStringLiteral("; } ");
}

void CheckBoxCEListWidget::addCheckItem(CheckboxListWidgetItem *item, bool clearText)
{
    if (!item)
        return;
    addItem(item);
    auto *row = new AweasomeListWidgetItemCheckbox(m_settings);
    row->setText(item->text());
    setItemWidget(item, row);
    item->setRowWidget(row);
    row->setValue(item->isChecked(), false);
    // The row paints its text in the scaled font: a row sized for the list's own font was lower
    // than its text, and at the biggest scale the rows ran into each other.
    QSize hint = itemDelegate()->sizeHint(viewOptions(), indexFromItem(item));
    hint.setHeight(std::max(hint.height(), row->sizeHint().height()));
    item->setSizeHint(hint);
    if (clearText)
        item->setText(QString());
    // Without check data the list draws no check box of its own under the painted one.
    item->setData(Qt::CheckStateRole, QVariant());
    connect(row, &AweasomeListWidgetItemCheckbox::valueCustomChanged, this,
            &CheckBoxCEListWidget::valuesCustomChanged);
}

void CheckBoxCEListWidget::setAllChecked(bool checked, bool notify)
{
    for (int i = 0; i < count(); ++i) {
        auto *row = dynamic_cast<CheckboxListWidgetItem *>(item(i));
        if (!row)
            continue;
        row->setLocked(false);
        row->setCheckState(checked ? Qt::Checked : Qt::Unchecked, false);
        row->setLocked(true);
    }
    if (notify)
        emit valuesCustomChanged();
}

void CheckBoxCEListWidget::applyStyleSheet()
{
    setStyleSheet(styleSheet() + m_extraRule);
}

void CheckBoxCEListWidget::theItemClickedWrapper(QListWidgetItem *item)
{
    // Only check rows toggle; a plain row added by other code has no state here.
    if (auto *row = dynamic_cast<CheckboxListWidgetItem *>(item))
        theItemClicked(row);
}

void CheckBoxCEListWidget::theItemClicked(CheckboxListWidgetItem *item)
{
    if (!item)
        return;
    // No second click may land while the row changes.
    const bool wasEnabled = isEnabled();
    if (wasEnabled)
        setEnabled(false);
    item->setLocked(false);
    item->setCheckState(item->isChecked() ? Qt::Unchecked : Qt::Checked, true);
    item->setLocked(true);
    if (wasEnabled) {
        setEnabled(true);
        setFocus();
    }
}
