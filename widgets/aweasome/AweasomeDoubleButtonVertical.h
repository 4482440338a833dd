#pragma once

#include "AweasomeStyledBoxLayout.h"

#include <QString>
#include <QWidget>

class AweasomePushButton;
class QMouseEvent;

// A split button: a command button stacked over a second (usually arrow) button, the two
// hovering and checking as one.
class AweasomeDoubleButtonVertical : public QWidget
{
    Q_OBJECT
public:
    AweasomeDoubleButtonVertical(AweasomePushButton *upper, AweasomePushButton *lower, QWidget *parent = nullptr);
    ~AweasomeDoubleButtonVertical() override;

    AweasomePushButton *upperButton() const { return m_upper; }
    AweasomePushButton *lowerButton() const { return m_lower; }
    QString upperPadding() const { return m_upperPadding; }

    // The upper button takes four fifths of the height, the lower one the rest.
    void setFixedSize(int width, int height);
    void setFixedSize(const QSize &size);

public slots:
    void downButtonClick(QMouseEvent *event);
    void processEnterMouse();
    void processLeaveMouseOne();
    void processLeaveMouseTwo();
    void connectProcessTrue();
    void processChecked(bool value);

private:
    void linkHover(bool on);
    void linkCheck(bool on);

    AweasomeStyledBoxLayout m_layout;
    QString m_upperPadding;
    AweasomePushButton *m_upper = nullptr;
    AweasomePushButton *m_lower = nullptr;
};
