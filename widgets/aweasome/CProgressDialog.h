#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of long operations. It never closes itself: Cancel only emits canceled().
class CProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CProgressDialog(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    int percentDecimals = 1;
    bool wasCanceled = false;
    QProgressBar *bar = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *label = nullptr;

    void setLabelText(const QString &text);
    void setRange(int minimum, int maximum);
    void hideCancelButton();
    int value() const;

signals:
    void canceled();
    void showEventFinished();

public slots:
    void cancel();
    void setValue(double val);
    void setValue(int val);
    void setValueWait(double val, int milisec);
    void setValueWait(double val);
    void setMaximum(int val);
    void setMinimum(int val);
};
