/*
 * Offers a key test and a one-button warning box run through ModalSeam.
 */
#include "DialogKit.h"

#include "ModalSeam.h"

#include <QKeyEvent>
#include <QMessageBox>

// The event must not be null; it is read without a check.
bool isDroppedDialogKey(const QKeyEvent *event)
{
    const int key = event->key();
    return key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Escape;
}

void showDialogWarning(const QString &title, const QString &text, CAppSettings *, QWidget *parent)
{
    // The settings argument is ignored, and so is the box's answer.
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    ModalSeam::exec(&box, QStringLiteral("info"), title, text);
}
