#pragma once

#include <QWidget>

// The creator window that holds one of its panels or its page view: three levels up. A widget
// in a shallower holder (a hidden template holder, a test) gets its own window instead, so
// boxes and floating tiles always have a widget to belong to.
inline QWidget *editorWindowOf(QWidget *widget)
{
    QWidget *third = widget->parentWidget();
    for (int level = 1; third && level < 3; ++level)
        third = third->parentWidget();
    return third ? third : widget->window();
}
