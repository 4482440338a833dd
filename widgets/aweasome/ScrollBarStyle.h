#pragma once

#include <QColor>
#include <QString>

class CAppSettings;
class QAbstractItemView;
class QScrollArea;
class QScrollBar;

// The kit's scroll bars: 12 px, flat, square, with a groove tinted after the colour scheme.
// Every rule but the tint rule starts with a selector prefix naming the owning window, so
// the sheets of different windows can be told apart. GUI thread only.

// The dynamic property every kit scroll bar carries; the tint rule selects on it.
inline const char *scrollBarPropertyName() { return "scroll_idProperty"; }

// The scheme's hue at HSV saturation 20 and value 254; a grey of 254 when the theme colour
// has no hue (or there are no settings).
QColor scrollBarTint(CAppSettings *settings);
// The rgb text of scrollBarTint; also written to the debug stream.
QString styleColorString(CAppSettings *settings);

QString scrollBarGeometrySheet(int width, QString prefix);
QString scrollBarStyleSheet(CAppSettings *settings, QString prefix);
QString buildScrollBarPropertyStyle(QColor color, int width, QString propertyName, QString prefix);
QString buildScrollBarStyleSheet(QColor background, QColor handle, int width, QString prefix);

// Mark the bars with the property and replace their sheets with scrollBarStyleSheet; the
// vertical bar first. A null widget is ignored.
void applyScrollAreaStyle(QScrollArea *area, CAppSettings *settings, QString prefix);
void applyScrollBarStyle(QScrollBar *bar, CAppSettings *settings, QString prefix);
void applyItemViewScrollStyle(QAbstractItemView *view, CAppSettings *settings, QString prefix);
