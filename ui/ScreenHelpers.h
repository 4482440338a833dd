#pragma once

#include <QSize>

class QWidget;

// Moves a window back inside the available area of its screen; the top-left corner wins for
// a window larger than the area. Callers move the window first, then call this.
void keepWidgetOnScreen(QWidget *widget);

// Moves a dialog of the given size so that it is centred over the parent's window, or over the
// primary screen without a parent, never above or left of the origin.
void centreDialog(QWidget *dialog, QWidget *parent, int width, int height);

// Moves a dialog of the given size so that it is centred over the widget `over`, or over the
// primary screen's available area without one, never above or left of the origin.
void centreDialogOver(QWidget *dialog, const QWidget *over, int width, int height);

// The primary screen's width as Qt reports it, as a percentage of the physical width recorded
// at start-up (PlatformScreen). 100 when either width is unknown.
int uiScalePercent();

// The primary screen's size in logical pixels (an empty size without a screen) and its logical
// dots per inch (0 without a screen), unless setPrimaryScreenOverride has set them. Window
// fitting and zoom ask here, so that tests can try screens the machine does not have.
QSize primaryScreenSize();
double primaryScreenDotsPerInch();
// An empty size goes back to the real screen's size, a resolution of 0 to its resolution.
void setPrimaryScreenOverride(const QSize &size, double dotsPerInch = 0);

// The zoom percent for embedded web pages on a screen of this size (logical pixels) and
// logical dots per inch: 100 to 225 in steps of 25; 100 for a size or resolution of nothing.
double recommendedZoomPercent(const QSize &screen, double dotsPerInch);
// The same for the primary screen (primaryScreenSize and primaryScreenDotsPerInch).
double recommendedZoomPercent();
