#include "DialogKit.h"

#include "ModalSeam.h"

#include <QKeyEvent>
#include <QMessageBox>

DialogSpinBox *makeDialogSpinBox(const QString &, CAppSettings *, QWidget *parent)
{
    return new QSpinBox(parent);
}

DialogCheckBox *makeDialogCheckBox(const QString &text, QWidget *parent)
{
    return new QCheckBox(text, parent);
}

DialogComboBox *makeDialogComboBox(bool, const QString &, CAppSettings *, QWidget *parent)
{
    return new QComboBox(parent);
}

DialogFontComboBox *makeDialogFontComboBox(const QString &, CAppSettings *, QWidget *parent)
{
    return new QFontComboBox(parent);
}

DialogPlainTextEdit *makeDialogPlainTextEdit(CAppSettings *, const QString &, QWidget *parent)
{
    return new QPlainTextEdit(parent);
}

void updateDialogComboSheet(DialogComboBox *)
{
}

void updateDialogComboSheet(DialogFontComboBox *)
{
}

void setDialogComboAux(DialogComboBox *, bool, int)
{
}

bool isDroppedDialogKey(const QKeyEvent *event)
{
    const int key = event->key();
    return key == Qt::Key_Enter || key == Qt::Key_Return || key == Qt::Key_Escape;
}

void showDialogWarning(const QString &title, const QString &text, CAppSettings *, QWidget *parent)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
    ModalSeam::exec(&box, QStringLiteral("info"), title, text);
}
