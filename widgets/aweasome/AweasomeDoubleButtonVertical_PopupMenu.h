#pragma once

#include "AweasomeDoubleButtonVertical.h"

#include <QColor>
#include <QPointer>

class AweasomePopupMenuColumnar;

// A split button whose lower half is a down arrow that opens a columnar popup menu under the
// pair.
class AweasomeDoubleButtonVertical_PopupMenu : public AweasomeDoubleButtonVertical
{
    Q_OBJECT
public:
    AweasomeDoubleButtonVertical_PopupMenu(AweasomePushButton *upper, QWidget *parent = nullptr);
    ~AweasomeDoubleButtonVertical_PopupMenu() override;

    AweasomePopupMenuColumnar *menu() const { return m_menu; }
    // Installs menu (a different one installed before is deleted) and anchors it under the pair.
    void setMenu(AweasomePopupMenuColumnar *menu);
    void setMenuOffset(int offset);
    void setMenuSelectionColor(const QColor &colour);

public slots:
    void downButtonClick(QMouseEvent *event);
    void downButtonLeaveEvent();

private:
    static AweasomePushButton *makeArrowButton(AweasomePushButton *upper);

    QPointer<AweasomePopupMenuColumnar> m_menu;
};
