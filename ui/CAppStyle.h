#pragma once

#include <QString>
#include <QStringList>

// The application's style object: the style sheets every window takes its look from,
// and the colour-scheme state.
class CAppStyle
{
public:
    explicit CAppStyle(QString dataPath);

    // Makes scheme `index` current; an index outside the list selects the first scheme.
    void setScheme(int index);

    QString dataPath;         // program data folder, ending in a slash
    QString dialogSheet;      // sheet of dialog windows
    QString progressBarSheet; // the same in every colour scheme
    int schemeIndex = 0;      // index of the current scheme in schemeNames
    QStringList schemeNames;
};
