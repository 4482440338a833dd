#pragma once

#include "CDocHeadInfo.h"

#include <QString>

// One collection the database manager knows: the head of its file, and the statistics of
// its image folder once they have been counted. A plain value; copies carry every field.
struct CDatabaseEntry : public CDocHeadInfo
{
    int imageCount = -1;        // picture files in the collection's folder; -1 = not counted yet
    QString imagesSizeText;     // their total size, as text
    int userFileCount = -1;     // other files in that folder; -1 = not counted yet
    QString userFilesSizeText;
};
