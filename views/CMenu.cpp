/*
 * Extends three QMenu event handlers with a press signal and an open flag.
 */
#include "CMenu.h"

CMenu::CMenu(QWidget *parent) : QMenu(parent)
{}

void CMenu::mousePressEvent(QMouseEvent *event)
{
    emit mousePressSignal();
    QMenu::mousePressEvent(event);
}

void CMenu::showEvent(QShowEvent *event)
{
    m_shown = true;
    QMenu::showEvent(event);
}

void CMenu::hideEvent(QHideEvent *event)
{
    // Clearing it here covers closing by choice, Escape or outside click alike.
    m_shown = false;
    QMenu::hideEvent(event);
}
