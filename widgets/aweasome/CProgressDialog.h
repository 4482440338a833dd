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
    explicit CProgressDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    int value() const;

signals:
    void canceled();

public slots:
    void cancel();
    void setValue(double val);
    void setValue(int val);
    void setMaximum(int val);
    void setMinimum(int val);

private:
    bool wasCanceled = false;
    QProgressBar *bar = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *label = nullptr;
};
