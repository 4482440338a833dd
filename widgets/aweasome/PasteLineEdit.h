#pragma once

#include <QLineEdit>

class QClipboard;

// A line edit that, on getting the focus, takes over a clipboard text of about the length of
// an authorisation code (22 to 64 characters), replacing its whole text.
class PasteLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit PasteLineEdit(QWidget *parent = nullptr);

    void setAutoPaste(bool on);
    static void clearClipboard();

signals:
    void textPastedAutoSignal();

protected:
    void focusInEvent(QFocusEvent *event) override;

    QClipboard *clipboard;
    bool autoPaste = true;
};
