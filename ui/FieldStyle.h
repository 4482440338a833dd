#pragma once

#include <QColor>
#include <QFont>
#include <QMap>
#include <QString>

class QWidget;

// Style-sheet fragments and alignments from a field's display settings on the entry form
// (keys "Title/Font", "Title/Color", "Title/Align", "Edit/Font", "Edit/Color", "Edit/Align").

// "color:#rrggbb; font-size:Npx; font-family:F;" plus bold / italic / underline declarations.
// The size is the point size times scale, truncated, written in px; an empty family is Arial 12.
QString fontStyleSheet(QFont font, QColor color, double scale);

// Sets the title widget's sheet (when given) and puts the editor's font rule in place of every
// "/*STYLE_MOD*/" of the editor's current sheet.
void applyFieldStyle(QWidget *titleWidget, QWidget *editWidget, QMap<QString, QString> style, double scale);

// "left", "right" or "center" (exactly); anything else gives no flags.
Qt::Alignment fieldAlignment(QMap<QString, QString> style, bool title);
