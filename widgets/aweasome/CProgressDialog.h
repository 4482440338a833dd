#pragma once

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress window of every long operation: a text label, a bar, a Cancel button and
// a second, smaller text line. It never hides or closes itself: Cancel only sets
// wasCanceled and emits canceled(); the caller decides what to stop and when to close.
class CProgressDialog : public QDialog
{
    Q_OBJECT
public:
    // The window flags are not used: the dialog always is a tool window with a bare title bar.
    explicit CProgressDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    CProgressDialog(const QString &labelText, const QString &cancelButtonText, int minimum, int maximum,
                    QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setLabelText(const QString &text);
    void setCancelButtonText(const QString &text);
    void setRange(int minimum, int maximum);
    void hideCancelButton();
    int value() const;
    void setPercentDecimals(int decimals);
    // Decimals from the number of items an operation steps through, so that the
    // percentage moves visibly at each item: up to 100 give 0, up to 1,000 give 1, ...
    void setPercentDecimalsForCount(int count);

    // For a loop over many short steps (an item, a file): sets the value and, once
    // kTurnIntervalMs have passed since the window last let events through, lets them through
    // once, so that the bar and every window repaint and Cancel can be clicked while a loop of
    // 100,000 steps neither freezes the windows nor idles at each step.
    void setValueTurning(double val);
    // How often setValueTurning lets events through.
    static constexpr int kTurnIntervalMs = 40;
    // How long showEventFinished waits for the window's first painting before it comes all
    // the same (a window the system never shows).
    static constexpr int kShownBoundMs = 2000;

    int percentDecimals = 1;
    bool wasCanceled = false; // never cleared once set
    QProgressBar *bar = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *label = nullptr;
    QLabel *advLabel = nullptr;

signals:
    void canceled();
    void showEventFinished();

public slots:
    void cancel();
    void setValue(double val);
    void setValue(int val);
    // Sets the value, then runs a local event loop for milisec milliseconds, so that the
    // bar repaints and Cancel can be clicked; slots of other objects may run meanwhile.
    void setValueWait(double val, int milisec);
    void setValueWait(double val);
    void setAdvStr(QString str);
    void setMaximum(int val);
    void setMinimum(int val);

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void announceShown();

    QTimer *m_shownBound = nullptr;
    bool m_awaitingPaint = false;
    QElapsedTimer m_sinceTurn;
};
