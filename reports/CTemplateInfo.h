#pragma once

#include <QImage>
#include <QString>

// One entry of a template list: a report template file of the collection's image folder, or
// one of the card templates the collection document keeps.
struct CTemplateInfo
{
    QString title;  // as the template stores it
    QString path;   // the report template's file; empty for a card template
    QImage preview; // the stored one, or "noimage.png" when none is stored
    // A card template's position in the document's card-template list. Lists leave out
    // templates whose head is damaged, so a list row is not a position in the document.
    int position = -1;
};
