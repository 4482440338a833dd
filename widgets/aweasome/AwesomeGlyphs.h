#pragma once

#include <QFont>
#include <QString>

// One-character text of an icon-font code point; loads the icon font on first use.
// Empty when the font cannot be loaded.
QString awesomeGlyph(int code);

// A font of the icon font's family (default size and weight).
QFont awesomeFont();

// The family the icon font was registered under; empty before it was loaded.
QString awesomeFontFamily();
