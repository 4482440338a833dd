#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class AweasomeComboBox;
class QPushButton;

// One row of the property table: a label, a kind and the value its editor edits. The owner sets
// the public members before handing the row to CPropertiesWidget and reads them back after
// CPropertiesWidget::dataChanged.
class CPWItem : public QObject
{
    Q_OBJECT
public:
    // Stored as int in `kind`; 4 is not a kind. A row of any other value shows only its label.
    enum Kind : int {
        Text = 0,
        Color = 1,
        Font = 2,
        Alignment = 3,
        Choice = 5,
        EditableChoice = 6,
    };

    CPWItem();
    // Alignment and choice rows: the owner then sets `alignment`, or `choices` and `index`.
    CPWItem(QString name, int kind);
    CPWItem(QString name, QString value);
    CPWItem(QString name, QColor color);
    CPWItem(QString name, QFont font);

    QColor color;
    QString value;
    QFont font;
    int alignment = Qt::AlignLeft; // Qt horizontal flags: 1 left, 4 centred, 2 right
    int kind = Text;
    QString name;
    int index = 0;
    QStringList choices;
    // The row's editor while the row is shown; they belong to the table and may go first.
    QPointer<QPushButton> button;
    QPointer<AweasomeComboBox> combo;

signals:
    void itemButtonClicked(CPWItem *row);

public slots:
    void OnItemButton();
    void OnItemCombo(int);
};
