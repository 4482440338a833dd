#pragma once

#include <QMenu>

// The pane's scale pop-up. Reports a press before handling it, so the ribbon button it hangs
// from can drop its hover look, and knows whether it is open (the main window closes an open
// pop-up when it moves).
class CMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CMenu(QWidget *parent = nullptr);

    bool isShown() const { return m_shown; }

signals:
    void mousePressSignal();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_shown = false;
};
