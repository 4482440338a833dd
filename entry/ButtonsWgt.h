#pragma once

class AweasomePushButton;
class QWidget;

// A button of a button strip and the widget it sits in. The strip's owner lays out and styles
// the holders, not the buttons, so both travel together.
class ButtonsWgt
{
public:
    // Makes the holder see-through and borderless, so only the button shows.
    ButtonsWgt(QWidget *wgt, AweasomePushButton *button);
    // The holder is the button's parent widget, left as it is.
    explicit ButtonsWgt(AweasomePushButton *button);

    QWidget *wgt;
    AweasomePushButton *button;
};
