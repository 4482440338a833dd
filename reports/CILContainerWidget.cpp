/*
 * Passes its parent on and otherwise behaves as a plain QWidget.
 */
#include "CILContainerWidget.h"

CILContainerWidget::CILContainerWidget(QWidget *parent)
    : QWidget(parent)
{
}
