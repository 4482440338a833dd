#pragma once

#include <QString>

// Draws the card backgrounds the quick card creator offers into `folder` (made when missing).
// False when a picture could not be written.
bool drawCardBackgrounds(const QString &folder);
