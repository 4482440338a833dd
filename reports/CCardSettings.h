#pragma once

#include <QList>

class CDataFile;

// The few choices a quick card is built from. Fields are header indexes of the document, listed
// top to bottom; the sizes are the creator's spin-box values (the card's page is derived from
// them when the card is built).
struct CCardSettings
{
    QList<int> bottomFields; // below the icon
    QList<int> rightFields;  // right of the icon
    int iconSize = 70;
    int cardSize = 200;
};

// The settings a new quick card starts from, and the card view's built-in card: the first field
// below the icon, nothing right of it. The same for every document, so `doc` is not read.
CCardSettings defaultCardSettings(CDataFile *doc);
