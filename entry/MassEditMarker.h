#pragma once

class QWidget;

// The mass-edit marker: the dynamic property "isMassEdit" of a field editor, "false" outside a
// mass edit, "true" while the user has left the field alone, "true|edited" once changed.
// Style sheets select on the property, so every change re-applies the widget's sheet.

// The marker is "true" or "true|edited".
bool isMassEditMarked(const QWidget *w);
// Marks a marked editor edited; a "false" or missing marker stays.
void markMassEditEdited(QWidget *w);
// Takes a change back on a marked editor.
void resetMassEditMarker(QWidget *w);
// Sets the marker and lets the style sheet's selectors see the new value.
void setMassEditMarker(QWidget *w, const char *value);
