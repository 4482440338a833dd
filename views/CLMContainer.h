#pragma once

#include "FieldChipArea.h"

class CLMContainerWidget;

// The scrolling frame around one layout area's column of tiles.
class CLMContainer : public FieldChipArea
{
    Q_OBJECT
public:
    // `name` is the owning dialog's class name.
    CLMContainer(CAppSettings *settings, QString name, QWidget *parent);

    CLMContainerWidget *content;

signals:
    // Repeats the column's signalDroped().
    void signalDroped();

private:
    CLMContainer(CAppSettings *settings, QString name, QWidget *parent, CLMContainerWidget *column);
};
