#include "CProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

CProgressDialog::CProgressDialog(QWidget *parent, Qt::WindowFlags)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
{
    setWindowModality(Qt::WindowModal);
    resize(200, 45);
    bar = new QProgressBar(this);
    cancelButton = new QPushButton(this);
    connect(cancelButton, &QPushButton::clicked, this, &CProgressDialog::cancel);
    label = new QLabel(this);
    label->setAlignment(Qt::AlignCenter);
}

int CProgressDialog::value() const
{
    return bar->value();
}

void CProgressDialog::cancel()
{
    wasCanceled = true;
    emit canceled();
}

void CProgressDialog::setValue(double val)
{
    bar->setValue(int(val));
}

void CProgressDialog::setValue(int val)
{
    setValue(double(val));
}

void CProgressDialog::setMaximum(int val)
{
    bar->setMaximum(val);
}

void CProgressDialog::setMinimum(int val)
{
    bar->setMinimum(val);
}
