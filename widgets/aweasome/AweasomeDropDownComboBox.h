#pragma once

#include "AweasomeDropDownList.h"

#include <QList>
#include <QPointer>
#include <QVariant>

class AweasomeActionComboBox;

// A drop-down list that acts as a combo box: one of its checkable entries is current and
// the title shows it.
class AweasomeDropDownComboBox : public AweasomeDropDownList
{
    Q_OBJECT
public:
    explicit AweasomeDropDownComboBox(QWidget *parent = nullptr);
    ~AweasomeDropDownComboBox() override;

    using AweasomeDropDownList::setTitle;

    AweasomeActionComboBox *addItem(const QString &text);
    AweasomeActionComboBox *addItem(const QString &text, const QVariant &data);
    // Shown as text followed by suffix; a long text is shortened in the title, the suffix not.
    AweasomeActionComboBox *addItemWithData(const QString &text, const QString &suffix, const QVariant &data);

    int count() const { return m_entries.size(); }
    AweasomeActionComboBox *itemAt(int index) const;
    QVariant itemData(int index) const;
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    void clear();
    void setSelectionColor(const QColor &colour);

signals:
    void currentIndexChanged(int index);

public slots:
    void setTitle(QString value);
    void setTitle(AweasomeActionComboBox *action);
    void zaplatka();
    void resize(QSize size);
    void resize(int width, int height);

private:
    void registerEntry(AweasomeActionComboBox *entry);
    bool inRange(int index) const { return index >= 0 && index < m_entries.size(); }

    // Owned by the menu, which may delete them.
    QList<QPointer<AweasomeActionComboBox>> m_entries;
    int m_current = -1;
};
