#pragma once

#include "CEListWidget.h"

class CheckboxListWidgetItem;
class QListWidgetItem;

// A CEListWidget whose rows are check boxes painted by the program (the Tags editor's list, the
// field replace dialog, the search settings).
class CheckBoxCEListWidget : public CEListWidget
{
    Q_OBJECT
public:
    // With marker handling (see CEListWidget). `stylePrefix` is put in front of the list's own
    // hover rule.
    CheckBoxCEListWidget(CAppSettings *settings, bool *resetModifier, QString name, QWidget *parent,
                         QWidget *owner = nullptr, QString stylePrefix = QString());
    // Without marker handling.
    CheckBoxCEListWidget(CAppSettings *settings, QString name, QWidget *parent = nullptr,
                         QString stylePrefix = QString());

    // Appends the item as the last row with its painted row widget. With `clearText` only the
    // row widget shows the text.
    void addCheckItem(CheckboxListWidgetItem *item, bool clearText);
    // Sets every row without a signal of its own, then, with `notify`, emits
    // valuesCustomChanged once.
    void setAllChecked(bool checked, bool notify);
    // Appends the hover rule to the list's sheet.
    void applyStyleSheet();
    QString extraStyleRule() const { return m_extraRule; }

signals:
    void valuesCustomChanged();

public slots:
    void theItemClicked(CheckboxListWidgetItem *item);
    void theItemClickedWrapper(QListWidgetItem *item);

private:
    void setUp(QString stylePrefix);

    CAppSettings *m_settings;
    QString m_extraRule;
};
