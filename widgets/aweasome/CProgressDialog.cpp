#include "CProgressDialog.h"

#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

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

void CProgressDialog::setLabelText(const QString &text)
{
    label->setText(text);
}

void CProgressDialog::setRange(int minimum, int maximum)
{
    setMinimum(minimum);
    setMaximum(maximum);
}

void CProgressDialog::hideCancelButton()
{
    if (cancelButton)
        cancelButton->hide();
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
    const QString percent = QString::number(val / bar->maximum() * 100.0, 'f', percentDecimals);
    if (percent.toLower() != QLatin1String("nan"))
        bar->setFormat(percent + "%");
}

void CProgressDialog::setValue(int val)
{
    setValue(double(val));
}

void CProgressDialog::setValueWait(double val, int milisec)
{
    QTimer timer;
    timer.setSingleShot(true);
    QEventLoop loop;
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milisec);
    setValue(val);
    loop.exec();
}

void CProgressDialog::setValueWait(double val)
{
    setValueWait(val, 1);
}

void CProgressDialog::setMaximum(int val)
{
    bar->setMaximum(val);
}

void CProgressDialog::setMinimum(int val)
{
    bar->setMinimum(val);
}
