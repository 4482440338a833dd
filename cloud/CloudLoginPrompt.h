#pragma once

#include <QString>
#include <Qt>

class CAppStyle;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// The prompt that sends the user to the service to allow access and takes the code the service
// then shows. Both places that log in build it here and wire its buttons themselves.
struct CloudLoginPrompt
{
    QDialog *dialog = nullptr;
    QPushButton *done = nullptr;
    QPushButton *cancel = nullptr;
    // The rich text of its label (the address to open, twice).
    QString text;

    // `codeField`, made by the caller without a parent (a plain field, or one that sends a pasted
    // code by itself), becomes the prompt's code field; its style sheet stays the caller's.
    static CloudLoginPrompt build(QWidget *parent, Qt::WindowFlags flags, CAppStyle *style, const QString &link,
                                  QLineEdit *codeField);
};
