#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The progress window of long operations: a label, a bar showing a percentage and a
// Cancel button that only reports the click.
class CProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CProgressDialog(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    void setLabelText(const QString &text);
    void setRange(int minimum, int maximum);
    void hideCancelButton();
    int value() const;

    int percentDecimals = 1;
    bool wasCanceled = false;

signals:
    void canceled();

public slots:
    void cancel();
    void setValue(double val);
    void setValue(int val);
    void setMaximum(int val);
    void setMinimum(int val);

private:
    QProgressBar *bar = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *label = nullptr;
};
