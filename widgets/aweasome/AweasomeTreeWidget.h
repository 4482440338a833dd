#pragma once

#include <QTreeWidget>

class CAppSettings;

// A tree widget with the kit's scroll bars.
class AweasomeTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    // `name` prefixes the scroll-bar rules.
    AweasomeTreeWidget(CAppSettings *settings, QString name, QWidget *parent = nullptr);

public slots:
    // Toggles a CheckboxTreeWidgetItem past its lock; any other item is left alone.
    void itemClickedSlot(QTreeWidgetItem *item, int column);

protected:
    CAppSettings *settings;
};
