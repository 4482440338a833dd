#pragma once

#include <QLineEdit>

class CAppSettings;

// A password field that takes only ASCII letters and digits. A validator holds the rule for
// every way text comes in (typing, pasting by key, menu or mouse, insert()); refused keys,
// including Ctrl+V with an unfit clipboard, are also answered with a message box.
class CPasswordLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    CPasswordLineEdit(CAppSettings *settings, QWidget *parent = nullptr);

public slots:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

protected:
    // Shown without waiting; deletes itself when closed.
    void showRefusal();

    CAppSettings *settings;
    bool ctrlDown = false;
};

// True for the codes of a-z, A-Z and 0-9.
bool isPasswordChar(int code);
