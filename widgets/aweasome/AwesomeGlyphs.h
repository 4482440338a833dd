#pragma once

#include <QFont>
#include <QString>

// Icons drawn as characters of the icon font (Font Awesome 4.7), which is loaded
// lazily from "fonts/fontawesome-4.7.0.ttf" in the program data folder. GUI thread only.

// One character, the glyph code (only its low 16 bits count). Loads the font first
// when it is not loaded yet; an empty text when the font cannot be loaded.
QString awesomeGlyph(int code);

// A font of the icon font's family at the default size, weight and style (the
// application's default family when the icon font cannot be loaded).
QFont awesomeFont();

// The family the icon font was registered under; empty until it has been loaded.
// Does not load the font.
QString awesomeFontFamily();
