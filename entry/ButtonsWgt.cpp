/*
 * Marks a holder with a dynamic property that its style sheet selects by, so the see-through look
 * does not spread to the widgets inside it.
 */
#include "ButtonsWgt.h"

#include "AweasomePushButton.h"

#include <QWidget>

ButtonsWgt::ButtonsWgt(QWidget *wgt_, AweasomePushButton *button_)
    : wgt(wgt_), button(button_)
{
    if (!wgt)
        return;
    wgt->setProperty("buttons_wgt", true);
    wgt->setStyleSheet(QStringLiteral(
        "QWidget[buttons_wgt=true] { border: none; border-radius: 0px; background-color: transparent; }"));
}

ButtonsWgt::ButtonsWgt(AweasomePushButton *button_)
    : wgt(button_ ? button_->parentWidget() : nullptr), button(button_)
{
}
