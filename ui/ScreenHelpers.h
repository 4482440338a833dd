#pragma once

class QWidget;

// Moves a window back inside the available area of its screen; the top-left corner wins for
// a window larger than the area. Callers move the window first, then call this.
void keepWidgetOnScreen(QWidget *widget);

// The primary screen's width as Qt reports it, as a percentage of the physical width recorded
// at start-up (PlatformScreen). 100 when either width is unknown.
int uiScalePercent();
