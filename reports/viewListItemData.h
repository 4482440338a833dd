#pragma once

#include "CDataFile.h"

#include <QImage>
#include <QMetaType>
#include <QStringList>

class CReportPE;

// One card of the card view. The card view creates, fills and frees these; the model and the
// delegate only read them. The size and scale are shared through pointers by every card of a
// fill, so a scale change resizes all cards without touching the records.
struct viewListItemData
{
    // The fields the card drawing does not read are kept in the card view's order.
    int tag = 0;
    QStringList firstFieldTexts;  // carried along, not drawn
    QStringList secondFieldTexts; // carried along, not drawn
    QImage image;                 // carried along, not drawn
    int iconSize = 0;
    int spare = 0;
    int *cardHeight = nullptr; // pixels at scale 1: page height / 1.334, truncated
    int *cardWidth = nullptr;
    double *cardScale = nullptr; // 1.0 at 100 %
    int unused = 0;
    int recordIndex = -1;
    int itemId = 0;
    CDataFile *doc = nullptr;
    // The card template: the page editor of the hidden template holder that the card view loads
    // once and shares between all cards.
    CReportPE *loader = nullptr;
    int spare2 = 0;
    const CDataFile::sFormulaElement *fastSearch = nullptr; // the quick search to mark, or null
    bool selectedSeen = false;
};

// The card model hands records out under the display role.
Q_DECLARE_METATYPE(viewListItemData *)
