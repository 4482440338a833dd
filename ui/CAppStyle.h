#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The application's style object: the style sheets every window takes its look from.
class CAppStyle
{
public:
    explicit CAppStyle(QString dataPath);

    // A grey given as six hexadecimal digits, tinted to the current colour scheme.
    QColor tintedColor(QString hex, int valuePercent);

    // Gives the widget the sheet of a role code.
    void applyStyleSheet(QWidget *widget, int role);

    QString dataPath;         // program data folder, ending in a slash
    QString dialogSheet;      // sheet of dialog windows
    QString progressBarSheet; // the same in every colour scheme
    QColor themeColor = QColor(255, 255, 255); // base colour of the current scheme
};
